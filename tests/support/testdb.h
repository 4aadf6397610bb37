#pragma once
// Test fixture: a fresh program folder and a fresh database for every test.
//
// SQLite always; PostgreSQL when the test command started a server and named
// it in VEDARUD_TEST_PG ("host:port", user postgres, trust authentication).
// With CI=true a missing server is a failure, not a skip.

#include "components/db/command.h"
#include "components/db/connection.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// The backends a test runs on: SQLite, plus PostgreSQL when configured or
// required.
std::vector<db::Dialect> Backends();
std::string BackendName(db::Dialect dialect); // "SQLite" / "PostgreSQL", for test names

class TestDatabase {
public:
    // Makes a temporary program folder (VEDARUD_HOME points at it while the
    // object lives) and a new database; with `withSchema` the full schema is
    // created. Check ok() before use.
    explicit TestDatabase(db::Dialect dialect, bool withSchema = true);
    ~TestDatabase();

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

    db::Connection &connection() { return *m_connection; }
    // Another connection to the same database, as a second workstation.
    std::unique_ptr<db::Connection> openSecond() const;

    db::Dialect dialect() const { return m_dialect; }
    QString folder() const;
    const db::ConnectionTarget &target() const { return m_target; }
    // A connection text in the SQLOLEDB form that Connection::Open reads.
    QString connectionText() const;

private:
    db::Dialect m_dialect;
    bool m_ok = false;
    QString m_error;
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    bool m_hadHome = false;
    db::ConnectionTarget m_target;
    QString m_pgName;
    std::unique_ptr<db::Connection> m_connection;
};

// Whether a PostgreSQL server takes part (tests that only make sense on a
// server skip without one; with CI=true one is always there).
bool HasPostgres();

// A connection to the test server's maintenance database as the superuser
// "postgres" (roles, terminations, server settings).
std::unique_ptr<db::Connection> OpenServerAdmin();

// The server process of a PostgreSQL connection's session (0 on failure).
int BackendPid(db::Connection &connection);

// A session on the server: its process and its start time (a process id
// alone may be handed out again).
struct ServerSession {
    int pid = 0;
    QString start;
};
// The session a PostgreSQL connection works on now (empty on failure).
ServerSession SessionOf(db::Connection &connection);
// Whether the server still runs `session`, asked on `other`.
bool SessionRuns(db::Connection &other, const ServerSession &session);

// Ends a session on the server the way an administrator or a restart does
// (pg_terminate_backend), from a connection of its own, and waits until the
// process is gone. False (with a test failure) when it cannot.
bool TerminateBackend(int pid);

// While it lives, the stored procedure `procedure` first ends its
// connection's session on the server and then runs as registered: a session
// lost in the middle of a call (inside the caller's transaction, when one is
// open). With `refuseDuringCall` the database takes no new sessions until
// the procedure has run (the server is out of reach for that call). Only the
// first `times` calls do so.
class SessionEndsInProcedure {
public:
    explicit SessionEndsInProcedure(const QString &procedure, bool refuseDuringCall = false, int times = 1);
    ~SessionEndsInProcedure();
    SessionEndsInProcedure(const SessionEndsInProcedure &) = delete;
    SessionEndsInProcedure &operator=(const SessionEndsInProcedure &) = delete;

    int Ended() const { return *m_ended; }

private:
    QString m_procedure;
    std::function<bool(db::ProcedureCall &)> m_original;
    std::shared_ptr<int> m_ended = std::make_shared<int>(0);
};

// While it lives, the database of `connection` takes no new sessions and
// the connection's session is ended: the server is out of reach for it.
class SessionsRefused {
public:
    explicit SessionsRefused(db::Connection &connection);
    ~SessionsRefused();
    SessionsRefused(const SessionsRefused &) = delete;
    SessionsRefused &operator=(const SessionsRefused &) = delete;

private:
    QString m_database;
};

// The rows of a query on `connection`, fields joined by "|", NULL as "NULL",
// numbers in the access layer's form ("12.5"). A failing query is a test
// failure naming the statement and the database's text.
QStringList QueryRows(db::Connection &connection, const QString &sql);

} // namespace testsupport

// Runs a gtest body once per backend: `for (auto d : testsupport::Backends())`
// with SCOPED_TRACE of the backend name.
#define FOR_EACH_BACKEND(var)                                                                      \
    for (db::Dialect var : testsupport::Backends())                                                \
        if (SCOPED_TRACE(testsupport::BackendName(var)); false) {                                  \
        } else
