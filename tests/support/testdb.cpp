/*
 * Gives each test its own database and removes it afterwards, and lets tests cut a connection's
 * session on purpose. On SQLite the fixture makes an empty file and runs the schema on it; on
 * PostgreSQL it copies a template that is built once under a server-wide lock. Creating, dropping,
 * refusing and terminating all go through a separate admin connection, because the database or
 * session concerned cannot do that to itself. The fixture changes VEDARUD_HOME for the whole
 * process, so overlapping fixtures must be destroyed in reverse order. Fixture errors are kept in
 * m_error, while the free helpers report theirs as gtest failures.
 */
#include "tests/support/testdb.h"

#include "components/db/recordset.h"
#include "database/documenttypes.h"
#include "database/schema.h"
#include "tests/support/waituntil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

namespace testsupport {

namespace {

// Only the exact value "true" counts. Backends() then lists PostgreSQL even without a server, so
// the fixture fails with its message and the tests are not silently left out.
bool PostgresRequired() { return qgetenv("CI") == "true"; }

// "host:port" of the test server, empty when none is configured.
QString PostgresServer() { return QString::fromLocal8Bit(qgetenv("VEDARUD_TEST_PG")).trimmed(); }

db::ConnectionTarget PostgresTarget(const QString &database)
{
    db::ConnectionTarget t;
    t.dialect = db::Dialect::PostgreSQL;
    const QString server = PostgresServer();
    // The last colon splits the text: "localhost:5433" gives host "localhost" and port 5433, while
    // "localhost" alone keeps the default port 5432.
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    t.host = colon > 0 ? server.left(colon) : server;
    t.port = colon > 0 ? server.mid(colon + 1).toInt() : 5432;
    t.user = QStringLiteral("postgres");
    t.database = database;
    return t;
}

// The PostgreSQL database every test database with the schema is copied
// from: made once per server and schema (its name carries a digest of the
// schema's statements), by whichever test process needs it first, and from
// then on copied by CREATE DATABASE ... TEMPLATE, which is several times
// faster than running the schema again. Empty with `error` set on failure.
// The kinds a test hands to the program for a while (kindtables.h) change
// the schema: the templates made are kept by the kinds they hold.
QString PostgresSchemaTemplate(QString *error)
{
    // Per server too: a test may run on a server of its own for a while.
    static QHash<QString, QString> made;
    const QString key = PostgresServer() + QLatin1Char('\n') + DocumentTypeSeedValues();
    // A hit returns before the schema is read or a connection is opened, so later fixtures in this
    // process pay only for the copy.
    if (made.contains(key))
        return made.value(key);
    const QStringList statements = database::SchemaStatements(db::Dialect::PostgreSQL);
    if (statements.isEmpty()) {
        *error = QStringLiteral("the schema text could not be read");
        return QString();
    }
    // A changed schema gives another digest and so another template, and an outdated one is never
    // picked up. The name is 10 + 20 characters, within PostgreSQL's 63-byte limit, and holds only
    // lower-case letters, digits and underscores, so it can stand unquoted in the SQL below.
    const QByteArray digest =
        QCryptographicHash::hash(statements.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1).toHex();
    const QString name = QStringLiteral("vt_schema_") + QString::fromLatin1(digest.left(20));

    db::Connection admin;
    if (!admin.OpenTarget(PostgresTarget(QStringLiteral("postgres")))) {
        *error = QStringLiteral("cannot reach PostgreSQL: ") + admin.ErrorDescription();
        return QString();
    }
    // Test processes start in parallel: one of them builds the template
    // while the others wait on this lock, then find it there.
    const QString lockKey = QStringLiteral("hashtext('%1')").arg(name);
    // The lock belongs to the admin session, not to a transaction, so it stays held across the
    // statements below until unlock() runs. Every return from here on must call unlock() first.
    if (!admin.ExecNative(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(lockKey))) {
        *error = admin.ErrorDescription();
        return QString();
    }
    const auto unlock = [&] { admin.ExecNative(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(lockKey)); };
    QSqlQuery found;
    // Looked up only once the lock is held: a look taken earlier could miss a template that
    // another process finishes in the meantime, and the rename would then fail on the taken name.
    if (!admin.ExecNative(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {name}, &found)) {
        *error = admin.ErrorDescription();
        unlock();
        return QString();
    }
    if (!found.next()) {
        // Built under another name and renamed when complete, so that a
        // half-made template is never copied.
        const QString building = QStringLiteral("vt_building_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        if (!admin.ExecNative(
                QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(building))) {
            *error = admin.ErrorDescription();
            unlock();
            return QString();
        }
        bool built = false;
        {
            // This connection lives in a block of its own because PostgreSQL refuses to rename a
            // database while a session is connected to it.
            db::Connection c;
            built = c.OpenTarget(PostgresTarget(building)) && database::CreateSchema(c, error);
            // When the open fails, CreateSchema does not run and leaves no text, so the
            // connection's own error is used. A text from CreateSchema is kept as the more exact
            // one.
            if (!built && error->isEmpty())
                *error = c.ErrorDescription();
        }
        if (built && !admin.ExecNative(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, name))) {
            *error = admin.ErrorDescription();
            built = false;
        }
        if (!built) {
            // Reached after a failed open, schema or rename; in each case the database still has
            // its building name. FORCE ends sessions that may still be on it.
            admin.ExecNative(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(building));
            unlock();
            return QString();
        }
    }
    unlock();
    // Only a success is remembered, so after a failure the next fixture tries again.
    made.insert(key, name);
    return name;
}

} // namespace

