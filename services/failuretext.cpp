#include "services/failuretext.h"

#include "components/db/connection.h"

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
    const QString reason = connection.ErrorDescription().trimmed();
    // A text built here already is not given the reason twice.
    if (!reason.isEmpty() && text.endsWith(reason))
        return text;
    if (!connection.FailureEndedSession())
        return FailureText(text, reason);
    const QString line = connection.OutcomeUnknown() ? UnconfirmedLine() : LostSessionLine();
    return FailureText(FailureText(text, line), reason);
}

QString UnknownOutcomeText(const QString &number, const QString &reason)
{
    return FailureText(QStringLiteral("与数据库的连接中断，无法确认单据%1是否已保存，请在单据查询中核对后再操作。")
                           .arg(number),
                       reason);
}

QString UnconfirmedSaveText(const QString &subject, const QString &reason)
{
    return FailureText(QStringLiteral("与数据库的连接中断，无法确认%1是否已保存，请核对后再操作。").arg(subject), reason);
}
