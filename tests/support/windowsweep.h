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

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace testsupport {

// The stored documents the approval windows open on: the purchase CGD1 and
// the sale XSD1 of warehouse 主仓, each waiting at the one step of its flow
// (F7, F9), whose approver (the signed-in user) may edit it, with stock of
// goods 101 (batch B1) enough for any quantity the sale's cell takes. The
// rows they replace are deleted first, so that the same rows also set the
// documents back.
QStringList EditableDocuments();

// The records the sweeps open the windows on: warehouse 主仓 (80001), which
// the user sees; partner 商行 (150001); an in and an out method (采购入库,
// 领用出库); an accessory FSZC1 and a loan L1 of the asset A1, whose 资产数量
// becomes 5; the editable documents; then the sweep's own rows, `more`.
// False when a row cannot be stored.
bool StoreSweepRecords(assettest::AssetWorld &w, const QStringList &more);

// What the window is opened with: the fixture's target where it needs one.
ui::WindowArgs SweepTargetOf(const QString &window);

// Every page of the window's page controls is shown once, so that the pages
// load their lists.
void VisitPages(QWidget *window);

// The top-level windows open now, so that the ones opened later are told
// apart.
QList<QPointer<QWidget>> TopLevelWindows();

// Unloads the registered window `name` and closes every visible top-level
// window that was not open `before` (whatever it opened); then lets the
// deletions run.
void CloseWindowAndWhatItOpened(const QString &name, const QList<QPointer<QWidget>> &before);

// Gives the fixture's user every right and registers the program's windows
// (and the database procedures they call).
void PrepareEveryWindow(assettest::AssetWorld &w);

// Opens each registered window in turn (modeless, with `targetOf(name)`),
// shows its pages and hands it to `visit`; then unloads it and closes
// whatever it opened. A window that closed itself at once is skipped. The
// windows must be prepared (PrepareEveryWindow) and their dialogs must not
// block. Returns the names of the registered windows.
QStringList VisitEveryRegisteredWindow(const std::function<ui::WindowArgs(const QString &name)> &targetOf,
                                       const std::function<void(const QString &name, QWidget *window)> &visit);

// PrepareEveryWindow, then VisitEveryRegisteredWindow with the sweeps'
// targets (SweepTargetOf), its dialogs non-blocking meanwhile. Returns how
// many windows are registered.
qsizetype ForEveryRegisteredWindow(assettest::AssetWorld &w,
                              const std::function<void(const QString &name, QWidget *window)> &visit);

} // namespace testsupport
