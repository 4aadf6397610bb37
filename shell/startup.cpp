#include "shell/startup.h"

#include "assets/asseteditwindow.h"
#include "assets/assetmainwindow.h"
#include "basedata/basedatawindows.h"
#include "components/base/databasefiles.h"
#include "components/base/programfolder.h"
#include "components/ui/desktop.h"
#include "components/ui/messagebox.h"
#include "components/ui/qttranslations.h"
#include "components/ui/windowregistry.h"
#include "documents/documentwindows.h"
#include "maintenance/maintenancewindows.h"
#include "maintenance/schemaupgrade.h"
#include "reports/documentbrowser.h"
#include "reports/reportdesignerwindow.h"
#include "reports/reportwindows.h"
#include "services/changenotifier.h"
#include "services/clientdat.h"
#include "services/connectionsettings.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "services/loginrecord.h"
#include "services/openers.h"
#include "services/pendingstatements.h"
#include "services/workerthreads.h"
#include "shell/changepasswordwindow.h"
#include "shell/homepanel.h"
#include "shell/loginwindow.h"
#include "shell/lostanswerwait.h"
#include "shell/warehousemainwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>

namespace {

bool g_crashHandlerInstalled = false;

// A word of a shell command as typed: as it is when it holds nothing the
// shell reads otherwise, else in single quotes.
QString ShellWord(const QString &word)
{
    const auto plain = [](QChar c) {
        return c.isLetterOrNumber() || QStringLiteral("_-./:=+,@%").contains(c);
    };
    if (!word.isEmpty() && std::all_of(word.begin(), word.end(), plain))
        return word;
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// What in the file system stands in the way of writing the embedded
// database, in the user's words with what to do about it; empty when
// nothing does. Told by the file system alone (base::RoomInFolder): none of
// the database's files is opened. With `space`, a disk that lacks the room
// a database keeps free is such a thing too.
QString EmbeddedWriteFault(const QString &database, bool space)
{
    const QString folder = QFileInfo(database).absolutePath();
    const QString shown = QDir::toNativeSeparators(folder);
    const base::FolderRoom room = base::RoomInFolder(folder);
    if (room.readOnlyFileSystem)
        return QStringLiteral("数据库文件夹“%1”是只读的（所在的文件系统以只读方式挂载），数据库不能写入。"
                              "请把数据库放到可以写入的文件夹，或把该文件系统改为可读写。")
            .arg(shown);
    if (room.exists && !room.writable)
        return QStringLiteral("本程序没有在数据库文件夹“%1”中建立文件的权限（数据库使用时要在其中建立“-wal”和“-shm”文件），"
                              "数据库不能写入。请让运行本程序的账户可以写入该文件夹。")
            .arg(shown);
    if (const QString file = base::UnwritableDatabaseFile(database); !file.isEmpty())
        return QStringLiteral("本程序没有读写数据库文件“%1”的权限。请让运行本程序的账户可以读写该文件。")
            .arg(QDir::toNativeSeparators(file));
    if (space && room.available >= 0 && room.available < base::kDatabaseSpareRoom)
        return QStringLiteral("数据库文件夹“%1”所在的磁盘只剩 %2 可用空间，数据库使用时至少要留 %3。请先清理该磁盘。")
            .arg(shown, base::SizeText(room.available), base::SizeText(base::kDatabaseSpareRoom));
    return QString();
}

// Why the embedded database `database` did not open, naming the file: what
// the file system tells, else what SQLite said (its own words follow).
QString EmbeddedOpenFailure(const QString &database)
{
    const QString file = QDir::toNativeSeparators(database);
    if (database.isEmpty())
        return QStringLiteral("连接设置文件\"Client.dat\"中没有数据库名。");
    if (!QFileInfo::exists(database))
        return QStringLiteral("数据库文件“%1”不存在。请检查连接设置文件\"Client.dat\"中的数据库名，"
                              "或把数据库文件放回文件夹“%2”。")
            .arg(file, QDir::toNativeSeparators(QFileInfo(database).absolutePath()));
    QString reason = EmbeddedWriteFault(database, false);
    // SQLite's primary result code: the low byte of an extended one.
    const int code = MainConnection.ErrorState().toInt() & 0xff;
    const QString engine = MainConnection.ErrorDescription();
    if (reason.isEmpty()) {
        if (code == 5 || code == 6 || engine.contains(QLatin1String("database is locked")))
            reason = QStringLiteral("数据库文件“%1”正被另一个程序锁定（独占使用）。请关闭该程序后再启动本程序。").arg(file);
        else if (code == 26)
            reason = QStringLiteral("文件“%1”不是数据库文件，或已损坏。").arg(file);
        else
            reason = QStringLiteral("无法打开数据库文件“%1”。").arg(file);
    }
    return engine.isEmpty() ? reason : reason + QStringLiteral("\r\n（SQLite：%1）").arg(engine);
}

// Why the database could not be opened at start-up, for the line below
// kConnectFailedText: a "Client.dat" missing or unreadable (where it was
// looked for, with the creation tool's commands that write it), the
// embedded database's file and what kept it from opening, else the
// server's reason. The embedded database's command fits the folder: with
// database files there, the one that writes "Client.dat" for each of them
// (creating one would be refused); without, the one that creates it.
QString ConnectFailureCause()
{
    const QString file = base::ProgramFile(QLatin1String(services::kClientDatFileName));
    const bool missing = !QFileInfo::exists(file);
    if (!missing && services::ReadClientDat(file).size() == 4) {
        const db::ConnectionTarget target = db::ParseConnectionText(BuildConnectionString(), base::ProgramFolder());
        if (target.dialect == db::Dialect::SQLite)
            return EmbeddedOpenFailure(target.database);
        return MainConnection.ErrorDescription();
    }
    QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/vedarud-createdb");
    if (!QFileInfo(tool).isFile())
        tool = QStringLiteral("vedarud-createdb");
    tool = ShellWord(tool);
    const QString folder = ShellWord(base::ProgramFolder());
    const QString replace = missing ? QString() : QStringLiteral(" --force-client-dat");
    const auto existing = [&](const QString &database) -> QString {
        return tool + QStringLiteral(" --existing --sqlite --database ") + ShellWord(database)
            + QStringLiteral(" --folder ") + folder + replace;
    };
    const QStringList databases =
        QDir(base::ProgramFolder()).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
    QString embedded;
    if (databases.isEmpty()) {
        embedded = QStringLiteral("内嵌数据库：") + tool + QStringLiteral(" --sqlite --folder ") + folder + replace;
    } else if (databases.size() == 1) {
        embedded = QStringLiteral("内嵌数据库 ") + databases.front() + QStringLiteral("：") + existing(databases.front());
    } else {
        embedded = QStringLiteral("内嵌数据库（本文件夹中有 %1 个，选用其一）：").arg(databases.size());
        for (const QString &database : databases)
            embedded += QStringLiteral("\r\n") + existing(database);
    }
    return (missing ? QStringLiteral("找不到连接设置文件\"Client.dat\"，查找位置：")
                    : QStringLiteral("连接设置文件\"Client.dat\"无法读取或内容无效："))
        + file + QStringLiteral("\r\n请用创建工具写入它：\r\n") + embedded
        + QStringLiteral("\r\nPostgreSQL 服务器上已有的数据库：") + tool
        + QStringLiteral(" --existing --pg 主机[:端口] --user 登录名 --password 密码 --database 数据库名 --folder ")
        + folder + replace;
}

// The database brought to the program's schema before anyone signs in
// (maintenance/schemaupgrade.h). False when the program must end: every
// other refusal has been said by then; a version that cannot be read gets
// the connect-failure text with the server's reason.
bool DatabaseFitsProgram()
{
    const maintenance::SchemaFit fit = maintenance::FitDatabaseToProgram();
    if (fit.state == maintenance::SchemaFit::State::ReadFailed) {
        ui::MsgBox(FailureText(QString::fromUtf8(kConnectFailedText), fit.reason), QString(),
                   ui::Icon::Information, ui::Buttons::OK);
        return false;
    }
    if (fit.state != maintenance::SchemaFit::State::Ready)
        return false;
    if (fit.migrated) {
        // The session opened before the upgrade knows the old schema.
        const QString text = MainConnection.ConnectionString();
        MainConnection.Close();
        if (!MainConnection.Open(text)) {
            ui::MsgBox(FailureText(QString::fromUtf8(kConnectFailedText), MainConnection.ErrorDescription()),
                       QString(), ui::Icon::Information, ui::Buttons::OK);
            return false;
        }
    }
    return true;
}

} // namespace

StartupApplication::StartupApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Qt's own buttons and dialogs speak Chinese from the first window on.
    ui::InstallQtChineseTexts();
    // Listing the program folder must not cost the embedded database its locks.
    ui::GuardQtFileDialogs();
}

