/*
 * Looks up which approval flow applies to a new document and where it starts, then guards that
 * answer against concurrent flow edits. The lookups build their SQL in the shared QueryText,
 * overwriting what it held, and run outside any lock, so their answer can be stale by the time a
 * save begins. LockFlowStep therefore checks the step number from GetFlowStart again inside the
 * save's transaction, while LockFlowsAndCountPending is the editors' counterpart.
 */
#include "documents/flowstart.h"

#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"

#include <QSqlQuery>
#include <QStringList>

std::optional<QString> GetFlowType(int kind)
{
    QueryText = QStringLiteral("SELECT 流程类型 FROM 流程绑定 WHERE (部门编号 = ")
        + db::SqlQuote(登录信息.部门.编号) + QStringLiteral(") AND (单据类型 = ")
        + db::SqlNumber(double(kind)) + QStringLiteral(") ORDER BY ID DESC");
    db::Recordset rs;
    NewRecordset(rs);
    if (!rs.Open(QueryText)) {
        ShowQueryFailure(MainConnection);
        return std::nullopt;
    }
    // Only the first row is read, so the descending ID order decides which binding wins.
    const QString flowId = rs.Eof() ? QString() : rs.Fields(QStringLiteral("流程类型")).ToText();
    rs.Close();
    // A binding stored with an empty flow also becomes "0", which GetFlowStart treats as no flow.
    return flowId.isEmpty() ? QStringLiteral("0") : flowId;
}

std::optional<FlowStart> GetFlowStart(const QString &flowId)
{
    const FlowStart noApproval{QStringLiteral("admin"), QString()};
    if (flowId.isEmpty() || flowId == QLatin1String("0"))
        return noApproval;

    QueryText = QStringLiteral("SELECT 编号, 审批员编号 FROM 流程控制 WHERE 新流程类型 = ")
        + db::SqlQuote(flowId) + QStringLiteral(" ORDER BY ID");
    db::Recordset rs;
    NewRecordset(rs);
    if (!rs.Open(QueryText)) {
        ShowQueryFailure(MainConnection);
        return std::nullopt;
    }
    // Both lists grow together, so one index names the same row in each: index 1 gives the second
    // step's approvers and number.
    QStringList specs, numbers;
    for (; !rs.Eof(); rs.MoveNext()) {
        numbers << rs.Fields(QStringLiteral("编号")).ToText();
        specs << rs.Fields(QStringLiteral("审批员编号")).ToText();
    }
    rs.Close();

    const int step = approvers::StartingStep(specs, SignedInIdentity());
    if (step < 0)
        return noApproval;
    return FlowStart{specs.at(step), numbers.at(step)};
}

std::optional<QString> GetFirstApprover(const QString &flowId)
{
    const std::optional<FlowStart> start = GetFlowStart(flowId);
    if (!start)
        return std::nullopt;
    return start->approver;
}

int LockFlowsAndCountPending(db::Connection &c, const QStringList &flowIds)
{
    // An empty list would produce "IN ()"; two ids give "IN (?,?)".
    if (flowIds.isEmpty())
        return 0;
    QStringList marks;
    QVariantList values;
    for (const QString &id : flowIds) {
        marks << QStringLiteral("?");
        values << id;
    }
    const QString in = QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    QSqlQuery q;
    if (!c.ExecNative(QStringLiteral("SELECT 编号 FROM 流程控制 WHERE 新流程类型") + in + QStringLiteral(" ORDER BY ID")
                          + c.RowLockClause(db::Connection::RowLock::Update),
                      values, &q))
        return -1;
    // Frees the query for reuse; the row locks last until the transaction ends.
    q.finish();
    // A new statement: it sees every save that committed while the lock
    // was awaited.
    if (!c.ExecNative(QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 状态 = 0 AND 流程类型") + in, values, &q)
        || !q.next())
        return -1;
    const int pending = q.value(0).toInt();
    q.finish();
    return pending;
}

std::optional<bool> LockFlowStep(db::Connection &c, const QString &stepNumber)
{
    QSqlQuery q;
    // A shared lock lets several saves hold one step together while an editor's update lock waits.
    if (!c.ExecNative(QStringLiteral("SELECT 编号 FROM 流程控制 WHERE 编号 = ?")
                          + c.RowLockClause(db::Connection::RowLock::Share),
                      {stepNumber}, &q))
        return std::nullopt;
    // No row means false, which callers must keep apart from the empty optional of a failed
    // statement.
    const bool found = q.next();
    q.finish();
    return found;
}

QString FlowChangedText()
{
    return QStringLiteral("审批流程已被修改或删除，单据没有保存，请重新保存！");
}
