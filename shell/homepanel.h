#pragma once
// The home panel count: one second after a main window is first shown, a
// worker counts what the user should look at (documents/worktips.h). When
// anything but the asset count is not zero, "工作提示" (WorkTipsWindow)
// opens with the counters filled.

#include "documents/worktips.h"
#include "services/loginrecord.h"
#include "services/workerthreads.h"

// ---- the start-up count

// Called by both main windows when first activated: a one-shot timer of
// 1000 ms that runs OnHomePanelTimer. A second call while the timer waits
// or the count runs does nothing.
void StartHomePanelTimer();
// The timer's routine: copies the user's identity, starts the count.
void OnHomePanelTimer();
// The count's result on the UI thread: sets WorkTipTexts (and
// WorkTipsPending), then, when something calls for attention, opens
// WorkTipsWindow with those texts - or, when it is already open, brings it
// to the front as it is.
void ApplyStartupCounts(const WorkTipCounts &counts);
// True from StartHomePanelTimer until the start-up count has been applied.
bool HomePanelCountRunning();

// Registers StartHomePanelTimer as a named routine (services/openers.h) and the
// windows of this area (WorkTipsWindow, PermissionSettingsWindow,
// TreePickerWindow) in the window registry. Called once at start.
void RegisterHomePanel();
