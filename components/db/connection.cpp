#include "components/db/connection.h"

#include "components/base/databasefiles.h"
#include "components/base/programfolder.h"
#include "components/db/sqlitefunctions.h"
#include "components/db/sqltranslator.h"
#include "components/db/sqlvalues.h"
#include "components/db/statementcache.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <libpq-fe.h>
#include <poll.h>
#include <sqlite3.h>

#include <mutex>
#include <optional>
#include <utility>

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
    const StatementShape shape = ClassifyStatement(sql);
    return shape.kind == StatementKind::Write && !shape.returning;
}

// A random 128-bit token as 32 hex digits.
QString NewToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString token;
    for (const quint32 w : words)
        token += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return token;
}

// The token's row (%1: the token's parameter), stored only by a
// transaction that holds a transaction id: one that neither wrote nor
// locked a row stores none and needs no answer.
const QString kTokenRow = QStringLiteral(
    "INSERT INTO 提交令牌 (令牌, 时间) SELECT %1, now() WHERE pg_current_xact_id_if_assigned() IS NOT NULL");

// The token a transaction stores just before its COMMIT.
const QString kStoreToken = kTokenRow.arg(QLatin1Char('?'));

// The token of a literal write sent on its own, prepared once per session
// and sent in the write's message: stored only when the write changed rows
// (a write that changed none assigned no transaction id).
const QString kPrepareLoneToken =
    QStringLiteral("PREPARE vedarud_lone_token(text) AS ") + kTokenRow.arg(QStringLiteral("$1"));

// Reconnect attempts after a lost answer: a short connect timeout, so that
// the wait hook runs between them.
constexpr int kLookUpConnectTimeout = 2;
constexpr int kReconnectPauseMs = 250;
constexpr int kGonePauseMs = 20;
// The probe of a silent server: the thread waits for its socket this long at
// a time, and gives an attempt up after the second.
constexpr int kProbeSliceMs = 25;
constexpr int kProbeAttemptMs = 2000;

struct LostAnswerSettings {
    QMutex lock;
    LostAnswerWait wait;
    int limitMs = 30000;
};

LostAnswerSettings &LostAnswerSetup()
{
    static LostAnswerSettings settings;
    return settings;
}

// Reads the rows of `query` to the end of its result into `rows`; false when
// the driver reported an error before the end (the query's last error).
bool ReadRows(QSqlQuery &query, std::vector<QVariantList> &rows)
{
    rows.clear();
    const int columns = query.record().count();
    while (query.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << query.value(c);
        rows.push_back(std::move(row));
    }
    return !query.lastError().isValid();
}

// The libpq handle of an open PostgreSQL session, null otherwise.
PGconn *PgHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(handle.data());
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
    Outcome last;                       // LastOutcome: the reason, its SQLSTATE or native code, ...
    std::optional<WriteAction> action;  // NamedAction
    int sessionPid = 0;             // the server process of the session (PostgreSQL)
    QString sessionStart;           // its start time (pg_stat_activity.backend_start)
    int lostPid = 0;                // those of the session lost last
    QString lostStart;
    bool endLost = false;           // ... which the next reopen ends when it is still there
    bool tokensAllowed = true;      // SetCommitTokens
    bool tokens = false;            // CommitTokens, read at every open
    bool loneTokenPrepared = false; // kPrepareLoneToken has run on this session
    int connectTimeout = 10;        // seconds, PostgreSQL
    int replacements = 0;           // reopens that found another database
    QString identity;                   // DatabaseIdentity
    QString hostAddress;                // the server's address the session reached (the probe's)
    bool open = false;
    // The server ended the session (or it broke): the connection was closed
    // for real, and the next call that needs the server opens it again on
    // the same target.
    bool lost = false;
    bool readOnly = false;
    bool dataConnection = false; // SetDataConnection
    // The embedded database file while this connection has it open (the
    // key base::HoldDatabaseFile gave): no path the user picks may name it.
    QString heldFile;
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
    d->endLost = false;
    d->target = target;
    d->connectionText.clear();
    return openSession();
}

namespace {

struct IdentityCheckSlot {
    std::mutex mutex;
    DatabaseIdentityCheck check;
};

IdentityCheckSlot &IdentityCheck()
{
    static IdentityCheckSlot slot;
    return slot;
}

// Data connections open on every thread: the check is taken under the lock
// and called outside it.
void CheckDatabaseIdentity(const Connection &connection, const QString &identity, bool reopened)
{
    DatabaseIdentityCheck check;
    {
        IdentityCheckSlot &slot = IdentityCheck();
        std::lock_guard<std::mutex> lock(slot.mutex);
        check = slot.check;
    }
    if (check)
        check(connection, identity, reopened);
}

} // namespace

void SetDatabaseIdentityCheck(DatabaseIdentityCheck check)
{
    IdentityCheckSlot &slot = IdentityCheck();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.check = std::move(check);
}

void Connection::SetDataConnection(bool data) { d->dataConnection = data; }

