#pragma once
// Databases of the schema's earlier versions, as their programs left them,
// with a few rows of a database in use; and a description of a schema to
// compare a migrated database with a new one.

#include "components/db/connection.h"

#include <QString>
#include <QStringList>

namespace testsupport {

// The earlier versions a fixture exists for.
inline constexpr int kOldestFixtureVersion = 1;
inline constexpr int kNewestFixtureVersion = 2;

// Makes the schema of `version` on the empty database of `connection`
// (a TestDatabase made without schema), records the version in 数据库版本
// and adds the rows of the fixture. Version 1 is the first release's
// schema (tests/support/fixtures/schema-version1.sql, frozen); version 2
// added the pinyin function f_GetPy on PostgreSQL in its first, translate()
// form. False with `error` set on failure.
bool CreateOlderDatabase(db::Connection &connection, int version, QString *error);

// The tables the fixture's rows are in.
QStringList FixtureTables();

// The schema of the database: tables with their columns, types, defaults
// and constraints, indexes, views and functions, one sorted line each,
// without what the engine keeps of the history of a table (SQLite: the
// blanks of an ALTER's text; PostgreSQL: column numbers). Two databases
// with the same description have the same schema.
QStringList SchemaDescription(db::Connection &connection);

// What two descriptions do not share: "- line" only in `expected`, "+ line"
// only in `actual`; empty when they are the same.
QStringList SchemaDifference(const QStringList &actual, const QStringList &expected);

} // namespace testsupport
