#pragma once
// The database the client talks to: its schema, produced for SQLite and for
// PostgreSQL from one source, and versioned so that later releases can add
// columns with a migration step.

#include "components/db/connection.h"

#include <QString>
#include <QStringList>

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
// `version`. The statements are neutral SQL (database/dialectsql.h), so one
// text serves both engines.
struct MigrationStep {
    int version = 0;
    QString description;
    QString neutralSql;
};

// The steps of this program, in ascending version order; the last one's
// version is SchemaVersion() (none while the schema is at version 1).
const std::vector<MigrationStep> &MigrationSteps();

// The version stored in the database (its version table's highest row), or
// -1 with `error` set when it cannot be read (not a database of ours).
int StoredSchemaVersion(db::Connection &connection, QString *error);

// MigrateSchema with the given steps (MigrateSchema passes MigrationSteps()):
// runs the steps above the stored version up to the last step's version in
// one transaction, recording each version. Fails without change when the
// database is newer than the last step, or a step fails.
bool MigrateSchemaWith(db::Connection &connection, const std::vector<MigrationStep> &steps,
                       QString *error);

// Names of the tables and views the schema creates, in creation order
// (for tools and tests).
QStringList SchemaTableNames();
QStringList SchemaViewNames();

} // namespace database
