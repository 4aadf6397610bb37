/*
 * Runs a private PostgreSQL cluster by calling the server's command-line tools as child processes.
 * The constructor goes through folder, port, account, initdb and start in that order and leaves at
 * the first failure with a message in m_error. Folder, data path and port stay fixed for the
 * object's life, so a Start after StopImmediately brings back the same data at the same address.
 */
#include "tests/support/ownserver.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>

#include <unistd.h>

namespace testsupport {

namespace {

const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");
const QString kAccount = QStringLiteral("vedarudpg");

bool AsRoot() { return ::geteuid() == 0; }

} // namespace

OwnServer::OwnServer()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    {
        // Port 0 lets the kernel choose a free port. The inner scope closes the probe again, since
        // the server could not bind the port while it is held.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            m_error = QStringLiteral("no free port");
            return;
        }
        m_port = probe.serverPort();
    }
    m_data = m_dir.path() + QStringLiteral("/data");
    if (AsRoot()) {
        // `id` exits with a nonzero code for an unknown account, so useradd runs just when the
        // account is missing.
        QProcess known;
        known.start(QStringLiteral("id"), {kAccount});
        known.waitForFinished();
        if (known.exitCode() != 0
            && QProcess::execute(QStringLiteral("useradd"), {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                                              QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                                                              kAccount})
                   != 0) {
            m_error = QStringLiteral("no account for the server");
            return;
        }
        // initdb runs under the account and creates the data folder inside this one, so the
        // account has to own it.
        QProcess::execute(QStringLiteral("chown"), {kAccount, m_dir.path()});
    }
    m_ok = run({kBin + QStringLiteral("initdb"), QStringLiteral("-D"), m_data, QStringLiteral("-U"),
                QStringLiteral("postgres"), QStringLiteral("--auth=trust"), QStringLiteral("--encoding=UTF8"),
                QStringLiteral("--locale=C.UTF-8")})
        && Start();
}

OwnServer::~OwnServer()
{
    // postmaster.pid is there while a server runs, so one already stopped by the test is not
    // stopped twice. This body runs before m_dir is destroyed, so the server ends before its
    // folder goes.
    if (!m_data.isEmpty() && QFile::exists(m_data + QStringLiteral("/postmaster.pid")))
        StopImmediately();
}

bool OwnServer::run(const QStringList &command)
{
    QStringList full = command;
    if (AsRoot())
        full = QStringList{QStringLiteral("-u"), kAccount, QStringLiteral("--")} + command;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // start() takes its arguments by reference, so the list it reads no longer holds the program
    // name that takeFirst() removed.
    p.start(AsRoot() ? QStringLiteral("runuser") : full.takeFirst(), full);
    // The 120 seconds are longer than the 60 that pg_ctl waits in Start, so a slow start is
    // reported by pg_ctl with its own output.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = command.join(QLatin1Char(' ')) + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

bool OwnServer::Start()
{
    return run({kBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), m_data, QStringLiteral("-w"),
                QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-l"), m_dir.path() + QStringLiteral("/log"),
                QStringLiteral("-o"),
                QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(m_port).arg(m_dir.path()),
                QStringLiteral("start")});
}

bool OwnServer::StopImmediately()
{
    return run({kBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), m_data, QStringLiteral("-m"),
                QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
}

db::ConnectionTarget OwnServer::Target(const QString &database) const
{
    // No password is set, because initdb was run with --auth=trust.
    db::ConnectionTarget t;
    t.dialect = db::Dialect::PostgreSQL;
    t.host = QStringLiteral("127.0.0.1");
    t.port = m_port;
    t.database = database;
    t.user = QStringLiteral("postgres");
    return t;
}

bool NextProcessGetsId(int pid)
{
    QFile f(QStringLiteral("/proc/sys/kernel/ns_last_pid"));
    if (pid <= 1 || !f.open(QIODevice::WriteOnly))
        return false;
    // The kernel counts on from the last id: for 1001 the value written is 1000. QFile buffers, so
    // flush() is what makes a refused write show up here.
    return f.write(QByteArray::number(pid - 1)) > 0 && f.flush();
}

} // namespace testsupport
