#include "components/db/connection.h"

#include "components/base/programfolder.h"
#include "components/db/sqlitefunctions.h"
#include "components/db/sqltranslator.h"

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

struct Connection::Private {
    QString name;
    QString connectionText;
    ConnectionTarget target;
    QString error;
    bool open = false;
    bool readOnly = false;
    int transactionDepth = 0;
    int savepointCounter = 0;
};

Connection::Connection() : d(std::make_unique<Private>()) {}

Connection::~Connection()
{
    // A connection that outlives the application (a global destroyed at exit)
    // must not touch Qt SQL any more: its connection list may be gone.
    if (QCoreApplication::instance())
        Close();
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
    d->error.clear();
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
            d->error = ErrorText(db.lastError());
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
            d->error = ErrorText(q.lastError());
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
        || (d->readOnly
            && !q.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")))) {
        d->error = ErrorText(q.lastError());
        q = QSqlQuery();
        Close();
        return false;
    }
    return true;
}

void Connection::Close()
{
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

void Connection::SetError(const QString &description) { d->error = description; }

void Connection::ClearError() { d->error.clear(); }

bool Connection::InTransaction() const { return d->transactionDepth > 0; }

QString Connection::Translate(const QString &sql) const { return TranslateSql(sql, dialect()); }

bool Connection::runStatement(QSqlQuery &query, const QString &sql, const QVariantList &values,
                              bool prepared)
{
    // PostgreSQL aborts the whole transaction after a failed statement; the
    // callers expect to go on (a failed log line must not spoil a save), so
    // inside a transaction every statement runs under its own savepoint.
    const bool guard = d->transactionDepth > 0 && dialect() == Dialect::PostgreSQL;
    QSqlDatabase db = database();
    QString savepoint;
    if (guard) {
        savepoint = QStringLiteral("vedarud_sp%1").arg(++d->savepointCounter);
        QSqlQuery sp(db);
        if (!sp.exec(QStringLiteral("SAVEPOINT ") + savepoint)) {
            d->error = ErrorText(sp.lastError());
            return false;
        }
    }
    bool ok;
    if (prepared) {
        ok = query.prepare(sql);
        if (ok) {
            for (const QVariant &v : values)
                query.addBindValue(v);
            ok = query.exec();
        }
    } else {
        ok = query.exec(sql);
    }
    if (!ok)
        d->error = ErrorText(query.lastError());
    if (guard) {
        QSqlQuery sp(db);
        if (!ok)
            sp.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
        sp.exec(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
    }
    return ok;
}

bool Connection::ExecNative(const QString &sql, const QVariantList &values, QSqlQuery *result,
                            qint64 *affected)
{
    if (!d->open) {
        d->error = QStringLiteral("The connection is not open.");
        return false;
    }
    d->error.clear();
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

bool Connection::Execute(const QString &statement, QVariant *affected, int options)
{
    Q_UNUSED(options);
    if (!d->open) {
        d->error = QStringLiteral("The connection is not open.");
        return false;
    }
    d->error.clear();
    const QStringList statements = SplitSqlStatements(statement);
    if (statements.isEmpty()) {
        d->error = QStringLiteral("The statement is empty.");
        return false;
    }
    qint64 total = 0;
    for (const QString &s : statements) {
        qint64 n = 0;
        if (!ExecNative(Translate(s), {}, nullptr, &n))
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
        d->error = QStringLiteral("The connection is not open.");
        return false;
    }
    d->error.clear();
    if (d->transactionDepth > 0) {
        d->error = QStringLiteral("A transaction is already open on this connection.");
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
        d->error = ErrorText(q.lastError());
        return false;
    }
    d->transactionDepth = 1;
    return true;
}

bool Connection::CommitTrans()
{
    d->error.clear();
    if (d->transactionDepth == 0) {
        d->error = QStringLiteral("No transaction is open on this connection.");
        return false;
    }
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("COMMIT"))) {
        d->error = ErrorText(q.lastError());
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
    d->error.clear();
    if (d->transactionDepth == 0) {
        d->error = QStringLiteral("No transaction is open on this connection.");
        return false;
    }
    QSqlQuery q(database());
    const bool ok = q.exec(QStringLiteral("ROLLBACK"));
    d->transactionDepth = 0;
    if (!ok)
        d->error = ErrorText(q.lastError());
    return ok;
}

} // namespace db
