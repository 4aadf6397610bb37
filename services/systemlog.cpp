#include "services/systemlog.h"

#include "components/ui/messagebox.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"

bool WriteSystemLog(const QString &event)
{
    // The values bound: the statement text stays the same from one line to
    // the next, so the server plans it once per session (its commit token
    // goes in the same statement).
    const QString statement = QStringLiteral("INSERT INTO [系统日志]([公司],[部门],[操作员],[操作事件],[时间]) "
                                             "VALUES(?,?,?,?,Getdate())");
    const QVariantList values{登录信息.公司.名称, 登录信息.部门.名称, 登录信息.员工.名称, event};
    // Inside a transaction the row is the transaction's: it goes with the
    // action, or not at all.
    const bool ownRow = !MainConnection.InTransaction();
    if (MainConnection.ExecuteWithValues(statement, values))
        return true;
    // A row of its own that the lost session did not store (the connection
    // looked it up) is written once more, on the new session: the action it
    // records is done. A transaction's row is not: the action went with the
    // lost session, and its caller says so.
    const bool notStored = ownRow && MainConnection.FailureEndedSession() && !MainConnection.OutcomeUnknown()
        && !MainConnection.DatabaseReplacedMeanwhile();
    if (notStored && MainConnection.ExecuteWithValues(statement, values))
        return true;
    ui::MsgBox(MainConnection.ErrorDescription(), QString(), ui::Icon::Warning);
    return false;
}
