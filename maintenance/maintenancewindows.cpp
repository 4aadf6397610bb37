#include "maintenance/maintenancewindows.h"

#include "core/openers.h"
#include "maintenance/smallcommands.h"
#include "maintenance/updatewindow.h"

void RegisterMaintenanceWindows()
{
    RegisterRoutine(QString::fromLatin1(routines::RunDataInitModule), RunDataInitModule);
    RegisterRoutine(QString::fromLatin1(routines::OpenHomePage), OpenHomePage);
    RegisterUpdateWindows();
}
