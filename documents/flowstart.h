#pragma once
// Starting a document's approval flow.
//
// When a stock document is saved, GetFlowType finds the flow bound to the
// saving user's department for the document's kind, and GetFirstApprover
// (GetFlowStart) finds the step the new document waits at, or "admin" when
// the document takes effect at once. Both run before the save's
// transaction. A lookup whose query fails shows "程序出错了，出错信息：" with
// the provider's text and gives no answer: the caller stops the save (a
// database error must never post a document that needs approval).
//
// Starting step: an initiator who is also an approver skips only his own
// steps. When the flow's last step names him the document needs no
// approval ("admin"); otherwise it starts at the first step that does not
// name him. The approval procedure later skips every further step that
// names the initiator in the same way.

#include "components/approvers/approvers.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace db {
class Connection;
}

// The FlowId bound to the user's department (登录信息.部门.编号 as it is)
// for a FlowBindingKind; "0" when there is none. With several bindings the
// newest one counts. No value when the query failed (the failure is shown).
std::optional<QString> GetFlowType(int kind);

struct FlowStart {
    QString approver;   // "admin", or the approver spec of the starting step
    QString stepNumber; // 流程控制.编号 of that step (for 库单信息.当前步骤); "" with "admin"
    bool NeedsApproval() const { return approver != QLatin1String("admin"); }
};

// Where a new document of the flow starts for the signed-in user. A flow id
// "0" or "" and a flow without steps give "admin". No value when the query
// failed (the failure is shown).
std::optional<FlowStart> GetFlowStart(const QString &flowId);

// GetFlowStart's answer alone: "admin" or the starting step's approvers.
std::optional<QString> GetFirstApprover(const QString &flowId);

// ---- A flow changed while a document of it is saved
//
// A document waiting at a step that no longer exists could never be
// approved. The flow editors' delete and rewrite, and the save of a document
// that starts a flow, therefore exclude each other: the editor locks the
// flow's step rows (FOR UPDATE) before it counts the flow's pending
// documents and changes the steps, all in its one transaction; the save
// locks the step its document starts at (FOR SHARE) in its own transaction
// and stops when the step is gone. Whichever locks first, the other waits
// for its commit and then sees what it did. On SQLite BeginTrans's write
// lock already runs the two one after the other.

// Inside the editor's transaction: locks the step rows of the flows
// (流程控制.新流程类型) and answers how many documents wait in them; -1 when
// a statement failed (the connection has the text).
int LockFlowsAndCountPending(db::Connection &connection, const QStringList &flowIds);

// Inside the save's transaction: locks the step (流程控制.编号) and answers
// whether it still exists; nothing when the statement failed.
std::optional<bool> LockFlowStep(db::Connection &connection, const QString &stepNumber);

// A save stopped because its flow changed since the lookup.
QString FlowChangedText();
