#include "database/schema.h"

#include "components/base/errortext.h"
#include "database/dialectsql.h"
#include "database/schemasource.h"

#include <QSqlQuery>
#include <QVariant>

namespace database {

namespace {

// The version a new database is created with. Raise it together with a new
// step in MigrationSteps() and the change in schemasource.cpp.
constexpr int kSchemaVersion = 5;

using errortext::SetError;

// Runs statements in order on the connection; on failure names the
// statement that failed.
bool RunStatements(db::Connection &connection, const QStringList &statements, QString *error)
{
    for (const QString &statement : statements) {
        if (!connection.ExecNative(statement)) {
            SetError(error, connection.ErrorDescription() + QStringLiteral("\n-- in: ")
                                + statement.left(300));
            return false;
        }
    }
    return true;
}

// Runs `work` inside a transaction of its own, or inside the caller's when
// one is already open (then the caller decides about commit and rollback).
template <typename Work>
bool InTransaction(db::Connection &connection, QString *error, Work work)
{
    if (connection.InTransaction())
        return work();
    if (!connection.BeginTrans()) {
        SetError(error, connection.ErrorDescription());
        return false;
    }
    if (!work()) {
        connection.RollbackTrans();
        return false;
    }
    if (!connection.CommitTrans()) {
        SetError(error, connection.ErrorDescription());
        return false;
    }
    return true;
}

// The word after "CREATE TABLE " / "CREATE VIEW " of each statement.
QStringList CreatedNames(const QString &prefix)
{
    QStringList names;
    for (const QString &statement : SchemaStatements(db::Dialect::SQLite)) {
        if (!statement.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString rest = statement.mid(prefix.size()).trimmed();
        qsizetype end = 0;
        while (end < rest.size() && !rest.at(end).isSpace() && rest.at(end) != QLatin1Char('('))
            ++end;
        names.append(rest.left(end));
    }
    return names;
}

} // namespace

int SchemaVersion() { return kSchemaVersion; }

const std::vector<MigrationStep> &MigrationSteps()
{
    // Step N brings version N-1 to N. Example of a later step:
    //   {2, QStringLiteral("库单信息.结算日期"),
    //    QStringLiteral("ALTER TABLE 库单信息 ADD COLUMN 结算日期 {DATE};")},
    static const std::vector<MigrationStep> steps{
        {2, QStringLiteral("f_GetPy"),
         QStringLiteral("-- the pinyin-initials function of the name searches\n"
                        "{PINYIN_FUNCTION};")},
        {3, QStringLiteral("f_GetPy: one lookup per character"),
         QStringLiteral("-- the same function, quick enough for a search per keystroke\n"
                        "{PINYIN_FUNCTION};")},
        {4, QStringLiteral("提交令牌"),
         QStringLiteral("-- the tokens that tell whether a COMMIT whose answer was lost took effect\n"
                        "CREATE TABLE 提交令牌 (\n"
                        "    令牌 TEXT NOT NULL PRIMARY KEY,\n"
                        "    时间 {DATETIME} NOT NULL\n"
                        ");\n"
                        "CREATE INDEX IX_提交令牌_时间 ON 提交令牌 (时间);")},
        {5, QStringLiteral("库房明细: 过账前数量, 过账前单价, 过账后单价"),
         QStringLiteral("-- an arrival line's batch before and after its posting, for an exact take-back\n"
                        "ALTER TABLE 库房明细 ADD COLUMN 过账前数量 {MONEY};\n"
                        "ALTER TABLE 库房明细 ADD COLUMN 过账前单价 {MONEY};\n"
                        "ALTER TABLE 库房明细 ADD COLUMN 过账后单价 {MONEY};")},
    };
    return steps;
}

QStringList SchemaStatements(db::Dialect dialect)
{
    QStringList statements;
    QString error;
    // The schema text is ours and fixed; a fault in it is a programming
    // error that the tests catch (the result is then empty).
    if (!NeutralStatements(detail::SchemaSource(), dialect, &statements, &error)) {
        qWarning("database: the schema text is broken: %s", qPrintable(error));
        return {};
    }
    statements.append(QStringLiteral("INSERT INTO 数据库版本 (版本, 说明) VALUES (%1, '%2')")
                          .arg(kSchemaVersion)
                          .arg(QStringLiteral("建立数据库")));
    return statements;
}

bool CreateSchema(db::Connection &connection, QString *error)
{
    if (!connection.EnsureOpen()) {
        SetError(error, connection.ErrorDescription());
        return false;
    }
    const QStringList statements = SchemaStatements(connection.dialect());
    if (statements.isEmpty()) {
        SetError(error, QStringLiteral("The schema text could not be read."));
        return false;
    }
    return InTransaction(connection, error,
                         [&] { return RunStatements(connection, statements, error); });
}

int StoredSchemaVersion(db::Connection &connection, QString *error)
{
    QSqlQuery query;
    if (!connection.ExecNative(QStringLiteral("SELECT MAX(版本) FROM 数据库版本"), {}, &query)) {
        SetError(error, QStringLiteral("The database has no schema version (%1).")
                            .arg(connection.ErrorDescription()));
        return -1;
    }
    if (!query.next() || query.value(0).isNull()) {
        SetError(error, QStringLiteral("The database has no schema version."));
        return -1;
    }
    return query.value(0).toInt();
}

bool MigrateSchemaWith(db::Connection &connection, const std::vector<MigrationStep> &steps,
                       QString *error)
{
    if (!connection.EnsureOpen()) {
        SetError(error, connection.ErrorDescription());
        return false;
    }
    const int stored = StoredSchemaVersion(connection, error);
    if (stored < 0)
        return false;
    const int target = steps.empty() ? kSchemaVersion : steps.back().version;
    if (stored > target) {
        SetError(error, QStringLiteral("The database has schema version %1, newer than this "
                                       "program's version %2; use a newer program.")
                            .arg(stored)
                            .arg(target));
        return false;
    }
    if (stored == target)
        return true;

    // Render every step first, so a broken step text changes nothing.
    struct Rendered {
        int version;
        QString description;
        QStringList statements;
    };
    std::vector<Rendered> pending;
    int expected = stored + 1;
    for (const MigrationStep &step : steps) {
        if (step.version <= stored)
            continue;
        if (step.version != expected) {
            SetError(error, QStringLiteral("Migration step %1 is missing.").arg(expected));
            return false;
        }
        Rendered r{step.version, step.description, {}};
        QString stepError;
        if (!NeutralStatements(step.neutralSql, connection.dialect(), &r.statements, &stepError)) {
            SetError(error, QStringLiteral("Migration step %1: %2").arg(step.version).arg(stepError));
            return false;
        }
        pending.push_back(std::move(r));
        ++expected;
    }

    return InTransaction(connection, error, [&] {
        for (const Rendered &r : pending) {
            if (!RunStatements(connection, r.statements, error))
                return false;
            if (!connection.ExecNative(
                    QStringLiteral("INSERT INTO 数据库版本 (版本, 说明) VALUES (?, ?)"),
                    {r.version, r.description})) {
                SetError(error, connection.ErrorDescription());
                return false;
            }
        }
        return true;
    });
}

bool MigrateSchema(db::Connection &connection, QString *error)
{
    return MigrateSchemaWith(connection, MigrationSteps(), error);
}

QStringList SchemaTableNames() { return CreatedNames(QStringLiteral("CREATE TABLE ")); }

QStringList SchemaViewNames() { return CreatedNames(QStringLiteral("CREATE VIEW ")); }

} // namespace database
