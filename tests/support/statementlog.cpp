/*
 * Records the SQL statements the database engine reports while a log is active: SQLite through its
 * trace callback, PostgreSQL through the LOG notices the session is told to send. Both hooks end
 * in Note, which looks up the active state and appends the statement together with whether it came
 * from the connection given. The constructor installs the hooks first and publishes the state
 * last; the destructor withdraws the state before it restores the session. The two functions at
 * the end work on a statement's tokens and need no log.
 */
#include "tests/support/statementlog.h"

#include "components/db/sqltranslator.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <mutex>
#include <vector>

namespace testsupport {

// Held by shared pointer, so a hook that has already fetched it can finish writing while the log
// is being destroyed.
struct StatementLog::State {
    std::mutex lock;
    const void *own = nullptr; // the raw handle of the connection given
    QStringList statements;
    // Runs parallel to statements: same length, same index, both changed under the lock.
    std::vector<bool> fromOwn;
};

namespace {

// The log that takes statements now; the engines' hooks stay installed
// (a handle may be gone before the log ends) and ask for it each time.
std::mutex g_activeLock;
std::shared_ptr<StatementLog::State> g_active;

// Returns a copy of the pointer, so the global lock is released before the statement is recorded.
std::shared_ptr<StatementLog::State> Active()
{
    std::lock_guard<std::mutex> hold(g_activeLock);
    return g_active;
}

void Note(const QString &statement, const void *handle)
{
    const std::shared_ptr<StatementLog::State> state = Active();
    if (!state)
        return;
    // The numbered savepoints are left out: "SAVEPOINT vedarud_sp3" is dropped, while a savepoint
    // of another name is recorded.
    static const QRegularExpression savepoint(QStringLiteral("^\\s*(SAVEPOINT|RELEASE SAVEPOINT|ROLLBACK TO "
                                                             "SAVEPOINT)\\s+vedarud_sp\\d+\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (savepoint.match(statement).hasMatch())
        return;
    std::lock_guard<std::mutex> hold(state->lock);
    state->statements << statement;
    // The handle is only compared, not dereferenced, so it does not matter here whether its
    // connection is still open.
    state->fromOwn.push_back(handle == state->own);
}

// ---- SQLite

int TraceSqlite(unsigned type, void *, void *statement, void *text)
{
    if (type != SQLITE_TRACE_STMT || !text)
        return 0;
    const QString sql = QString::fromUtf8(static_cast<const char *>(text));
    // The text is the SQL as prepared, with placeholders instead of bound values. The connection
    // is taken from the statement because one callback serves every traced handle.
    if (!sql.startsWith(QLatin1String("--"))) // a trigger's statement
        Note(sql, sqlite3_db_handle(static_cast<sqlite3_stmt *>(statement)));
    return 0;
}

void TraceSqliteHandle(sqlite3 *handle) { sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, TraceSqlite, nullptr); }

// Every SQLite connection the process opens from now on is traced.
int TraceNewSqliteConnection(sqlite3 *handle, const char **, const void *)
{
    // Any other result would make the opening of the connection fail.
    TraceSqliteHandle(handle);
    return SQLITE_OK;
}

void TraceEveryNewSqliteConnection()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // SQLite takes the entry point as a function without parameters but calls it with the new
        // handle, hence the cast. The registration holds for the whole process and is not undone
        // when a log ends.
        sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(&TraceNewSqliteConnection));
    });
}

// ---- PostgreSQL

void ReceivePgNotice(void *handle, const PGresult *result)
{
    // The severity that is not localized reads "LOG" whatever language the server's messages are
    // in.
    const char *severity = PQresultErrorField(result, PG_DIAG_SEVERITY_NONLOCALIZED);
    const char *message = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    if (!severity || qstrcmp(severity, "LOG") != 0 || !message)
        return;
    const QString text = QString::fromUtf8(message);
    const char *detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL);
    static const QString kStatement = QStringLiteral("statement: ");
    // Matches statements run through the extended protocol. "execute <unnamed>: SELECT $1" gives
    // "SELECT $1", with the detail (the parameters) on the next line. The match stops at the first
    // colon, so a "::" cast in the statement stays whole.
    static const QRegularExpression execute(QStringLiteral("^execute [^:]*: "));
    if (text.startsWith(kStatement)) {
        const QString statement = text.mid(kStatement.size());
        // A statement prepared by name is run by its EXECUTE.
        if (statement.startsWith(QLatin1String("PREPARE "), Qt::CaseInsensitive)
            || statement.startsWith(QLatin1String("DEALLOCATE "), Qt::CaseInsensitive))
            return;
        QString shown = statement;
        // "EXECUTE p1 (5)" with the detail "prepare: PREPARE p1 AS SELECT $1" is noted as "SELECT
        // $1", a line break, then "EXECUTE p1 (5)". Without a matching detail the EXECUTE is noted
        // alone.
        if (detail && statement.startsWith(QLatin1String("EXECUTE "), Qt::CaseInsensitive)) {
            // "prepare: PREPARE name AS <statement>": the statement first,
            // then the values it ran with.
            static const QRegularExpression prepared(QStringLiteral("^prepare: PREPARE \\S+ AS "));
            QString body = QString::fromUtf8(detail);
            const QRegularExpressionMatch m = prepared.match(body);
            if (m.hasMatch())
                shown = body.mid(m.capturedLength()) + QLatin1Char('\n') + statement;
        }
        Note(shown, handle);
    } else if (const QRegularExpressionMatch m = execute.match(text); m.hasMatch()) {
        QString shown = text.mid(m.capturedLength());
        if (detail)
            shown += QLatin1Char('\n') + QString::fromUtf8(detail);
        Note(shown, handle);
    }
}

