#include "services/systemlog.h"

#include "components/ui/messagebox.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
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
    // The line is a write of its own, not the action it records.
    const db::NamedAction own(MainConnection);
    db::Outcome written = MainConnection.ExecuteWithValues(statement, values);
    // A row of its own that the lost session did not store (the connection
    // looked it up) is written once more, on the new session: the action it
    // records is done. One of unknown outcome, or met by a restore, is not;
    // nor is a transaction's row: the action went with the lost session, and
    // its caller says so.
    if (!written && ownRow && written.SessionEnded() && written.state() == db::Outcome::State::NotDone
        && !written.DatabaseReplaced())
        written = MainConnection.ExecuteWithValues(statement, values);
    if (written) {
        // A line that met a restore on its own: its box says so (a line
        // tells nothing otherwise).
        ShowDone(QString(), written);
        return true;
    }
    // The database's text; after a restore met meanwhile, first that the
    // database was restored without the line, in the one box.
    TakeRestoreNotice(written);
    ui::MsgBox(written.DatabaseReplaced() ? FailureText(QString(), written) : written.Reason(), QString(),
               ui::Icon::Warning);
    return false;
}
