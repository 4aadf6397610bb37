#pragma once
// The database the client talks to: its schema, produced for SQLite and for
// PostgreSQL from one source, and versioned so that later releases can add
// columns with a migration step.

#include "components/db/connection.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace database {

// The schema version a new database is created with.
int SchemaVersion();

// The statements that create the schema at the current version for the
// dialect (tables, indexes, views, seed rows), in order.
QStringList SchemaStatements(db::Dialect dialect);

// Creates the schema on an open, empty database, inside one transaction.
bool CreateSchema(db::Connection &connection, QString *error);

// Brings an existing database up to the current version (runs the migration
// steps after its stored version). A no-op on a current database.
bool MigrateSchema(db::Connection &connection, QString *error);

// --- Added by the database module ------------------------------------------

// One migration step: brings a database at version `version` - 1 to
// `version`. Its texts are neutral SQL (database/dialectsql.h): `neutralSql`
// runs on both engines, then the engine's own text (`sqliteSql` or
// `postgresSql`) where one neutral text cannot say it, e.g. a CHECK widened:
// PostgreSQL drops and adds the constraint, SQLite rebuilds the table
// (SqliteTableRebuild). A step carries the text of its own version, never
// one made from today's schema text (see MigrationSteps in schema.cpp for
// what a step may do).
struct MigrationStep {
    MigrationStep() = default;
    MigrationStep(int version, QString description, QString neutralSql, QString sqliteSql = {},
                  QString postgresSql = {})
        : version(version), description(std::move(description)), neutralSql(std::move(neutralSql)),
          sqliteSql(std::move(sqliteSql)), postgresSql(std::move(postgresSql))
    {
    }

    int version = 0;
    QString description;
    QString neutralSql;
    QString sqliteSql;
    QString postgresSql;

    // The step's text for an engine: the neutral text, then the engine's own.
    QString TextFor(db::Dialect dialect) const;
};

// The steps of this program, in ascending version order; the last one's
// version is SchemaVersion() (none while the schema is at version 1).
const std::vector<MigrationStep> &MigrationSteps();

// The version stored in the database (its version table's highest row), or
// -1 with `error` set when it cannot be read (not a database of ours).
int StoredSchemaVersion(db::Connection &connection, QString *error);

// The stored version, telling a database without the version table (not a
// database of this program: nothing to migrate, nothing to create) from a
// read that failed (the server's reason).
struct StoredVersion {
    enum class State { Found, NotOurs, Failed };
    State state = State::Failed;
    int version = -1;
    QString error;
};
StoredVersion ReadStoredSchemaVersion(db::Connection &connection);

// A session of another client on a PostgreSQL database (a workstation of
// this or an older program, a tool), as the server shows it.
struct ClientSession {
    int pid = 0;
    QString application; // its application_name; "" when the client set none
    QString login;
    QString address;     // the client's address; "" for a local socket
    QString since;       // when it connected, "yyyy-MM-dd HH:mm:ss" (server time)
    bool hidden = false; // the asking login may not see its address and time
};

// The text every list of client sessions is read with: "FROM pg_stat_activity
// WHERE ..." with the database's name as its one value. The sessions of
// clients on that database but the asking one; the server's own processes
// (autovacuum workers among them) are none. They run as no user; the kind
// of another role's session is hidden from a login that may not read its
// statistics, and it counts as a client's.
QString ClientSessionsClause();

// The client sessions on `database` but the asking one, oldest first, read
// on `connection` (which may be on another database of the server). False
// with the server's reason in `error`.
bool ReadClientSessions(db::Connection &connection, const QString &database, std::vector<ClientSession> *sessions,
                        QString *error = nullptr);

// The application name of a session of this program that waits for the
// schema migration (see MigrationOptions::alone).
inline constexpr const char *kWaitingForMigrationName = "vedarud: waiting for the schema upgrade";
// Marks the session of `connection` as one that waits for the migration
// (PostgreSQL; nothing on SQLite), or ends the mark. False on failure.
bool MarkWaitingForMigration(db::Connection &connection, bool waiting);

