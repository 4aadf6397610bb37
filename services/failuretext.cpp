/*
 * Builds the texts that tell the user what became of a database write, and shows the box of a
 * finished one. A db::Outcome carries an optional WriteAction; NameOf turns it into a subject and
 * a verb, UnknownLine and RestoredLine make sentences of them, and the FailureText overloads stack
 * the lines with CRLF in between. Building a text leaves all state alone; TakeRestoreNotice, which
 * ShowDone calls before its box, is the one function here that uses up the pending restore notice.
 */
#include "services/failuretext.h"

#include "components/db/connection.h"
#include "services/dataaccess.h"

namespace {

// One row per action: how its subject is named, its verb, and where the
// user checks it.
struct ActionText {
    WriteKind kind;
    const char *subject; // %1: the action's subject
    const char *verb;
    bool documentQuery; // checked in 单据查询
};

// A WriteKind without a row here falls back to the general words of NameOf, and the user no longer
// reads which document or asset is meant. Each subject must keep its %1, where arg() puts the
// action's own subject.
constexpr ActionText kActionTexts[] = {
    {WriteKind::DocumentSave, "单据%1", "保存", true},
    {WriteKind::DocumentReverse, "单据%1", "反冲", true},
    {WriteKind::DocumentDelete, "单据%1", "删除", true},
    {WriteKind::DocumentApprove, "单据%1", "审核", true},
    {WriteKind::DocumentReject, "单据%1", "拒批", true},
    {WriteKind::AssetSave, "固定资产%1", "保存", false},
    {WriteKind::AssetLend, "固定资产%1", "借出", false},
    {WriteKind::AssetReturn, "固定资产%1", "归还", false},
    {WriteKind::AssetTransfer, "固定资产%1", "调拨", false},
    {WriteKind::AssetRepair, "固定资产%1", "维修", false},
    {WriteKind::AssetDispose, "固定资产%1", "报废", false},
    {WriteKind::AssetDelete, "固定资产%1", "删除", false},
    {WriteKind::BaseDataEdit, "%1", "保存", false},
    {WriteKind::PermissionChange, "员工%1的权限", "保存", false},
};

// The action's subject and verb as the texts name them; "本次操作" and
// "保存" when none was named.
struct Named {
    QString subject;
    QString verb;
    bool documentQuery = false;
};

// For example, DocumentReverse with the subject X1 gives "单据X1", "反冲" and true, and the true makes
// UnknownLine point to 单据查询.
Named NameOf(const std::optional<WriteAction> &action)
{
    if (action) {
        for (const ActionText &row : kActionTexts)
            if (row.kind == action->kind)
                return {QString::fromUtf8(row.subject).arg(action->subject), QString::fromUtf8(row.verb),
                        row.documentQuery};
    }
    return {QStringLiteral("本次操作"), QStringLiteral("保存"), false};
}

QString UnknownLine(const std::optional<WriteAction> &action)
{
    const Named n = NameOf(action);
    return QStringLiteral("与数据库的连接中断，无法确认") + n.subject + QStringLiteral("是否已") + n.verb
        + (n.documentQuery ? QStringLiteral("，请在单据查询中核对后再操作。") : QStringLiteral("，请核对后再操作。"));
}

// After a restore met by the look-up: whether the restored database holds
// the action.
QString RestoredLine(const db::Outcome &outcome)
{
    const Named n = NameOf(outcome.Action());
    switch (outcome.state()) {
    case db::Outcome::State::Done:
        return n.subject + QStringLiteral("已") + n.verb + QStringLiteral("，还原后的数据库中保留了这次") + n.verb
            + QStringLiteral("。");
    case db::Outcome::State::NotDone:
        return QStringLiteral("还原后的数据库中没有") + n.subject + QStringLiteral("的这次") + n.verb
            + QStringLiteral("，如仍需要，请重新操作。");
    // The look-up in the restored database gave no answer either, so the text ends in the same
    // line as a lost answer without a restore.
    case db::Outcome::State::Unknown:
        break;
    }
    return UnknownLine(outcome.Action());
}

} // namespace

