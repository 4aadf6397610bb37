/*
 * Brings the database behind the main connection to the schema version the program supports, or
 * refuses it. The stored version decides: an equal one is ready at once, a newer or foreign one is
 * refused with a message, and an older one is upgraded on a worker thread behind the progress
 * window. An embedded database is copied and the copy checked before any step runs. A failed read
 * shows no message here; it goes back to the caller with its reason.
 */
#include "maintenance/schemaupgrade.h"

#include "components/ui/messagebox.h"
#include "maintenance/backup.h"
#include "maintenance/progresswindow.h"
#include "maintenance/sqlitemaintenance.h"
#include "services/dataaccess.h"
#include "services/openers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace maintenance {

namespace {

// The database as the user knows it: the file, or the database and its
// server.
QString DatabaseName(const db::ConnectionTarget &target)
{
    if (target.dialect == db::Dialect::SQLite)
        return QDir::toNativeSeparators(target.database);
    QString server = target.host;
    if (target.port > 0)
        server += QLatin1Char(':') + QString::number(target.port);
    return QStringLiteral("%1（服务器 %2）").arg(target.database, server);
}

void SayNotOurs(const db::ConnectionTarget &target)
{
    ui::MsgBox(QStringLiteral("数据库“%1”不是本系统的数据库（其中没有数据库版本表），本程序不能使用它。")
                   .arg(DatabaseName(target)),
               QString(), ui::Icon::Information);
}

// The answer only decides whether the update routine is called; the callers return the same result
// either way.
void RefuseNewer(int stored, int supported)
{
    if (ui::MsgBox(database::NewerDatabaseText(stored, supported) + QStringLiteral("\r\n是否现在在线升级？"),
                   QString(), ui::Icon::Question, ui::Buttons::YesNo)
        == ui::Answer::Yes)
        CallRoutine(QString::fromLatin1(routines::StartOnlineUpdate));
}

// The folder the copy before an upgrade goes to: the backup folder of
// "config.dat", "Backup" when none is set.
QString CopyFolder()
{
    const QString setting = BackupFolderSetting().trimmed();
    return ResolveBackupFolder(setting.isEmpty() ? QStringLiteral("Backup") : setting);
}

// Copies the embedded database with SQLite's online backup into `copy`,
// through a ".part" file that takes the copy's name once it was checked.
bool CopyDatabase(const db::ConnectionTarget &target, const QString &copy, const Progress &progress,
                  QString *error)
{
    const QString folder = QFileInfo(copy).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        *error = QStringLiteral("无法创建备份目录：") + folder;
        return false;
    }
    const QString part = copy + QStringLiteral(".part");
    SqliteMaintenance copier(target, MaintenanceOptions{});
    QString detail;
    // The chain stops at the first failure, so a file bearing the final name has passed the check.
    // The rename does not overwrite: an existing file of that name makes it fail.
    if (!copier.Backup(part, progress, &detail) || !copier.VerifyBackup(part, &detail)
        || !QFile::rename(part, copy)) {
        // The empty suffix removes the part file itself, the others the side files SQLite may
        // leave next to it. A failed rename puts nothing into detail, hence the general text for
        // an empty one.
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(part + QLatin1String(suffix));
        *error = detail.isEmpty() ? QStringLiteral("无法写入文件：") + copy : detail;
        return false;
    }
    return true;
}

} // namespace

QString UpgradeCopyName(int version, const QDateTime &at)
{
    // Version 7 gives 升级前_版本7_ and fourteen digits of local date and time, so the copies of one
    // version sort by age, and a name repeats only within the same second.
    return QStringLiteral("升级前_版本%1_%2.db").arg(version).arg(at.toString(QStringLiteral("yyyyMMddHHmmss")));
}