std::vector<db::Dialect> Backends()
{
    std::vector<db::Dialect> result{db::Dialect::SQLite};
    if (!PostgresServer().isEmpty() || PostgresRequired())
        result.push_back(db::Dialect::PostgreSQL);
    return result;
}

std::string BackendName(db::Dialect dialect)
{
    return dialect == db::Dialect::SQLite ? "SQLite" : "PostgreSQL";
}

TestDatabase::TestDatabase(db::Dialect dialect, bool withSchema) : m_dialect(dialect)
{
    // Whether the variable was set is kept apart from its value, since unset and empty both read
    // as empty text. Both are saved before the first return, because the destructor restores them
    // even when the setup stopped early.
    m_hadHome = qEnvironmentVariableIsSet("VEDARUD_HOME");
    m_oldHome = qgetenv("VEDARUD_HOME");
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot make a temporary folder");
        return;
    }
    qputenv("VEDARUD_HOME", QFile::encodeName(m_dir.path()));

    if (dialect == db::Dialect::SQLite) {
        m_target.dialect = db::Dialect::SQLite;
        m_target.database = QDir(m_dir.path()).filePath(QStringLiteral("vedarud.db"));
        // The access layer refuses to create a database; the fixture does it.
        QFile file(m_target.database);
        // SQLite takes a file of zero length as a valid empty database, so creating it is enough.
        if (!file.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot create the database file");
            return;
        }
        file.close();
    } else {
        if (PostgresServer().isEmpty()) {
            m_error = QStringLiteral("no PostgreSQL server: VEDARUD_TEST_PG is not set");
            return;
        }
        QString source = QStringLiteral("template0");
        if (withSchema) {
            source = PostgresSchemaTemplate(&m_error);
            if (source.isEmpty())
                return;
        }
        // A random name keeps parallel test processes apart. A non-empty m_pgName also tells the
        // destructor that there is a database to drop, so the failure paths below clear it.
        m_pgName = QStringLiteral("vt_") + QUuid::createUuid().toString(QUuid::Id128).left(20);
        db::Connection admin;
        if (!admin.OpenTarget(PostgresTarget(QStringLiteral("postgres")))) {
            m_error = QStringLiteral("cannot reach PostgreSQL: ") + admin.ErrorDescription();
            m_pgName.clear();
            return;
        }
        // PostgreSQL copies a database only while no one else is connected to it. That holds for
        // the schema template because it was filled under its building name and is never opened
        // under its final one.
        if (!admin.ExecNative(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE %2")
                                  .arg(m_pgName, source))) {
            m_error = admin.ErrorDescription();
            m_pgName.clear();
            return;
        }
        m_target = PostgresTarget(m_pgName);
    }

    m_connection = std::make_unique<db::Connection>();
    if (!m_connection->OpenTarget(m_target)) {
        m_error = m_connection->ErrorDescription();
        return;
    }
    // A PostgreSQL copy of the template has the schema already.
    if (withSchema && m_dialect == db::Dialect::SQLite && !database::CreateSchema(*m_connection, &m_error))
        return;
    // Set last, so every early return leaves ok() false. On the earlier of those returns
    // m_connection is still null and connection() must not be called.
    m_ok = true;
}

