#pragma once
// The one builder of what a failed action on the database tells the user,
// built from what the call did (db::Outcome), and the one box of an action
// that is done (ShowDone).
//
// A failure box names the action in the window's own words first ("保存库单
// 信息出错！", "固定资产保存失败！错误信息:"), then why, each on a line of
// its own:
//   - when the connection to the server was lost and nothing of the action
//     can be stored (lost before anything was committed, or a COMMIT or a
//     write sent on its own whose answer was lost and that the connection
//     found not stored), a Chinese line that says so and asks for the
//     action again (LostSessionLine), then the server's reason;
//   - when it was lost after a COMMIT (or a write sent on its own) had gone
//     out and the connection could not establish whether it took effect,
//     the text that names the action and where to check it
//     (UnknownOutcomeText; "本次操作" when no action was named),
//     then the server's reason: repeating an action that did commit would
//     do it twice;
//   - when the database was replaced by a restore meanwhile, the text that
//     says so (DatabaseReplacedText), then whether the restored database
//     holds the action, then the reason;
//   - otherwise the reason alone: the server's, or a check of the program's
//     own (a value beyond the limit, say);
//   - nothing more when there is no reason.
// Building a text changes nothing: the program's own notice of a restore
// is taken by the caller that shows a box telling of it (TakeRestoreNotice).

#include "components/db/outcome.h"
#include "components/ui/messagebox.h"

#include <QString>

#include <optional>

namespace db {
class Connection;
}

using db::WriteAction;
using db::WriteKind;

// "与数据库服务器的连接已中断，本次操作没有保存任何内容，请重新操作。"
QString LostSessionLine();

// `text`, then what became of the action (above), then the reason of the
// failure; `text` alone for an outcome that is done.
QString FailureText(const QString &text, const db::Outcome &outcome);
// The same for the connection's last outcome: for failures inside a
// transaction and of calls that hand back no outcome of their own (a
// stored procedure).
QString FailureText(const QString &text, const db::Connection &connection);

// For a box that shows its own text alone after a failure: `text` as it
// is, unless the failure ended the session; then as FailureText, so that
// the user learns what became of the action.
QString TextAfterFailure(const QString &text, const db::Outcome &outcome);

// `text`, then `reason` on a line of its own (nothing when it is empty;
// `reason` alone when `text` is).
QString FailureText(const QString &text, const QString &reason);

// What cannot be established about `action`, then `reason` on a line of
// its own; e.g. "与数据库的连接中断，无法确认单据<编号>是否已反冲，请在单据查询
// 中核对后再操作。"
QString UnknownOutcomeText(const WriteAction &action, const QString &reason);

// The box of an action that is done: `text` (the action's own success
// text), then, when the connection found the action in a database restored
// meanwhile, DatabaseReplacedText and that the restored database keeps it
// ("单据<编号>已保存，还原后的数据库中保留了这次保存。"); without a text of
// its own, those lines alone.
QString DoneText(const QString &text, const db::Outcome &outcome);

// The one way a window tells that its action is done: takes the program's
// notice of a restore (TakeRestoreNotice), then shows DoneText(text,
// outcome) in an OK box with `icon` over `parent`. A restore met by the
// action is so told once, in this box. An action that tells nothing of its
// own when it succeeds (`text` empty) shows a box only after a restore.
void ShowDone(const QString &text, const db::Outcome &outcome, QWidget *parent = nullptr,
              ui::Icon icon = ui::Icon::Information);

// An action on what another workstation deleted meanwhile: "<subject>已被
// 删除，无法<verb>！" (subject and verb of the action, e.g. "单据CGD1已被删除，
// 无法审核！").
QString DeletedMeanwhileText(const WriteAction &action);

// A window whose load failed in part (a list, its number, the document's
// header or lines), asked before it acts on what it shows: "与数据库的连接
// 中断，<subject>的窗口没有载入完整。是否重新载入？" - without the first clause
// when the failure did not end the session.
QString IncompleteLoadText(const QString &subject, bool sessionEnded);

// What the wait after a lost answer says: "正在确认单据<编号>是否已保存…",
// "正在确认本次操作是否已保存…" when no action was named.
QString ConfirmingText(const std::optional<WriteAction> &action);

// Called by the caller that shows a box built from `outcome` (FailureText;
// ShowDone calls it itself), before it shows it: when the outcome met a restore, the box
// tells of it, and the program's own notice of the restore is not shown as
// well. True when the notice was taken.
bool TakeRestoreNotice(const db::Outcome &outcome);
