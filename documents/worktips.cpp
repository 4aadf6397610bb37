#include "documents/worktips.h"

#include "components/db/connection.h"
#include "components/db/recordset.h"
#include "documents/pendingwork.h"
#include "services/dataaccess.h"
#include "services/workerthreads.h"

int WorkTipsPending = 0;
QStringList WorkTipTexts;

// ---------------------------------------------------------------------------
// Texts

QString RightAlignCount(const QString &countText)
{
    // Padded to five, never cut: a cut would show a wrong number.
    return countText.rightJustified(5, QLatin1Char(' '));
}

QString RightAlignCount(int count) { return RightAlignCount(count < 0 ? QString() : QString::number(count)); }

QString BirthdayTodayCondition()
{
    // MONTH/DAY are written per backend by the access layer (strftime on
    // SQLite, DATE_PART on PostgreSQL); a NULL birthday matches nothing.
    return QStringLiteral("MONTH(生日) = MONTH(GETDATE()) AND DAY(生日) = DAY(GETDATE())");
}

QString BirthdayThisMonthCondition() { return QStringLiteral("MONTH(生日) = MONTH(GETDATE())"); }

QString BirthdaysTodayListSql()
{
    return QStringLiteral("SELECT 名称, CONVERT(varchar(100), 生日, 23) AS 生日 FROM 员工信息 where ")
        + BirthdayTodayCondition();
}

QString BirthdaysThisMonthListSql()
{
    return QStringLiteral("SELECT 名称, CONVERT(varchar(100), 生日, 23) AS 生日 FROM 员工信息 where ")
        + BirthdayThisMonthCondition();
}

QString StockAlarmFromClause()
{
    // The category is joined LEFT: a goods whose category row is missing is
    // still a goods with both limits set.
    return QStringLiteral(
        "FROM 库存信息 INNER JOIN 商品信息 ON 库存信息.商品编号 = 商品信息.编号 "
        "AND ISNULL(商品信息.上限, 0) <> 0 AND ISNULL(商品信息.下限, 0) <> 0 "
        "LEFT JOIN 商品信息 AS 商品分类 ON 商品信息.上级 = 商品分类.编号 "
        "GROUP BY 库存信息.商品编号, 商品信息.名称, 商品分类.名称, 商品信息.上限, 商品信息.下限 "
        "HAVING (商品信息.上限 < SUM(库存信息.数量)) OR (商品信息.下限 > SUM(库存信息.数量))");
}

QString StockAlarmListSql()
{
    return QStringLiteral("SELECT 库存信息.商品编号, 商品信息.名称, ISNULL(商品分类.名称, '') AS 分类名称, "
                          "SUM(库存信息.数量) AS 现存数量, 商品信息.上限, 商品信息.下限 ")
        + StockAlarmFromClause();
}

QString StockAlarmCountSql() { return QStringLiteral("SELECT COUNT(*) AS 记录总数 ") + StockAlarmFromClause(); }

QString AssetCountSql() { return QStringLiteral("SELECT  COUNT(*) AS 记录总数 FROM  固定资产"); }

// ---------------------------------------------------------------------------
// Counting

QStringList WorkTipCounts::Texts() const
{
    return {RightAlignCount(assets), RightAlignCount(birthdaysToday), RightAlignCount(birthdaysThisMonth),
            RightAlignCount(stockAlarms)};
}

bool WorkTipCounts::NeedsAttention() const
{
    return pending > 0 || birthdaysToday > 0 || birthdaysThisMonth > 0 || stockAlarms > 0;
}

namespace {

// The first field of the first row as a number; -1 when the query fails.
int FirstFieldCount(db::Recordset &rs, db::Connection &connection, const QString &sql)
{
    if (!rs.Open(sql, &connection))
        return -1;
    const int n = rs.Eof() ? 0 : rs.Fields(0).ToInt();
    rs.Close();
    return n;
}

// The number of rows a query gives; -1 when it fails.
int RowCount(db::Recordset &rs, db::Connection &connection, const QString &sql)
{
    if (!rs.Open(sql, &connection))
        return -1;
    const int n = rs.RecordCount();
    rs.Close();
    return n;
}

} // namespace

WorkTipCounts CountWorkTips(db::Connection &connection, const approvers::Identity &who)
{
    WorkTipCounts counts;
    db::Recordset rs;
    rs.ActiveConnection(&connection);
    counts.pending = FirstFieldCount(rs, connection, PendingWorkCountSql(who));
    counts.assets = FirstFieldCount(rs, connection, AssetCountSql());
    counts.birthdaysToday = FirstFieldCount(
        rs, connection, QStringLiteral("SELECT COUNT(*) AS 记录总数 FROM 员工信息 where ") + BirthdayTodayCondition());
    counts.birthdaysThisMonth = FirstFieldCount(
        rs, connection,
        QStringLiteral("SELECT COUNT(*) AS 记录总数 FROM 员工信息 where ") + BirthdayThisMonthCondition());
    counts.stockAlarms = RowCount(rs, connection, StockAlarmCountSql());
    return counts;
}

bool CountWorkTipsInBackground(const approvers::Identity &who, QObject *context,
                               std::function<void(const WorkTipCounts &)> done)
{
    static const int registered = qRegisterMetaType<WorkTipCounts>();
    Q_UNUSED(registered);
    auto *signal = new WorkTipCountSignal;
    QObject::connect(
        signal, &WorkTipCountSignal::counted, context,
        [done = std::move(done)](const WorkTipCounts &counts) {
            if (done)
                done(counts);
        },
        Qt::QueuedConnection);
    // The worker's own connection: the same database, and the same busy
    // timeout as MainConnection (every connection of the access layer gets
    // it), so a count during a save waits instead of failing. A data
    // connection of the program: a database replaced meanwhile is told.
    const db::ConnectionTarget target = MainConnection.target();
    const bool started = RunInThread([signal, target, who] {
        WorkTipCounts counts;
        {
            db::Connection connection;
            connection.SetDataConnection(true);
            if (connection.OpenTarget(target)) {
                counts = CountWorkTips(connection, who);
                connection.Close();
            }
        }
        Q_EMIT signal->counted(counts);
        signal->deleteLater();
    });
    if (!started)
        delete signal;
    return started;
}