bool StartupApplication::notify(QObject *receiver, QEvent *event)
{
    if (!g_crashHandlerInstalled)
        return QApplication::notify(receiver, event);

    int systemError = 0;
    int errorNumber = 0;
    QString errorText;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::system_error &e) {
        systemError = errno;
        errorNumber = e.code().value();
        errorText = QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        systemError = errno;
        errorText = QString::fromUtf8(e.what());
    } catch (...) {
        systemError = errno;
        errorText = QStringLiteral("unknown exception");
    }
    // Shown outside the handler: the message box runs an event loop of its own.
    ShowCrashMessage(systemError, errorText, errorNumber);
    return false;
}

void RegisterCoreWindows()
{
    ui::RegisterWindow(QStringLiteral("LoginWindow"),
                       [](QWidget *parent) -> QWidget * { return new LoginWindow(parent); });
    ui::RegisterWindow(QStringLiteral("ChangePasswordWindow"), [](QWidget *parent) -> QWidget * {
        return new ChangePasswordWindow(parent);
    });
}

void RegisterProgramWindows()
{
    RegisterCoreWindows();
    basedata::RegisterBaseDataWindows();
    RegisterDocumentWindows();
    RegisterDocumentQueryWindows();
    RegisterReportDesignerWindow();
    RegisterReportWindows();
    RegisterWarehouseMainWindow();
    RegisterAssetMainWindow();
    assets::RegisterAssetWindows();
    RegisterHomePanel();
    RegisterMaintenanceWindows();
}

