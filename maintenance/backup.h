#pragma once
// 数据备份 and the backup files it writes.
//
// The backup of day d (the workstation's date, "yyyyMMdd") is the file
// d + ".trn" in the backup folder and the row d in 备份信息. The folder is
// "config.dat" Config/Bakpath, a folder on this workstation for both
// backends ("\" read as "/", relative to the program folder).

#include "components/db/connection.h"
#include "maintenance/databasemaintenance.h"

#include <QString>

// 数据备份 of both main windows: permission 50, the question, BackupDatabase.
void RequestDatabaseBackup();

// Removes what killed backups and restores of the program's database left
// behind: the ".part" files in the backup folder (when one is set) and the
// staging and replaced copies of a restore. Run at start-up (the routine
// "RemoveMaintenanceLeftovers") and before every backup and restore.
void RemoveMaintenanceLeftovers();

// Backs the database up into today's file and records the day; reports
// success and failure itself.
void BackupDatabase();

namespace maintenance {

// "config.dat" Config/Bakpath as written (empty when missing).
QString BackupFolderSetting();
// The folder a setting names: "\" becomes "/", a relative path is taken in
// the program folder; otherwise used as written.
QString ResolveBackupFolder(const QString &setting);
// folder + "/" + day + ".trn"
QString BackupFilePath(const QString &folder, const QString &day);

// Inserts the day's 备份信息 row; true only when this call inserted it (a
// row another workstation inserted meanwhile is not ours to remove).
bool RecordBackupDay(db::Connection &connection, const QString &day);
// Whether 备份信息 has the day's row; false also when the lookup failed.
bool DayRecorded(db::Connection &connection, const QString &day);

// Worker side of the backup: makes the folder when it is missing, writes
// into a unique ".part" file in the folder (BackupPartTemplate), checks it,
// and only then puts it in place of "d.trn" (so a failed backup leaves an
// earlier file of the day whole). A failure removes the ".part"; the ".part"
// files of killed runs go first. Progress: writing 0-80, checking 80-100.
bool WriteBackupFile(DatabaseMaintenance &maintenance, const QString &folder, const QString &day,
                     const Progress &progress, QString *error);

// Worker side of the restore: the file must exist and be a backup of the
// current backend, then DatabaseMaintenance::Restore.
bool RestoreBackupFile(DatabaseMaintenance &maintenance, const QString &file, const Progress &progress,
                       QString *error);

} // namespace maintenance