SchemaFit FitDatabaseToProgram(const SchemaUpgradeOptions &options)
{
    using Failure = database::MigrationOutcome::Failure;
    SchemaFit fit;
    const db::ConnectionTarget target = MainConnection.target();
    // The last step's version counts as the supported one, so a list of steps passed in must end
    // with its highest version.
    const int supported = options.steps.empty() ? database::SchemaVersion() : options.steps.back().version;

    const database::StoredVersion stored = database::ReadStoredSchemaVersion(MainConnection);
    switch (stored.state) {
    case database::StoredVersion::State::Failed:
        fit.state = SchemaFit::State::ReadFailed;
        fit.reason = stored.error;
        return fit;
    case database::StoredVersion::State::NotOurs:
        SayNotOurs(target);
        return fit;
    case database::StoredVersion::State::Found:
        break;
    }
    if (stored.version > supported) {
        RefuseNewer(stored.version, supported);
        return fit;
    }
    if (stored.version == supported) {
        fit.state = SchemaFit::State::Ready;
        return fit;
    }

    // Older: the copy (embedded database), then the steps, on the job's own
    // connection. On a server, the steps wait for the database to
    // themselves; this workstation's session waits for them meanwhile and
    // does not count.
    database::MarkWaitingForMigration(MainConnection, true);
    // Takes the mark back on every return below, the failed ones included. It is destroyed at the
    // end of the function, so the mark also stands while the closing message boxes are open.
    struct Unmark {
        ~Unmark()
        {
            if (MainConnection.IsOpen())
                database::MarkWaitingForMigration(MainConnection, false);
        }
    } unmark;
    const bool embedded = target.dialect == db::Dialect::SQLite;
    // Named once, before the job: the copying, the failure text and the removal at the end must
    // all mean the same file, and a second call would give a later time.
    const QString copy = embedded
        ? QDir(CopyFolder()).filePath(UpgradeCopyName(stored.version, QDateTime::currentDateTime()))
        : QString();
    // True from the start on a server, where no copy is made. Still false after the job, it means
    // that no step ran: the copy failed or the thread did not start, and job.error says which.
    bool copied = !embedded;
    database::MigrationOutcome outcome;
    // The job captures locals by reference and writes copied and outcome from the worker. That
    // holds because RunWithProgress returns only after the job has ended, and nothing here reads
    // them before.
    const JobResult job = RunWithProgress(
        QStringLiteral("数据库升级"), QStringLiteral("正在升级数据库,请稍候......"),
        [&](const Progress &progress, QString *error) {
            if (embedded) {
                if (!CopyDatabase(target, copy, ScaledProgress(progress, 0, 60), error))
                    return false;
                copied = true;
            }
            db::Connection connection;
            // Recorded as a failed read, so that the caller gets the reason back instead of a
            // message about a failed upgrade.
            if (!connection.OpenTarget(target)) {
                outcome.failure = Failure::ReadFailed;
                outcome.reason = connection.ErrorDescription();
                return false;
            }
            database::MigrationOptions migration = options.migration;
            migration.alone = true;
            // The copy takes the bar from 0 to 60 and the steps the rest; without a copy the steps
            // have the whole bar.
            const Progress steps = ScaledProgress(progress, embedded ? 60 : 0, 100);
            // Replaces the callback in the local options only; the caller's own is still called,
            // with the steps' percentage before scaling.
            migration.progress = [&](int percent) {
                steps(percent);
                if (options.migration.progress)
                    options.migration.progress(percent);
            };
            outcome = database::MigrateSchemaTo(connection, options.steps, migration);
            return outcome.ok();
        });

    if (!copied) {
        ui::MsgBox(QStringLiteral("升级数据库前无法备份数据库，数据库没有升级：\r\n") + job.error, QString(),
                   ui::Icon::Information);
        return fit;
    }
    if (!job.ok) {
        // Newer and foreign databases were turned away above, but the database can change between
        // that check and the job. The message therefore takes the version from outcome, not the
        // one read earlier. An embedded database's copy stays in the folder on all these paths.
        switch (outcome.failure) {
        case Failure::ReadFailed:
            fit.state = SchemaFit::State::ReadFailed;
            fit.reason = outcome.reason.isEmpty() ? job.error : outcome.reason;
            return fit;
        case Failure::Newer:
            RefuseNewer(outcome.from, supported);
            return fit;
        case Failure::NotOurs:
            SayNotOurs(target);
            return fit;
        default:
            break;
        }
        // None here means the job failed without a failure from the migration, as when the thread
        // did not start for a server database; the text then comes from the job.
        QString text = outcome.failure == Failure::None ? job.error : database::MigrationFailureText(outcome);
        if (embedded)
            text += QStringLiteral("\r\n升级前的数据库副本：%1\r\n如需用它恢复：先退出本程序，再用该文件替换数据库文件 %2。")
                        .arg(QDir::toNativeSeparators(copy), QDir::toNativeSeparators(target.database));
        ui::MsgBox(text, QString(), ui::Icon::Information);
        return fit;
    }
    fit.state = SchemaFit::State::Ready;
    // The program's connection opened before the steps ran: the commit
    // tokens' table may be there now.
    MainConnection.RecheckCommitTokens();
    if (!outcome.migrated()) {
        // Another workstation upgraded it meanwhile: this copy is of no use.
        if (embedded)
            QFile::remove(copy);
        return fit;
    }
    // Set only when this call moved the version; the copy made before the steps is kept.
    fit.migrated = true;
    ui::MsgBox(QStringLiteral("数据库已从版本%1升级到版本%2。").arg(outcome.from).arg(outcome.to), QString(),
               ui::Icon::Information);
    return fit;
}

} // namespace maintenance
