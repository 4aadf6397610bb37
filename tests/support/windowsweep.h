#pragma once
// The sweeps of every registered window (the typed numbers, the typed
// texts): the fixture's records the windows open on, what each window is
// opened with, and the walk that opens each one in turn and closes it with
// whatever it opened.
//
// Compiled into the sweeps themselves (it needs the rooms of the windows),
// beside tests/assets/assetfixture.cpp.

#include "components/ui/windowargs.h"
#include "tests/assets/assetfixture.h"

#include <QString>

#include <functional>

class QWidget;

namespace testsupport {

// The fixture's stored documents the approval windows open on: a purchase
// and a sale waiting at a step whose approver may edit them; an accessory
// and a loan of the asset A1, whose 资产数量 becomes 5.
bool StoreEditableDocuments(assettest::AssetWorld &w);

// What the window is opened with: the fixture's target where it needs one.
ui::WindowArgs SweepTargetOf(const QString &window);

// Every page of the window's page controls is shown once, so that the pages
// load their lists.
void VisitPages(QWidget *window);

// Gives the fixture's user every right and registers the program's windows
// (and the database procedures they call).
void PrepareEveryWindow(assettest::AssetWorld &w);

// PrepareEveryWindow, then opens each registered window in turn (non-blocking, with its
// target), shows its pages and hands it to `visit`; then unloads it and
// closes whatever it opened. A window that closed itself at once is skipped.
// Returns how many windows are registered.
qsizetype ForEveryRegisteredWindow(assettest::AssetWorld &w,
                              const std::function<void(const QString &name, QWidget *window)> &visit);

} // namespace testsupport