bool Connection::openSession()
{
    ClearError();
    d->name = NextConnectionName();
    const ConnectionTarget &target = d->target;

    QSqlDatabase db;
    if (target.dialect == Dialect::SQLite) {
        // Never let the driver create an empty database behind the user's back.
        if (target.database.isEmpty()) {
            SetError(QStringLiteral("No database file is named."));
            return false;
        }
        if (!QFileInfo(target.database).isFile()) {
            SetError(QStringLiteral("The database file \"%1\" does not exist.").arg(target.database));
            return false;
        }
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->name);
        db.setDatabaseName(target.database);
        db.setConnectOptions(d->readOnly
                                 ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000;QSQLITE_OPEN_READONLY")
                                 : QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
        if (!db.open()) {
            setFailure(db.lastError());
            db = QSqlDatabase();
            Close();
            return false;
        }
        d->heldFile = base::HoldDatabaseFile(target.database);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), d->name);
        db.setHostName(target.host.isEmpty() ? QStringLiteral("127.0.0.1") : target.host);
        if (target.port > 0)
            db.setPort(target.port);
        db.setDatabaseName(target.database);
        db.setUserName(target.user);
        db.setPassword(target.password);
        // TCP keepalives find a connection whose network went away while it
        // was idle (it is then opened anew before the next statement), and
        // the user timeout ends a statement whose request the server never
        // acknowledges, instead of a quarter of an hour of retransmissions.
        // The session starts with standard_conforming_strings on: the driver
        // decides once, as it connects, whether it doubles the backslashes
        // of the values it binds, and would double them for good on a server
        // whose default is off.
        db.setConnectOptions(QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=30;"
                                            "keepalives_interval=10;keepalives_count=3;"
                                            "tcp_user_timeout=60000;"
                                            "options='-c standard_conforming_strings=on'")
                                 .arg(d->connectTimeout));
        if (target.database.isEmpty() || !db.open()) {
            if (target.database.isEmpty())
                SetError(QStringLiteral("No database is named."));
            else
                setOutcome(Outcome::Failed(ErrorText(db.lastError()), db.lastError().nativeErrorCode()));
            db = QSqlDatabase();
            Close();
            return false;
        }
    }
    d->open = true;
    const PGconn *pg = PgHandle(db);
    d->sessionPid = pg ? PQbackendPID(pg) : 0;
    if (pg) {
        const char *address = PQhostaddr(pg);
        d->hostAddress = address ? QString::fromLatin1(address) : QString();
    }
    QSqlError failure;
    if (!SetUpSession(db, target.dialect, d->readOnly, &failure)) {
        setFailure(failure);
        db = QSqlDatabase();
        Close();
        return false;
    }
    d->identity.clear();
    if (target.dialect == Dialect::PostgreSQL) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT oid FROM pg_database WHERE datname = current_database()")) && q.next())
            d->identity = q.value(0).toString();
    }
    readSessionFacts();
    // A reopen is an open while the connection counts as lost.
    if (d->dataConnection)
        CheckDatabaseIdentity(*this, d->identity, d->lost);
    return true;
}

bool Connection::readSessionFacts()
{
    d->sessionStart.clear();
    d->tokens = false;
    d->loneTokenPrepared = false;
    if (dialect() != Dialect::PostgreSQL || d->readOnly || !d->open)
        return true;
    // The session's start time tells it from a later one that gets the same
    // server process; the token table is there once the schema has it.
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("SELECT backend_start::text, to_regclass('提交令牌') IS NOT NULL "
                               "FROM pg_stat_activity WHERE pid = pg_backend_pid()"))
        || !q.next())
        return false;
    d->sessionStart = q.value(0).toString();
    d->tokens = d->tokensAllowed && q.value(1).toBool();
    return true;
}