TestDatabase::~TestDatabase()
{
    // The fixture's own connection goes first, before the database under it is dropped. Sessions
    // from openSecond() that are still open are ended by FORCE, which would otherwise block the
    // drop.
    if (m_connection)
        m_connection->Close();
    m_connection.reset();
    if (!m_pgName.isEmpty()) {
        db::Connection admin;
        if (admin.OpenTarget(PostgresTarget(QStringLiteral("postgres"))))
            admin.ExecNative(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgName));
    }
    if (m_hadHome)
        qputenv("VEDARUD_HOME", m_oldHome);
    else
        qunsetenv("VEDARUD_HOME");
}

QString TestDatabase::folder() const { return m_dir.path(); }

std::unique_ptr<db::Connection> TestDatabase::openSecond() const
{
    // The object is returned whether or not the open succeeded; a caller that depends on it has to
    // check.
    auto c = std::make_unique<db::Connection>();
    c->OpenTarget(m_target);
    return c;
}

QString TestDatabase::connectionText() const
{
    // The SQLite text names neither the database file nor the temporary folder. The PostgreSQL
    // text writes server and port as "localhost,5433".
    if (m_dialect == db::Dialect::SQLite)
        return QStringLiteral("Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=;"
                              "Initial Catalog=vedarud;Data Source=127.0.0.1;Use Procedure for "
                              "Prepare=1;Auto Translate=True;Packet Size=4096;Use Encryption for "
                              "Data=False;Tag with column collation when possible=False;"
                              "Integrated Security=SSPI");
    return QStringLiteral("Provider=SQLOLEDB.1;Password=%1;Persist Security Info=True;User ID=%2;"
                          "Initial Catalog=%3;Data Source=%4,%5;Use Procedure for Prepare=1;Auto "
                          "Translate=True;Packet Size=4096;Use Encryption for Data=False;Tag with "
                          "column collation when possible=False")
        .arg(m_target.password, m_target.user, m_target.database, m_target.host)
        .arg(m_target.port);
}

bool HasPostgres() { return Backends().size() > 1; }

std::unique_ptr<db::Connection> OpenServerAdmin()
{
    // Never returns null: after a failed open the caller still gets an object, and the test
    // failure is already recorded.
    auto admin = std::make_unique<db::Connection>();
    if (!admin->OpenTarget(PostgresTarget(QStringLiteral("postgres"))))
        ADD_FAILURE() << "cannot reach PostgreSQL: " << admin->ErrorDescription().toStdString();
    return admin;
}

int BackendPid(db::Connection &connection)
{
    QSqlQuery query;
    if (!connection.ExecNative(QStringLiteral("SELECT pg_backend_pid()"), {}, &query) || !query.next()) {
        ADD_FAILURE() << "no backend: " << connection.ErrorDescription().toStdString();
        // TerminateBackend() turns a 0 away, so a failed lookup cannot end some other session.
        return 0;
    }
    return query.value(0).toInt();
}

ServerSession SessionOf(db::Connection &connection)
{
    QSqlQuery query;
    // The start time is turned into text by the server, because QDateTime keeps milliseconds and
    // would lose the microseconds that SessionRuns() compares.
    if (!connection.ExecNative(QStringLiteral("SELECT pid, backend_start::text FROM pg_stat_activity "
                                              "WHERE pid = pg_backend_pid()"),
                               {}, &query)
        || !query.next()) {
        ADD_FAILURE() << "no session: " << connection.ErrorDescription().toStdString();
        return {};
    }
    return {query.value(0).toInt(), query.value(1).toString()};
}

bool SessionRuns(db::Connection &other, const ServerSession &session)
{
    QSqlQuery query;
    // A later process with the same id has another start time and gives no row. The question goes
    // through another connection, since a session that has ended cannot answer for itself.
    if (!other.ExecNative(QStringLiteral("SELECT 1 FROM pg_stat_activity "
                                         "WHERE pid = ? AND backend_start = CAST(? AS timestamptz)"),
                          {session.pid, session.start}, &query)) {
        ADD_FAILURE() << "no look at the sessions: " << other.ErrorDescription().toStdString();
        return false;
    }
    return query.next();
}

