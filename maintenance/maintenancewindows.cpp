/*
 * Makes the maintenance commands reachable by name: routines are entered in the routine table as
 * plain functions, while the backup list and update windows are added by their own register
 * functions, so callers need none of these headers.
 */
#include "maintenance/maintenancewindows.h"

#include "maintenance/backup.h"
#include "maintenance/backuplistwindow.h"
#include "maintenance/smallcommands.h"
#include "maintenance/updatewindow.h"
#include "services/openers.h"

void RegisterMaintenanceWindows()
{
    RegisterRoutine(QString::fromLatin1(routines::RequestDatabaseBackup), RequestDatabaseBackup);
    RegisterRoutine(QString::fromLatin1(routines::RemoveMaintenanceLeftovers), RemoveMaintenanceLeftovers);
    RegisterRoutine(QString::fromLatin1(routines::ShrinkDatabase), ShrinkDatabase);
    RegisterBackupListWindow();
    RegisterRoutine(QString::fromLatin1(routines::RunDataInitModule), RunDataInitModule);
    RegisterRoutine(QString::fromLatin1(routines::OpenHomePage), OpenHomePage);
    RegisterUpdateWindows();
}
