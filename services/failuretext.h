#pragma once
// The one builder of what a failed action on the database tells the user.
//
// A failure box names the action in the window's own words first ("保存库单
// 信息出错！", "固定资产保存失败！错误信息:"), then why, each on a line of
// its own:
//   - when the connection to the server was lost before anything was
//     committed (also a COMMIT whose answer was lost and that the
//     connection found not stored), a Chinese line that says so and asks
//     for the action again (LostSessionLine), then the server's reason;
//   - when it was lost after a COMMIT (or a write sent on its own) had gone
//     out and the connection could not establish whether it took effect
//     (db::Connection::OutcomeUnknown), the text that names the action and
//     where to check it (UnknownOutcomeText), or UnconfirmedLine when the
//     caller names no action, then the server's reason: repeating an action
//     that did commit would do it twice;
//   - when the database was replaced by a restore meanwhile, the text that
//     says so (DatabaseReplacedText), then the reason; the box is then the
//     user's one notice of the restore (TakeDatabaseReplacedNotice);
//   - otherwise the reason alone: the server's, or a check of the program's
//     own (a value beyond the limit, say);
//   - nothing more when there is no reason.

#include <QString>

namespace db {
class Connection;
}

// "与数据库服务器的连接已中断，本次操作没有保存任何内容，请重新操作。"
QString LostSessionLine();

// "与数据库的连接中断，无法确认本次操作是否已保存，请核对后再操作。"
QString UnconfirmedLine();

// The writes the texts after a lost session name: what was done, to what.
enum class WriteKind {
    DocumentSave,
    DocumentReverse,
    DocumentDelete,
    DocumentApprove,
    DocumentReject,
    AssetSave,
    AssetLend,
    AssetReturn,
    AssetTransfer,
    AssetRepair,
    AssetDispose,
    AssetDelete,
    BaseDataEdit,     // subject: "<list> <name>"
    PermissionChange, // subject: the employee's name
};

struct WriteAction {
    WriteKind kind = WriteKind::DocumentSave;
    QString subject; // the document's or asset's number, or as noted above
};

// `text`, then the connection's reason for its last failure (with
// LostSessionLine before it when that failure ended the session, the
// unknown-outcome text when its outcome is unknown, DatabaseReplacedText
// when the database was replaced meanwhile).
QString FailureText(const QString &text, const db::Connection &connection);
// The same, the unknown outcome told with the action's own text.
QString FailureText(const QString &text, const db::Connection &connection, const WriteAction &action);

// For a box that shows its own text alone after a failure: `text` as it
// is, unless the failure ended the session; then as FailureText with the
// action, so that the user learns what became of it.
QString TextAfterFailure(const QString &text, const db::Connection &connection, const WriteAction &action);

// `text`, then `reason` on a line of its own (nothing when it is empty).
QString FailureText(const QString &text, const QString &reason);

// What cannot be established about `action`, then `reason` on a line of
// its own; e.g. "与数据库的连接中断，无法确认单据<编号>是否已反冲，请在单据查询
// 中核对后再操作。"
QString UnknownOutcomeText(const WriteAction &action, const QString &reason);

// A document's save: "与数据库的连接中断，无法确认单据<number>是否已保存，请在
// 单据查询中核对后再操作。" then `reason`.
QString UnknownOutcomeText(const QString &number, const QString &reason);

// The save of what is not a document: "与数据库的连接中断，无法确认<subject>
// 是否已保存，请核对后再操作。" then `reason`.
QString UnconfirmedSaveText(const QString &subject, const QString &reason);

// An action on what another workstation deleted meanwhile: "<subject>已被
// 删除，无法<verb>！" (subject and verb of the action, e.g. "单据CGD1已被删除，
// 无法审核！").
QString DeletedMeanwhileText(const WriteAction &action);

// A window whose load failed in part (a list, its number, the document's
// header or lines), asked before it acts on what it shows: "与数据库的连接
// 中断，<subject>的窗口没有载入完整。是否重新载入？" - without the first clause
// when the failure did not end the session.
QString IncompleteLoadText(const QString &subject, bool sessionEnded);
