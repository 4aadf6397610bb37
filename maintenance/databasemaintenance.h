#pragma once
// Backup, restore and shrink of the program's database, one implementation
// per backend behind one interface. The handlers of the maintenance windows
// call only this.
//
// Embedded SQLite: a backup is a copy of the database file made with
// SQLite's online backup (pages, in one read snapshot of the live file); a
// restore copies a checked staging file back into the live file the same way,
// in one write transaction of the live file.
//
// PostgreSQL: a backup is a pg_dump archive (custom format); a restore loads
// it with pg_restore into a new database beside the live one, checks it, and
// swaps the two by renaming.
//
// Backup, verification and restore touch no widget and no global: they run
// on a worker thread on connections of their own (never MainConnection).
// Progress is reported in percent, 0 to 100, on that thread.

#include "components/db/connection.h"
#include "database/schema.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace maintenance {

using Progress = std::function<void(int percent)>;

struct MaintenanceOptions {
    // SQLite: how long the restore waits for another connection's write lock
    // on the live file before it gives up.
    int busyTimeoutMs = 15000;
    // PostgreSQL: the connection text of the server's maintenance database
    // (BuildMasterConnectionString), on which the databases are created,
    // renamed and dropped.
    QString masterConnectionText;
    // The schema steps a restored database is brought up to date with; its
    // stored version must lie between 1 and the last step's version.
    std::vector<database::MigrationStep> migrationSteps = database::MigrationSteps();
    // SQLite: pages copied per step of the online backup.
    int pagesPerStep = 1000;
};

class DatabaseMaintenance {
public:
    // The implementation for the backend of `live` (the target of the
    // program's database, MainConnection.target()).
    static std::unique_ptr<DatabaseMaintenance> For(const db::ConnectionTarget &live,
                                                    const MaintenanceOptions &options = {});
    virtual ~DatabaseMaintenance() = default;

    // Writes a backup of the live database into `file` (an existing file is
    // overwritten). On failure `error` holds the reason.
    virtual bool Backup(const QString &file, const Progress &progress, QString *error) = 0;
    // Checks that `file`, written by Backup of this object, is whole: every
    // table of the live database at backup time is in it, and it reads to the
    // end.
    virtual bool VerifyBackup(const QString &file, QString *error) = 0;
    // Replaces the live database by the backup in `file`. Everything is
    // checked on a staging copy first; on failure the live database is as it
    // was. The backup list of the live database is carried over, so that no
    // backup disappears from the list. The program's own connection must be
    // closed while this runs.
    virtual bool Restore(const QString &file, const Progress &progress, QString *error) = 0;
    // Gives the space of deleted rows back to the file system, on an open
    // connection to the live database (outside any transaction). On failure
    // `error` holds the database's text.
    virtual bool Shrink(db::Connection &connection, QString *error) = 0;

    // Removes what a restore of the live database that was killed left
    // behind: the SQLite staging copy beside the database file (never the
    // database file itself, nor its "-wal" and "-shm"), or the staging and
    // replaced databases on the PostgreSQL server. What a run still under
    // way uses is left alone; what cannot be removed now (no rights) waits
    // for a later call.
    virtual void RemoveRestoreLeftovers() = 0;

    // The bytes every backup file of this backend begins with.
    virtual QByteArray FileMagic() const = 0;

    // The live database this object works on.
    const db::ConnectionTarget &Live() const { return m_live; }

protected:
    DatabaseMaintenance(const db::ConnectionTarget &live, const MaintenanceOptions &options)
        : m_live(live), m_options(options)
    {
    }

    // Common restore step on the staging database, before it replaces the
    // live one: its schema version must be one of ours (1 to the last
    // migration step), an older one is migrated, and the live database's
    // backup list rows it lacks are added.
    bool PrepareStaging(db::Connection &staging, QString *error) const;

    db::ConnectionTarget m_live;
    MaintenanceOptions m_options;
};

// Test hooks (never set in the program).
struct MaintenanceHooks {
    // UI thread: after the backup looked up today's row, before it inserts
    // one (a test plays a second workstation here).
    std::function<void()> dayRowChecked;
    // The rest run on the worker thread.
    // After a backup was written into its ".part" file, before it is checked
    // (a test damages the file here).
    std::function<void(const QString &partFile)> backupWritten;
    // Just before the staging database replaces the live one; a non-empty
    // text fails the restore with that reason.
    std::function<QString()> beforeSwap;
    // Each named step of a backup or a restore as it is reached (tests stop
    // or kill the run there); see ReachedStep.
    std::function<void(const QString &step)> reached;
};
void SetMaintenanceHooks(MaintenanceHooks hooks);
const MaintenanceHooks &Hooks();

// Tells the `reached` hook that a run got to `step`. The steps:
//   backup:  "backup written" (the ".part" file), "backup checked",
//            "backup in place" (the day's file, before its row);
//   restore: "staging made", "staging loaded", "staging prepared",
//            "sessions ended", "swap begun" (PostgreSQL, the live database
//            renamed inside the swap's transaction), "swapped" (before the
//            replaced database is dropped), "copy begun" (SQLite, pages in
//            the live file's open transaction).
void ReachedStep(const char *step);

// Removes the ".part" files of backups into `folder` that a run of this
// workstation left when it was killed; a run still under way keeps its own.
void RemoveBackupLeftovers(const QString &folder);

// The name of a backup's ".part" file for `target` (folder/day.trn): the
// target, this workstation's process, and `XXXXXX` for a unique ending.
QString BackupPartTemplate(const QString &target);

// This process on this workstation, as the leftovers of its runs are
// tagged ("<pid>@<host>").
QString RunTag();
// Whether `tagged` ("<tag>.<anything>") was left by a run of this
// workstation whose process has ended (or by an earlier version, which
// tagged nothing).
bool LeftByDeadRun(const QString &tagged);

// Converts a progress of one phase (0-100) into the range [from, to] of the
// whole run.
Progress ScaledProgress(const Progress &progress, int from, int to);

} // namespace maintenance
