#pragma once
// The pending-work inbox: the documents of 待办工作 that wait for the
// signed-in user, listed in WorkTipsWindow ("工作提示") with their count on
// 超级按钮1.
//
// A document waits for the user when the approver spec of its step (流程)
// names the user himself, his department, his position anywhere, or his
// position within the document's department (部门编号) when that is his
// own. The condition is built once (approvers::MatchCondition) and serves
// the list and the count alike, so both always agree.

#include "components/approvers/approvers.h"

#include <QString>

#include <functional>

class WorkTipsWindow;

namespace grid {
class FlexGrid;
}

// The WHERE condition of the user's pending documents over 待办工作.
QString PendingWorkCondition(const approvers::Identity &who);
// "select [单据编号],[发起人],[方式] as 单据类型,[发起日期] ,[流程类型] from
// [待办工作] where " + the condition.
QString PendingWorkListSql(const approvers::Identity &who);
// "select COUNT(*) AS 记录总数 from [待办工作] where " + the condition.
QString PendingWorkCountSql(const approvers::Identity &who);

// The caption of 超级按钮1: "需要审核的单据：" + the right-aligned count + "个".
QString PendingCounterCaption(int count);

// Window created: the list query, the grid over 外形框1 with its look, its
// events (AfterDataRefresh -> FormatPendingGrid, DblClick ->
// OpenPendingDocument), the binding and the count.
void LoadPendingWork(WorkTipsWindow &window);
// AfterDataRefresh of the list grid: hides 流程类型, drops "$" and
// "Currency" from the column formats, aligns 发起日期 left.
void FormatPendingGrid(grid::FlexGrid &grid);
// 刷新显示 (withCounts true): the list again, its count, the other counters
// (ShowWorkTipCounts) and the title "待处理单据". 超级按钮1 (withCounts false):
// the list again and the title. A failing query changes nothing.
void RefreshPendingWork(WorkTipsWindow &window, bool withCounts);

// A document was saved, decided, deleted or reversed somewhere: the count
// on 超级按钮1 is read again, and the list too while the grid shows it
// (another list the user chose stays). A failing query changes nothing.
void FollowPendingWork(WorkTipsWindow &window);

// The grid's double click: goes on only for a data row (the row under the
// mouse is 1 or more) while the grid shows the pending list (the first
// column's header is "单据编号"), then hands the row's 流程类型 and 单据编号
// to the pending-document opener.
void OpenPendingDocument(WorkTipsWindow &window);

// The opener of a pending document's approval window, plugged in by the
// approval windows: (流程类型, 单据编号). None is plugged in until they
// exist; then a double click does nothing visible.
using PendingDocumentOpener = std::function<void(const QString &flowType, const QString &documentNumber)>;
void SetPendingDocumentOpener(PendingDocumentOpener opener);
const PendingDocumentOpener &CurrentPendingDocumentOpener();