bool SetUpSession(QSqlDatabase &db, Dialect dialect, bool readOnly, QSqlError *failure)
{
    QSqlQuery q(db);
    const auto run = [&](const QString &statement) {
        if (q.exec(statement))
            return true;
        *failure = q.lastError();
        return false;
    };
    if (dialect == Dialect::SQLite) {
        // A file that is not a database fails here, not at the first query.
        if (!run(QStringLiteral("SELECT count(*) FROM sqlite_master"))
            || (!readOnly && !run(QStringLiteral("PRAGMA journal_mode=WAL")))
            || !run(QStringLiteral("PRAGMA foreign_keys=OFF"))
            || !run(QStringLiteral("PRAGMA synchronous=NORMAL"))
            // Statement journals, sorts and the results of a statement with
            // RETURNING stay in memory: no temporary file is created and
            // removed again around a statement.
            || !run(QStringLiteral("PRAGMA temp_store=MEMORY")))
            return false;
        const QVariant handle = db.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
            if (sqlite3 *raw = *static_cast<sqlite3 *const *>(handle.data()))
                InstallSqliteFunctions(raw);
        }
        return true;
    }
    // SqlQuote only doubles quotes: a backslash must stay a plain character
    // whatever the server's default is.
    // JIT compilation of a plan costs seconds on a query over many rows (the
    // depreciation view over the asset register), far more than it saves on
    // the short queries of this program: its sessions run without it,
    // whatever the server's default.
    return run(QStringLiteral("SET datestyle TO ISO, YMD"))
        && run(QStringLiteral("SET standard_conforming_strings TO on"))
        && run(QStringLiteral("SET client_min_messages TO warning"))
        && run(QStringLiteral("SET jit TO off"))
        && (!readOnly || run(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")));
}

void Connection::Close()
{
    d->lost = false;
    closeSession();
}

void Connection::closeSession()
{
    // The prepared statements belong to the database connection: they go
    // before it does (and would be stale on a reopened one).
    d->statements.clear();
    d->translations.clear();
    d->batches.clear();
    if (d->name.isEmpty()) {
        d->open = false;
        d->transactionDepth = 0;
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(d->name, false);
        if (db.isOpen()) {
            if (d->transactionDepth > 0)
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(d->name);
    if (!d->heldFile.isEmpty()) {
        base::ReleaseDatabaseFile(d->heldFile);
        d->heldFile.clear();
    }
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

QString Connection::RowLockClause(RowLock lock) const
{
    if (dialect() != Dialect::PostgreSQL)
        return QString();
    return lock == RowLock::Update ? QStringLiteral(" FOR UPDATE") : QStringLiteral(" FOR SHARE");
}

QString Connection::ConnectionString() const { return d->connectionText; }

QString Connection::ErrorDescription() const { return d->last.Reason(); }

QString Connection::ErrorState() const { return d->last.ErrorState(); }

bool Connection::ErrorIsConflict() const { return IsConflictState(d->last.ErrorState()); }

Outcome Connection::LastOutcome() const { return d->last; }

void Connection::setOutcome(Outcome outcome) { d->last = outcome.WithAction(d->action); }

void Connection::SetError(const QString &description)
{
    setOutcome(Outcome::Failed(description));
}

void Connection::ClearError()
{
    setOutcome(Outcome());
}

bool Connection::CommitTokens() const { return d->open && d->tokens; }

void Connection::SetCommitTokens(bool allowed) { d->tokensAllowed = allowed; }

void Connection::RecheckCommitTokens() { readSessionFacts(); }

bool Connection::DeleteOldCommitTokens(int days)
{
    if (!EnsureOpen())
        return false;
    if (!d->tokens)
        return true;
    return ExecNative(QStringLiteral("DELETE FROM 提交令牌 WHERE 时间 < now() - make_interval(days => ?)"), {days});
}

void SetLostAnswerWait(LostAnswerWait wait)
{
    LostAnswerSettings &s = LostAnswerSetup();
    const QMutexLocker lock(&s.lock);
    s.wait = std::move(wait);
}

void SetLostAnswerLimit(int milliseconds)
{
    LostAnswerSettings &s = LostAnswerSetup();
    const QMutexLocker lock(&s.lock);
    s.limitMs = milliseconds;
}

int LostAnswerLimit()
{
    LostAnswerSettings &s = LostAnswerSetup();
    const QMutexLocker lock(&s.lock);
    return s.limitMs;
}

int Connection::LostSessionPid() const { return d->lostPid; }

void Connection::setFailure(const QSqlError &error)
{
    QString reason = ErrorText(error);
    if (reason.isEmpty())
        reason = QStringLiteral("The database reported a failure without a description.");
    const bool ended = d->open && SessionEnded(error);
    setOutcome(Outcome::Failed(reason, error.nativeErrorCode(), ended));
    if (ended)
        markLost();
}

bool Connection::SessionEnded(const QSqlError &error) const
{
    if (dialect() != Dialect::PostgreSQL)
        return false;
    const QString state = error.nativeErrorCode();
    // Connection exceptions; the server shutting down, crashing, starting,
    // or ending an idle session.
    if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01")
        || state == QLatin1String("57P02") || state == QLatin1String("57P03")
        || state == QLatin1String("57P05"))
        return true;
    // Qt reports the session closed once libpq has seen it end.
    const QSqlDatabase db = database();
    return !db.isValid() || !db.isOpen();
}

void Connection::markLost()
{
    // The session and any transaction on it are gone. The Qt connection is
    // let go at the next call (a query of the failed call may still hold
    // it); that call opens a new one.
    d->open = false;
    d->lost = true;
    d->transactionDepth = 0;
    d->lostPid = d->sessionPid;
    d->lostStart = d->sessionStart;
    d->endLost = d->lostPid > 0 && !d->lostStart.isEmpty();
    if (d->last.Reason().isEmpty())
        setOutcome(Outcome::Failed(QStringLiteral("The connection to the database server was lost."), QString(), true));
}

bool Connection::droppedWhileIdle()
{
    if (dialect() != Dialect::PostgreSQL || d->transactionDepth > 0)
        return false;
    const QSqlDatabase db = database();
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return false;
    PGconn *conn = PgHandle(db);
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return true;
    // Only a session with nothing under way: inside a transaction (also one
    // begun by a plain statement) a lost session must fail the next call.
    if (PQtransactionStatus(conn) != PQTRANS_IDLE)
        return false;
    // Whatever the server sent since the last statement is read now. An idle
    // session is sent nothing unasked but the reason the server ends it,
    // followed by the end of the stream: when something came, the end is
    // waited for a moment (it follows at once).
    int wait = 0;
    for (int round = 0; round < 8 && PQstatus(conn) == CONNECTION_OK; ++round) {
        pollfd socket{PQsocket(conn), POLLIN, 0};
        if (socket.fd < 0 || ::poll(&socket, 1, wait) <= 0 || !PQconsumeInput(conn))
            break;
        wait = 1000;
    }
    return PQstatus(conn) != CONNECTION_OK;
}

bool Connection::EnsureOpen()
{
    if (d->open) {
        if (!droppedWhileIdle())
            return true;
        // Ended before anything of this call was sent: it goes to a new
        // session.
        markLost();
    }
    if (!d->lost) {
        SetError(QStringLiteral("The connection is not open."));
        return false;
    }
    closeSession();
    const QString identity = d->identity;
    if (openSession()) {
        d->lost = false;
        endLostSession();
        if (!identity.isEmpty() && !d->identity.isEmpty() && d->identity != identity) {
            ++d->replacements;
        }
        return true;
    }
    // Still unreachable: the next call tries again.
    d->lost = true;
    setOutcome(Outcome::Failed(d->last.Reason(), d->last.ErrorState(), true));
    return false;
}

void Connection::endLostSession()
{
    // The server may not know yet that the lost session's client is gone
    // (a network cut): the session then stays, inside its transaction, and
    // keeps the locks of a transaction that can never commit. It is ended
    // from the new session, known by its process and its start time (a
    // later session may have the process id). Ending it is enough: its
    // locks go as it rolls back, and whoever waits for them goes on.
    if (!d->endLost)
        return;
    d->endLost = false;
    QSqlQuery q(database());
    if (!q.prepare(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                  "WHERE pid = ? AND backend_start = CAST(? AS timestamptz)")))
        return;
    q.addBindValue(d->lostPid);
    q.addBindValue(d->lostStart);
    // A failure here is the next statement's to meet (a session lost
    // again) or nothing to act on (the session is gone already).
    (void)q.exec();
}

bool Connection::ConnectionLost() const { return d->lost; }

QString Connection::DatabaseIdentity() const { return d->identity; }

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
    if (guard && d->open) {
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
            return query.exec(WellFormedText(sql));
        if (!query.prepare(WellFormedText(sql)))
            return false;
        for (const QVariant &v : values)
            query.addBindValue(SqlBoundValue(v));
        return query.exec();
    });
}

