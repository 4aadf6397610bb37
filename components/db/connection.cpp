#include "components/db/connection.h"

#include "components/base/programfolder.h"
#include "components/db/sqlitefunctions.h"
#include "components/db/sqltranslator.h"
#include "components/db/statementcache.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace db {

namespace {

QAtomicInt g_connectionCounter;

QString NextConnectionName()
{
    return QStringLiteral("vedarud-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1) + 1);
}

QString ErrorText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}

// A statement the statement cache may keep: one that writes and returns no
// rows. A kept statement that returns rows breaks when its table changes
// shape (the driver keeps the old columns of the result).
bool KeepsNoRows(const QString &sql)
{
    const QStringView text = QStringView(sql).trimmed();
    const bool writes = text.startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("UPDATE"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive);
    return writes && !text.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive);
}

} // namespace

ConnectionTarget ParseConnectionText(const QString &text, const QString &programFolder)
{
    QHash<QString, QString> pairs;
    for (const QString &piece : text.split(QLatin1Char(';'))) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        pairs.insert(piece.left(eq).trimmed().toLower(), piece.mid(eq + 1).trimmed());
    }
    ConnectionTarget t;
    const QString server = pairs.value(QStringLiteral("data source"));
    const bool integrated = pairs.contains(QStringLiteral("integrated security"));
    t.user = pairs.value(QStringLiteral("user id"));
    t.password = pairs.value(QStringLiteral("password"));
    const QString name = pairs.value(QStringLiteral("initial catalog"));
    if (integrated) {
        t.dialect = Dialect::SQLite;
        if (!name.isEmpty()) {
            QString file = name;
            file.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (QFileInfo(file).suffix().isEmpty())
                file += QStringLiteral(".db");
            if (QDir::isRelativePath(file))
                file = QDir(programFolder).filePath(file);
            t.database = QDir::cleanPath(file);
        }
        return t;
    }
    t.dialect = Dialect::PostgreSQL;
    // The server's own maintenance database: "master" there, "postgres" here.
    t.database = name.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0
                     ? QStringLiteral("postgres")
                     : name;
    QString host = server;
    qsizetype sep = host.lastIndexOf(QLatin1Char(','));
    if (sep < 0 && host.count(QLatin1Char(':')) == 1)
        sep = host.indexOf(QLatin1Char(':'));
    if (sep > 0) {
        bool ok = false;
        const int port = host.mid(sep + 1).trimmed().toInt(&ok);
        if (ok) {
            t.port = port;
            host = host.left(sep).trimmed();
        }
    }
    t.host = host;
    return t;
}

// JIT compilation of a plan costs seconds on a query over many rows (the
// depreciation view over the asset register), far more than it saves on
// the short queries of this program: its sessions run without it, whatever
// the server's default.
bool TurnOffJit(QSqlQuery &query) { return query.exec(QStringLiteral("SET jit TO off")); }

// The SQLSTATEs after which the same transaction, run again, may pass:
// a deadlock victim and a serialization failure.
bool IsConflictState(const QString &state)
{
    return state == QLatin1String("40P01") || state == QLatin1String("40001");
}

// Bounds of the per-connection caches. Longer texts (a multi-row INSERT)
// are one-offs and are not kept.
constexpr int kPreparedStatements = 64;
constexpr int kTranslations = 256;
constexpr qsizetype kLongestCachedText = 8192;

struct Connection::Private {
    QString name;
    QString connectionText;
    ConnectionTarget target;
    QString error;
    QString errorState; // SQLSTATE (PostgreSQL) or native code of `error`
    bool open = false;
    bool readOnly = false;
    int transactionDepth = 0;
    int savepointCounter = 0;
    int savepointsOff = 0; // live StatementSavepointsOff objects
    qint64 prepared = 0;
    StatementCache<std::unique_ptr<QSqlQuery>> statements{kPreparedStatements};
    StatementCache<QString> translations{kTranslations};
    StatementCache<QStringList> batches{kTranslations}; // Execute: split and translated
};

Connection::Connection() : d(std::make_unique<Private>()) {}

Connection::~Connection()
{
    // A connection that outlives the application (a global destroyed at exit)
    // must not touch Qt SQL any more: its connection list may be gone.
    if (QCoreApplication::instance()) {
        Close();
        return;
    }
    // Nor may its prepared statements, which would reach for their driver.
    d->statements.forEach([](std::unique_ptr<QSqlQuery> &query) { (void)query.release(); });
}

