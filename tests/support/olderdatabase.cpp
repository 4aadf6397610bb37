/*
 * Builds a database in an earlier schema by replaying SQL fixtures inside one transaction, and
 * turns a live schema into sorted text lines that can be compared. The SQL is written in a neutral
 * form and translated for the dialect of the connection before it runs, so one pair of fixture
 * files serves both SQLite and PostgreSQL. Failures come back as false with a message written
 * through `error`, which has to point to a real string. The describing half shares no state with
 * the building half: it just queries the catalog of whatever connection it gets, so it works on a
 * migrated database and on a new one alike.
 */
#include "tests/support/olderdatabase.h"

#include "database/dialectsql.h"
#include "tests/support/testdb.h"

#include <QFile>
#include <QRegularExpression>

namespace testsupport {

namespace {

// The folder comes from the build as a quoted macro, because it is joined to "/" as adjacent
// string literals. An empty result is the sign of failure that CreateOlderDatabase tests for.
QString Fixture(const char *name, QString *error)
{
    QFile file(QStringLiteral(VEDARUD_TEST_FIXTURES "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the fixture ") + file.fileName();
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// The whole script is split and translated before its first statement runs, so a translation error
// changes nothing in the database. A failing statement leaves the earlier ones executed, which is
// why the caller wraps this in a transaction.
bool Run(db::Connection &connection, const QString &neutral, QString *error)
{
    QStringList statements;
    if (!database::NeutralStatements(neutral, connection.dialect(), &statements, error))
        return false;
    for (const QString &statement : statements) {
        if (!connection.ExecNative(statement)) {
            *error = connection.ErrorDescription() + QStringLiteral("\n-- in: ") + statement.left(200);
            return false;
        }
    }
    return true;
}

} // namespace

QStringList FixtureTables()
{
    return {QStringLiteral("公司信息"), QStringLiteral("部门信息"), QStringLiteral("员工信息"),
            QStringLiteral("仓库信息"), QStringLiteral("单位信息"), QStringLiteral("商品信息"),
            QStringLiteral("库存信息"), QStringLiteral("库单信息"), QStringLiteral("库房明细"),
            QStringLiteral("固定资产"), QStringLiteral("系统日志"), QStringLiteral("单据类型")};
}

bool CreateOlderDatabase(db::Connection &connection, int version, QString *error)
{
    if (version < kOldestFixtureVersion || version > kNewestFixtureVersion) {
        *error = QStringLiteral("no fixture of version %1").arg(version);
        return false;
    }
    // Both files are read before the transaction begins, so an unreadable fixture leaves the
    // database untouched.
    const QString schema = Fixture("schema-version1.sql", error);
    const QString rows = Fixture("rows-version1.sql", error);
    if (schema.isEmpty() || rows.isEmpty())
        return false;
    if (!connection.BeginTrans()) {
        *error = connection.ErrorDescription();
        return false;
    }
    // The && chain stops at the first failure, so `error` keeps the message of the step that
    // failed.
    bool ok = Run(connection, schema, error)
        && Run(connection, QStringLiteral("INSERT INTO 数据库版本 (版本, 说明) VALUES (1, '建立数据库')"), error);
    // Versions build on each other: a version 2 database holds the rows 1 and 2 in 数据库版本, while on
    // SQLite the second row is the sole difference from version 1.
    if (ok && version >= 2) {
        // Version 2 installed f_GetPy on PostgreSQL as one translate() (the
        // table shortened here); SQLite has it from the program.
        if (connection.dialect() == db::Dialect::PostgreSQL)
            ok = Run(connection,
                     QStringLiteral("CREATE OR REPLACE FUNCTION f_GetPy(text) RETURNS text LANGUAGE sql IMMUTABLE "
                                    "STRICT PARALLEL SAFE AS $getpy$ SELECT btrim(translate($1, '中国　', "
                                    "U&'zg '), ' ') $getpy$"),
                     error);
        ok = ok && Run(connection, QStringLiteral("INSERT INTO 数据库版本 (版本, 说明) VALUES (2, 'f_GetPy')"), error);
    }
    ok = ok && Run(connection, rows, error);
    // The message was already copied into `error` by Run, so the rollback cannot replace it.
    if (!ok) {
        connection.RollbackTrans();
        return false;
    }
    if (!connection.CommitTrans()) {
        *error = connection.ErrorDescription();
        return false;
    }
    return true;
}

QStringList SchemaDescription(db::Connection &connection)
{
    QStringList lines;
    if (connection.dialect() == db::Dialect::SQLite) {
        // ALTER TABLE ... ADD COLUMN writes the column into the stored text
        // with blanks of its own: the text is compared without blanks.
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        // `line` is a copy, since remove() changes it in place. "a  TEXT" and "a TEXT" both become
        // "aTEXT".
        for (QString line : QueryRows(connection, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                                             "WHERE name NOT LIKE 'sqlite_%'")))
            lines << line.remove(blanks);
    } else {
        // rank() closes the gaps a dropped column leaves in ordinal_position: positions 1, 2, 4
        // are described as 1, 2, 3, the same as in a table that never had the dropped column.
        lines << QueryRows(connection,
                       QStringLiteral("SELECT 'column', table_name, column_name, data_type, numeric_precision, "
                                      "numeric_scale, is_nullable, column_default, is_identity, "
                                      "rank() OVER (PARTITION BY table_name ORDER BY ordinal_position) "
                                      "FROM information_schema.columns WHERE table_schema = 'public'"))
              << QueryRows(connection,
                       QStringLiteral("SELECT 'constraint', t.relname, c.conname, c.contype, "
                                      "pg_get_constraintdef(c.oid) FROM pg_constraint c JOIN pg_class t "
                                      "ON t.oid = c.conrelid JOIN pg_namespace n ON n.oid = t.relnamespace "
                                      "WHERE n.nspname = 'public'"))
              << QueryRows(connection,
                       QStringLiteral("SELECT 'index', tablename, indexname, indexdef FROM pg_indexes "
                                      "WHERE schemaname = 'public'"))
              << QueryRows(connection,
                       QStringLiteral("SELECT 'view', viewname, definition FROM pg_views WHERE schemaname = 'public'"))
              << QueryRows(connection,
                       QStringLiteral("SELECT 'function', p.proname, pg_get_functiondef(p.oid) FROM pg_proc p "
                                      "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = 'public'"));
    }
    // The queries have no ORDER BY, so sorting makes the result independent of the order in which
    // the engine returns its catalog.
    lines.sort();
    return lines;
}

QStringList SchemaDifference(const QStringList &actual, const QStringList &expected)
{
    // Lines are compared by membership, not by position. With expected {a, b} and actual {b, c}
    // the result is "- a", "+ c".
    QStringList difference;
    for (const QString &line : expected)
        if (!actual.contains(line))
            difference << QStringLiteral("- ") + line;
    for (const QString &line : actual)
        if (!expected.contains(line))
            difference << QStringLiteral("+ ") + line;
    return difference;
}

} // namespace testsupport
