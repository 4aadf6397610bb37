/*
 * Holds what both backends share: choosing the implementation, naming and clearing unfinished
 * backup files, scaling progress, and making a staging database fit to replace the live one. A
 * temporary file name carries RunTag, and LeftByDeadRun later reads that tag back to tell whether
 * its maker still runs, so the two must agree on the format. PrepareStaging changes only the
 * staging database and reads the live one over a short connection of its own.
 */
#include "maintenance/databasemaintenance.h"

#include "components/base/errortext.h"
#include "maintenance/postgresmaintenance.h"
#include "maintenance/sqlitemaintenance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

namespace maintenance {

namespace {

MaintenanceHooks &hookTable()
{
    static MaintenanceHooks hooks;
    return hooks;
}

using errortext::SetError;

} // namespace

void SetMaintenanceHooks(MaintenanceHooks hooks) { hookTable() = std::move(hooks); }

const MaintenanceHooks &Hooks() { return hookTable(); }

void ReachedStep(const char *step)
{
    if (hookTable().reached)
        hookTable().reached(QString::fromLatin1(step));
}

QString RunTag()
{
    QString host = QSysInfo::machineHostName();
    // Leaves only ASCII letters, digits, "-" and "_", so that the host adds no "@", "." or "/" to
    // a file name: "pc.lab" with process 4312 gives "4312@pc_lab".
    for (QChar &c : host) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    }
    return QString::number(QCoreApplication::applicationPid()) + QLatin1Char('@') + host;
}

bool LeftByDeadRun(const QString &tagged)
{
    // Files of earlier versions carry no tag: whatever made them has ended.
    const qsizetype at = tagged.indexOf(QLatin1Char('@'));
    if (at < 0)
        return true;
    const qsizetype end = tagged.lastIndexOf(QLatin1Char('.'));
    if (end < at)
        return false;
    const QString tag = tagged.left(end);
    const QString ours = RunTag();
    const QString host = tag.mid(at + 1);
    if (host != ours.mid(ours.indexOf(QLatin1Char('@')) + 1))
        return false; // another workstation's: not ours to judge
    bool ok = false;
    const qint64 pid = tag.left(at).toLongLong(&ok);
    if (!ok || pid <= 0)
        return false;
    // Our own process number counts as ended, so the clean-up must run before this process starts
    // writing a new file, not during it.
    if (pid == QCoreApplication::applicationPid())
        return true;
    // Signal 0 sends nothing and only tests for the process. ESRCH alone means it is gone; EPERM
    // means it exists under another user, so its file is kept.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

QString BackupPartTemplate(const QString &target)
{
    return target + QLatin1Char('.') + RunTag() + QStringLiteral(".XXXXXX.part");
}

void RemoveBackupLeftovers(const QString &folder)
{
    // "yyyyMMdd.trn.<tag>.XXXXXX.part", with "-journal", "-wal" or "-shm"
    // after it while SQLite writes it.
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.trn.*.part*")}, QDir::Files | QDir::Hidden)) {
        const qsizetype trn = name.indexOf(QLatin1String(".trn."));
        const qsizetype part = name.lastIndexOf(QLatin1String(".part"));
        // The day has eight characters, so ".trn." must start at index 8; the text between it and
        // the last ".part" is the tag with its unique ending.
        if (trn != 8 || part <= trn)
            continue;
        if (LeftByDeadRun(name.mid(trn + 5, part - trn - 5)))
            QFile::remove(dir.filePath(name));
    }
}

Progress ScaledProgress(const Progress &progress, int from, int to)
{
    // For the range 80 to 100, a phase at 50 reports 80 + 20 * 50 / 100 = 90. Values outside 0 to
    // 100 are clamped, and an empty progress is ignored.
    return [progress, from, to](int percent) {
        if (progress)
            progress(from + (to - from) * qBound(0, percent, 100) / 100);
    };
}

std::unique_ptr<DatabaseMaintenance> DatabaseMaintenance::For(const db::ConnectionTarget &live,
                                                              const MaintenanceOptions &options)
{
    if (live.dialect == db::Dialect::SQLite)
        return std::make_unique<SqliteMaintenance>(live, options);
    return std::make_unique<PostgresMaintenance>(live, options);
}

bool DatabaseMaintenance::PrepareStaging(db::Connection &staging, QString *error) const
{
    const std::vector<database::MigrationStep> &steps = m_options.migrationSteps;
    const int newest = steps.empty() ? database::SchemaVersion() : steps.back().version;
    QString detail;
    const int version = database::StoredSchemaVersion(staging, &detail);
    // If newest is 12, a stored 12 passes as it is, 9 is migrated, and 0 or 13 is refused before
    // anything is written.
    if (version < 1 || version > newest) {
        SetError(error, QStringLiteral("备份文件不是本系统的数据库，或版本比程序新"));
        return false;
    }
    if (version < newest && !database::MigrateSchemaWith(staging, steps, &detail)) {
        SetError(error, detail);
        return false;
    }

    // The backup list lives in the database it lists: restoring an older day
    // would otherwise drop every later backup from the list for good, though
    // their files are there.
    db::Connection live;
    if (!live.OpenTarget(m_live)) {
        SetError(error, live.ErrorDescription());
        return false;
    }
    QSqlQuery rows;
    if (!live.ExecNative(QStringLiteral("SELECT 备份记录 FROM 备份信息 ORDER BY ID"), {}, &rows)) {
        SetError(error, live.ErrorDescription());
        return false;
    }
    QStringList liveDays;
    while (rows.next())
        liveDays.append(rows.value(0).toString());
    // Lets go of the result before its connection closes, since an active query would still hold a
    // statement on it.
    rows = QSqlQuery();
    live.Close();

    QSqlQuery present;
    if (!staging.ExecNative(QStringLiteral("SELECT 备份记录 FROM 备份信息"), {}, &present)) {
        SetError(error, staging.ErrorDescription());
        return false;
    }
    QSet<QString> known;
    while (present.next())
        known.insert(present.value(0).toString());
    present = QSqlQuery();

    // One transaction, so the list gains all the missing days or none. Days that only the staging
    // copy has stay in it.
    if (!staging.BeginTrans()) {
        SetError(error, staging.ErrorDescription());
        return false;
    }
    for (const QString &day : liveDays) {
        if (known.contains(day))
            continue;
        if (!staging.ExecNative(QStringLiteral("INSERT INTO 备份信息 (备份记录) VALUES (?)"), {day})) {
            SetError(error, staging.ErrorDescription());
            staging.RollbackTrans();
            return false;
        }
        known.insert(day);
    }
    if (!staging.CommitTrans()) {
        SetError(error, staging.ErrorDescription());
        return false;
    }
    return true;
}

} // namespace maintenance
