#include "services/dataaccess.h"

#include "components/ui/messagebox.h"
#include "services/changenotifier.h"

#include <QCoreApplication>
#include <QTimer>

db::Connection MainConnection;
QString QueryText;
QString SharedCommandText;
QString SharedUpdateText;

namespace {

// MainConnection stays open until the process ends. Qt SQL's
// connection list is gone by the time globals are destroyed, so closing the
// connection from its destructor then would crash the exit. Close it while
// the application object is destroyed instead.
void closeMainConnection()
{
    MainConnection.Close();
}

[[maybe_unused]] const bool closeAtApplicationEnd = [] {
    qAddPostRoutine(closeMainConnection);
    return true;
}();

// A reconnect that finds the database replaced (a restore run elsewhere)
// is told once the call that met it has finished: the lists load again,
// then the user learns why.
[[maybe_unused]] const bool followReplacedDatabase = [] {
    MainConnection.OnDatabaseReplaced([] {
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            NotifyDatabaseReplaced();
            ui::MsgBox(DatabaseReplacedText(), QString(), ui::Icon::Information, ui::Buttons::OK);
        });
    });
    return true;
}();

} // namespace

QString DatabaseReplacedText()
{
    return QStringLiteral("服务器上的数据库已被还原，打开的列表已按还原后的数据重新载入。");
}

void NewRecordset(db::Recordset &recordset)
{
    recordset.Close();
    recordset = db::Recordset();
    recordset.ActiveConnection(&MainConnection);
}

void NewCommand(db::Command &command)
{
    command = db::Command();
    command.ActiveConnection(&MainConnection);
}

QString QueryFailureText(const QString &description)
{
    return QStringLiteral("程序出错了，出错信息：\r\n") + description;
}

void ShowQueryFailure(db::Connection &connection) { ShowQueryFailure(connection.ErrorDescription()); }

void ShowQueryFailure(const QString &description)
{
    ui::MsgBox(QueryFailureText(description), QString(), ui::Icon::Information, ui::Buttons::OK);
}
