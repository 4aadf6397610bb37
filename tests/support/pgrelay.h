#pragma once
// A TCP relay between the program and the PostgreSQL test server, for
// tests of what a workstation does when its connection is cut at a chosen
// point of a transaction (a network cut, a server that went down).
//
// The relay listens on 127.0.0.1 (a free port) and passes every connection
// on to the server, on a thread of its own (the program's calls block in
// libpq meanwhile). It reads the protocol's framing in both directions: the
// untyped start-up packet and the SSL and GSS requests with their one-byte
// answers, then a type byte and an int32 length per message. Armed with a
// cut, it acts on the next simple query "COMMIT" a client sends (or the
// next one holding a given text: a statement that commits on its own):
//   - Committed: the COMMIT goes on to the server; the server's answer
//     (CommandComplete, ReadyForQuery) is kept back, and the client's side
//     is closed once ReadyForQuery has come: the transaction committed, the
//     client never hears it;
//   - NotCommitted: the client's side is closed before the COMMIT goes on:
//     the server's session stays, inside its transaction, until the server
//     ends it (or the relay goes);
//   - Unknown: as Committed, and every later connection is refused (taken
//     and closed at once) until AcceptAgain;
//   - EndedAfterAnswer: the COMMIT goes on and its whole answer reaches the
//     client; then the session ends (the client's side and the server's
//     are closed) and every later connection is refused until AcceptAgain:
//     a server going down right after the commit.
// Cut AfterFirstRow, the first part of the answer gets through - up to the
// first row (DataRow) or the first statement's end (CommandComplete) - and
// the rest is kept back: the client has heard from the statement, but not
// that its transaction ended. A NotCommitted cut AfterFirstRow sends the
// statement on, but first tells the server's session (with a query of the
// relay's own, whose answer the client never sees) to have its commit
// refused by RefusedCommitTrigger, which must be in the database.
// Connections after a Committed or NotCommitted cut pass through unchanged.

#include "components/db/connection.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class PgRelay {
public:
    enum class Cut { None, Committed, NotCommitted, Unknown, EndedAfterAnswer };
    // Where the answer is cut (see above).
    enum class At { BeforeAnswer, AfterFirstRow };

    // A relay to the server `server` names (host and port of a PostgreSQL
    // target). ok() is false when it could not listen.
    explicit PgRelay(const db::ConnectionTarget &server);
    ~PgRelay();
    PgRelay(const PgRelay &) = delete;
    PgRelay &operator=(const PgRelay &) = delete;

    bool ok() const { return m_listener >= 0; }
    int port() const { return m_port; }
    // `server` with the relay's address: a connection opened on it goes
    // through the relay.
    db::ConnectionTarget Through(const db::ConnectionTarget &server) const;

    // Arms the cut for the next COMMIT (any connection), or for the next
    // simple query whose text holds `statement`.
    void CutNextCommit(Cut cut, const QByteArray &statement = QByteArray(), At at = At::BeforeAnswer);
    // Whether the armed cut has happened.
    bool CutDone() const { return m_done.load(); }
    // Connections are passed through again after an Unknown cut (or
    // RefuseNew, SwallowNew).
    void AcceptAgain()
    {
        m_refusing.store(false);
        m_swallowing.store(false);
    }
    // The server the relay leads to.
    const db::ConnectionTarget &Server() const { return m_server; }
    // Every later connection is refused (taken and closed at once) until
    // AcceptAgain, also after a Committed or NotCommitted cut.
    void RefuseNew() { m_refusing.store(true); }
    // Every later connection is taken and then left without a word, as a
    // server gone from the network would leave it, until AcceptAgain (also
    // after an Unknown cut instead of the refusal); with `passFirst` the next
    // connection passes first.
    void SwallowNew(bool passFirst = false)
    {
        m_passOne.store(passFirst);
        m_swallowing.store(true);
    }
    // The connections swallowed so far.
    int Swallowed() const { return m_swallowed.load(); }

