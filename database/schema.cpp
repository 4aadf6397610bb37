#include "database/schema.h"

#include "components/base/errortext.h"
#include "components/db/sqlvalues.h"
#include "database/dialectsql.h"
#include "database/schemasource.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <algorithm>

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

QString MigrationStep::TextFor(db::Dialect dialect) const
{
    const QString &own = dialect == db::Dialect::SQLite ? sqliteSql : postgresSql;
    if (own.trimmed().isEmpty())
        return neutralSql;
    return neutralSql + QStringLiteral(";\n") + own;
}

// The migration steps. Step N brings a database of version N-1 to N; the
// start-up runs the steps a database in use lacks (once, under a lock)
// before anyone signs in, and refuses a database newer than the last step.
//
// A schema change is: the schema text (schemasource.cpp, which always
// describes the newest version), a step here, and kSchemaVersion raised to
// the step's version. Tests bring databases of the earlier versions up by
// the steps and compare them with a new one.
//
// What a step may do: the online update brings the new program to one
// workstation after the other, so while older programs may still be running
// on other workstations a step only adds: tables, columns with a default (or
// nullable), rows, wider CHECKs, functions. A step that drops, renames or
// narrows (a column, a table, a CHECK) waits for a release that first
// refuses the older program at start-up.
//
// What a step says: a step that touches tables, columns, constraints,
// indexes or views carries its own version's text, written out here, never
// one rendered from today's schema text (that text moves on with later
// versions; {DOCUMENT_TYPE_CHECK} of schemasource.cpp is such a piece).
// Steps that recreate functions may use the current function text
// ({PINYIN_FUNCTION}). Where one neutral text cannot say it, a step has a
// text per engine: a CHECK widened on a table is ALTER TABLE ... DROP
// CONSTRAINT / ADD CONSTRAINT on PostgreSQL, and on SQLite the table
// rebuilt with its indexes and the views that read it (SqliteTableRebuild;
// for 库单信息: its seven indexes and the view 待办工作). A new kind of
// document also adds its row of 单据类型.
const std::vector<MigrationStep> &MigrationSteps()
{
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

QString SqliteTableRebuild(const QString &table, const QString &createTable, const QStringList &dropViews,
                           const QStringList &recreate)
{
    // The new table is created under its own name (a renamed table would be
    // stored as CREATE TABLE "name"), so the old one moves aside first.
    const QString aside = table + QStringLiteral("_旧");
    QStringList statements;
    for (const QString &view : dropViews)
        statements << QStringLiteral("DROP VIEW %1").arg(view);
    statements << QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(table, aside) << createTable.trimmed()
               << QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(table, aside)
               << QStringLiteral("DROP TABLE %1").arg(aside);
    for (const QString &statement : recreate)
        statements << statement.trimmed();
    QString text;
    for (QString statement : statements) {
        while (statement.endsWith(QLatin1Char(';')))
            statement.chop(1);
        text += statement + QStringLiteral(";\n");
    }
    return text;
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

StoredVersion ReadStoredSchemaVersion(db::Connection &connection)
{
    StoredVersion result;
    if (!connection.EnsureOpen()) {
        result.error = connection.ErrorDescription();
        return result;
    }
    // Whether the version table is there at all: a database without it is
    // not one of this program (nor of a newer one).
    QSqlQuery table;
    const QString lookup = connection.dialect() == db::Dialect::SQLite
        ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '数据库版本'")
        : QStringLiteral("SELECT CASE WHEN to_regclass('数据库版本') IS NULL THEN 0 ELSE 1 END");
    if (!connection.ExecNative(lookup, {}, &table) || !table.next()) {
        result.error = connection.ErrorDescription();
        return result;
    }
    if (table.value(0).toInt() == 0) {
        result.state = StoredVersion::State::NotOurs;
        return result;
    }
    table = QSqlQuery();
    QSqlQuery query;
    if (!connection.ExecNative(QStringLiteral("SELECT MAX(版本) FROM 数据库版本"), {}, &query)
        || !query.next()) {
        result.error = connection.ErrorDescription();
        return result;
    }
    if (query.value(0).isNull()) {
        result.state = StoredVersion::State::NotOurs;
        return result;
    }
    result.state = StoredVersion::State::Found;
    result.version = query.value(0).toInt();
    return result;
}

int StoredSchemaVersion(db::Connection &connection, QString *error)
{
    const StoredVersion stored = ReadStoredSchemaVersion(connection);
    switch (stored.state) {
    case StoredVersion::State::Found:
        return stored.version;
    case StoredVersion::State::NotOurs:
        SetError(error, QStringLiteral("The database has no schema version."));
        return -1;
    case StoredVersion::State::Failed:
        break;
    }
    SetError(error, QStringLiteral("The database has no schema version (%1).").arg(stored.error));
    return -1;
}

QString ClientSessionsClause()
{
    return QStringLiteral("FROM pg_stat_activity WHERE datname = ? AND pid <> pg_backend_pid() "
                          "AND usesysid IS NOT NULL "
                          "AND coalesce(backend_type, 'client backend') = 'client backend'");
}

bool ReadClientSessions(db::Connection &connection, const QString &database, std::vector<ClientSession> *sessions,
                        QString *error)
{
    sessions->clear();
    // Inside a transaction the server answers from the statistics as they
    // were at its first look: every look takes them anew.
    QSqlQuery query;
    if (!connection.ExecNative(QStringLiteral("SELECT pg_stat_clear_snapshot()"))
        || !connection.ExecNative(QStringLiteral("SELECT pid, coalesce(application_name, ''), coalesce(usename, ''), "
                                                 "host(client_addr), "
                                                 "to_char(backend_start, 'YYYY-MM-DD HH24:MI:SS'), "
                                                 "backend_start IS NULL ")
                                      + ClientSessionsClause() + QStringLiteral(" ORDER BY backend_start, pid"),
                                  {database}, &query)) {
        SetError(error, connection.ErrorDescription());
        return false;
    }
    while (query.next()) {
        ClientSession session;
        session.pid = query.value(0).toInt();
        session.application = query.value(1).toString();
        session.login = query.value(2).toString();
        session.address = query.value(3).isNull() ? QString() : query.value(3).toString();
        session.since = query.value(4).toString();
        session.hidden = query.value(5).toBool();
        sessions->push_back(session);
    }
    return true;
}

bool MarkWaitingForMigration(db::Connection &connection, bool waiting)
{
    if (connection.dialect() != db::Dialect::PostgreSQL)
        return true;
    return connection.ExecNative(waiting ? QStringLiteral("SET application_name = %1")
                                               .arg(db::SqlQuote(QString::fromLatin1(kWaitingForMigrationName)))
                                         : QStringLiteral("RESET application_name"));
}

QString NewerDatabaseText(int stored, int supported)
{
    return QStringLiteral("数据库版本为%1，本程序只支持到版本%2，请先升级本程序。").arg(stored).arg(supported);
}

namespace {

// The advisory lock of the schema migration on a PostgreSQL server (one
// number for every database of the server: migrations of two databases at
// once wait for each other, which costs nothing).
constexpr qint64 kMigrationLockKey = 0x766564617275644d; // "vedarudM"

// What a server's refusal says the login lacks, in the user's words where
// the text is one we know.
QString RightNamed(const QString &serverText)
{
    static const QRegularExpression owner(QStringLiteral("must be owner of (\\w+) (\\S+)"));
    static const QRegularExpression denied(QStringLiteral("permission denied for (\\w+) (\\S+)"));
    const auto kind = [](const QString &word) {
        if (word == QLatin1String("table"))
            return QStringLiteral("表");
        if (word == QLatin1String("schema"))
            return QStringLiteral("模式");
        if (word == QLatin1String("function"))
            return QStringLiteral("函数");
        if (word == QLatin1String("view"))
            return QStringLiteral("视图");
        if (word == QLatin1String("database"))
            return QStringLiteral("数据库");
        return word;
    };
    if (const QRegularExpressionMatch m = owner.match(serverText); m.hasMatch())
        return QStringLiteral("%1 %2 的所有者权限").arg(kind(m.captured(1)), m.captured(2));
    if (const QRegularExpressionMatch m = denied.match(serverText); m.hasMatch()) {
        if (m.captured(1) == QLatin1String("schema"))
            return QStringLiteral("模式 %1 的 CREATE 权限").arg(m.captured(2));
        return QStringLiteral("%1 %2 的权限").arg(kind(m.captured(1)), m.captured(2));
    }
    return serverText;
}

bool LockedOut(const db::Connection &connection)
{
    if (connection.dialect() == db::Dialect::PostgreSQL)
        return connection.ErrorState() == QLatin1String("55P03"); // lock_not_available
    return connection.ErrorState() == QLatin1String("5")
        || connection.ErrorDescription().contains(QLatin1String("database is locked"));
}

bool RightMissing(const db::Connection &connection)
{
    if (connection.dialect() == db::Dialect::PostgreSQL)
        return connection.ErrorState() == QLatin1String("42501"); // insufficient_privilege
    return connection.ErrorState() == QLatin1String("8")
        || connection.ErrorDescription().contains(QLatin1String("readonly database"));
}

QString LoginOf(db::Connection &connection)
{
    if (connection.dialect() == db::Dialect::SQLite) {
        // The embedded file is written with the rights of the account the
        // program runs as.
        const QString user = qEnvironmentVariable("USER");
        return user.isEmpty() ? qEnvironmentVariable("LOGNAME") : user;
    }
    QSqlQuery query;
    if (connection.ExecNative(QStringLiteral("SELECT current_user"), {}, &query) && query.next())
        return query.value(0).toString();
    return connection.target().user;
}

// A failure of `connection` in the outcome: locked out, a right missing, or
// the database's reason.
void Failed(db::Connection &connection, MigrationOutcome::Failure otherwise, const QString &login,
            MigrationOutcome *outcome)
{
    outcome->reason = connection.ErrorDescription();
    if (LockedOut(connection)) {
        outcome->failure = MigrationOutcome::Failure::Locked;
    } else if (RightMissing(connection)) {
        outcome->failure = MigrationOutcome::Failure::NoRight;
        outcome->login = login;
        outcome->right = connection.dialect() == db::Dialect::SQLite
            ? QStringLiteral("数据库文件 %1 的写权限").arg(connection.target().database)
            : RightNamed(outcome->reason);
    } else {
        outcome->failure = otherwise;
    }
}

} // namespace

QString MigrationFailureText(const MigrationOutcome &o)
{
    using F = MigrationOutcome::Failure;
    const QString unchanged = QStringLiteral("数据库未做任何改动。");
    switch (o.failure) {
    case F::None:
        return QString();
    case F::NotOurs:
        return QStringLiteral("该数据库不是本系统的数据库（没有数据库版本表）。");
    case F::ReadFailed:
        return QStringLiteral("无法读取数据库版本：") + o.reason;
    case F::Newer:
        return NewerDatabaseText(o.from, o.to);
    case F::Locked:
        return QStringLiteral("数据库升级需要独占使用数据库，但其他工作站正在使用它。请先在其他工作站上关闭本程序，"
                              "再重新启动本程序升级数据库。")
            + unchanged;
    case F::InUse: {
        QString text = QStringLiteral("数据库升级需要独占使用数据库“%1”，但还有以下连接：").arg(o.database);
        for (const ClientSession &session : o.sessions) {
            text += QStringLiteral("\r\n    ")
                + (session.application.isEmpty() ? QStringLiteral("未设置程序名的程序（如旧版本的本程序）")
                                                 : QStringLiteral("程序“%1”").arg(session.application))
                + QStringLiteral("，登录名 %1").arg(session.login);
            if (session.hidden)
                text += QStringLiteral("，地址和连接时间不详（本登录名无权查看）");
            else
                text += QStringLiteral("，地址 %1，%2 起连接")
                            .arg(session.address.isEmpty() ? QStringLiteral("本机") : session.address, session.since);
            text += QStringLiteral("（服务器进程 %1）").arg(session.pid);
        }
        return text
            + QStringLiteral("\r\n请先关闭这些连接（退出其他工作站上的本程序，关闭连着该数据库的工具），"
                             "再重新启动本程序升级数据库。")
            + unchanged;
    }
    case F::NoRight:
        return QStringLiteral("数据库升级第%1步（%2）被拒绝：登录名“%3”没有%4。请用有此权限的登录名（如数据库的所有者）"
                              "启动本程序升级数据库。")
                   .arg(o.step)
                   .arg(o.stepDescription, o.login, o.right)
            + unchanged + QStringLiteral("\r\n") + o.reason;
    case F::StepFailed:
        return QStringLiteral("数据库升级第%1步（%2）失败：").arg(o.step).arg(o.stepDescription) + o.reason
            + QStringLiteral("\r\n") + unchanged;
    case F::Broken:
        return QStringLiteral("数据库升级步骤有误：") + o.reason + QStringLiteral("\r\n") + unchanged;
    }
    return o.reason;
}

MigrationOutcome MigrateSchemaTo(db::Connection &connection, const std::vector<MigrationStep> &steps,
                                 const MigrationOptions &options)
{
    using F = MigrationOutcome::Failure;
    MigrationOutcome outcome;
    const int target = steps.empty() ? kSchemaVersion : steps.back().version;
    if (!connection.EnsureOpen()) {
        outcome.failure = F::ReadFailed;
        outcome.reason = connection.ErrorDescription();
        return outcome;
    }
    if (connection.InTransaction()) {
        outcome.failure = F::Broken;
        outcome.reason = QStringLiteral("a transaction is already open on the connection");
        return outcome;
    }

    // Every step is rendered first, so that a broken step text changes
    // nothing. Which of them run is known only under the lock.
    struct Rendered {
        int version;
        QString description;
        QStringList statements;
    };
    std::vector<Rendered> rendered;
    for (const MigrationStep &step : steps) {
        if (!rendered.empty() && step.version != rendered.back().version + 1) {
            outcome.failure = F::Broken;
            outcome.reason = QStringLiteral("step %1 is missing").arg(rendered.back().version + 1);
            return outcome;
        }
        Rendered r{step.version, step.description, {}};
        QString stepError;
        if (!NeutralStatements(step.TextFor(connection.dialect()), connection.dialect(), &r.statements,
                               &stepError)) {
            outcome.failure = F::Broken;
            outcome.reason = QStringLiteral("step %1: %2").arg(step.version).arg(stepError);
            return outcome;
        }
        rendered.push_back(std::move(r));
    }

    const bool sqlite = connection.dialect() == db::Dialect::SQLite;
    const QString login = LoginOf(connection);

    // The migration's own session counts as waiting while it waits: a
    // second workstation's migration, holding the lock first, goes on.
    const bool alone = options.alone && !sqlite;
    struct WaitingMark {
        db::Connection &connection;
        bool marked;
        ~WaitingMark()
        {
            if (marked)
                MarkWaitingForMigration(connection, false);
        }
    } waitingMark{connection, alone && MarkWaitingForMigration(connection, true)};
    if (alone && !waitingMark.marked) {
        outcome.failure = F::ReadFailed;
        outcome.reason = connection.ErrorDescription();
        return outcome;
    }

    // The lock. SQLite: BEGIN IMMEDIATE takes the database's write lock,
    // waiting for it no longer than the options say.
    int busyTimeout = -1;
    if (sqlite) {
        QSqlQuery current;
        if (connection.ExecNative(QStringLiteral("PRAGMA busy_timeout"), {}, &current) && current.next())
            busyTimeout = current.value(0).toInt();
        connection.ExecNative(QStringLiteral("PRAGMA busy_timeout = %1").arg(qMax(0, options.lockTimeoutMs)));
    }
    const bool begun = connection.BeginTrans();
    if (sqlite && busyTimeout >= 0) {
        const QString description = connection.ErrorDescription();
        const QString state = connection.ErrorState();
        connection.ExecNative(QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeout));
        if (!begun) {
            // Keep the failure of the BEGIN readable.
            connection.SetError(description);
            if (state == QLatin1String("5") || description.contains(QLatin1String("database is locked"))) {
                outcome.failure = F::Locked;
                outcome.reason = description;
                return outcome;
            }
        }
    }
    if (!begun) {
        Failed(connection, F::ReadFailed, login, &outcome);
        return outcome;
    }
    const auto rollBack = [&](F otherwise) {
        Failed(connection, otherwise, login, &outcome);
        connection.RollbackTrans();
        return outcome;
    };
    // PostgreSQL: the advisory lock of the transaction; a second session
    // waits here until the first one's migration has committed.
    if (!sqlite
        && !connection.ExecNative(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kMigrationLockKey)))
        return rollBack(F::ReadFailed);

    // The version read again, under the lock.
    const StoredVersion stored = ReadStoredSchemaVersion(connection);
    if (stored.state != StoredVersion::State::Found) {
        outcome.failure = stored.state == StoredVersion::State::NotOurs ? F::NotOurs : F::ReadFailed;
        outcome.reason = stored.error;
        connection.RollbackTrans();
        return outcome;
    }
    outcome.from = outcome.to = stored.version;
    if (stored.version > target) {
        outcome.failure = F::Newer;
        outcome.to = target;
        outcome.reason = NewerDatabaseText(stored.version, target);
        connection.RollbackTrans();
        return outcome;
    }
    if (stored.version == target) {
        // Current already (another session migrated it meanwhile).
        connection.RollbackTrans();
        connection.ClearError();
        return outcome;
    }
    const auto first = std::find_if(rendered.begin(), rendered.end(),
                                     [&](const Rendered &r) { return r.version > stored.version; });
    if (first == rendered.end() || first->version != stored.version + 1) {
        outcome.failure = F::Broken;
        outcome.reason = QStringLiteral("step %1 is missing").arg(stored.version + 1);
        connection.RollbackTrans();
        return outcome;
    }

    // Other clients on the database: waited for a while (a workstation of
    // this program that starts at the same time marks its session at once
    // after it connected), then named.
    if (alone) {
        const QDeadlineTimer deadline(qMax(0, options.lockTimeoutMs));
        std::vector<ClientSession> others;
        for (;;) {
            QString error;
            if (!ReadClientSessions(connection, connection.target().database, &others, &error)) {
                outcome.failure = F::ReadFailed;
                outcome.reason = error;
                connection.RollbackTrans();
                return outcome;
            }
            std::erase_if(others, [](const ClientSession &session) {
                return session.application == QLatin1String(kWaitingForMigrationName);
            });
            if (others.empty())
                break;
            if (deadline.hasExpired()) {
                outcome.failure = F::InUse;
                outcome.database = connection.target().database;
                outcome.sessions = others;
                connection.RollbackTrans();
                return outcome;
            }
            QThread::msleep(100);
        }
    }

    // PostgreSQL: a step waits only so long for a table that sessions of
    // workstations still running hold (their ALTER would otherwise stall
    // every later statement on that table behind it, and wait as long as
    // the sessions stay).
    if (!sqlite
        && !connection.ExecNative(
            QStringLiteral("SET LOCAL lock_timeout = %1").arg(qMax(1, options.lockTimeoutMs))))
        return rollBack(F::ReadFailed);

    const int total = int(rendered.end() - first);
    int done = 0;
    for (auto it = first; it != rendered.end(); ++it) {
        outcome.step = it->version;
        outcome.stepDescription = it->description;
        for (const QString &statement : it->statements) {
            if (!connection.ExecNative(statement)) {
                const QString detail = connection.ErrorDescription() + QStringLiteral("\n-- in: ")
                    + statement.left(300);
                rollBack(F::StepFailed);
                if (outcome.failure == F::StepFailed)
                    outcome.reason = detail;
                return outcome;
            }
        }
        if (!connection.ExecNative(QStringLiteral("INSERT INTO 数据库版本 (版本, 说明) VALUES (?, ?)"),
                                   {it->version, it->description}))
            return rollBack(F::StepFailed);
        if (options.progress)
            options.progress(++done * 100 / total);
    }
    if (!connection.CommitTrans()) {
        Failed(connection, F::StepFailed, login, &outcome);
        return outcome;
    }
    outcome.step = 0;
    outcome.stepDescription.clear();
    outcome.to = target;
    return outcome;
}

bool MigrateSchemaWith(db::Connection &connection, const std::vector<MigrationStep> &steps,
                       QString *error)
{
    const MigrationOutcome outcome = MigrateSchemaTo(connection, steps);
    if (outcome.ok())
        return true;
    SetError(error, MigrationFailureText(outcome));
    return false;
}

bool MigrateSchema(db::Connection &connection, QString *error)
{
    return MigrateSchemaWith(connection, MigrationSteps(), error);
}

QStringList SchemaTableNames() { return CreatedNames(QStringLiteral("CREATE TABLE ")); }

QStringList SchemaViewNames() { return CreatedNames(QStringLiteral("CREATE VIEW ")); }

} // namespace database
