#pragma once
// The home panel counts: one second after a main window is first shown, a
// worker counts what the user should look at (documents waiting for his
// approval, registered assets, birthdays today and this month, goods outside
// their stock limits). When anything but the asset count is not zero,
// "工作提示" (WorkTipsWindow) opens with the counters filled.
//
// Threads: the counting runs on a worker thread, on a connection of its own
// opened with MainConnection's settings; its results come back to the UI
// thread by a queued signal. No widget and no global is touched off the UI
// thread. The application waits for running workers before it exits.

#include "components/approvers/approvers.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class Connection;
}

// ---- globals of the start-up count (UI thread only)

// 1 once a count found something to attend to; never reset.
extern int WorkTipsPending;
// The last counts, right-aligned texts: [0] assets, [1] birthdays today,
// [2] birthdays this month, [3] goods outside their limits.
extern QStringList WorkTipTexts;
// The copy handed to WorkTipsWindow by the start-up count; the window empties
// it when it takes it.
extern QStringList WorkTipTextsCopy;

// A count as the counters show it: the number's text right-aligned in five
// characters ("    3"). Longer numbers are kept whole ("123456"); an empty
// text (a failed query) gives five blanks.
QString RightAlignCount(const QString &countText);
QString RightAlignCount(int count);

// ---- the SQL of the counts and lists (the system's SQL dialect)

// Employees whose birthday is today / this month, by the server's date:
// today = same month and day, this month = same month; the year never counts.
QString BirthdayTodayCondition();
QString BirthdayThisMonthCondition();
// The birthday lists (名称, 生日 as yyyy-MM-dd).
QString BirthdaysTodayListSql();
QString BirthdaysThisMonthListSql();
// Goods with both stock limits set whose stock, summed over all companies and
// warehouses, lies above 上限 or below 下限. One row per goods; a goods whose
// category row is missing counts too (分类名称 empty).
QString StockAlarmFromClause(); // "FROM ... HAVING ...", shared by both texts
QString StockAlarmListSql();    // 商品编号, 名称, 分类名称, 现存数量, 上限, 下限
QString StockAlarmCountSql();   // one row per goods; the count is the row count
QString AssetCountSql();

// ---- the one counting routine

// The results of one count. A failed query leaves its number at -1 and its
// text at five blanks.
struct WorkTipCounts {
    int pending = -1;        // documents waiting for the user
    int assets = -1;
    int birthdaysToday = -1;
    int birthdaysThisMonth = -1;
    int stockAlarms = -1;

    // The four counter texts, in the order of WorkTipTexts.
    QStringList Texts() const;
    // A count that calls for attention is above 0 (the asset count never does).
    bool NeedsAttention() const;
};
Q_DECLARE_METATYPE(WorkTipCounts)

// Runs every count on `connection` for the user `who`. Thread-safe as long
// as the connection belongs to the calling thread.
WorkTipCounts CountWorkTips(db::Connection &connection, const approvers::Identity &who);

// The identity of the signed-in user (登录信息: 员工.编号, 部门.编号, 职位).
approvers::Identity SignedInIdentity();

// ---- workers

// Runs `routine` on a new thread. The thread is tracked until it ends, so
// that WaitForWorkerThreads (and the application's exit) can wait for it.
// Returns false when no thread could be started.
bool RunInThread(std::function<void()> routine);
// Blocks until every worker started by RunInThread has ended; true when none
// is left running. Called when the application is about to quit.
bool WaitForWorkerThreads(int timeoutMs = -1);
int RunningWorkerThreads();

// Counts on a worker thread: opens its own connection with MainConnection's
// settings (same busy timeout), counts for `who`, closes it, and hands the
// result to `done` on the thread of `context` by a queued signal. Nothing is
// delivered when `context` is gone by then.
bool CountWorkTipsInBackground(const approvers::Identity &who, QObject *context,
                               std::function<void(const WorkTipCounts &)> done);

// Emits the counted results across threads (internal to the counting worker).
class WorkTipCountSignal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void counted(const WorkTipCounts &counts);
};

// ---- the start-up count

// Called by both main windows when first activated: a one-shot timer of
// 1000 ms that runs OnHomePanelTimer. A second call while the timer waits
// or the count runs does nothing.
void StartHomePanelTimer();
// The timer's routine: copies the user's identity, starts the count.
void OnHomePanelTimer();
// The count's result on the UI thread: sets WorkTipTexts (and
// WorkTipsPending), then, when something calls for attention, opens
// WorkTipsWindow with WorkTipTextsCopy - or, when it is already open, brings
// it to the front without making a copy.
void ApplyStartupCounts(const WorkTipCounts &counts);
// True from StartHomePanelTimer until the start-up count has been applied.
bool HomePanelCountRunning();

// Registers StartHomePanelTimer as a named routine (core/openers.h) and the
// windows of this area (WorkTipsWindow, PermissionSettingsWindow,
// TreePickerWindow) in the window registry. Called once at start.
void RegisterHomePanel();