bool Connection::runCached(const QString &sql, const QVariantList &values, qint64 *affected,
                           std::vector<QVariantList> *rows)
{
    const auto run = [&](QSqlQuery &query, bool prepare) {
        return runGuarded(query, [&] {
            if (prepare && !query.prepare(WellFormedText(sql)))
                return false;
            for (int i = 0; i < values.size(); ++i)
                query.bindValue(i, SqlBoundValue(values.at(i)));
            if (!query.exec())
                return false;
            // Read before the statement's savepoint is released: that would
            // throw away the rows PostgreSQL has not sent yet. Read to the
            // end: a failure after the rows (the session ended before the
            // server finished) fails the statement.
            return !rows || ReadRows(query, *rows);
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
    if (!EnsureOpen())
        return false;
    ClearError();
    if (d->transactionDepth == 0)
        return runAlone(sql, values, result, affected);
    // Inside a transaction nothing is committed before the COMMIT: a session
    // lost here took the whole transaction with it.
    if (!result && !values.isEmpty() && (d->statements.find(sql) || KeepsNoRows(sql)))
        return runCached(sql, values, affected);
    // A forward-only PostgreSQL query streams its rows; inside a transaction
    // the savepoint statement that follows would throw the unread rows away,
    // so there the whole result is fetched at once.
    return runOnNewQuery(result, sql, values, dialect() != Dialect::PostgreSQL, false, affected);
}

bool Connection::runOnNewQuery(QSqlQuery *result, const QString &sql, const QVariantList &values,
                               bool forwardOnly, bool readToEnd, qint64 *affected)
{
    // The caller's query, made anew, when the caller reads the rows.
    std::optional<QSqlQuery> own;
    QSqlQuery &q = result ? (*result = QSqlQuery(database())) : own.emplace(database());
    q.setForwardOnly(forwardOnly);
    if (dialect() == Dialect::PostgreSQL)
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!runStatement(q, sql, values, !values.isEmpty()) || (readToEnd && !readAloneToEnd(q)))
        return false;
    if (affected)
        *affected = q.numRowsAffected();
    return true;
}

bool Connection::runAlone(const QString &sql, const QVariantList &values, QSqlQuery *result, qint64 *affected)
{
    // A statement sent on its own commits as it runs. What it is, is read
    // from its tokens: a write carries its token in the same message (when
    // the session carries tokens), and is done only once its result has
    // been read to the end; a read cannot have changed anything.
    const StatementShape shape = ClassifyStatement(sql);
    const bool write = shape.kind == StatementKind::Write;
    // The token goes in a WITH around the write when its values are bound
    // or the caller reads its rows; a write that begins with a WITH of its
    // own cannot stand inside another, and takes the road of a statement
    // without a token then.
    const bool wrapped = !values.isEmpty() || (result && shape.returning);
    if (write && d->tokens && !(wrapped && shape.leadingWith))
        return runLoneWrite(sql, values, shape.returning, result, affected);
    bool ok = false;
    if (!result && !values.isEmpty() && (d->statements.find(sql) || (write && !shape.returning))) {
        ok = runCached(sql, values, affected);
    } else {
        // A read streams its rows to the reader (who checks the end,
        // ResultReadToEnd); a write's whole result is read here.
        ok = runOnNewQuery(result, sql, values, !write, write, affected);
    }
    // A statement without a token whose session ended after it was sent
    // may have taken effect: nothing can tell. A read changed nothing.
    if (!ok && d->last.SessionEnded() && shape.kind != StatementKind::Read)
        setOutcome(d->last.WithState(Outcome::State::Unknown));
    return ok;
}

bool Connection::readAloneToEnd(QSqlQuery &query)
{
    // The rows of a write are fetched to the end of its result now (a
    // non-forward-only PostgreSQL query has them all already, SQLite
    // finishes its statement, and with it its own commit, at the end) and
    // kept for the caller, who reads them from the first.
    if (!query.isSelect())
        return true;
    query.last();
    if (!ResultReadToEnd(query))
        return false;
    query.seek(QSql::BeforeFirstRow);
    return true;
}

bool Connection::ResultReadToEnd(const QSqlQuery &query)
{
    if (!query.lastError().isValid())
        return true;
    setFailure(query.lastError());
    return false;
}

bool Connection::ExecNativeRows(const QString &sql, const QVariantList &values, std::vector<QVariantList> &rows)
{
    rows.clear();
    if (!EnsureOpen())
        return false;
    ClearError();
    if (d->transactionDepth > 0)
        return runCached(sql, values, nullptr, &rows);
    // On its own: the road of any statement sent alone.
    QSqlQuery q;
    if (!ExecNative(sql, values, &q))
        return false;
    // Cut short, the failure is the call's.
    return ReadRows(q, rows) || ResultReadToEnd(q);
}

Outcome Connection::ExecuteWithValues(const QString &statement, const QVariantList &values, QVariant *affected)
{
    // ExecNative sees to the session.
    qint64 n = 0;
    if (!ExecNative(Translate(statement), values, nullptr, &n))
        return d->last;
    if (affected)
        *affected = qMax<qint64>(0, n);
    return d->last;
}

Outcome Connection::Execute(const QString &statement, QVariant *affected, int options)
{
    Q_UNUSED(options);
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
        if (EnsureOpen())
            SetError(QStringLiteral("The statement is empty."));
        return d->last;
    }
    // Each statement's ExecNative sees to the session (and opens a lost one
    // again) before it is sent.
    qint64 total = 0;
    bool replaced = false;
    for (const QString &s : statements) {
        qint64 n = 0;
        if (!ExecNative(s, {}, nullptr, &n))
            return d->last.WithReplaced(replaced || d->last.DatabaseReplaced());
        replaced = replaced || d->last.DatabaseReplaced();
        if (n > 0)
            total += n;
    }
    if (affected)
        *affected = total;
    return d->last.WithReplaced(replaced);
}

bool Connection::BeginTrans()
{
    if (!EnsureOpen())
        return false;
    ClearError();
    if (d->transactionDepth > 0) {
        SetError(QStringLiteral("A transaction is already open on this connection."));
        return false;
    }
    // SQLite: take the write lock at once, so two workstations never meet in
    // a read-then-write upgrade of the lock (which fails at once, whatever
    // the busy timeout). A read-only connection never takes it.
    QString begin;
    if (dialect() == Dialect::SQLite)
        begin = d->readOnly ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
    else
        begin = d->readOnly ? QStringLiteral("BEGIN READ ONLY") : QStringLiteral("BEGIN");
    // A BEGIN that finds the session ended has done nothing: it is sent once
    // more on a new session.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlQuery q(database());
        if (q.exec(begin)) {
            d->transactionDepth = 1;
            return true;
        }
        setFailure(q.lastError());
        q = QSqlQuery();
        if (!d->lost || attempt > 0 || !EnsureOpen())
            return false;
    }
    return false;
}

