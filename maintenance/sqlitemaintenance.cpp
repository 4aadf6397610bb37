#include "maintenance/sqlitemaintenance.h"

#include "components/base/databasefiles.h"
#include "components/base/errortext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>

#include <functional>

#include <sqlite3.h>

namespace maintenance {

namespace {

using errortext::SetError;

// One raw SQLite connection of the maintenance worker (the online backup
// works on raw handles).
class RawDatabase {
public:
    RawDatabase() = default;
    ~RawDatabase()
    {
        if (m_db)
            sqlite3_close_v2(m_db);
    }
    RawDatabase(const RawDatabase &) = delete;
    RawDatabase &operator=(const RawDatabase &) = delete;

    bool Open(const QString &path, int flags, int busyTimeoutMs, QString *error)
    {
        const QByteArray name = QFile::encodeName(path);
        if (sqlite3_open_v2(name.constData(), &m_db, flags, nullptr) != SQLITE_OK) {
            SetError(error, Text());
            return false;
        }
        sqlite3_busy_timeout(m_db, busyTimeoutMs);
        return true;
    }

    sqlite3 *handle() const { return m_db; }
    QString Text() const
    {
        return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
    }

    bool Exec(const char *sql, QString *error)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        SetError(error, Text());
        return false;
    }

    // The first column of every row of a query as text.
    bool Column(const QString &sql, QStringList *out, QString *error)
    {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
            SetError(error, Text());
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            out->append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) {
            SetError(error, Text());
            return false;
        }
        return true;
    }

    // The number of rows of every table (read in the connection's current
    // transaction, when one is open).
    bool TableCounts(QHash<QString, qint64> *counts, QString *error)
    {
        QStringList tables;
        if (!Column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
                    &tables, error))
            return false;
        for (const QString &table : tables) {
            QString quoted = table;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            QStringList n;
            if (!Column(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(quoted), &n, error)
                || n.size() != 1)
                return false;
            counts->insert(table, n.first().toLongLong());
        }
        return true;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Copies every page of `source` into `destination` with the online backup,
// `pagesPerStep` at a time (the options' value: small enough for a smooth
// progress, large enough to cost nothing), in one write transaction on the
// destination (rolled back when the copy does not finish, also when the
// process dies half way). Progress = pages copied / total; `between` runs
// after each step that left pages to copy.
bool CopyPages(RawDatabase &source, RawDatabase &destination, int pagesPerStep, const Progress &progress,
               QString *error, const std::function<void()> &between = {})
{
    sqlite3_backup *backup = sqlite3_backup_init(destination.handle(), "main", source.handle(), "main");
    if (!backup) {
        SetError(error, destination.Text());
        return false;
    }
    if (progress)
        progress(0);
    int rc;
    int busyRetries = 0;
    while (true) {
        rc = sqlite3_backup_step(backup, qMax(1, pagesPerStep));
        const int total = sqlite3_backup_pagecount(backup);
        if (progress && total > 0)
            progress(int(qint64(total - sqlite3_backup_remaining(backup)) * 100 / total));
        if (rc == SQLITE_OK) {
            if (between)
                between();
            continue;
        }
        // The destination's busy handler has already waited its timeout; a
        // busy source (a checkpoint in progress) is worth a few short waits.
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && sqlite3_backup_pagecount(backup) > 0
            && ++busyRetries < 3) {
            QThread::msleep(50);
            continue;
        }
        break;
    }
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE || finished != SQLITE_OK) {
        const QString text = destination.Text();
        SetError(error, text.isEmpty() || text == QLatin1String("not an error")
                            ? QString::fromUtf8(sqlite3_errstr(rc == SQLITE_DONE ? finished : rc))
                            : text);
        return false;
    }
    if (progress)
        progress(100);
    return true;
}

void RemoveDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// The staging copies of a restore lie beside the live file as
// "<file>.restore.<tag>.XXXXXX" (with SQLite's "-wal", "-shm" or
// "-journal" after it while they are open).
QString StagingPrefix(const QString &live) { return QFileInfo(live).fileName() + QStringLiteral(".restore."); }

} // namespace

void SqliteMaintenance::RemoveRestoreLeftovers()
{
    // Names only: the live file and its "-wal" and "-shm" are never opened
    // here (a descriptor of ours closed on them would drop SQLite's locks).
    const QFileInfo live(m_live.database);
    const QDir dir = live.absoluteDir();
    const QString prefix = StagingPrefix(m_live.database);
    for (const QString &name : dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        QString tagged = name.mid(prefix.size());
        for (const char *suffix : {"-wal", "-shm", "-journal"}) {
            if (tagged.endsWith(QLatin1String(suffix))) {
                tagged.chop(qsizetype(qstrlen(suffix)));
                break;
            }
        }
        if (LeftByDeadRun(tagged))
            QFile::remove(dir.filePath(name));
    }
}

QByteArray SqliteMaintenance::FileMagic() const { return QByteArray("SQLite format 3\0", 16); }

bool SqliteMaintenance::Backup(const QString &file, const Progress &progress, QString *error)
{
    m_snapshotCounts.clear();
    RawDatabase source;
    if (!source.Open(m_live.database, SQLITE_OPEN_READWRITE, m_options.busyTimeoutMs, error))
        return false;
    // One read transaction for the count and the copy: both see the same
    // snapshot, and commits of other connections meanwhile neither restart
    // the copy nor reach it.
    QHash<QString, qint64> counts;
    if (!source.Exec("BEGIN", error) || !source.TableCounts(&counts, error))
        return false;
    // The copy must not take the last free bytes of its disk (the database
    // may lie on the same one): its size and the room a database keeps free.
    QStringList pages;
    QStringList pageSize;
    if (!source.Column(QStringLiteral("PRAGMA page_count"), &pages, error)
        || !source.Column(QStringLiteral("PRAGMA page_size"), &pageSize, error))
        return false;
    const qint64 size = pages.value(0).toLongLong() * pageSize.value(0).toLongLong();
    const QString folder = QFileInfo(file).absolutePath();
    const base::FolderRoom room = base::RoomInFolder(folder);
    if (room.available >= 0 && room.available < size + base::kDatabaseSpareRoom) {
        SetError(error, QStringLiteral("备份文件夹“%1”所在磁盘的可用空间不足：复制数据库需要 %2（数据库 %3，另留 %4），"
                                       "那里只有 %5。请先清理该磁盘，或在“config.dat”的 Bakpath 中指定空间足够的备份文件夹。")
                            .arg(QDir::toNativeSeparators(folder), base::SizeText(size + base::kDatabaseSpareRoom),
                                 base::SizeText(size), base::SizeText(base::kDatabaseSpareRoom),
                                 base::SizeText(room.available)));
        return false;
    }
    RawDatabase target;
    if (!target.Open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, m_options.busyTimeoutMs, error))
        return false;
    if (!CopyPages(source, target, m_options.pagesPerStep, progress, error))
        return false;
    source.Exec("COMMIT", nullptr);
    // The copy carries the live file's WAL mode; a backup file is one file.
    if (!target.Exec("PRAGMA journal_mode=DELETE", error))
        return false;
    m_snapshotCounts = counts;
    return true;
}

bool SqliteMaintenance::VerifyBackup(const QString &file, QString *error)
{
    const QString failed = QStringLiteral("备份文件校验失败");
    RawDatabase copy;
    if (!copy.Open(file, SQLITE_OPEN_READONLY, m_options.busyTimeoutMs, error)) {
        SetError(error, failed);
        return false;
    }
    QStringList check;
    QHash<QString, qint64> counts;
    QString detail;
    if (!copy.Column(QStringLiteral("PRAGMA quick_check"), &check, &detail)
        || check != QStringList{QStringLiteral("ok")} || !copy.TableCounts(&counts, &detail)
        || counts != m_snapshotCounts) {
        SetError(error, failed);
        return false;
    }
    return true;
}

