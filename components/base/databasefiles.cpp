#include "components/base/databasefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace base {

namespace {

// The files SQLite keeps beside a database.
constexpr const char *kCompanionSuffixes[] = {"", "-wal", "-shm", "-journal"};

// Links followed for a path that does not exist (a link to a link ...).
constexpr int kLinksFollowed = 16;

struct HeldFiles {
    QMutex mutex;
    QHash<QString, int> counts; // canonical path -> connections
};

HeldFiles &Held()
{
    static HeldFiles held;
    return held;
}

// The path as the file system takes it: a relative path from the current
// folder, "." and ".." pieces removed.
QString AbsolutePath(const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// The database file with its links resolved (where SQLite puts its "-wal"
// and "-shm"); the plain absolute path while it is not there.
QString CanonicalDatabase(const QString &database)
{
    const QString canonical = QFileInfo(AbsolutePath(database)).canonicalFilePath();
    return canonical.isEmpty() ? AbsolutePath(database) : canonical;
}

bool StatOf(const QString &path, struct stat *st)
{
    return ::stat(QFile::encodeName(path).constData(), st) == 0;
}

// The target of the symbolic link at `path`, absolute; empty when `path` is
// no link.
QString LinkTarget(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return QString();
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target.data(), size_t(target.size()));
    if (n <= 0 || n >= target.size())
        return QString();
    target.truncate(n);
    const QString text = QFile::decodeName(target);
    return QDir::cleanPath(QDir::isAbsolutePath(text) ? text
                                                      : QFileInfo(path).absolutePath() + QLatin1Char('/') + text);
}

// NamesDatabaseFile for one spelling of the path.
bool NamesFileOf(const QString &path, const QString &base)
{
    QString candidate = AbsolutePath(path);
    for (int links = 0; links <= kLinksFollowed; ++links) {
        struct stat file {};
        if (StatOf(candidate, &file)) {
            // There: the same file under whatever name.
            for (const char *suffix : kCompanionSuffixes) {
                struct stat companion {};
                if (StatOf(base + QLatin1String(suffix), &companion) && companion.st_dev == file.st_dev
                    && companion.st_ino == file.st_ino)
                    return true;
            }
            return false;
        }
        // A link to nothing: writing through it makes its target.
        const QString target = LinkTarget(candidate);
        if (!target.isEmpty()) {
            candidate = target;
            continue;
        }
        // Not there yet: the name it would get in its real folder.
        const QFileInfo info(candidate);
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (folder.isEmpty())
            return false; // its folder is not there either: not the database's
        const QString name = QDir(folder).filePath(info.fileName());
        for (const char *suffix : kCompanionSuffixes)
            if (name == base + QLatin1String(suffix))
                return true;
        return false;
    }
    return false; // a loop of links names nothing
}

} // namespace

QString HoldDatabaseFile(const QString &database)
{
    const QString key = CanonicalDatabase(database);
    HeldFiles &held = Held();
    const QMutexLocker lock(&held.mutex);
    ++held.counts[key];
    return key;
}

void ReleaseDatabaseFile(const QString &key)
{
    HeldFiles &held = Held();
    const QMutexLocker lock(&held.mutex);
    const auto it = held.counts.find(key);
    if (it == held.counts.end())
        return;
    if (--it.value() <= 0)
        held.counts.erase(it);
}

QStringList HeldDatabaseFiles()
{
    HeldFiles &held = Held();
    const QMutexLocker lock(&held.mutex);
    QStringList files = held.counts.keys();
    files.sort();
    return files;
}

bool NamesDatabaseFile(const QString &path, const QString &database)
{
    if (path.trimmed().isEmpty() || database.isEmpty())
        return false;
    const QString base = CanonicalDatabase(database);
    // The program writes "\" in paths as "/"; a path with "\" left in it is
    // checked both ways.
    return NamesFileOf(path, base)
        || (path.contains(QLatin1Char('\\'))
            && NamesFileOf(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')), base));
}

QString DatabaseFileRefusal(const QString &path)
{
    for (const QString &database : HeldDatabaseFiles())
        if (NamesDatabaseFile(path, database))
            return DatabaseFileInUseText(path);
    return QString();
}

QString DatabaseFileInUseText(const QString &path)
{
    return QString::fromUtf8(kDatabaseFileInUseText) + path;
}

FolderRoom RoomInFolder(const QString &folder)
{
    FolderRoom room;
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return room;
    room.exists = true;
    struct statvfs fs {};
    if (::statvfs(path.constData(), &fs) == 0) {
        room.readOnlyFileSystem = (fs.f_flag & ST_RDONLY) != 0;
        room.available = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    }
    // With the rights files are made with (the effective user), as SQLite
    // makes its "-wal" and "-shm".
    errno = 0;
    room.writable = ::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0;
    if (!room.writable && errno == EROFS)
        room.readOnlyFileSystem = true;
    return room;
}

QString UnwritableDatabaseFile(const QString &database)
{
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QString file = database + QLatin1String(suffix);
        struct stat st {};
        if (!StatOf(file, &st))
            continue;
        if (::faccessat(AT_FDCWD, QFile::encodeName(file).constData(), R_OK | W_OK, AT_EACCESS) != 0)
            return file;
    }
    return QString();
}

QString SizeText(qint64 bytes)
{
    constexpr double kMega = 1024.0 * 1024.0;
    if (bytes < qint64(kMega))
        return QStringLiteral("%1 KB").arg((qMax<qint64>(0, bytes) + 1023) / 1024);
    return QStringLiteral("%1 MB").arg(double(bytes) / kMega, 0, 'f', 1);
}

} // namespace base