QString LostSessionLine()
{
    return QStringLiteral("与数据库服务器的连接已中断，本次操作没有保存任何内容，请重新操作。");
}

QString FailureText(const QString &text, const QString &reason)
{
    // Trimmed before the test, so that a reason of blanks counts as none and adds no empty line.
    const QString why = reason.trimmed();
    if (why.isEmpty())
        return text;
    return text.isEmpty() ? why : text + QStringLiteral("\r\n") + why;
}

QString FailureText(const QString &text, const db::Outcome &outcome)
{
    if (outcome.Done())
        return text;
    // Trimmed in the same way as the overload that appends it; otherwise the endsWith test would
    // miss a reason that ends in a line break.
    const QString reason = outcome.Reason().trimmed();
    // A text built here already is not given the reason twice.
    if (!reason.isEmpty() && text.endsWith(reason))
        return text;
    QString line;
    // The order of these tests matters. LostSessionLine says that nothing was saved, so it may be
    // reached only once a restore and an unknown result are ruled out; testing SessionEnded first
    // could make the user repeat a write that did commit.
    if (outcome.DatabaseReplaced())
        line = DatabaseReplacedText() + QStringLiteral("\r\n") + RestoredLine(outcome);
    else if (outcome.Unknown())
        line = UnknownLine(outcome.Action());
    else if (outcome.SessionEnded())
        line = LostSessionLine();
    else
        return FailureText(text, reason);
    // The inner call joins text and line, the outer one adds the reason. With an empty text the
    // result starts at the line, without a leading line break.
    return FailureText(FailureText(text, line), reason);
}

QString FailureText(const QString &text, const db::Connection &connection)
{
    return FailureText(text, connection.LastOutcome());
}

QString TextAfterFailure(const QString &text, const db::Outcome &outcome)
{
    return outcome.SessionEnded() ? FailureText(text, outcome) : text;
}

QString UnknownOutcomeText(const WriteAction &action, const QString &reason)
{
    return FailureText(UnknownLine(action), reason);
}

QString DoneText(const QString &text, const db::Outcome &outcome)
{
    if (!outcome.Done() || !outcome.DatabaseReplaced())
        return text;
    return FailureText(FailureText(text, DatabaseReplacedText()), RestoredLine(outcome));
}

QString ConfirmingText(const std::optional<WriteAction> &action)
{
    const Named n = NameOf(action);
    return QStringLiteral("正在确认") + n.subject + QStringLiteral("是否已") + n.verb + QStringLiteral("…");
}

void ShowDone(const QString &text, const db::Outcome &outcome, QWidget *parent, ui::Icon icon)
{
    // Taken before the box opens and even when text is empty, because DoneText tells of the
    // restore in either case. The result is not needed: the box is worded from the outcome, not
    // from the notice.
    TakeRestoreNotice(outcome);
    const QString said = DoneText(text, outcome);
    if (!said.isEmpty())
        ui::MsgBox(said, QString(), icon, ui::Buttons::OK, parent);
}

bool TakeRestoreNotice(const db::Outcome &outcome)
{
    // The order of the operands matters: an outcome that met no restore must leave a pending
    // notice in place, so that the program can still show it.
    return outcome.DatabaseReplaced() && TakeDatabaseReplacedNotice();
}

QString DeletedMeanwhileText(const WriteAction &action)
{
    const Named n = NameOf(action);
    return n.subject + QStringLiteral("已被删除，无法") + n.verb + QStringLiteral("！");
}

QString IncompleteLoadText(const QString &subject, bool sessionEnded)
{
    return (sessionEnded ? QStringLiteral("与数据库的连接中断，") : QString()) + subject
        + QStringLiteral("的窗口没有载入完整。是否重新载入？");
}
