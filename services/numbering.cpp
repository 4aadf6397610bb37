/*
 * Draws document numbers from the database's counters and words the message for a draw that
 * failed. NextDocumentNumber joins the prefix and a padded tail from NextNumberTail, and on
 * request asks ValueExists whether the number is taken, drawing again if so. The database's reason
 * of a failure is kept per thread, so NumberFailureText must run on the thread that drew, before
 * its next draw.
 */
#include "services/numbering.h"

#include "components/db/sqlvalues.h"
#include "components/ui/messagebox.h"
#include "services/dataaccess.h"

QString NextNumberTail(db::Connection &connection, const QString &kind, const QString &prefix)
{
    db::Command command;
    command.ActiveConnection(&connection);
    command.CommandText(QStringLiteral("生成尾号"));
    command.CommandType(db::adCmdStoredProc);
    command.Prepared(true);
    command.Append(db::Command::CreateParameter(QStringLiteral("RETURN"), db::adInteger,
                                                db::adParamReturnValue, 0));
    command.Append(db::Command::CreateParameter(QStringLiteral("@编号类型"), db::adVarChar,
                                                db::adParamInput, 50, kind));
    command.Append(db::Command::CreateParameter(QStringLiteral("@编号序列"), db::adVarChar,
                                                db::adParamInput, 50, prefix));
    if (!command.Execute())
        return QString();
    const QVariant value = command.ParameterValue(QStringLiteral("RETURN"));
    bool ok = false;
    // A null return value leaves ok false, so it ends in the empty answer just like a text that is
    // no number.
    const qlonglong tail = value.isNull() ? 0 : value.toLongLong(&ok);
    // Counters start at 1: anything else is no answer.
    if (!ok || tail < 1)
        return QString();
    return QString::number(tail);
}

// Only value goes through SqlQuote; table and column are put between the brackets as given and
// must be plain names.
bool ValueExists(db::Connection &connection, const QString &table, const QString &column,
                 const QString &value, bool *ok)
{
    db::Recordset rs;
    rs.ActiveConnection(&connection);
    const QString sql = "select top 1 [" + column + "] from [" + table + "] where [" + column
                        + "]=" + db::SqlQuote(value);
    const bool opened = rs.Open(sql);
    if (ok)
        *ok = opened;
    if (!opened)
        return false;
    // A row whose column holds only blanks counts as not found.
    const bool exists = !rs.Eof() && !rs.Fields(column).ToText().trimmed().isEmpty();
    rs.Close();
    return exists;
}

namespace {

// The database's reason of this thread's last failed draw.
thread_local QString t_numberFailureReason;

} // namespace

// With width 4, the tail "7" becomes "00007" and its last four characters are "0007"; the tail
// "12345" is cut to "2345". Because of that cut a long tail can repeat an older number, which only
// check detects.
QString NextDocumentNumber(db::Connection &connection, const QString &kind, const QString &prefix,
                           int width, const QString &table, bool check, const QString &column)
{
    t_numberFailureReason.clear();
    // Copies the description at the moment of failure, so that the message does not depend on what
    // the connection runs afterwards, such as the caller's rollback.
    const auto failed = [&connection] {
        t_numberFailureReason = connection.ErrorDescription();
        return QString();
    };
    if (width < 1)
        width = 4;
    for (int draw = 0; draw < kMaxNumberDraws; ++draw) {
        const QString tail = NextNumberTail(connection, kind, prefix);
        if (tail.isEmpty())
            return failed();
        // Left-padded to the width; a longer tail keeps its last digits.
        const QString padded = QString(QString(width, QLatin1Char('0')) + tail).right(width);
        const QString number = prefix + padded;
        if (!check)
            return number;
        bool ok = false;
        const bool exists = ValueExists(connection, table, column, number, &ok);
        // A failed query also reports false for exists; without this test the number would pass as
        // free.
        if (!ok)
            return failed();
        if (!exists)
            return number;
    }
    // Every draw was taken. No database error is recorded here, so NumberFailureText shows its
    // first line alone.
    return QString();
}

QString NextDocumentNumber(const QString &kind, const QString &prefix, int width,
                           const QString &table, bool check, const QString &column)
{
    return NextDocumentNumber(MainConnection, kind, prefix, width, table, check, column);
}

QString NumberFailureText(const QString &kind)
{
    const QString text = QStringLiteral("生成") + kind + QStringLiteral("编号失败，本次保存未完成！");
    const QString reason = t_numberFailureReason.trimmed();
    return reason.isEmpty() ? text : text + QStringLiteral("\r\n") + reason;
}

void ShowNumberFailure(const QString &kind)
{
    ui::MsgBox(NumberFailureText(kind), QString(), ui::Icon::Information);
}