bool SqliteMaintenance::Restore(const QString &file, const Progress &progress, QString *error)
{
    const Progress report = progress ? progress : [](int) {};
    report(0);
    RemoveRestoreLeftovers();
    // The staging file lies beside the live one (same file system, same
    // rights); it is removed whatever happens (and by the next restore or
    // start-up when this process is killed).
    QString staging;
    {
        QTemporaryFile temporary(QFileInfo(m_live.database).absoluteDir().filePath(
            StagingPrefix(m_live.database) + RunTag() + QStringLiteral(".XXXXXX")));
        temporary.setAutoRemove(false);
        if (!temporary.open()) {
            SetError(error, temporary.errorString());
            return false;
        }
        staging = temporary.fileName();
    }
    struct Cleanup {
        QString path;
        ~Cleanup() { RemoveDatabaseFiles(path); }
    } cleanup{staging};

    {
        QFile in(file);
        QFile out(staging);
        if (!in.open(QIODevice::ReadOnly)) {
            SetError(error, in.errorString());
            return false;
        }
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            SetError(error, out.errorString());
            return false;
        }
        const qint64 size = qMax<qint64>(1, in.size());
        qint64 copied = 0;
        QByteArray block;
        while (!(block = in.read(1 << 20)).isEmpty()) {
            if (out.write(block) != block.size()) {
                SetError(error, out.errorString());
                return false;
            }
            copied += block.size();
            report(int(copied * 20 / size));
        }
        if (in.error() != QFileDevice::NoError || !out.flush()) {
            SetError(error, in.error() != QFileDevice::NoError ? in.errorString() : out.errorString());
            return false;
        }
    }

    {
        RawDatabase check;
        QStringList result;
        QString detail;
        if (!check.Open(staging, SQLITE_OPEN_READWRITE, m_options.busyTimeoutMs, &detail)
            || !check.Column(QStringLiteral("PRAGMA integrity_check"), &result, &detail)
            || result != QStringList{QStringLiteral("ok")}) {
            if (detail.isEmpty())
                detail = result.value(0);
            SetError(error, QStringLiteral("备份文件校验失败：") + detail);
            return false;
        }
    }
    ReachedStep("staging made");
    report(30);

    {
        db::ConnectionTarget target = m_live;
        target.database = staging;
        db::Connection connection;
        if (!connection.OpenTarget(target)) {
            SetError(error, QStringLiteral("备份文件不是本系统的数据库，或版本比程序新"));
            return false;
        }
        if (!PrepareStaging(connection, error))
            return false;
        connection.Close();
    }
    ReachedStep("staging prepared");
    report(40);

    if (Hooks().beforeSwap) {
        const QString fault = Hooks().beforeSwap();
        if (!fault.isEmpty()) {
            SetError(error, fault);
            return false;
        }
    }

    RawDatabase source;
    RawDatabase live;
    if (!source.Open(staging, SQLITE_OPEN_READWRITE, m_options.busyTimeoutMs, error)
        || !live.Open(m_live.database, SQLITE_OPEN_READWRITE, m_options.busyTimeoutMs, error))
        return false;
    bool begun = false;
    return CopyPages(source, live, m_options.pagesPerStep, ScaledProgress(report, 40, 100), error, [&] {
        if (!begun) {
            begun = true;
            ReachedStep("copy begun");
        }
    });
}

bool SqliteMaintenance::Shrink(db::Connection &connection, QString *error)
{
    // In WAL mode the file gives the space back only at the checkpoint.
    if (!connection.ExecNative(QStringLiteral("VACUUM"))
        || !connection.ExecNative(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"))) {
        SetError(error, connection.ErrorDescription());
        return false;
    }
    return true;
}

} // namespace maintenance