bool Connection::Open(const QString &connectionText, const QString &user, const QString &password,
                      int options)
{
    Q_UNUSED(options);
    ConnectionTarget target = ParseConnectionText(connectionText, base::ProgramFolder());
    if (!user.isEmpty())
        target.user = user;
    if (!password.isEmpty())
        target.password = password;
    const bool ok = OpenTarget(target);
    d->connectionText = connectionText;
    return ok;
}

bool Connection::OpenTarget(const ConnectionTarget &target)
{
    Close();
    d->target = target;
    d->connectionText.clear();
    ClearError();
    d->name = NextConnectionName();

    if (target.dialect == Dialect::SQLite) {
        // Never let the driver create an empty database behind the user's back.
        if (target.database.isEmpty()) {
            d->error = QStringLiteral("No database file is named.");
            return false;
        }
        if (!QFileInfo(target.database).isFile()) {
            d->error = QStringLiteral("The database file \"%1\" does not exist.").arg(target.database);
            return false;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->name);
        db.setDatabaseName(target.database);
        db.setConnectOptions(d->readOnly
                                 ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000;QSQLITE_OPEN_READONLY")
                                 : QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
        if (!db.open()) {
            setFailure(db.lastError());
            Close();
            return false;
        }
        d->open = true;
        QSqlQuery q(db);
        // A file that is not a database fails here, not at the first query.
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))
            || (!d->readOnly && !q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
            || !q.exec(QStringLiteral("PRAGMA foreign_keys=OFF"))
            || !q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"))) {
            setFailure(q.lastError());
            q = QSqlQuery();
            Close();
            return false;
        }
        const QVariant handle = db.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
            if (sqlite3 *raw = *static_cast<sqlite3 *const *>(handle.data()))
                InstallSqliteFunctions(raw);
        }
        return true;
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), d->name);
    db.setHostName(target.host.isEmpty() ? QStringLiteral("127.0.0.1") : target.host);
    if (target.port > 0)
        db.setPort(target.port);
    db.setDatabaseName(target.database);
    db.setUserName(target.user);
    db.setPassword(target.password);
    db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    if (target.database.isEmpty() || !db.open()) {
        d->error = target.database.isEmpty() ? QStringLiteral("No database is named.")
                                             : ErrorText(db.lastError());
        Close();
        return false;
    }
    d->open = true;
    QSqlQuery q(db);
    // SqlQuote only doubles quotes: a backslash must stay a plain character
    // whatever the server's default is.
    if (!q.exec(QStringLiteral("SET datestyle TO ISO, YMD"))
        || !q.exec(QStringLiteral("SET standard_conforming_strings TO on"))
        || !q.exec(QStringLiteral("SET client_min_messages TO warning"))
        || !TurnOffJit(q)
        || (d->readOnly
            && !q.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")))) {
        setFailure(q.lastError());
        q = QSqlQuery();
        Close();
        return false;
    }
    return true;
}

