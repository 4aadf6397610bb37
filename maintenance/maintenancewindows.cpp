#include "maintenance/maintenancewindows.h"

#include "maintenance/updatewindow.h"

void RegisterMaintenanceWindows()
{
    RegisterUpdateWindows();
}
