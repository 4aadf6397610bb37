#include "services/failuretext.h"

#include "components/db/connection.h"
#include "services/dataaccess.h"

#include <optional>

namespace {

// One row per action: how its subject is named, its verb, and where the
// user checks it.
struct ActionText {
    WriteKind kind;
    const char *subject; // %1: the action's subject
    const char *verb;
    bool documentQuery; // checked in 单据查询
};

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

QString OutcomeLine(const QString &subject, const char *verb, bool documentQuery)
{
    return QStringLiteral("与数据库的连接中断，无法确认") + subject + QStringLiteral("是否已") + QString::fromUtf8(verb)
        + (documentQuery ? QStringLiteral("，请在单据查询中核对后再操作。") : QStringLiteral("，请核对后再操作。"));
}

QString UnknownLine(const WriteAction &action)
{
    for (const ActionText &row : kActionTexts)
        if (row.kind == action.kind)
            return OutcomeLine(QString::fromUtf8(row.subject).arg(action.subject), row.verb, row.documentQuery);
    return UnconfirmedLine();
}

QString Failure(const QString &text, const db::Connection &connection, const std::optional<WriteAction> &action)
{
    const QString reason = connection.ErrorDescription().trimmed();
    // A text built here already is not given the reason twice.
    if (!reason.isEmpty() && text.endsWith(reason))
        return text;
    if (!connection.FailureEndedSession())
        return FailureText(text, reason);
    QString line = LostSessionLine();
    if (connection.DatabaseReplacedMeanwhile()) {
        // This box tells of the restore: the notice that would follow the
        // call is not shown as well.
        TakeDatabaseReplacedNotice();
        line = DatabaseReplacedText();
    } else if (connection.OutcomeUnknown())
        line = action ? UnknownLine(*action) : UnconfirmedLine();
    return FailureText(FailureText(text, line), reason);
}

} // namespace

QString LostSessionLine()
{
    return QStringLiteral("与数据库服务器的连接已中断，本次操作没有保存任何内容，请重新操作。");
}

QString UnconfirmedLine()
{
    return QStringLiteral("与数据库的连接中断，无法确认本次操作是否已保存，请核对后再操作。");
}

QString FailureText(const QString &text, const QString &reason)
{
    const QString why = reason.trimmed();
    return why.isEmpty() ? text : text + QStringLiteral("\r\n") + why;
}

QString FailureText(const QString &text, const db::Connection &connection)
{
    return Failure(text, connection, std::nullopt);
}

QString FailureText(const QString &text, const db::Connection &connection, const WriteAction &action)
{
    return Failure(text, connection, action);
}

QString TextAfterFailure(const QString &text, const db::Connection &connection, const WriteAction &action)
{
    return connection.FailureEndedSession() ? Failure(text, connection, action) : text;
}

QString UnknownOutcomeText(const WriteAction &action, const QString &reason)
{
    return FailureText(UnknownLine(action), reason);
}

QString UnknownOutcomeText(const QString &number, const QString &reason)
{
    return UnknownOutcomeText(WriteAction{WriteKind::DocumentSave, number}, reason);
}

QString UnconfirmedSaveText(const QString &subject, const QString &reason)
{
    return FailureText(OutcomeLine(subject, "保存", false), reason);
}

QString DeletedMeanwhileText(const WriteAction &action)
{
    for (const ActionText &row : kActionTexts)
        if (row.kind == action.kind)
            return QString::fromUtf8(row.subject).arg(action.subject) + QStringLiteral("已被删除，无法")
                + QString::fromUtf8(row.verb) + QStringLiteral("！");
    return action.subject + QStringLiteral("已被删除！");
}

QString IncompleteLoadText(const QString &subject, bool sessionEnded)
{
    return (sessionEnded ? QStringLiteral("与数据库的连接中断，") : QString()) + subject
        + QStringLiteral("的窗口没有载入完整。是否重新载入？");
}
