#include "tests/support/testdb.h"

#include "database/schema.h"

#include <QDir>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

namespace testsupport {

namespace {

bool PostgresRequired() { return qgetenv("CI") == "true"; }

// "host:port" of the test server, empty when none is configured.
QString PostgresServer() { return QString::fromLocal8Bit(qgetenv("VEDARUD_TEST_PG")).trimmed(); }

db::ConnectionTarget PostgresTarget(const QString &database)
{
    db::ConnectionTarget t;
    t.dialect = db::Dialect::PostgreSQL;
    const QString server = PostgresServer();
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    t.host = colon > 0 ? server.left(colon) : server;
    t.port = colon > 0 ? server.mid(colon + 1).toInt() : 5432;
    t.user = QStringLiteral("postgres");
    t.database = database;
    return t;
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
        m_pgName = QStringLiteral("vt_") + QUuid::createUuid().toString(QUuid::Id128).left(20);
        db::Connection admin;
        if (!admin.OpenTarget(PostgresTarget(QStringLiteral("postgres")))) {
            m_error = QStringLiteral("cannot reach PostgreSQL: ") + admin.ErrorDescription();
            m_pgName.clear();
            return;
        }
        if (!admin.ExecNative(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0")
                                  .arg(m_pgName))) {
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
    if (withSchema && !database::CreateSchema(*m_connection, &m_error))
        return;
    m_ok = true;
}

TestDatabase::~TestDatabase()
{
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
    auto c = std::make_unique<db::Connection>();
    c->OpenTarget(m_target);
    return c;
}

QString TestDatabase::connectionText() const
{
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

} // namespace testsupport