bool TerminateBackend(int pid)
{
    // No further test failure here: BackendPid() has already reported the lookup that gave 0.
    if (pid <= 0)
        return false;
    const std::unique_ptr<db::Connection> admin = OpenServerAdmin();
    QSqlQuery ended;
    // A true result means only that the signal was sent, not that the process has ended, hence the
    // wait below.
    if (!admin->ExecNative(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}, &ended) || !ended.next()
        || !ended.value(0).toBool()) {
        ADD_FAILURE() << "cannot terminate backend " << pid << ": " << admin->ErrorDescription().toStdString();
        return false;
    }
    bool unreadable = false;
    const bool gone = WaitUntil([&] {
        QSqlQuery left;
        unreadable = !admin->ExecNative(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = ?"), {pid},
                                        &left)
                     || !left.next();
        // A failed count also ends the wait, since repeating it on a broken admin connection would
        // gain nothing. The check after the wait then treats it as a failure, not as a session
        // that is gone.
        return unreadable || left.value(0).toInt() == 0;
    });
    if (gone && !unreadable)
        return true;
    ADD_FAILURE() << "backend " << pid << " did not end";
    return false;
}

namespace {

// Sessions already open are not affected by this switch, so callers also terminate the one they
// want gone. It runs from the maintenance database because PostgreSQL will not shut off the
// database one is connected to. Quotes in the name are doubled, so a"b is written as "a""b".
bool AllowSessions(const QString &database, bool allow)
{
    const std::unique_ptr<db::Connection> admin = OpenServerAdmin();
    QString name = database;
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    if (admin->ExecNative(QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS %2")
                              .arg(name, allow ? QStringLiteral("true") : QStringLiteral("false"))))
        return true;
    ADD_FAILURE() << admin->ErrorDescription().toStdString();
    return false;
}

} // namespace

SessionEndsInProcedure::SessionEndsInProcedure(const QString &procedure, bool refuseDuringCall, int times)
    : m_procedure(procedure), m_original(db::RegisteredProcedure(procedure))
{
    EXPECT_TRUE(bool(m_original)) << "no procedure " << procedure.toStdString();
    // The handler holds copies of the original procedure and of the shared counter, not a pointer
    // to this object. Objects for the same procedure stack, each wrapping the one before, so they
    // must end in reverse order.
    db::RegisterProcedure(procedure, [original = m_original, ended = m_ended, refuseDuringCall,
                                      times](db::ProcedureCall &call) {
        if (*ended >= times)
            return original && original(call);
        // Counted before the session is ended: with times = 1 the first call raises it from 0 to
        // 1, and a later or nested call goes straight to the original.
        ++*ended;
        const QString database = call.connection.target().database;
        // New sessions are refused before the current one is ended; the other way round, the
        // connection could reconnect in between. The process id is asked on the connection itself,
        // so it must be read while the session is alive.
        const bool refused = refuseDuringCall && AllowSessions(database, false);
        TerminateBackend(BackendPid(call.connection));
        // The original runs on the lost session and its result is passed on unchanged. Sessions
        // are allowed again only after it returns, and only if refusing them worked.
        const bool ok = original && original(call);
        if (refused)
            AllowSessions(database, true);
        return ok;
    });
}

SessionEndsInProcedure::~SessionEndsInProcedure() { db::RegisterProcedure(m_procedure, m_original); }

SessionsRefused::SessionsRefused(db::Connection &connection) : m_database(connection.target().database)
{
    // An empty name tells the destructor that nothing was switched off, so it has nothing to
    // switch back.
    if (!AllowSessions(m_database, false))
        m_database.clear();
    TerminateBackend(BackendPid(connection));
}

SessionsRefused::~SessionsRefused()
{
    if (!m_database.isEmpty())
        AllowSessions(m_database, true);
}

QStringList QueryRows(db::Connection &connection, const QString &sql)
{
    db::Recordset rs;
    rs.ActiveConnection(&connection);
    if (!rs.Open(sql)) {
        ADD_FAILURE() << sql.toStdString() << "\n" << connection.ErrorDescription().toStdString();
        // A failed query and one without rows both return an empty list; only the recorded test
        // failure tells them apart.
        return {};
    }
    QStringList rows;
    // One row becomes one string, such as "7|NULL|12.5". A stored text "NULL" looks the same as a
    // missing value.
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        QStringList fields;
        for (int i = 0; i < rs.FieldCount(); ++i)
            fields << (rs.Fields(i).IsNull() ? QStringLiteral("NULL") : rs.Fields(i).ToText());
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace testsupport
