/*
 * Runs a delayed background count of work tips and opens the tips window when the result calls for
 * it. Control passes from the timer to OnHomePanelTimer, then to the worker, and back through
 * ApplyStartupCounts. g_countRunning spans that whole path and keeps a second start from
 * overlapping the first.
 */
#include "shell/homepanel.h"

#include "basedata/permissionsettingswindow.h"
#include "components/ui/windowregistry.h"
#include "documents/worktipswindow.h"
#include "services/openers.h"
#include "widgets/treepickerwindow.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

// ---------------------------------------------------------------------------
// The start-up count

namespace {

QPointer<QTimer> HomePanelTimer;
bool g_countRunning = false;

} // namespace

bool HomePanelCountRunning() { return g_countRunning; }

void StartHomePanelTimer()
{
    if (g_countRunning)
        return;
    g_countRunning = true;
    // Owned by the application, so the timer does not depend on a window staying open.
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setInterval(1000);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        // The timer is still emitting its signal here, so it may only be deleted later, from the
        // event loop.
        timer->deleteLater();
        OnHomePanelTimer();
    });
    HomePanelTimer = timer;
    timer->start();
}

void OnHomePanelTimer()
{
    g_countRunning = true;
    // A count that did not start brings no result to clear the flag, and a flag left set would
    // block later starts.
    if (!CountWorkTipsInBackground(SignedInIdentity(), QCoreApplication::instance(), ApplyStartupCounts))
        g_countRunning = false;
}

void ApplyStartupCounts(const WorkTipCounts &counts)
{
    g_countRunning = false;
    WorkTipTexts = counts.Texts();
    if (counts.NeedsAttention())
        WorkTipsPending = 1;
    else
        return;
    // An open window is only brought forward: it keeps its counters.
    ui::OpenWindow(QStringLiteral("WorkTipsWindow"), ui::OpenMode::Modeless, nullptr, WorkTipsArgs{WorkTipTexts});
}

void RegisterHomePanel()
{
    RegisterRoutine(QString::fromLatin1(routines::StartHomePanelTimer), StartHomePanelTimer);
    RegisterWorkTipsWindow();
    RegisterPermissionSettingsWindow();
    RegisterTreePickerWindow();
}