void FinishProgram()
{
    NotifyProgramEnding();
    WaitForWorkerThreads();
    // Windows that others own go with their owners.
    QList<QPointer<QWidget>> windows;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (!window->parentWidget())
            windows << window;
    for (const QPointer<QWidget> &window : windows)
        delete window.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}


void EnsureDisplayFont()
{
    const QString face = QStringLiteral("华文隶书");
    if (QFontDatabase::families().contains(face))
        return;
    const QString file = base::ProgramFile(QStringLiteral("Font/华文隶书.TTF"));
    if (QFileInfo(file).isFile())
        QFontDatabase::addApplicationFont(file);
}

void InstallCrashHandler()
{
    g_crashHandlerInstalled = true;
}

bool CrashHandlerInstalled()
{
    return g_crashHandlerInstalled;
}

QString CrashMessageText(int systemError, const QString &errorText, int errorNumber)
{
    return QStringLiteral("抱歉,程序崩溃了。出错代码:") + QString::number(systemError)
        + QStringLiteral("\r\n\r\n") + errorText + QString::number(errorNumber);
}

int ShowCrashMessage(int systemError, const QString &errorText, int errorNumber)
{
    // The next action's commit would otherwise store whatever the failed
    // handler had written so far.
    if (MainConnection.IsOpen() && MainConnection.InTransaction())
        MainConnection.RollbackTrans();
    ui::MsgBox(CrashMessageText(systemError, errorText, errorNumber),
               QString::fromUtf8(kCrashTitle), ui::Icon::Warning, ui::Buttons::OK);
    return 1;
}

void RunStartup()
{
    // A new run: nothing of an earlier one counts.
    BeginProgramRun();
    登录信息 = LoginRecord();
    ConnectionSettings = ConnectionSettingsData();

    SystemMode = WarehouseSystem;
    // The grid, the report engine and the designer are part of the program:
    // there are no component files to check, write or register.
    EnsureDisplayFont();
    InstallCrashHandler();

    LoadConnectionSettings();
    InstallLostAnswerWait();
    if (!MainConnection.Open(BuildConnectionString())) {
        ui::MsgBox(FailureText(QString::fromUtf8(kConnectFailedText), ConnectFailureCause()), QString(),
                   ui::Icon::Information, ui::Buttons::OK);
        EndProgram(0);
        return;
    }

    // An embedded database that opened but cannot be written (a read-only
    // folder, a full disk) would let the user sign in and fail at the first
    // save.
    if (const db::ConnectionTarget &target = MainConnection.target(); target.dialect == db::Dialect::SQLite) {
        if (const QString fault = EmbeddedWriteFault(target.database, true); !fault.isEmpty()) {
            ui::MsgBox(QStringLiteral("数据库“%1”不能正常保存数据，本程序不能启动：\r\n")
                               .arg(QDir::toNativeSeparators(target.database))
                           + fault,
                       QString(), ui::Icon::Information, ui::Buttons::OK);
            EndProgram(0);
            return;
        }
    }

    // A backup or restore killed half way left files or databases behind.
    CallRoutine(QString::fromLatin1(routines::RemoveMaintenanceLeftovers));

    if (!DatabaseFitsProgram()) {
        EndProgram(0);
        return;
    }

    // The sign-in window ends with Accepted once a user signed in.
    const ui::OpenResult login = ui::OpenWindow(QStringLiteral("LoginWindow"), ui::OpenMode::Modal);
    if (login.code != QDialog::Accepted) {
        EndProgram(0);
        return;
    }

    ApplyPendingSql();

    const QString mainWindow = SystemMode == WarehouseSystem ? QStringLiteral("WarehouseMainWindow")
                                                             : QStringLiteral("AssetMainWindow");
    const ui::OpenResult opened = ui::OpenWindow(mainWindow, ui::OpenMode::Modeless);
    // Without a main window the event loop would run on with nothing on
    // screen.
    if (!opened.available())
        EndProgram(0);
}
