// The program's entry: the application object, the windows, the start-up
// sequence, then the event loop until a main window ends the program.

#include "database/procedures.h"
#include "services/dataaccess.h"
#include "shell/startup.h"

int main(int argc, char **argv)
{
    StartupApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vedaruD3.1"));
    RegisterDatabaseProcedures();
    RegisterProgramWindows();

    RunStartup();
    int code = ProgramEnded() ? ProgramExitCode() : app.exec();
    if (ProgramEnded())
        code = ProgramExitCode();
    FinishProgram();

    // The connection goes before the application object: Qt SQL must still
    // be there when it closes.
    MainConnection.Close();
    return code;
}
