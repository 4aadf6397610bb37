#include "services/dataaccess.h"

#include "components/ui/messagebox.h"
#include "services/changenotifier.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <mutex>
#include <utility>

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

// The database the program works on: the one MainConnection opened at
// sign-in (a deliberate Open or OpenTarget: at start, and again after this
// workstation's own restore). A restore on another workstation puts a new
// database under the same name; whichever data connection of the program
// meets it first - MainConnection reopening, a worker's connection, the
// report engine's, one opened after the restore - finds another identity.
struct ProgramDatabase {
    std::mutex mutex;
    QString name;     // the database's name on its server
    QString identity; // "" when not known (SQLite): nothing is compared
    bool noticeDue = false; // a restore met, the user not told yet
};

ProgramDatabase &SignedInDatabase()
{
    static ProgramDatabase database;
    return database;
}

// On the UI thread, once the call that met the new database has finished:
// the lists load again, then the user learns why - unless the failure box
// of that call has told it already.
void FollowReplacedDatabase()
{
    NotifyDatabaseReplaced();
    if (TakeDatabaseReplacedNotice())
        ui::MsgBox(DatabaseReplacedText(), QString(), ui::Icon::Information, ui::Buttons::OK);
}

// On the thread of the connection that opened.
void CheckDatabaseIdentity(const db::Connection &connection, const QString &identity, bool reopened)
{
    ProgramDatabase &program = SignedInDatabase();
    {
        std::lock_guard<std::mutex> lock(program.mutex);
        if (&connection == &MainConnection && !reopened) {
            program.name = connection.target().database;
            program.identity = identity;
            return;
        }
        // A connection to another database (a tool's) says nothing about
        // this one.
        if (program.identity.isEmpty() || identity.isEmpty() || identity == program.identity
            || connection.target().database != program.name)
            return;
        // The restored database is the program's from now on: the user is
        // told once, whichever connections meet it after this one.
        program.identity = identity;
        program.noticeDue = true;
    }
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, FollowReplacedDatabase, Qt::QueuedConnection);
}

[[maybe_unused]] const bool followReplacedDatabase = [] {
    MainConnection.SetDataConnection(true);
    db::SetDatabaseIdentityCheck(CheckDatabaseIdentity);
    return true;
}();

} // namespace

QString DatabaseReplacedText()
{
    return QStringLiteral("服务器上的数据库已被还原，打开的列表已按还原后的数据重新载入。");
}

bool TakeDatabaseReplacedNotice()
{
    ProgramDatabase &program = SignedInDatabase();
    std::lock_guard<std::mutex> lock(program.mutex);
    return std::exchange(program.noticeDue, false);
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