void Connection::Close()
{
    // The prepared statements belong to the database connection: they go
    // before it does (and would be stale on a reopened one).
    d->statements.clear();
    d->translations.clear();
    d->batches.clear();
    if (d->name.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(d->name, false);
        if (db.isOpen()) {
            if (d->transactionDepth > 0)
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(d->name);
    d->name.clear();
    d->open = false;
    d->transactionDepth = 0;
}

bool Connection::IsOpen() const { return d->open; }

void Connection::SetReadOnly(bool readOnly) { d->readOnly = readOnly; }

bool Connection::ReadOnly() const { return d->readOnly; }

QSqlDatabase Connection::database() const
{
    if (d->name.isEmpty())
        return QSqlDatabase();
    return QSqlDatabase::database(d->name, false);
}

Dialect Connection::dialect() const { return d->target.dialect; }

const ConnectionTarget &Connection::target() const { return d->target; }

QString Connection::ConnectionString() const { return d->connectionText; }

QString Connection::ErrorDescription() const { return d->error; }

QString Connection::ErrorState() const { return d->errorState; }

bool Connection::ErrorIsConflict() const { return IsConflictState(d->errorState); }

void Connection::SetError(const QString &description)
{
    d->error = description;
    d->errorState.clear();
}

void Connection::ClearError()
{
    d->error.clear();
    d->errorState.clear();
}

void Connection::setFailure(const QSqlError &error)
{
    d->error = ErrorText(error);
    d->errorState = error.nativeErrorCode();
}

bool Connection::InTransaction() const { return d->transactionDepth > 0; }

QString Connection::Translate(const QString &sql) const
{
    if (sql.size() > kLongestCachedText)
        return TranslateSql(sql, dialect());
    if (const QString *known = d->translations.find(sql))
        return *known;
    return d->translations.insert(sql, TranslateSql(sql, dialect()));
}

int Connection::CachedStatementCount() const { return d->statements.size(); }

qint64 Connection::PreparedStatementCount() const { return d->prepared; }

bool Connection::StatementSavepoints() const { return d->savepointsOff == 0; }

StatementSavepointsOff::StatementSavepointsOff(Connection &connection) : m_connection(connection)
{
    ++m_connection.d->savepointsOff;
}

StatementSavepointsOff::~StatementSavepointsOff() { --m_connection.d->savepointsOff; }

bool Connection::runGuarded(QSqlQuery &query, const std::function<bool()> &work)
{
    // PostgreSQL aborts the whole transaction after a failed statement; the
    // callers expect to go on (a failed log line must not spoil a save), so
    // inside a transaction every statement runs under its own savepoint -
    // unless a save that rolls back on any failure has turned them off.
    const bool guard =
        d->transactionDepth > 0 && dialect() == Dialect::PostgreSQL && d->savepointsOff == 0;
    QSqlDatabase db = database();
    QString savepoint;
    if (guard) {
        savepoint = QStringLiteral("vedarud_sp%1").arg(++d->savepointCounter);
        QSqlQuery sp(db);
        if (!sp.exec(QStringLiteral("SAVEPOINT ") + savepoint)) {
            setFailure(sp.lastError());
            return false;
        }
    }
    const bool ok = work();
    if (!ok)
        setFailure(query.lastError());
    if (guard) {
        QSqlQuery sp(db);
        if (!ok)
            sp.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
        sp.exec(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
    }
    return ok;
}

bool Connection::runStatement(QSqlQuery &query, const QString &sql, const QVariantList &values,
                              bool prepared)
{
    return runGuarded(query, [&] {
        if (!prepared)
            return query.exec(sql);
        if (!query.prepare(sql))
            return false;
        for (const QVariant &v : values)
            query.addBindValue(v);
        return query.exec();
    });
}

bool Connection::runCached(const QString &sql, const QVariantList &values, qint64 *affected)
{
    const auto run = [&](QSqlQuery &query, bool prepare) {
        return runGuarded(query, [&] {
            if (prepare && !query.prepare(sql))
                return false;
            for (int i = 0; i < values.size(); ++i)
                query.bindValue(i, values.at(i));
            return query.exec();
        });
    };
    const auto done = [&](QSqlQuery &query) {
        if (affected)
            *affected = query.numRowsAffected();
        // Keeps the statement prepared but lets go of its result (and on
        // SQLite of its read lock).
        query.finish();
    };

    if (std::unique_ptr<QSqlQuery> *kept = d->statements.find(sql)) {
        QSqlQuery &query = **kept;
        if (run(query, false)) {
            done(query);
            return true;
        }
        // A failed statement is not kept: whatever made it fail (a changed
        // table, say) cannot make it fail again from the cache.
        const QString state = query.lastError().nativeErrorCode();
        d->statements.remove(sql);
        // A kept statement the PostgreSQL session lost (DISCARD, DEALLOCATE)
        // runs when prepared anew. The failure was undone by its savepoint,
        // or happened outside a transaction.
        const bool lost = state == QLatin1String("26000");
        const bool undone = d->transactionDepth == 0 || d->savepointsOff == 0;
        if (!(dialect() == Dialect::PostgreSQL && lost && undone))
            return false;
        ClearError();
    }

    auto query = std::make_unique<QSqlQuery>(database());
    query->setForwardOnly(true);
    if (dialect() == Dialect::PostgreSQL)
        query->setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!run(*query, true))
        return false;
    ++d->prepared;
    done(*query);
    if (sql.size() <= kLongestCachedText)
        d->statements.insert(sql, std::move(query));
    return true;
}

bool Connection::ExecNative(const QString &sql, const QVariantList &values, QSqlQuery *result,
                            qint64 *affected)
{
    if (!d->open) {
        SetError(QStringLiteral("The connection is not open."));
        return false;
    }
    ClearError();
    // A statement kept already was judged when it was first run.
    if (!result && !values.isEmpty() && (d->statements.find(sql) || KeepsNoRows(sql)))
        return runCached(sql, values, affected);
    QSqlQuery local(database());
    QSqlQuery &q = result ? *result : local;
    if (result)
        q = QSqlQuery(database());
    // A forward-only PostgreSQL query streams its rows; inside a transaction
    // the savepoint statement that follows would throw the unread rows away,
    // so there the whole result is fetched at once.
    q.setForwardOnly(!(dialect() == Dialect::PostgreSQL && d->transactionDepth > 0));
    if (dialect() == Dialect::PostgreSQL)
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!runStatement(q, sql, values, !values.isEmpty()))
        return false;
    if (affected)
        *affected = q.numRowsAffected();
    return true;
}

bool Connection::ExecuteWithValues(const QString &statement, const QVariantList &values, QVariant *affected)
{
    if (!d->open) {
        d->error = QStringLiteral("The connection is not open.");
        return false;
    }
    d->error.clear();
    qint64 n = 0;
    if (!ExecNative(Translate(statement), values, nullptr, &n))
        return false;
    if (affected)
        *affected = qMax<qint64>(0, n);
    return true;
}

bool Connection::Execute(const QString &statement, QVariant *affected, int options)
{
    Q_UNUSED(options);
    if (!d->open) {
        SetError(QStringLiteral("The connection is not open."));
        return false;
    }
    ClearError();
    QStringList statements;
    if (const QStringList *known = d->batches.find(statement)) {
        statements = *known;
    } else {
        statements = TranslateStatements(statement, dialect());
        if (statement.size() <= kLongestCachedText)
            d->batches.insert(statement, statements);
    }
    if (statements.isEmpty()) {
        SetError(QStringLiteral("The statement is empty."));
        return false;
    }
    qint64 total = 0;
    for (const QString &s : statements) {
        qint64 n = 0;
        if (!ExecNative(s, {}, nullptr, &n))
            return false;
        if (n > 0)
            total += n;
    }
    if (affected)
        *affected = total;
    return true;
}

bool Connection::BeginTrans()
{
    if (!d->open) {
        SetError(QStringLiteral("The connection is not open."));
        return false;
    }
    ClearError();
    if (d->transactionDepth > 0) {
        SetError(QStringLiteral("A transaction is already open on this connection."));
        return false;
    }
    // SQLite: take the write lock at once, so two workstations never meet in
    // a read-then-write upgrade of the lock (which fails at once, whatever
    // the busy timeout). A read-only connection never takes it.
    QSqlQuery q(database());
    QString begin;
    if (dialect() == Dialect::SQLite)
        begin = d->readOnly ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
    else
        begin = d->readOnly ? QStringLiteral("BEGIN READ ONLY") : QStringLiteral("BEGIN");
    if (!q.exec(begin)) {
        setFailure(q.lastError());
        return false;
    }
    d->transactionDepth = 1;
    return true;
}

bool Connection::CommitTrans()
{
    ClearError();
    if (d->transactionDepth == 0) {
        SetError(QStringLiteral("No transaction is open on this connection."));
        return false;
    }
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("COMMIT"))) {
        setFailure(q.lastError());
        // A failed commit leaves nothing open to commit later.
        QSqlQuery(database()).exec(QStringLiteral("ROLLBACK"));
        d->transactionDepth = 0;
        return false;
    }
    d->transactionDepth = 0;
    return true;
}

bool Connection::RollbackTrans()
{
    // A rollback usually follows a failure: its description (and state)
    // stays, so that the message after a failed save can carry it. A failed
    // rollback reports its own failure only when none is kept.
    if (d->transactionDepth == 0) {
        if (d->error.isEmpty())
            SetError(QStringLiteral("No transaction is open on this connection."));
        return false;
    }
    QSqlQuery q(database());
    const bool ok = q.exec(QStringLiteral("ROLLBACK"));
    d->transactionDepth = 0;
    if (!ok && d->error.isEmpty())
        setFailure(q.lastError());
    return ok;
}

} // namespace db
