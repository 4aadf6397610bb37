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

#include <optional>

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
