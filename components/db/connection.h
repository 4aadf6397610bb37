#pragma once
// The database connection of the access layer.
//
// Shaped like the connection object the program was written against: one
// operation per property or method, a bool for every operation that can fail
// (for a call that may write, its outcome, which reads as that bool), and the
// backend's text of the last failure as the first error description.
// Nothing throws across this layer.
//
// The connection text is the SQLOLEDB form that BuildConnectionString writes.
// A local server (data source 127.0.0.1 with integrated security) opens the
// embedded SQLite file named by the database name in the program folder; any
// other server is a PostgreSQL server.

#include "components/db/outcome.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

namespace db {

enum class Dialect { SQLite, PostgreSQL };

// What a connection text says, once parsed.
struct ConnectionTarget {
    Dialect dialect = Dialect::SQLite;
    QString host;       // PostgreSQL only
    int port = 0;       // 0 = default
    QString database;   // SQLite: absolute file path; PostgreSQL: database name
    QString user;
    QString password;
};

// Parses a connection text ("Key=Value;..."). Keys are matched without
// regard to case. A relative SQLite file name is taken in `programFolder`
// and gets ".db" when it has no suffix. On PostgreSQL the catalogue "master"
// (the maintenance database of the connection texts) names "postgres".
ConnectionTarget ParseConnectionText(const QString &text, const QString &programFolder);

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Read-only connections (the report engine's own): SQLite opens the file
    // read-only, PostgreSQL runs the session read-only, and a transaction on
    // such a connection is a read-only one. Takes effect at the next open.
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const;

    // Opens the database the text names. Fails (and creates nothing) when an
    // embedded database file does not exist.
    bool Open(const QString &connectionText, const QString &user = QString(),
              const QString &password = QString(), int options = -1);
    // Opens a parsed target directly (tools and tests).
    bool OpenTarget(const ConnectionTarget &target);
    void Close();
    // Whether the connection has a live session. False after Close, and
    // after the server ended the session (see EnsureOpen).
    bool IsOpen() const;
    // A session the server ended (a restart, a dropped network, an idle
    // timeout, a terminated backend) closes the connection for real, and
    // with it any transaction: the call that met the loss fails with the
    // reason, InTransaction() is false afterwards. The connection keeps its
    // target; the next call that needs the server (Execute, a recordset's or
    // a command's Open or Execute, BeginTrans) opens it again, with the same
    // session set-up. Outside a transaction, a session found ended before a
    // statement is sent is replaced first, so the statement runs on the new
    // one. SQLite sessions never end this way.
    //
    // A network cut that the server has not noticed leaves the lost session
    // there, inside its transaction, with the locks it took: that
    // transaction can never commit, but the same work tried again would wait
    // for its locks. The reopen ends it first when it is still there (known
    // by its server process and start time, never by the process alone).
    //
    // EnsureOpen does that reopening for callers that need the session now:
    // true when the connection is open afterwards; false (with the reason as
    // the error description) when it was never opened, was closed, or
    // cannot be reached.
    bool EnsureOpen();
    // The session was lost and has not been opened again yet.
    bool ConnectionLost() const;
    // What a call that may write did (outcome.h): Execute,
    // ExecuteWithValues and CommitTrans return it, and the connection keeps
    // the last one for the callers of the layer's own calls (a stored
    // procedure's statements; see LastOutcome).
    //
    // A statement sent outside a transaction commits on its own: it is done
    // only once its result has been read to its end without an error (a
    // returned row can come before the server has committed). A COMMIT, or
    // a statement that writes sent on its own, whose answer was lost with
    // the session is decided before the call returns, on a database server
    // whose schema has the token table (CommitTokens):
    //   - every writing transaction stores a random token just before its
    //     COMMIT; a write sent on its own stores one in the same message;
    //   - after the lost answer the connection probes the server without
    //     blocking the thread (see SetLostAnswerWait), opens a new session
    //     once the server answers, makes sure the old session is gone -
    //     known by its server process and its start time, never by the
    //     process alone; still there, it is ended and waited for - and
    //     then looks for the token.
    // Found: the call is done, as if the answer had come (a write sent on
    // its own reports the rows it changed). Not found: not done, and
    // nothing of it stays. The server out of reach for too long, or the
    // user stopped waiting: the outcome is unknown. A database found
    // replaced meanwhile (a restore elsewhere) is looked in too, and the
    // outcome says so. A failure keeps the reason of the lost answer.
    //
    // A session lost before a COMMIT or a write sent on its own had gone
    // out (inside a transaction, or before anything was sent) takes
    // everything with it: not done, SessionEnded. A statement without a
    // token (no token table, or one that is neither a read nor a write,
    // such as a definition) whose answer was lost is of unknown outcome.
    Outcome LastOutcome() const;
    // The server process of the session lost last (PostgreSQL); 0 when none
    // was lost or its process is not known.
    int LostSessionPid() const;

    // Whether writes on this session carry commit tokens: a writable
    // PostgreSQL session on a database whose schema has the token table,
    // read at every open (never on SQLite, a read-only connection, the
    // server's own database or a database without the table).
    bool CommitTokens() const;
    // Tokens may be turned off for a connection that must leave no trace
    // in its database (a restore's staging copy). Takes effect at the next
    // open.
    void SetCommitTokens(bool allowed);
    // Reads again whether the token table is there (after a migration step
    // added it on this session).
    void RecheckCommitTokens();
    // Deletes the tokens older than `days` days (at sign-in: a lost answer
    // is looked up within seconds). True when there was nothing to do.
    bool DeleteOldCommitTokens(int days = 7);

    // Which database the session works on, read at every open: on
    // PostgreSQL the database's oid (a restore puts a new database under the
    // old name), "" on SQLite or when it could not be read. A reopen after a
    // lost session that finds another identity goes on with the new
    // database (the program learns of it through SetDatabaseIdentityCheck).
    QString DatabaseIdentity() const;

    // One of the program's data connections (its main connection, the
    // worker threads' and the report engine's): every open and every reopen
    // hands the identity found to the program's check
    // (SetDatabaseIdentityCheck). Connections of maintenance and of tools
    // are none. Takes effect at the next open.
    void SetDataConnection(bool data);

    // Runs one statement, translated for the backend. `affected` receives the
    // number of affected rows when given. A write sent on its own whose
    // answer was lost and that the look-up found stored reports the rows it
    // changed as far as the token tells: a literal statement's token tells
    // that it changed rows (1 is reported), not how many.
    Outcome Execute(const QString &statement, QVariant *affected = nullptr, int options = -1);
    // Runs one statement, translated like Execute, with positional values
    // ("?") bound in order: the way bytes (pictures, documents) reach the
    // database whole. `affected` as for Execute (exact also after a lost
    // answer).
    Outcome ExecuteWithValues(const QString &statement, const QVariantList &values, QVariant *affected = nullptr);

    bool BeginTrans();
    Outcome CommitTrans();
    bool RollbackTrans();
    bool InTransaction() const;

    // The first error's description: the backend's text of the last failure,
    // empty when the last operation succeeded (LastOutcome().Reason()).
    // RollbackTrans keeps it (the failure that led to the rollback stays
    // readable afterwards).
    QString ErrorDescription() const;
    // The backend's code of that failure: the SQLSTATE on PostgreSQL
    // ("40P01"), SQLite's result code as text; empty when none.
    QString ErrorState() const;
    // The failure was a transaction conflict that the same transaction, run
    // again, may pass: a deadlock or a serialization failure (SQLSTATE 40P01,
    // 40001).
    bool ErrorIsConflict() const;

    Dialect dialect() const;
    const ConnectionTarget &target() const;

    // The clause a SELECT ends with to lock the rows it reads until the
    // transaction ends, for a read the transaction then acts on: FOR UPDATE
    // (the rows will be written) or FOR SHARE (they must only stay as read)
    // on PostgreSQL. Empty on SQLite: BeginTrans (BEGIN IMMEDIATE) already
    // holds the database's write lock, which no other writer passes before
    // the transaction ends. Meaningful inside a transaction only.
    enum class RowLock { Update, Share };
    QString RowLockClause(RowLock lock = RowLock::Update) const;
    QString ConnectionString() const; // the text the connection was opened with

    // For the layer itself (recordsets, commands, stored procedures, tools):
    // runs an already-portable statement with positional values, without
    // translation. Sets the error description like Execute.
    //
    // A statement with values whose rows nobody reads (no `result`) is
    // prepared once and kept in the connection's statement cache (bounded,
    // least recently used first out), so that running the same text again
    // with other values neither parses nor plans it again. A statement that
    // fails leaves the cache; the cache is dropped when the connection
    // closes or reopens.
    //
    // Outside a transaction a write whose rows the caller reads (`result`)
    // is read to its end before the call returns (its rows are kept for the
    // caller); one whose answer was lost and that the look-up found stored
    // leaves `result` inactive: its rows went with the answer. A read
    // streams, and the caller that reads it to its end checks
    // ResultReadToEnd. LastOutcome tells what a failed call did.
    bool ExecNative(const QString &sql, const QVariantList &values = {},
                    QSqlQuery *result = nullptr, qint64 *affected = nullptr);
    // The same for a statement with values whose few rows the caller reads
    // whole (a SELECT ... FOR UPDATE of one row, an INSERT ... RETURNING):
    // kept prepared in the statement cache like the statements whose rows
    // nobody reads, its rows handed back as values (PostgreSQL's numbers
    // at full precision).
    bool ExecNativeRows(const QString &sql, const QVariantList &values, std::vector<QVariantList> &rows);

    // Translates a statement of the system's SQL dialect for this backend.
    // Translations are cached per connection like prepared statements.
    QString Translate(const QString &sql) const;

    // The statement cache, for tests and benchmarks: statements kept now,
    // and how many statements the cache has prepared since the open.
    int CachedStatementCount() const;
    qint64 PreparedStatementCount() const;

    // Whether statements inside a transaction run under a savepoint of their
    // own (PostgreSQL; see StatementSavepointsOff).
    bool StatementSavepoints() const;

    // After the rows of `query` (a result of this connection) were read:
    // true when the driver met the end of the data; false when it reported
    // an error first (a session that ended while the rows came): the
    // failure is then this connection's, as if the call had failed.
    bool ResultReadToEnd(const QSqlQuery &query);

    QSqlDatabase database() const;
    void SetError(const QString &description);
    void ClearError();

private:
    friend class StatementSavepointsOff;
    friend class NamedAction;
    bool openSession();
    void closeSession();
    void setFailure(const QSqlError &error);
    bool SessionEnded(const QSqlError &error) const;
    void markLost();
    void endLostSession();
    bool droppedWhileIdle();
    bool runStatement(QSqlQuery &query, const QString &sql, const QVariantList &values,
                      bool prepared);
    bool runCached(const QString &sql, const QVariantList &values, qint64 *affected,
                   std::vector<QVariantList> *rows = nullptr);
    bool runOnNewQuery(QSqlQuery *result, const QString &sql, const QVariantList &values, bool forwardOnly,
                       bool readToEnd, qint64 *affected);
    bool readSessionFacts();
    bool storeCommitToken(const QString &token, bool *stored);
    bool runAlone(const QString &sql, const QVariantList &values, QSqlQuery *result, qint64 *affected);
    bool runLoneWrite(const QString &sql, const QVariantList &values, bool returning, QSqlQuery *result,
                      qint64 *affected);
    bool readAloneToEnd(QSqlQuery &query);
    bool settleLost(const QString &token, bool loneWrite, qint64 *affected);
    struct LookUp;
    LookUp lookUpLostAnswer(const QString &token, bool loneWrite);
    bool probeServer(const std::function<bool(int)> &waitMore);
    void setOutcome(Outcome outcome);
    bool runGuarded(QSqlQuery &query, const std::function<bool()> &work);
    struct Private;
    std::unique_ptr<Private> d;
};

// While a lost answer is looked up (see Connection::LastOutcome), the
// connection waits for the server through this hook: `begun` is called as
// soon as the answer is known lost, with the action that waits for it
// (NamedAction; none when none was named); `pause` waits about `pauseMs`
// milliseconds (keeping the program's windows alive) and returns false when
// the user stops waiting; `ended` is called once the look-up is over.
// While the server does not answer, the connection blocks its thread for a
// few tens of milliseconds at a time between pauses, never for a whole
// connection attempt. Without a hook the connection sleeps. The program's
// shell installs one at start-up.
struct LostAnswerWait {
    std::function<bool(int pauseMs)> pause;
    std::function<void()> ended;
    std::function<void(const std::optional<WriteAction> &action)> begun;
};
void SetLostAnswerWait(LostAnswerWait wait);
// How long the look-up waits for the server before the outcome stays
// unknown (30 s; tests shorten it).
void SetLostAnswerLimit(int milliseconds);
int LostAnswerLimit();

// The program's check of the database its data connections find: called
// on the connection's own thread as soon as a data connection's new session
// stands, with the identity it found (see DatabaseIdentity) and whether the
// open was a reopen after a lost session. The program keeps the database it
// signed in to and tells the user when a connection finds another one (the
// layer below the windows cannot). Set once at start; none by default.
using DatabaseIdentityCheck =
    std::function<void(const Connection &connection, const QString &identity, bool reopened)>;
void SetDatabaseIdentityCheck(DatabaseIdentityCheck check);

// The session set-up every connection runs right after its session opens:
// the first open, every reopen after a lost session, and the connections of
// worker threads and tools, all through Connection::OpenTarget. One place
// for the settings a session of this program relies on (PostgreSQL: ISO
// dates, standard strings, quiet notices, read-only sessions; SQLite: WAL,
// foreign keys off, the SQL functions of the translator). On failure
// `failure` holds the statement's error.
bool SetUpSession(QSqlDatabase &database, Dialect dialect, bool readOnly, QSqlError *failure);

// Inside a transaction on PostgreSQL every statement runs under a savepoint
// of its own, so that a failed statement does not end the transaction: a
// few routines go on after a failure (a log line that cannot be written
// must not spoil a save). A save that rolls everything back at the first
// failure does not need them, and they cost three round trips a statement.
// While an object of this class lives, statements of its connection run
// without them; a failed statement then aborts the transaction on
// PostgreSQL, and the save's rollback undoes everything.
class StatementSavepointsOff {
public:
    explicit StatementSavepointsOff(Connection &connection);
    ~StatementSavepointsOff();
    StatementSavepointsOff(const StatementSavepointsOff &) = delete;
    StatementSavepointsOff &operator=(const StatementSavepointsOff &) = delete;

private:
    Connection &m_connection;
};

// Names the action the calls of a connection are part of while an object of
// this class lives (a save, an approval, a rejection): the wait after a
// lost answer shows it, and every outcome carries it (Outcome::Action).
// Objects nest; the innermost names the action.
class NamedAction {
public:
    NamedAction(Connection &connection, WriteAction action);
    // Names no action: a write of its own inside another's (a log line).
    explicit NamedAction(Connection &connection);
    ~NamedAction();
    NamedAction(const NamedAction &) = delete;
    NamedAction &operator=(const NamedAction &) = delete;

private:
    Connection &m_connection;
    std::optional<WriteAction> m_outer;
};

} // namespace db
