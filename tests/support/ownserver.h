#pragma once
// A PostgreSQL server a test owns: made in a temporary folder with initdb
// (PostgreSQL 15 of the system), started on a free port of 127.0.0.1, and
// stopped or restarted when the test says so - the shared test server is
// never stopped. As root the server runs under the account "vedarudpg"
// (PostgreSQL refuses root), as scripts/test.sh does.

#include "components/db/connection.h"

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class OwnServer {
public:
    OwnServer();  // initdb and start; check ok()
    ~OwnServer(); // stopped at once, folder removed

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    // The superuser "postgres" on `database`.
    db::ConnectionTarget Target(const QString &database = QStringLiteral("postgres")) const;

    // pg_ctl stop -m immediate: every session ends at once and nothing
    // unlogged survives, as in a crash.
    bool StopImmediately();
    bool Start();

private:
    bool run(const QStringList &command);

    bool m_ok = false;
    QString m_error;
    QTemporaryDir m_dir;
    QString m_data;
    int m_port = 0;
};

// Makes the next process the kernel starts get the id `pid` (the kernel's
// ns_last_pid, as root); false when the system does not permit it.
bool NextProcessGetsId(int pid);

} // namespace testsupport
