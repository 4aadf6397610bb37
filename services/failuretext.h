#pragma once
// The one builder of what a failed action on the database tells the user.
//
// A failure box names the action in the window's own words first ("保存库单
// 信息出错！", "固定资产保存失败！错误信息:"), then why, each on a line of
// its own:
//   - when the connection to the server was lost before anything was
//     committed, a Chinese line that says so and asks for the action again
//     (LostSessionLine), then the server's reason;
//   - when it was lost after a COMMIT (or a write sent on its own) had gone
//     out, a line that says the outcome is not known (UnconfirmedLine),
//     then the server's reason: repeating a save that did commit would
//     store it twice. Saves look their outcome up instead
//     (services/commitcheck.h);
//   - otherwise the reason alone: the server's, or a check of the program's
//     own (a value beyond the limit, say);
//   - nothing more when there is no reason.
// A commit whose answer was lost with the connection is not a failure the
// user may simply repeat: when its outcome cannot be looked up, the box says
// so and names the document to check (UnknownOutcomeText).

#include <QString>

namespace db {
class Connection;
}

// "与数据库服务器的连接已中断，本次操作没有保存任何内容，请重新操作。"
QString LostSessionLine();

// "与数据库的连接中断，无法确认本次操作是否已保存，请核对后再操作。"
QString UnconfirmedLine();

// `text`, then the connection's reason for its last failure (with
// LostSessionLine before it when that failure ended the session, or
// UnconfirmedLine when its outcome is unknown).
QString FailureText(const QString &text, const db::Connection &connection);

// `text`, then `reason` on a line of its own (nothing when it is empty).
QString FailureText(const QString &text, const QString &reason);

// The box after a commit whose outcome could not be established:
// "与数据库的连接中断，无法确认单据<number>是否已保存，请在单据查询中核对后再操作。"
// then `reason` (the server's) on a line of its own.
QString UnknownOutcomeText(const QString &number, const QString &reason);

// The same for what is not a document (an asset, a loan): "与数据库的连接中断，
// 无法确认<subject>是否已保存，请核对后再操作。" then `reason`.
QString UnconfirmedSaveText(const QString &subject, const QString &reason);
