/*
 * Builds the inputs of an update test and reads back its results: repeatable file contents with
 * their MD5, the list that names them, and a throwaway folder tree the code under test works in. A
 * test typically makes bytes, puts their digest into an entry, turns the entries into XML and
 * later compares what arrived on disk. The folder object redirects two environment variables,
 * which the whole process shares, so it must exist before the code under test reads them, and
 * overlapping objects must end in reverse order of creation.
 */
#pragma once
// Small helpers of the online update's tests.

#include "maintenance/updatelist.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace updatetest {

// `size` bytes that differ from position to position (no two files alike
// when `seed` differs).
inline QByteArray Payload(qsizetype size, quint32 seed = 1)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The state must not be zero, because the shifts and XORs below would keep it zero and every
    // byte would be 0. Seed 1 starts at 2463534243, and the same seed gives the same bytes on each
    // run.
    quint32 x = 2463534242u ^ seed;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x & 0xff);
    }
    return bytes;
}

// A file that can't be opened and an empty file both give an empty array, so check existence
// separately where the difference matters.
inline QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces existing content but creates no folders: a missing parent makes the open fail and gives
// false, as does a short write.
inline bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QString Md5(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// An "UpdateList.xml" with the version list and one element per entry.
inline QByteArray ListXml(const QString &versions, const std::vector<UpdateFileEntry> &files)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("UpdateList"));
    doc.appendChild(root);
    QDomElement version = doc.createElement(QStringLiteral("version"));
    QDomElement ver = doc.createElement(QStringLiteral("ver"));
    // The versions stay one comma-separated text, such as "3.2,3.1", and the text node escapes
    // characters special to XML.
    ver.appendChild(doc.createTextNode(versions));
    version.appendChild(ver);
    root.appendChild(version);
    QDomElement list = doc.createElement(QStringLiteral("Files"));
    for (const UpdateFileEntry &f : files) {
        QDomElement e = doc.createElement(QStringLiteral("File"));
        e.setAttribute(QStringLiteral("Name"), f.name);
        e.setAttribute(QStringLiteral("url"), f.url);
        e.setAttribute(QStringLiteral("MD5"), f.md5);
        e.setAttribute(QStringLiteral("Flag"), f.flag);
        e.setAttribute(QStringLiteral("ver"), f.ver);
        list.appendChild(e);
    }
    root.appendChild(list);
    return doc.toByteArray();
}

// A temporary root with "program" (VEDARUD_HOME points at it), "install"
// (an install directory of its own) and "tmp" (TMPDIR: the temporary
// folder) while the object lives.
class ScopedUpdateFolders {
public:
    ScopedUpdateFolders()
    {
        QDir(m_root.path()).mkpath(QStringLiteral("program"));
        QDir(m_root.path()).mkpath(QStringLiteral("install"));
        QDir(m_root.path()).mkpath(QStringLiteral("tmp"));
        // The old values must be read before the overrides below, or the destructor would put back
        // the test's own paths.
        m_oldHome = qgetenv("VEDARUD_HOME");
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("VEDARUD_HOME", program().toLocal8Bit());
        qputenv("TMPDIR", temporary().toLocal8Bit());
    }
    // Runs before the members are destroyed, so the variables no longer point into the root when
    // QTemporaryDir removes it.
    ~ScopedUpdateFolders()
    {
        Restore("VEDARUD_HOME", m_oldHome);
        Restore("TMPDIR", m_oldTmp);
    }
    ScopedUpdateFolders(const ScopedUpdateFolders &) = delete;
    ScopedUpdateFolders &operator=(const ScopedUpdateFolders &) = delete;

    QString root() const { return m_root.path(); }
    QString program() const { return m_root.path() + QStringLiteral("/program"); }
    QString install() const { return m_root.path() + QStringLiteral("/install"); }
    QString temporary() const { return m_root.path() + QStringLiteral("/tmp"); }

    // Every file and folder below the root except the three folders
    // themselves and the temporary folder's content, sorted.
    QStringList Contents() const
    {
        QStringList found;
        QDirIterator it(root(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = QDir(root()).relativeFilePath(it.next());
            // The slash in "tmp/" keeps a sibling such as "tmpfile" in the result, while
            // "program/a.dll" and "install/a.dll" are listed too.
            if (rel == QLatin1String("program") || rel == QLatin1String("install") || rel == QLatin1String("tmp")
                || rel.startsWith(QLatin1String("tmp/")))
                continue;
            found << rel;
        }
        // QDirIterator promises no order, so sorting makes the list comparable.
        found.sort();
        return found;
    }
    QStringList TemporaryFiles() const
    {
        return QDir(temporary()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private:
    static void Restore(const char *name, const QByteArray &value)
    {
        // qgetenv gives an empty array for an unset variable as well as an empty one; both end up
        // unset here.
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QTemporaryDir m_root;
    QByteArray m_oldHome;
    QByteArray m_oldTmp;
};

} // namespace updatetest
