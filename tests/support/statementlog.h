#pragma once
// The statements a database engine ran, as the engine itself reports them
// (not as the program meant to send them): what a test compares when it
// must know that a typed text changed no statement and added none.
//
//   - SQLite: the engine's trace callback (sqlite3_trace_v2, each statement
//     as it starts, in the text the engine parsed) on the raw handle of
//     the connection given, and on every SQLite connection the process
//     opens while the log lives (the typed searches' own connections);
//   - PostgreSQL: the server's statement log for the session of the
//     connection given (log_statement 'all' for that session, the server's
//     LOG lines received as notices on the raw handle). The login must be a
//     superuser (the test server's "postgres").
//
// Statements of a trigger and the savepoints the connection wraps around
// each statement inside a transaction are not listed.

#include "components/db/connection.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport {

class StatementLog {
public:
    explicit StatementLog(db::Connection &connection);
    ~StatementLog();
    StatementLog(const StatementLog &) = delete;
    StatementLog &operator=(const StatementLog &) = delete;

    // False when the engine's log could not be reached (with the reason).
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

    // The statements since the log began or was last cleared, in order:
    // those of the connection given, and those of every connection (on
    // SQLite, the typed searches' own connections too).
    QStringList Statements() const;
    QStringList AllStatements() const;
    void Clear();

    struct State;

private:
    db::Connection &m_connection;
    std::shared_ptr<State> m_state;
    bool m_ok = false;
    QString m_error;
    void *m_previousReceiver = nullptr;
};

// Whether `statement` (as an engine ran it) holds `text` anywhere outside
// its string literals: a typed text that ended its literal early shows up
// as SQL there. Only characters that cannot stand in SQL on their own are
// worth looking for (a word, a comment mark), not a lone quote.
bool OutsideLiterals(const QString &statement, const QString &text);

// The statement with the content of every string literal replaced by "?":
// two statements of the same shape that differ only in the texts they
// store give the same text.
QString StatementShape(const QString &statement);

} // namespace testsupport
