#pragma once
// The work tips counts: what the user should look at (documents waiting for
// his approval, registered assets, birthdays today and this month, goods
// outside their stock limits), counted on a worker thread at start-up and
// by 刷新显示 of "工作提示" (WorkTipsWindow).
//
// Threads: the counting runs on a worker thread, on a connection of its own
// opened with MainConnection's settings; its results come back to the UI
// thread by a queued signal. No widget and no global is touched off the UI
// thread.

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
// [2] birthdays this month, [3] goods outside their limits. The start-up
// count opens WorkTipsWindow with a copy (WorkTipsArgs).
extern QStringList WorkTipTexts;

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

// ---- counting in the background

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
