// The program's entry: the application object, the windows, the start-up
// sequence, then the event loop until a main window ends the program.

#include "assets/asseteditwindow.h"
#include "assets/assetmainwindow.h"
#include "basedata/basedatawindows.h"
#include "database/procedures.h"
#include "documents/documentwindows.h"
#include "maintenance/maintenancewindows.h"
#include "reports/documentbrowser.h"
#include "reports/reportdesignerwindow.h"
#include "reports/reportwindows.h"
#include "services/dataaccess.h"
#include "shell/homepanel.h"
#include "shell/startup.h"
#include "shell/warehousemainwindow.h"

int main(int argc, char **argv)
{
    StartupApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vedaruD3.1"));
    RegisterDatabaseProcedures();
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
