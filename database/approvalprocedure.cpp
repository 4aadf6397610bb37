#include "database/approvalprocedure.h"

#include "components/approvers/approvers.h"
#include "components/db/command.h"
#include "components/db/connection.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace database {

namespace {

enum ApproveResult { StepApproved = 0, ApprovalError = 1, AlreadyProcessed = 2, FinalApproved = 3 };
enum RejectResult { RejectError = 1, RejectAlreadyProcessed = 2, Rejected = 3 };

QString Text(const QVariant &value) { return value.isNull() ? QString() : value.toString(); }

// What the procedures read of a document.
struct WaitingDocument {
    int status = 0;
    int type = 0;
    QString spec;       // 流程
    QString flowId;     // 流程类型
    QVariant step;      // 当前步骤 (NULL kept as NULL)
    QString department; // of the initiator, as 待办工作 gives it
    QString initiator;  // 经手人
    QString initiatorPosition;
    QStringList stepNumbers; // the flow's steps, ID order
    QStringList stepSpecs;
    int stepIndex = -1; // 当前步骤 among them; -1 when it is no step
};

// Reads the document and its flow; nothing (and no failure) when there is
// no such document. False when a statement failed.
bool ReadDocument(db::Connection &c, const QString &number, std::optional<WaitingDocument> &out)
{
    out.reset();
    QSqlQuery q;
    if (!c.ExecNative(QStringLiteral("SELECT 状态, 单据类型, 流程, 流程类型, 当前步骤 FROM 库单信息 WHERE 编号 = ?"),
                      {number}, &q))
        return false;
    if (!q.next()) {
        q.finish();
        return true;
    }
    WaitingDocument doc;
    doc.status = q.value(0).toInt();
    doc.type = q.value(1).toInt();
    doc.spec = Text(q.value(2));
    doc.flowId = Text(q.value(3));
    doc.step = q.value(4);
    q.finish();

    // The initiator and his department as the pending list resolves them
    // (a waiting document only: the view lists nothing else).
    QSqlQuery initiator;
    if (!c.ExecNative(QStringLiteral("SELECT w.部门编号, w.发起人编号, e.职位 FROM 待办工作 w "
                                     "LEFT JOIN 员工信息 e ON e.编号 = w.发起人编号 WHERE w.单据编号 = ?"),
                      {number}, &initiator))
        return false;
    if (initiator.next()) {
        doc.department = Text(initiator.value(0));
        doc.initiator = Text(initiator.value(1));
        doc.initiatorPosition = Text(initiator.value(2));
    }
    initiator.finish();

    QSqlQuery steps;
    if (!c.ExecNative(QStringLiteral("SELECT 编号, 审批员编号 FROM 流程控制 WHERE 新流程类型 = ? ORDER BY ID"),
                      {doc.flowId}, &steps))
        return false;
    while (steps.next()) {
        doc.stepNumbers << Text(steps.value(0));
        doc.stepSpecs << Text(steps.value(1));
    }
    steps.finish();
    if (!doc.step.isNull())
        doc.stepIndex = int(doc.stepNumbers.indexOf(doc.step.toString()));
    out = doc;
    return true;
}

// The identity of the approver as the procedure receives it (the
// sentinels as they arrive).
approvers::Identity Approver(const db::ProcedureCall &call, int first)
{
    return approvers::MakeIdentity(Text(call.In(first)), Text(call.In(first + 1)), Text(call.In(first + 2)));
}

// True when a step before the current one names the user: he (or his group)
// has acted on the document already.
bool ActedEarlier(const WaitingDocument &doc, const approvers::Identity &who)
{
    for (int i = 0; i < doc.stepIndex; ++i) {
        if (approvers::Match(doc.stepSpecs.at(i), who, doc.department))
            return true;
    }
    return false;
}

// The conditional write: only while the document still waits at the step
// that was read. `affected` is 0 when another approver came first.
bool WriteIfUnchanged(db::Connection &c, const QString &assignments, QVariantList values,
                      const QString &number, const QVariant &step, qint64 &affected)
{
    QString sql = QStringLiteral("UPDATE 库单信息 SET ") + assignments
        + QStringLiteral(" WHERE 编号 = ? AND 状态 = 0 AND ");
    values << number;
    if (step.isNull()) {
        sql += QStringLiteral("当前步骤 IS NULL");
    } else {
        sql += QStringLiteral("当前步骤 = ?");
        values << step.toString();
    }
    return c.ExecNative(sql, values, nullptr, &affected);
}

bool ApproveDocument(db::ProcedureCall &call)
{
    call.SetReturn(ApprovalError);
    if (call.parameters.size() < 6)
        return true;
    bool typeOk = false;
    const int type = Text(call.In(1)).trimmed().toInt(&typeOk);
    const QString number = Text(call.In(2));
    const approvers::Identity who = Approver(call, 3);

    db::Connection &c = call.connection;
    std::optional<WaitingDocument> doc;
    if (!ReadDocument(c, number, doc))
        return false;
    if (!doc || !typeOk || doc->type != type)
        return true;
    if (doc->status != 0) {
        call.SetReturn(AlreadyProcessed);
        return true;
    }
    if (doc->stepIndex < 0)
        return true;
    if (!approvers::Match(doc->spec, who, doc->department)) {
        call.SetReturn(ActedEarlier(*doc, who) ? AlreadyProcessed : ApprovalError);
        return true;
    }

    const approvers::Identity initiator =
        approvers::MakeIdentity(doc->initiator, doc->department, doc->initiatorPosition);
    const int next = approvers::NextStep(doc->stepSpecs, doc->stepIndex, initiator);
    qint64 affected = 0;
    if (next >= 0) {
        if (!WriteIfUnchanged(c, QStringLiteral("流程 = ?, 当前步骤 = ?, 审核人 = ?"),
                              {doc->stepSpecs.at(next), doc->stepNumbers.at(next), who.employee}, number,
                              doc->step, affected))
            return false;
        call.SetReturn(affected > 0 ? StepApproved : AlreadyProcessed);
        return true;
    }
    if (!WriteIfUnchanged(c, QStringLiteral("状态 = 1, 流程 = NULL, 当前步骤 = NULL, 审核人 = ?"),
                          {who.employee}, number, doc->step, affected))
        return false;
    call.SetReturn(affected > 0 ? FinalApproved : AlreadyProcessed);
    return true;
}

bool RejectDocument(db::ProcedureCall &call)
{
    call.SetReturn(RejectError);
    if (call.parameters.size() < 5)
        return true;
    const QString number = Text(call.In(1));
    const approvers::Identity who = Approver(call, 2);

    db::Connection &c = call.connection;
    std::optional<WaitingDocument> doc;
    if (!ReadDocument(c, number, doc))
        return false;
    if (!doc)
        return true;
    if (doc->status != 0) {
        call.SetReturn(RejectAlreadyProcessed);
        return true;
    }
    // A step that is no longer in the flow does not stop a rejection, so a
    // stranded document can still be voided by the approvers it names.
    if (!approvers::Match(doc->spec, who, doc->department)) {
        call.SetReturn(ActedEarlier(*doc, who) ? RejectAlreadyProcessed : RejectError);
        return true;
    }
    qint64 affected = 0;
    if (!WriteIfUnchanged(c, QStringLiteral("状态 = 2, 审核人 = ?"), {who.employee}, number, doc->step, affected))
        return false;
    call.SetReturn(affected > 0 ? Rejected : RejectAlreadyProcessed);
    return true;
}

} // namespace

void RegisterApprovalProcedures()
{
    db::RegisterProcedure(QStringLiteral("单据审批"), &ApproveDocument);
    db::RegisterProcedure(QStringLiteral("单据拒批"), &RejectDocument);
}

} // namespace database
