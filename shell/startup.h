#pragma once
// Start-up and the end of the program.
//
// main creates a StartupApplication, registers the windows, calls RunStartup
// and runs the event loop unless the program has already ended:
//
//     StartupApplication app(argc, argv);
//     RegisterProgramWindows();
//     RunStartup();
//     const int code = ProgramEnded() ? ProgramExitCode() : app.exec();
//     FinishProgram();
//
// RunStartup never leaves the process itself: where the program ends it
// calls EndProgram, which hands the exit code back to main (and leaves the
// event loop when one is running). So it runs in-process under test.

#include "services/programend.h"

#include <QApplication>
#include <QString>

// The first line of the box when the database cannot be opened at start-up;
// the cause follows on the lines below it (the server's reason; the
// embedded database's file and what kept it from opening - its folder
// read-only, the file missing, no right to it, a lock of another program -
// with SQLite's words; or where "Client.dat" was looked for and how to
// write it).
inline constexpr const char *kConnectFailedText = "连接服务器失败!重检查服务是否启动!";
inline constexpr const char *kCrashTitle = "出错提示";

// The application object of the program. It installs Qt's Chinese texts
// (components/ui/qttranslations.h) and the guard of Qt's own file dialogs
// (ui::GuardQtFileDialogs) at once. Once the crash handler is installed
// (step 4 of RunStartup), an exception that escapes an event handler is
// caught here: any transaction open on MainConnection is rolled back, the
// crash message is shown and the program goes on with the next event.
class StartupApplication : public QApplication {
public:
    StartupApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Registers the windows of the shell ("LoginWindow", "ChangePasswordWindow")
// with the window registry.
void RegisterCoreWindows();
// Registers every window of the program, the shell's included: base data,
// documents, queries and reports with the designer, both main windows, the
// asset windows, the home panel's windows and maintenance.
void RegisterProgramWindows();

// The start-up sequence: display font, crash handler, connection settings,
// MainConnection, the check that an embedded database can be written where
// it lies (its folder and files writable, the room a database keeps free on
// its disk; told without opening any of its files), the database brought
// to the program's schema (maintenance/schemaupgrade.h), the modal sign-in,
// the pending statements, then the main window of the chosen system
// ("WarehouseMainWindow" / "AssetMainWindow", modeless, opened by name). It
// ends the program with EndProgram(0) when the database cannot be opened,
// when an embedded one cannot be written (saying what and where), when its
// schema is not one this program can work on (newer, none of ours, an
// upgrade that failed), when the sign-in is cancelled and when no main
// window could be opened.
void RunStartup();


// The end of a run, after the event loop and while the application object
// still lives: the program-ending notice (services/changenotifier.h) lets every
// holder of objects let go of them, the workers finish, and the windows
// still open are destroyed. Nothing of them is left to be destroyed after
// the application object, where a widget or a timer only warns or crashes.
void FinishProgram();

// Step 3: "华文隶书" from "Font/华文隶书.TTF" in the program folder when no
// such font is installed. Nothing is shown either way.
void EnsureDisplayFont();

// Step 4: from now on StartupApplication catches exceptions of event handlers.
void InstallCrashHandler();
bool CrashHandlerInstalled();

// "抱歉,程序崩溃了。出错代码:" + system error + "\r\n\r\n" + error text + error number.
QString CrashMessageText(int systemError, const QString &errorText, int errorNumber);
// Rolls back a transaction open on MainConnection, then shows the crash
// message (warning icon, title "出错提示"). Returns 1: the error is reported.
int ShowCrashMessage(int systemError, const QString &errorText, int errorNumber);
