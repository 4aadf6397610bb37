#pragma once
// The approval procedures 单据审批 and 单据拒批: they move a waiting stock
// document (库单信息, 状态 0) along its flow, on the caller's connection and
// inside the caller's transaction (单据拒批 usually runs outside one). They
// never commit or roll back.
//
// 单据审批, parameters bound by position (the names are labels only):
//   0 RETURN      int output
//   1 @单据类型    the document type the window approves
//   2 @单据编号    库单信息.编号
//   3 @员工编号    the approver
//   4 @部门编号    his department, or "{$未分配}"
//   5 @职位名称    his position, or "{$无职位}"
// 单据拒批 takes the same list without @单据类型.
//
// The document waits at the step 当前步骤 (a 流程控制.编号 of the flow
// 流程类型, whose steps are read in ID order); 流程 is that step's approver
// spec. The approver must be named by 流程 (approvers::Match, with the
// department of the document's initiator as 待办工作 gives it).
//
//   单据审批 answers
//     1  no such document, another type, 当前步骤 no step of the flow, or
//        the user is not named and has not acted at an earlier step
//     2  the document no longer waits (状态 ≠ 0), or the user acted at an
//        earlier step and the document has moved on, or another approver
//        changed the document meanwhile
//     0  the document moves to the next step (the initiator's own steps
//        skipped): 流程 and 当前步骤 of that step
//     3  no step is left: 状态 1, 流程 and 当前步骤 NULL; the caller posts
//        the stock in the same transaction
//   单据拒批 answers 1 and 2 alike (a 当前步骤 that is no longer a step does
//   not stop it), or 3: 状态 2.
// Whenever a procedure writes, it also sets 审核人 = @员工编号.
//
// The write is one conditional UPDATE on 状态 0 and the 当前步骤 that was
// read, so of two approvers at once the second waits on the row lock and
// gets 2: stock is posted only after a 3.

namespace database {

// Registers 单据审批 and 单据拒批 in the procedure registry (idempotent).
void RegisterApprovalProcedures();

} // namespace database