PGconn *PgHandle(db::Connection &connection)
{
    const QVariant handle = connection.database().driver()->handle();
    // The variant holds the pointer itself, so its data is a pointer to that pointer. The type
    // name is checked first, because the cast would be wrong for another driver's handle.
    if (handle.isValid() && qstrcmp(handle.typeName(), "pg_conn*") == 0)
        return *static_cast<PGconn *const *>(handle.data());
    return nullptr;
}

sqlite3 *SqliteHandle(db::Connection &connection)
{
    const QVariant handle = connection.database().driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(handle.data());
    return nullptr;
}

} // namespace

// On any failure m_ok stays false and m_error says why; the destructor then leaves everything as
// it is.
StatementLog::StatementLog(db::Connection &connection)
    : m_connection(connection), m_state(std::make_shared<State>())
{
    {
        std::lock_guard<std::mutex> hold(g_activeLock);
        if (g_active) {
            m_error = QStringLiteral("another statement log is active");
            return;
        }
    }
    if (connection.dialect() == db::Dialect::SQLite) {
        sqlite3 *handle = SqliteHandle(connection);
        if (!handle) {
            m_error = QStringLiteral("no SQLite handle");
            return;
        }
        TraceEveryNewSqliteConnection();
        // The given connection was opened before the log, so the hook for new connections may have
        // missed it. Tracing a handle again replaces its callback and does not double the entries.
        TraceSqliteHandle(handle);
        m_state->own = handle;
    } else {
        PGconn *handle = PgHandle(connection);
        if (!handle) {
            m_error = QStringLiteral("no PostgreSQL handle");
            return;
        }
        // Changing log_statement takes a privileged role on the server; without it the log fails
        // with the server's error. Both settings are made before the receiver is installed, so
        // they do not appear in the log.
        if (!connection.ExecNative(QStringLiteral("SET log_statement TO 'all'"), {})
            || !connection.ExecNative(QStringLiteral("SET client_min_messages TO log"), {})) {
            m_error = connection.ErrorDescription();
            return;
        }
        m_state->own = handle;
        m_previousReceiver = reinterpret_cast<void *>(PQsetNoticeReceiver(handle, ReceivePgNotice, handle));
    }
    {
        std::lock_guard<std::mutex> hold(g_activeLock);
        // Published only once own is set, so Note cannot compare against a handle that is still
        // missing.
        g_active = m_state;
    }
    m_ok = true;
}

StatementLog::~StatementLog()
{
    if (!m_ok)
        return;
    {
        std::lock_guard<std::mutex> hold(g_activeLock);
        // From here on the hooks find no state and drop what they receive, including notices about
        // the SET statements below.
        g_active.reset();
    }
    if (m_connection.dialect() == db::Dialect::PostgreSQL && m_connection.IsOpen()) {
        m_connection.ExecNative(QStringLiteral("SET log_statement TO DEFAULT"), {});
        m_connection.ExecNative(QStringLiteral("SET client_min_messages TO warning"), {});
        // The previous receiver returns only after the settings are reset, so it does not get
        // their LOG notices. The handle is asked for again instead of being kept from the
        // constructor.
        if (PGconn *handle = PgHandle(m_connection))
            PQsetNoticeReceiver(handle, reinterpret_cast<PQnoticeReceiver>(m_previousReceiver), nullptr);
    }
}

QStringList StatementLog::Statements() const
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    QStringList own;
    for (qsizetype i = 0; i < m_state->statements.size(); ++i)
        if (m_state->fromOwn[size_t(i)])
            own << m_state->statements[i];
    return own;
}

// Includes statements of other traced SQLite connections, which Statements filters out.
QStringList StatementLog::AllStatements() const
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    return m_state->statements;
}

void StatementLog::Clear()
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    m_state->statements.clear();
    m_state->fromOwn.clear();
}

// Each string literal becomes a fixed mark between line breaks, so a text is neither found inside
// a literal nor pieced together across one: in "SELECT 'abc' FROM t", "abc" is not found but
// "FROM" is. The search is case-sensitive.
bool OutsideLiterals(const QString &statement, const QString &text)
{
    QString outside;
    for (const db::SqlToken &token : db::TokenizeSql(statement))
        outside += token.kind == db::SqlToken::String ? QStringLiteral("\n'…'\n") : token.text;
    return outside.contains(text);
}

// Makes statements that differ only in their values compare equal: "id = 5" and "id = 7" both
// become "id = #", and any string becomes '?'.
QString StatementShape(const QString &statement)
{
    // The Qt driver's names for prepared statements end in a changing number, which is cut off:
    // qpsqlpstmt_1f becomes qpsqlpstmt.
    static const QRegularExpression named(QStringLiteral("^qpsqlpstmt_[0-9a-f]+$"));
    QString shape;
    for (const db::SqlToken &token : db::TokenizeSql(statement)) {
        if (token.kind == db::SqlToken::String)
            shape += QStringLiteral("'?'");
        else if (token.kind == db::SqlToken::Number)
            shape += QLatin1Char('#');
        else if (token.kind == db::SqlToken::Word && named.match(token.text).hasMatch())
            shape += QStringLiteral("qpsqlpstmt");
        else
            shape += token.text;
    }
    return shape;
}

} // namespace testsupport