Outcome Connection::CommitTrans()
{
    if (d->transactionDepth == 0) {
        // A transaction that a lost session took with it keeps the reason.
        if (!d->lost || d->last.Reason().isEmpty())
            SetError(QStringLiteral("No transaction is open on this connection."));
        return d->last;
    }
    ClearError();
    const bool tokens = d->tokens;
    const QString token = tokens ? NewToken() : QString();
    bool tokenStored = false;
    if (tokens && !storeCommitToken(token, &tokenStored)) {
        // Lost inside the transaction, or the token refused: nothing of the
        // transaction is committed.
        if (d->open)
            QSqlQuery(database()).exec(QStringLiteral("ROLLBACK"));
        d->transactionDepth = 0;
        return d->last;
    }
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("COMMIT"))) {
        setFailure(q.lastError());
        const bool lostAnswer = d->last.SessionEnded();
        // A failed commit leaves nothing open to commit later.
        if (d->open)
            QSqlQuery(database()).exec(QStringLiteral("ROLLBACK"));
        d->transactionDepth = 0;
        if (!lostAnswer)
            return d->last;
        q = QSqlQuery();
        // The COMMIT went out: lost with the session, its answer may have
        // been that it committed. Without a token nothing can tell.
        if (!tokens) {
            setOutcome(d->last.WithState(Outcome::State::Unknown));
            return d->last;
        }
        // A transaction that wrote nothing has nothing to commit.
        if (!tokenStored) {
            ClearError();
            return d->last;
        }
        settleLost(token, false, nullptr);
        return d->last;
    }
    d->transactionDepth = 0;
    return d->last;
}