struct MigrationOptions {
    // How long a step waits for a table that another session holds before
    // the migration gives up (PostgreSQL: lock_timeout; SQLite: the wait
    // for the database's write lock), and how long the migration waits for
    // the sessions that must leave first (`alone`).
    int lockTimeoutMs = 3000;
    // PostgreSQL: the steps run only while no other client is connected to
    // the database: a workstation of an older program that is open but
    // idle would work on on a schema it does not know, and a tool left
    // connected would hold tables. Sessions marked as waiting for the
    // migration (MarkWaitingForMigration: workstations of this program
    // starting at the same time) do not count; the migration's own session
    // is marked for the time it waits. Read under the migration's lock,
    // once the stored version says that steps will run; the sessions still
    // there after lockTimeoutMs stop the migration (Failure::InUse).
    bool alone = false;
    // Called after each step that ran, with the share of the steps done
    // (0-100), on the migrating thread.
    std::function<void(int percent)> progress;
};

// What a migration did, or why it did not.
struct MigrationOutcome {
    enum class Failure {
        None,
        NotOurs,    // no version table
        ReadFailed, // the version could not be read (`reason`)
        Newer,      // the database is newer than the last step (`from`)
        Locked,     // other sessions hold what a step needs (nothing changed)
        InUse,      // other clients are connected (`sessions`; nothing changed)
        NoRight,    // the login may not do what a step does (`right`, `login`)
        StepFailed, // a step failed (`step`, `stepDescription`, `reason`)
        Broken,     // the steps themselves are faulty (a gap, a bad text)
    };
    Failure failure = Failure::None;
    int from = -1; // the version found under the lock
    int to = -1;   // the version the database has now (`from` when nothing ran)
    int step = 0;
    QString stepDescription;
    QString reason; // the database's text
    QString right;  // what the login lacks, as the server named it
    QString login;
    QString database;                     // InUse: the database's name
    std::vector<ClientSession> sessions;  // InUse: the clients still connected

    bool ok() const { return failure == Failure::None; }
    bool migrated() const { return ok() && to > from; }
};

// The refusal of a database newer than the program:
// "数据库版本为N，本程序只支持到版本M，请先升级本程序。"
QString NewerDatabaseText(int stored, int supported);

// The user's text of a failed migration (nothing of it was kept).
QString MigrationFailureText(const MigrationOutcome &outcome);

// MigrateSchema with the given steps (MigrateSchema passes MigrationSteps()),
// in one transaction: first the lock that makes the migration run once
// however many sessions start it (PostgreSQL: an advisory lock of the
// transaction; SQLite: BEGIN IMMEDIATE, the database's write lock), then the
// stored version read again under it. A database already at the last
// step's version is left alone; an older one gets the steps above its
// version, each recorded in 数据库版本, all or nothing. Fails without change
// when the database is newer than the last step, when other clients stay
// connected (options.alone), when other sessions hold what a step needs
// longer than the options allow, or a step fails.
MigrationOutcome MigrateSchemaTo(db::Connection &connection, const std::vector<MigrationStep> &steps,
                                 const MigrationOptions &options = {});
// The same, with the failure's text in `error`.
bool MigrateSchemaWith(db::Connection &connection, const std::vector<MigrationStep> &steps,
                       QString *error);

// The SQLite text of a step that must rebuild a table (a CHECK widened or
// dropped: SQLite cannot alter a constraint): the views given are dropped,
// the table is moved aside, created again from `createTable` (the new
// version's text, which is what sqlite_master then holds; its columns stay
// those of the old table, in their order), its rows copied, the old table
// dropped with its indexes, then `recreate` runs (all the table's indexes
// and the views, in the new version's text). A neutral text, as a step's.
QString SqliteTableRebuild(const QString &table, const QString &createTable, const QStringList &dropViews,
                           const QStringList &recreate);

// Names of the tables and views the schema creates, in creation order
// (for tools and tests).
QStringList SchemaTableNames();
QStringList SchemaViewNames();

} // namespace database
