#pragma once
// A file system of a test's own: a tmpfs of the given size mounted on a
// fresh folder for as long as the object lives. It runs full for real, and
// made read-only (MakeReadOnly) it refuses writes to root too, which a
// folder's rights do not. Mounting needs root with the right to mount (the
// test command runs as root); a test without it skips, naming why
// (SKIP_UNLESS_MOUNTED).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace testsupport {

class SmallFileSystem {
public:
    explicit SmallFileSystem(qint64 bytes)
    {
        if (!m_dir.isValid()) {
            m_why = QStringLiteral("no temporary folder");
            return;
        }
        m_path = QDir(m_dir.path()).filePath(QStringLiteral("fs"));
        QDir().mkpath(m_path);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
        if (::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData())
            != 0) {
            m_refused = errno == EPERM || errno == EACCES;
            m_why = QStringLiteral("cannot mount a tmpfs on %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool ok() const { return m_mounted; }
    // The mount was refused for want of the right (not root, or a root
    // without the right to mount, as in some containers).
    bool refused() const { return m_refused; }
    QString why() const { return m_why; }
    QString path() const { return m_path; }
    QString file(const QString &name) const { return QDir(m_path).filePath(name); }

    // Mounts it read-only from now on (what it holds stays); true when a
    // file can no longer be made there, by root either.
    bool MakeReadOnly()
    {
        if (!m_mounted
            || ::mount(nullptr, QFile::encodeName(m_path).constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                       nullptr)
                != 0) {
            m_why = QStringLiteral("cannot mount %1 read-only: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        QFile probe(file(QStringLiteral("probe")));
        return !probe.open(QIODevice::WriteOnly);
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_why;
    bool m_mounted = false;
    bool m_refused = false;
};

} // namespace testsupport

// Skips the test when the file system could not be mounted for want of the
// right to (not root, or a container's root without it); fails it when it
// could not be mounted for any other reason.
#define SKIP_UNLESS_MOUNTED(fs)                                                                    \
    do {                                                                                           \
        if (!(fs).ok()) {                                                                          \
            if (::geteuid() != 0 || (fs).refused())                                                \
                GTEST_SKIP() << (fs).why().toStdString();                                          \
            FAIL() << (fs).why().toStdString();                                                    \
        }                                                                                          \
    } while (false)