private:
    struct Pair;
    void run();

    db::ConnectionTarget m_server;
    int m_listener = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<int> m_cut{0};
    std::mutex m_statementLock;
    QByteArray m_statement; // the text the armed cut waits for; empty: a COMMIT
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_refusing{false};
    std::atomic<bool> m_swallowing{false};
    std::atomic<bool> m_passOne{false};
    std::atomic<int> m_swallowed{0};
    std::atomic<bool> m_afterFirstRow{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A relay to `server`, with `connection` opened anew through it; null (and
// a test failure) when either cannot be done.
std::unique_ptr<PgRelay> OpenThroughRelay(db::Connection &connection, const db::ConnectionTarget &server);

// While it lives, the look-up after a lost COMMIT answer gives up after
// `limitMs` instead of half a minute, and each of its pauses calls
// `onPause` (with the number of pauses so far, from 1) instead of waiting:
// false stops the wait as the user's button does. Restores the program's
// wait afterwards. It keeps what the look-ups told it: the action named
// at the start of the last, and the longest stretch the thread spent
// outside the pauses between the start and the end of a look-up.
class LostAnswerWaitScope {
public:
    explicit LostAnswerWaitScope(int limitMs = 300, std::function<bool(int pauses)> onPause = {});
    ~LostAnswerWaitScope();
    LostAnswerWaitScope(const LostAnswerWaitScope &) = delete;
    LostAnswerWaitScope &operator=(const LostAnswerWaitScope &) = delete;
    int Pauses() const { return m_state->pauses; }
    int Lookups() const { return m_state->ended; }
    const std::optional<db::WriteAction> &Action() const { return m_state->action; }
    // The longest time between two calls of the hook (begun, pauses,
    // ended) of one look-up, in milliseconds.
    qint64 LongestBlockMs() const { return m_state->longestBlockMs; }

private:
    struct State {
        int pauses = 0;
        int ended = 0;
        std::optional<db::WriteAction> action;
        qint64 longestBlockMs = 0;
        QElapsedTimer since; // the last call of the hook
        void Mark()
        {
            if (since.isValid())
                longestBlockMs = std::max(longestBlockMs, since.elapsed());
            since.start();
        }
    };
    int m_oldLimit;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// The ways an action's COMMIT answer is lost, for the tables of actions
// (cut before the answer, or after its first row):
//   - Committed: the COMMIT is done, its answer dropped; the server keeps
//     the old session until the look-up ends it: the action succeeds;
//   - NotCommitted: the COMMIT never reaches the server (the old session
//     waits inside its transaction until it is ended): the action fails
//     with the lost-session line and the reason, nothing stored;
//   - RefusedForAWhile: done, answer dropped, and new sessions refused for
//     a few attempts, then allowed: the action succeeds;
//   - NeverAllowed: done, and no new session ever: the outcome is unknown;
//   - UserStops: done, new sessions refused, the user stops waiting: the
//     outcome is unknown.
enum class LostWay { Committed, NotCommitted, RefusedForAWhile, NeverAllowed, UserStops };
const char *LostWayName(LostWay way);
constexpr LostWay kLostWays[] = {LostWay::Committed, LostWay::NotCommitted, LostWay::RefusedForAWhile,
                                 LostWay::NeverAllowed, LostWay::UserStops};

// While it lives, the database `database` names refuses the commit of a
// transaction that stored a token in a session that was told to (see
// PgRelay's NotCommitted cut AfterFirstRow): a deferred trigger on the
// token table.
class RefusedCommitTrigger {
public:
    explicit RefusedCommitTrigger(const db::ConnectionTarget &database);
    ~RefusedCommitTrigger();
    RefusedCommitTrigger(const RefusedCommitTrigger &) = delete;
    RefusedCommitTrigger &operator=(const RefusedCommitTrigger &) = delete;

private:
    db::Connection m_connection;
};

// Arms `relay` for `way` at the next COMMIT (or the next statement holding
// `statement`, a write sent on its own), with the matching wait, for the
// life of the object; cut AfterFirstRow, the answer's first part gets
// through (see PgRelay; the NotCommitted way has the commit refused).
class LostWayScope {
public:
    LostWayScope(PgRelay &relay, LostWay way, const QByteArray &statement = QByteArray(),
                 PgRelay::At at = PgRelay::At::BeforeAnswer);
    ~LostWayScope();
    LostWayScope(const LostWayScope &) = delete;
    LostWayScope &operator=(const LostWayScope &) = delete;

    bool Stored() const { return m_way != LostWay::NotCommitted; }
    bool Succeeds() const { return m_way == LostWay::Committed || m_way == LostWay::RefusedForAWhile; }
    bool Unknown() const { return m_way == LostWay::NeverAllowed || m_way == LostWay::UserStops; }
    int Lookups() const { return m_wait->Lookups(); }

private:
    PgRelay &m_relay;
    LostWay m_way;
    std::unique_ptr<LostAnswerWaitScope> m_wait;
    std::unique_ptr<RefusedCommitTrigger> m_refusal; // NotCommitted, AfterFirstRow
};

// The five ways at both places of the cut, for the tables.
struct LostPlace {
    LostWay way;
    PgRelay::At at;
};
std::vector<LostPlace> LostPlaces();
std::string LostPlaceName(const LostPlace &place);

} // namespace testsupport