bool Connection::storeCommitToken(const QString &token, bool *stored)
{
    // Sent without a savepoint of its own: a token that cannot be stored
    // fails the transaction.
    ++d->savepointsOff;
    qint64 rows = 0;
    const bool ok = runCached(kStoreToken, QVariantList{token}, &rows);
    --d->savepointsOff;
    *stored = ok && rows > 0;
    return ok;
}

bool Connection::runLoneWrite(const QString &sql, const QVariantList &values, bool returning, QSqlQuery *result,
                              qint64 *affected)
{
    // The token of a write sent on its own is "<token>:<rows>" for the
    // look-up after a lost answer (a LIKE on the prefix): the rows the
    // write changed, or "+" when its token only knows that it changed some.
    // The write's text goes in as it is, closed by a line break (it may end
    // in a comment).
    const QString token = NewToken() + QLatin1Char(':');
    QString write = sql.trimmed();
    while (write.endsWith(QLatin1Char(';')))
        write.chop(1);
    write = write.trimmed();
    const bool bound = !values.isEmpty();
    const QString tokenValue = bound ? QStringLiteral("?") : SqlQuote(token);
    QVariantList all = values;
    if (bound)
        all << token;
    qint64 written = -1;
    bool ok = false;

    if (result && returning) {
        // The caller reads the write's own rows: the token in the same
        // statement, a data-modifying WITH that the rows pass through. Read
        // to its end before the caller sees the first row.
        const QString wrapped = QStringLiteral("WITH vedarud_w AS (") + write
            + QStringLiteral("\n), vedarud_t AS (INSERT INTO 提交令牌 (令牌, 时间) SELECT ") + tokenValue
            + QStringLiteral(" || count(*), now() FROM vedarud_w) SELECT * FROM vedarud_w");
        ok = runOnNewQuery(result, wrapped, all, false, true, nullptr);
        if (ok)
            written = qMax(0, result->size());
    } else if (bound) {
        // Bound values: one statement text per kind of write, prepared and
        // planned once per session, the token in the same statement and
        // with it the rows the write changed.
        const QString wrapped = QStringLiteral("WITH vedarud_w AS (") + write
            + (returning ? QString() : QStringLiteral("\nRETURNING 1"))
            + QStringLiteral("\n) INSERT INTO 提交令牌 (令牌, 时间) SELECT ? || count(*), now() FROM vedarud_w RETURNING 令牌");
        std::vector<QVariantList> rows;
        ok = runCached(wrapped, all, nullptr, &rows);
        if (ok && !rows.empty() && !rows.front().isEmpty())
            written = rows.front().front().toString().section(QLatin1Char(':'), 1).toLongLong();
    } else {
        // A literal text, planned by the server anyway: the write and its
        // token (a statement prepared once per session) go in one message,
        // which the server runs as one implicit transaction. A token found
        // tells that the write changed rows, not how many.
        const QString message = write + QStringLiteral("\n;\nEXECUTE vedarud_lone_token(")
            + SqlQuote(token + QLatin1Char('+')) + QLatin1Char(')');
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!d->loneTokenPrepared) {
                QSqlQuery prepare(database());
                if (!runStatement(prepare, kPrepareLoneToken, {}, false))
                    return false; // nothing of the write was sent
                d->loneTokenPrepared = true;
            }
            QSqlQuery q(database());
            // Every result of the message, to the end: the write's, then
            // the token's (and with it the commit's).
            q.setForwardOnly(false);
            ok = runStatement(q, message, {}, false);
            if (ok) {
                written = q.numRowsAffected();
                ok = runGuarded(q, [&] { return q.nextResult(); });
                if (!ok && !q.lastError().isValid()) {
                    // The token's result never came, and nothing said why.
                    setOutcome(Outcome::Failed(QStringLiteral("The server's answer ended early.")));
                }
            }
            // The session lost its prepared token (DISCARD, DEALLOCATE):
            // the whole message was rolled back; it goes once more.
            if (ok || d->last.SessionEnded() || d->last.ErrorState() != QLatin1String("26000"))
                break;
            d->loneTokenPrepared = false;
            ClearError();
        }
    }
    if (!ok) {
        if (!d->last.SessionEnded())
            return false;
        // Found stored, the write is done; its rows went with the answer,
        // but a count that came before the cut is the write's own.
        if (result)
            *result = QSqlQuery();
        const bool done = settleLost(token, true, affected);
        if (done && affected && written >= 0)
            *affected = written;
        return done;
    }
    if (affected)
        *affected = qMax<qint64>(0, written);
    return true;
}

struct Connection::LookUp {
    Outcome::State state = Outcome::State::Unknown;
    bool replaced = false;
    QString stored; // the token found
};

bool Connection::settleLost(const QString &token, bool loneWrite, qint64 *affected)
{
    const Outcome lost = d->last;
    const LookUp found = lookUpLostAnswer(token, loneWrite);
    switch (found.state) {
    case Outcome::State::Done: {
        setOutcome(Outcome().WithReplaced(found.replaced));
        if (affected) {
            // "<token>:<rows>", or "+": rows changed, how many is not known.
            const QString rows = found.stored.section(QLatin1Char(':'), 1);
            *affected = rows == QLatin1String("+") ? 1 : rows.toLongLong();
        }
        return true;
    }
    case Outcome::State::NotDone:
        setOutcome(Outcome::Failed(lost.Reason(), lost.ErrorState(), true).WithReplaced(found.replaced));
        return false;
    case Outcome::State::Unknown:
        setOutcome(Outcome::Failed(lost.Reason(), lost.ErrorState(), true)
                       .WithState(Outcome::State::Unknown)
                       .WithReplaced(found.replaced));
        return false;
    }
    return false;
}

bool Connection::probeServer(const std::function<bool(int)> &waitMore)
{
    // A server that vanished from the network answers nothing: a blocking
    // connection attempt would hold the thread for its whole timeout. The
    // probe connects without blocking, a few tens of milliseconds at a time,
    // and lets the wait hook run in between; the connection itself is
    // opened once the server has answered it.
    const ConnectionTarget &t = d->target;
    const QByteArray host = (t.host.isEmpty() ? QStringLiteral("127.0.0.1") : t.host).toUtf8();
    const QByteArray address = d->hostAddress.toLatin1();
    const QByteArray port = t.port > 0 ? QByteArray::number(t.port) : QByteArray();
    const QByteArray database = t.database.toUtf8();
    const QByteArray user = t.user.toUtf8();
    const QByteArray password = t.password.toUtf8();
    std::vector<const char *> keys;
    std::vector<const char *> values;
    const auto add = [&](const char *key, const QByteArray &value) {
        if (value.isEmpty())
            return;
        keys.push_back(key);
        values.push_back(value.constData());
    };
    add("host", host);
    add("hostaddr", address); // no name to look up while the network is down
    add("port", port);
    add("dbname", database);
    add("user", user);
    add("password", password);
    keys.push_back(nullptr);
    values.push_back(nullptr);
    for (;;) {
        PGconn *probe = PQconnectStartParams(keys.data(), values.data(), 0);
        bool reached = false;
        if (probe && PQstatus(probe) != CONNECTION_BAD) {
            QElapsedTimer attempt;
            attempt.start();
            PostgresPollingStatusType status = PGRES_POLLING_WRITING;
            for (;;) {
                if (status == PGRES_POLLING_OK) {
                    reached = true;
                    break;
                }
                if (status == PGRES_POLLING_FAILED)
                    break;
                pollfd socket{PQsocket(probe), short(status == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
                const int ready = socket.fd < 0 ? 1 : ::poll(&socket, 1, kProbeSliceMs);
                if (ready > 0) {
                    status = PQconnectPoll(probe);
                    continue;
                }
                if (attempt.elapsed() >= kProbeAttemptMs)
                    break;
                if (!waitMore(kProbeSliceMs)) {
                    PQfinish(probe);
                    return false;
                }
            }
        }
        if (probe)
            PQfinish(probe);
        if (reached)
            return true;
        // Refused, or starting up, or silent for the whole attempt: again,
        // after a pause.
        if (!waitMore(kReconnectPauseMs))
            return false;
    }
}

Connection::LookUp Connection::lookUpLostAnswer(const QString &token, bool loneWrite)
{
    const int pid = d->lostPid;
    const QString start = d->lostStart;
    const Outcome lost = d->last;
    const int replacements = d->replacements;
    LostAnswerWait wait;
    int limit = 0;
    {
        LostAnswerSettings &s = LostAnswerSetup();
        const QMutexLocker lock(&s.lock);
        wait = s.wait;
        limit = s.limitMs;
    }
    if (wait.begun)
        wait.begun(d->action);
    QElapsedTimer clock;
    clock.start();
    // False when the time is up or the user stopped waiting.
    const auto waitMore = [&](int pauseMs) {
        if (clock.elapsed() >= limit)
            return false;
        if (wait.pause)
            return wait.pause(pauseMs);
        QThread::msleep(static_cast<unsigned long>(pauseMs));
        return true;
    };
    const int keptTimeout = d->connectTimeout;
    d->connectTimeout = kLookUpConnectTimeout;
    LookUp result;
    for (;;) {
        // 1. The server answers a probe (one that is starting up, "57P03",
        // or out of reach is tried again), then a new session.
        if (!d->open && (!d->lost || !probeServer(waitMore)))
            break;
        if (!EnsureOpen()) {
            if (d->lost && waitMore(kReconnectPauseMs))
                continue;
            break;
        }
        // A restore elsewhere put another database under the name: the
        // token is looked for in it (a backup taken after the write holds
        // it); what the old session did was done to the old database.
        result.replaced = d->replacements != replacements;
        // 2. The old session is gone: no session has both its process and
        // its start time. One that has both is ended, and waited for. Each
        // look is a transaction of its own (the activity view is read once
        // per transaction).
        if (!result.replaced) {
            if (pid <= 0 || start.isEmpty())
                break;
            QSqlQuery there;
            if (!ExecNative(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                           "WHERE pid = ? AND backend_start = CAST(? AS timestamptz)"),
                            QVariantList{pid, start}, &there)) {
                if (d->lost && waitMore(kReconnectPauseMs))
                    continue;
                break;
            }
            const bool stillThere = there.next();
            if (!stillThere && !ResultReadToEnd(there)) {
                if (d->lost && waitMore(kReconnectPauseMs))
                    continue;
                break;
            }
            if (stillThere) {
                if (!waitMore(kGonePauseMs))
                    break;
                continue;
            }
        }
        // 3. The token decides.
        QSqlQuery found;
        const bool read = loneWrite
            ? ExecNative(QStringLiteral("SELECT 令牌 FROM 提交令牌 WHERE 令牌 LIKE ?"),
                         QVariantList{QString(token + QLatin1Char('%'))}, &found)
            : ExecNative(QStringLiteral("SELECT 令牌 FROM 提交令牌 WHERE 令牌 = ?"), QVariantList{token}, &found);
        const bool hit = read && found.next();
        if (!read || (!hit && !ResultReadToEnd(found))) {
            if (d->lost && waitMore(kReconnectPauseMs))
                continue;
            break;
        }
        result.state = hit ? Outcome::State::Done : Outcome::State::NotDone;
        if (hit)
            result.stored = found.value(0).toString();
        break;
    }
    d->connectTimeout = keptTimeout;
    d->lostPid = pid;
    d->lostStart = start;
    d->last = lost;
    if (wait.ended)
        wait.ended();
    return result;
}

bool Connection::RollbackTrans()
{
    // A rollback usually follows a failure: its description (and state)
    // stays, so that the message after a failed save can carry it. A failed
    // rollback reports its own failure only when none is kept.
    if (d->transactionDepth == 0) {
        if (d->last.Reason().isEmpty())
            SetError(QStringLiteral("No transaction is open on this connection."));
        return false;
    }
    QSqlQuery q(database());
    const bool ok = q.exec(QStringLiteral("ROLLBACK"));
    d->transactionDepth = 0;
    if (!ok) {
        // A session that ended has rolled the transaction back itself; it is
        // opened anew at the next call.
        const Outcome kept = d->last;
        setFailure(q.lastError());
        if (!kept.Reason().isEmpty())
            d->last = Outcome::Failed(kept.Reason(), kept.ErrorState(), kept.SessionEnded() || d->last.SessionEnded())
                          .WithState(kept.state())
                          .WithReplaced(kept.DatabaseReplaced())
                          .WithAction(kept.Action());
    }
    return ok;
}

NamedAction::NamedAction(Connection &connection, WriteAction action)
    : m_connection(connection), m_outer(std::exchange(connection.d->action, std::move(action)))
{
}

NamedAction::NamedAction(Connection &connection)
    : m_connection(connection), m_outer(std::exchange(connection.d->action, std::nullopt))
{
}

NamedAction::~NamedAction() { m_connection.d->action = std::move(m_outer); }

Outcome Outcome::Failed(QString reason, QString errorState, bool sessionEnded)
{
    Outcome o;
    o.m_state = State::NotDone;
    o.m_reason = std::move(reason);
    o.m_errorState = std::move(errorState);
    o.m_sessionEnded = sessionEnded;
    return o;
}

Outcome Outcome::WithState(State state) const
{
    Outcome o = *this;
    o.m_state = state;
    return o;
}

Outcome Outcome::WithReplaced(bool replaced) const
{
    Outcome o = *this;
    o.m_replaced = replaced;
    return o;
}

Outcome Outcome::WithAction(const std::optional<WriteAction> &action) const
{
    Outcome o = *this;
    o.m_action = action;
    return o;
}

} // namespace db
