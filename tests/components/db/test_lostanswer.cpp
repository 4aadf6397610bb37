// A COMMIT (or a write sent on its own) whose answer is lost with the
// connection is decided by the connection itself: it opens a new session,
// makes sure the old one is gone (by its process and start time; ended
// when still there) and looks for the token the transaction stored. The
// cuts are made by a relay between the connection and the server, so these
// run on PostgreSQL; the server restarts run on a server the test owns.

#include "components/db/connection.h"
#include "tests/support/ownserver.h"
#include "tests/support/pgrelay.h"
#include "tests/support/testdb.h"
#include "tests/support/text.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using db::Connection;
using testsupport::LostAnswerWaitScope;
using testsupport::PgRelay;
using testsupport::Q;
using testsupport::QueryRows;
using testsupport::SessionOf;
using testsupport::SessionRuns;

namespace {

std::string S(const QString &text) { return text.toStdString(); }

const QString kTokenTable = Q("CREATE TABLE 提交令牌 (令牌 TEXT NOT NULL PRIMARY KEY, 时间 TIMESTAMP(0) NOT NULL)");

// A database of the token table and 记事 (with `rows` when given), and a
// connection to it through a relay.
struct RelayedNotes {
    testsupport::TestDatabase t{db::Dialect::PostgreSQL, false};
    std::unique_ptr<PgRelay> relay;
    Connection c;
    QString error;

    explicit RelayedNotes(const QString &rows = QString())
    {
        if (!t.ok()) {
            error = t.error();
            return;
        }
        Connection &admin = t.connection();
        if (!admin.ExecNative(kTokenTable) || !admin.ExecNative(Q("CREATE TABLE 记事 (ID INTEGER, 内容 TEXT)"))
            || (!rows.isEmpty() && !admin.ExecNative(Q("INSERT INTO 记事 ") + rows))) {
            error = admin.ErrorDescription();
            return;
        }
        relay = std::make_unique<PgRelay>(t.target());
        if (!relay->ok())
            error = Q("the relay cannot listen");
        else if (!c.OpenTarget(relay->Through(t.target())))
            error = c.ErrorDescription();
    }
    bool ok() const { return error.isEmpty(); }
    Connection &admin() { return t.connection(); }
};

} // namespace

TEST(LostAnswer, TheTokenDecidesAfterTheOldSessionAloneIsGone)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    using Cut = PgRelay::Cut;
    using State = db::Outcome::State;
    RelayedNotes n(Q("VALUES (20, '旧'), (21, '旧')"));
    ASSERT_TRUE(n.ok()) << S(n.error);
    ASSERT_TRUE(n.c.CommitTokens());

    // Another workstation of the same login, inside a transaction all along.
    const std::unique_ptr<Connection> bystander = n.t.openSecond();
    ASSERT_TRUE(bystander->BeginTrans());
    ASSERT_TRUE(bystander->Execute(Q("INSERT INTO 记事 VALUES (99, '旁')")));
    const testsupport::ServerSession other = SessionOf(*bystander);

    const auto inTransaction = [&](int id) {
        if (!n.c.BeginTrans() || !n.c.Execute(Q("INSERT INTO 记事 VALUES (%1, '甲')").arg(id)))
            return n.c.LastOutcome();
        return n.c.CommitTrans();
    };
    const auto count = [&](const QString &where) {
        return QueryRows(n.admin(), Q("SELECT count(*) FROM 记事 WHERE ") + where).value(0).toInt();
    };
    enum class Wait { Allowed, RefusedForAWhile, NeverAllowed, UserStops };
    qint64 affected = -1;
    const struct {
        const char *name;
        Cut cut;
        QByteArray statement; // empty: the COMMIT
        Wait wait;
        std::function<db::Outcome()> call;
        State state;
        QString stored; // a condition on 记事 the call leaves true (count 1) or, failed, false (count 0)
        qint64 affected = -1;
    } cases[] = {
        {"committed, its answer lost", Cut::Committed, {}, Wait::Allowed, [&] { return inTransaction(1); }, State::Done,
         Q("ID = 1")},
        {"never committed", Cut::NotCommitted, {}, Wait::Allowed, [&] { return inTransaction(2); }, State::NotDone,
         Q("ID = 2")},
        {"committed, new sessions refused for a while", Cut::Committed, {}, Wait::RefusedForAWhile,
         [&] { return inTransaction(3); }, State::Done, Q("ID = 3")},
        {"never committed, new sessions refused for a while", Cut::NotCommitted, {}, Wait::RefusedForAWhile,
         [&] { return inTransaction(4); }, State::NotDone, Q("ID = 4")},
        {"no new session at all", Cut::Committed, {}, Wait::NeverAllowed, [&] { return inTransaction(5); },
         State::Unknown, Q("ID = 5")},
        {"the user stops waiting", Cut::Committed, {}, Wait::UserStops, [&] { return inTransaction(6); },
         State::Unknown, Q("ID = 6")},
        // A literal write's token tells that it changed rows, not how many.
        {"a write sent alone, committed", Cut::Committed, "IN (20, 21)", Wait::Allowed,
         [&] {
             QVariant rows;
             const db::Outcome o = n.c.Execute(Q("UPDATE 记事 SET 内容 = '改' WHERE ID IN (20, 21)"), &rows);
             affected = rows.toLongLong();
             return o;
         },
         State::Done, Q("ID = 20 AND 内容 = '改'"), 1},
        {"a write sent alone, never committed", Cut::NotCommitted, "(7, '乙')", Wait::RefusedForAWhile,
         [&] { return n.c.Execute(Q("INSERT INTO 记事 VALUES (7, '乙')")); }, State::NotDone, Q("ID = 7")},
        {"a write with bound values, committed", Cut::Committed, "'丙'", Wait::Allowed,
         [&] {
             QVariant rows;
             const db::Outcome o = n.c.ExecuteWithValues(Q("INSERT INTO 记事 VALUES (?, ?)"), {8, Q("丙")}, &rows);
             affected = rows.toLongLong();
             return o;
         },
         State::Done, Q("ID = 8"), 1},
        {"a write sent alone, not known", Cut::Committed, "(10, '丁')", Wait::NeverAllowed,
         [&] { return n.c.Execute(Q("INSERT INTO 记事 VALUES (10, '丁')")); }, State::Unknown, Q("ID = 10")},
        // What the user typed never decides the road a write takes.
        {"a name that says RETURNING, committed", Cut::Committed, "RETURNING 1", Wait::Allowed,
         [&] { return n.c.Execute(Q("INSERT INTO 记事 VALUES (11, 'x RETURNING 1')")); }, State::Done, Q("ID = 11")},
        {"a name that says returning, never committed", Cut::NotCommitted, "returning 2", Wait::Allowed,
         [&] { return n.c.Execute(Q("INSERT INTO 记事 VALUES (12, 'y returning 2')")); }, State::NotDone,
         Q("ID = 12")},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(n.c.EnsureOpen()) << S(n.c.ErrorDescription());
        const testsupport::ServerSession lost = SessionOf(n.c);
        // Only a server that never comes back waits out the (short) limit.
        const LostAnswerWaitScope wait(k.wait == Wait::NeverAllowed ? 300 : 20000, [&](int pauses) {
            switch (k.wait) {
            case Wait::Allowed:
            case Wait::NeverAllowed:
                return true;
            case Wait::RefusedForAWhile:
                if (pauses == 3)
                    n.relay->AcceptAgain();
                return true;
            case Wait::UserStops:
                return pauses < 2;
            }
            return true;
        });
        n.relay->CutNextCommit(k.cut, k.statement);
        if (k.wait != Wait::Allowed)
            n.relay->RefuseNew();
        affected = -1;
        const db::Outcome outcome = k.call();
        EXPECT_EQ(outcome.state(), k.state) << S(outcome.Reason());
        EXPECT_EQ(bool(outcome), k.state == State::Done);
        EXPECT_TRUE(n.relay->CutDone());
        n.relay->AcceptAgain();
        EXPECT_EQ(wait.Lookups(), 1);
        EXPECT_FALSE(n.c.InTransaction());
        if (k.state == State::Done) {
            EXPECT_TRUE(outcome.Reason().isEmpty()) << S(outcome.Reason());
            EXPECT_TRUE(n.c.ErrorDescription().isEmpty()) << S(n.c.ErrorDescription());
            if (k.affected >= 0)
                EXPECT_EQ(affected, k.affected) << "the write's own count";
        } else {
            EXPECT_TRUE(outcome.SessionEnded());
            EXPECT_FALSE(outcome.DatabaseReplaced());
            EXPECT_TRUE(outcome.Reason().contains(Q("server closed the connection unexpectedly")))
                << "the lost answer's reason: " << S(outcome.Reason());
            EXPECT_EQ(n.c.LastOutcome().state(), k.state) << "the connection keeps the last outcome";
        }
        if (k.wait == Wait::RefusedForAWhile)
            EXPECT_GE(wait.Pauses(), 3) << "waited for the server";
        // Committed or not: a known outcome is the truth. Unknown ones here
        // all committed on the server.
        EXPECT_EQ(count(k.stored), k.state == State::NotDone ? 0 : 1);
        if (k.state != State::Unknown)
            EXPECT_FALSE(SessionRuns(n.admin(), lost)) << "the old session is gone before anything is said";
        EXPECT_TRUE(SessionRuns(n.admin(), other)) << "no other session is ended";
    }
    // The other workstation's transaction went through all of it.
    EXPECT_TRUE(bystander->CommitTrans()) << S(bystander->ErrorDescription());
    EXPECT_EQ(count(Q("ID = 99")), 1);
}

// A write sent on its own commits as the server ends the statement: a row
// of its answer (or the end of its first statement) can come before the
// server has committed. Cut there, the write is looked up like a lost
// COMMIT, five ways, for a literal write and one with bound values: done
// only when the server committed it.
TEST(LostAnswer, AWriteSentAloneIsDoneOnlyWhenItsTransactionEnded)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    using State = db::Outcome::State;
    RelayedNotes n(Q("SELECT g, '旧' FROM generate_series(100, 199) g"));
    ASSERT_TRUE(n.ok()) << S(n.error);
    ASSERT_TRUE(n.c.CommitTokens());
    int id = 100;
    for (const bool bound : {false, true}) {
        for (const testsupport::LostPlace &place : testsupport::LostPlaces()) {
            SCOPED_TRACE((bound ? "bound, " : "literal, ") + testsupport::LostPlaceName(place));
            const int row = id++;
            const QString text = Q("改%1").arg(row);
            ASSERT_TRUE(n.c.EnsureOpen()) << S(n.c.ErrorDescription());
            QVariant affected;
            db::Outcome outcome;
            {
                const testsupport::LostWayScope lost(*n.relay, place.way, text.toUtf8(), place.at);
                outcome = bound ? n.c.ExecuteWithValues(Q("UPDATE 记事 SET 内容 = ? WHERE ID = ?"), {text, row}, &affected)
                                : n.c.Execute(Q("UPDATE 记事 SET 内容 = '%1' WHERE ID = %2").arg(text).arg(row), &affected);
                EXPECT_TRUE(n.relay->CutDone());
                EXPECT_EQ(lost.Lookups(), 1) << "looked up";
                const State expected = lost.Succeeds() ? State::Done : lost.Unknown() ? State::Unknown : State::NotDone;
                EXPECT_EQ(outcome.state(), expected) << S(outcome.Reason());
                if (lost.Succeeds())
                    EXPECT_EQ(affected.toLongLong(), 1) << "the write's own count";
                else
                    EXPECT_TRUE(outcome.Reason().contains(Q("server closed the connection unexpectedly")))
                        << S(outcome.Reason());
                EXPECT_EQ(QueryRows(n.admin(), Q("SELECT 内容 FROM 记事 WHERE ID = %1").arg(row)),
                          QStringList{lost.Stored() ? text : Q("旧")});
            }
        }
    }
}

// A network cut inside a transaction that the server has not noticed: the
// lost session stays there, idle inside its transaction, holding the row it
// updated. The call fails and nothing of the transaction stays; the reopen
// ends that session alone, so the same update tried again takes the row
// instead of waiting for a transaction that can never end.
TEST(LostAnswer, ASessionLostInsideItsTransactionIsEndedAtTheReopen)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    RelayedNotes n(Q("VALUES (1, '旧')"));
    ASSERT_TRUE(n.ok()) << S(n.error);
    const std::unique_ptr<Connection> bystander = n.t.openSecond();
    ASSERT_TRUE(bystander);
    const testsupport::ServerSession other = SessionOf(*bystander);
    const testsupport::ServerSession lost = SessionOf(n.c);

    n.relay->CutNextCommit(PgRelay::Cut::NotCommitted, "'甲'");
    ASSERT_TRUE(n.c.BeginTrans());
    ASSERT_TRUE(n.c.Execute(Q("UPDATE 记事 SET 内容 = '乙' WHERE ID = 1")));
    EXPECT_FALSE(n.c.Execute(Q("UPDATE 记事 SET 内容 = '甲' WHERE ID = 1")));
    EXPECT_TRUE(n.relay->CutDone());
    EXPECT_TRUE(n.c.LastOutcome().SessionEnded());
    EXPECT_FALSE(n.c.LastOutcome().Unknown());
    EXPECT_FALSE(n.c.InTransaction());
    EXPECT_TRUE(SessionRuns(n.admin(), lost)) << "the server still holds the lost session";

    ASSERT_TRUE(n.c.BeginTrans()) << S(n.c.ErrorDescription());
    EXPECT_TRUE(n.c.Execute(Q("UPDATE 记事 SET 内容 = '丙' WHERE ID = 1"))) << S(n.c.ErrorDescription());
    EXPECT_TRUE(n.c.CommitTrans()) << S(n.c.ErrorDescription());
    EXPECT_EQ(QueryRows(n.admin(), Q("SELECT 内容 FROM 记事")), QStringList{Q("丙")});
    EXPECT_TRUE(SessionRuns(n.admin(), other)) << "no other session is ended";
}

// Which connections carry tokens, and what they store: a transaction that
// wrote stores one token, one that only read stores none and needs no
// answer; a write sent alone stores one with the rows it changed, and still
// reports its own count. Old tokens go at DeleteOldCommitTokens.
TEST(LostAnswer, TokensAreSentWhereTheTableIsAndTheSessionMayWrite)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    testsupport::TestDatabase t(db::Dialect::PostgreSQL, false);
    ASSERT_TRUE(t.ok()) << S(t.error());
    Connection &c = t.connection();
    ASSERT_TRUE(c.ExecNative(Q("CREATE TABLE 记事 (ID INTEGER, 内容 TEXT)")));
    EXPECT_FALSE(c.CommitTokens()) << "no table yet";
    ASSERT_TRUE(c.Execute(Q("INSERT INTO 记事 VALUES (1, '甲')")));
    ASSERT_TRUE(c.ExecNative(kTokenTable));
    EXPECT_FALSE(c.CommitTokens()) << "read at the open";
    c.RecheckCommitTokens();
    EXPECT_TRUE(c.CommitTokens());

    const auto tokens = [&] { return QueryRows(c, Q("SELECT 令牌 FROM 提交令牌 ORDER BY 时间, 令牌")); };
    ASSERT_TRUE(c.BeginTrans());
    ASSERT_TRUE(c.Execute(Q("INSERT INTO 记事 VALUES (2, '乙')")));
    ASSERT_TRUE(c.CommitTrans());
    ASSERT_EQ(tokens().size(), 1);
    EXPECT_TRUE(QRegularExpression(Q("^[0-9a-f]{32}$")).match(tokens().front()).hasMatch()) << S(tokens().front());
    ASSERT_TRUE(c.BeginTrans());
    EXPECT_EQ(QueryRows(c, Q("SELECT count(*) FROM 记事")), QStringList{Q("2")});
    ASSERT_TRUE(c.CommitTrans());
    EXPECT_EQ(tokens().size(), 1) << "a transaction that only read stores none";

    // A literal write's token says that it changed rows ("+"); one that
    // changed none stores none. A write with bound values stores its count.
    QVariant affected;
    ASSERT_TRUE(c.Execute(Q("UPDATE 记事 SET 内容 = '改' WHERE ID <= 2;"), &affected));
    EXPECT_EQ(affected.toLongLong(), 2);
    ASSERT_TRUE(c.Execute(Q("DELETE FROM 记事 WHERE ID = 5 -- none"), &affected));
    EXPECT_EQ(affected.toLongLong(), 0);
    ASSERT_TRUE(c.ExecuteWithValues(Q("INSERT INTO 记事 VALUES (?, ?)"), {3, Q("丙")}, &affected));
    EXPECT_EQ(affected.toLongLong(), 1);
    ASSERT_TRUE(c.ExecuteWithValues(Q("DELETE FROM 记事 WHERE ID = ?"), {5}, &affected));
    EXPECT_EQ(affected.toLongLong(), 0);
    EXPECT_EQ(QueryRows(c, Q("SELECT substr(令牌, 34) FROM 提交令牌 WHERE 令牌 LIKE '%:%' ORDER BY 1")),
              QStringList({Q("+"), Q("0"), Q("1")}));
    // A session that lost its prepared statements (DEALLOCATE ALL) sends a
    // literal write once more, its token prepared anew; the first attempt
    // left nothing.
    ASSERT_TRUE(c.ExecNative(Q("DEALLOCATE ALL")));
    ASSERT_TRUE(c.Execute(Q("UPDATE 记事 SET 内容 = 内容 || '再' WHERE ID = 1"), &affected)) << S(c.ErrorDescription());
    EXPECT_EQ(affected.toLongLong(), 1);
    EXPECT_EQ(QueryRows(c, Q("SELECT 内容 FROM 记事 WHERE ID = 1")), QStringList{Q("改再")});
    EXPECT_EQ(QueryRows(c, Q("SELECT count(*) FROM 提交令牌 WHERE 令牌 LIKE '%:+'")), QStringList{Q("2")});
    // A write that begins with a WITH of its own: a literal one carries its
    // token in its message; one with bound values cannot stand inside the
    // token's WITH and goes without.
    const int bare = tokens().size();
    ASSERT_TRUE(c.Execute(Q("WITH neu AS (SELECT 6 AS id) INSERT INTO 记事 SELECT id, '己' FROM neu"), &affected))
        << S(c.ErrorDescription());
    EXPECT_EQ(affected.toLongLong(), 1);
    ASSERT_TRUE(c.ExecuteWithValues(Q("WITH neu AS (SELECT CAST(? AS INTEGER) AS id) INSERT INTO 记事 SELECT id, '庚' FROM neu"),
                                    {7}, &affected))
        << S(c.ErrorDescription());
    EXPECT_EQ(affected.toLongLong(), 1);
    EXPECT_EQ(tokens().size(), bare + 1);
    EXPECT_EQ(QueryRows(c, Q("SELECT count(*) FROM 记事 WHERE ID IN (6, 7)")), QStringList{Q("2")});
    EXPECT_EQ(QueryRows(c, Q("SELECT count(*) FROM 记事")), QStringList{Q("5")});

    ASSERT_TRUE(c.ExecNative(Q("INSERT INTO 提交令牌 VALUES ('旧', now() - interval '8 days')")));
    const int before = tokens().size();
    EXPECT_TRUE(c.DeleteOldCommitTokens(7));
    EXPECT_FALSE(tokens().contains(Q("旧")));
    EXPECT_EQ(tokens().size(), before) << "the old one went, the write that deleted it left its own";

    Connection reader;
    reader.SetReadOnly(true);
    ASSERT_TRUE(reader.OpenTarget(t.target()));
    EXPECT_FALSE(reader.CommitTokens()) << "a read-only connection";
    Connection quiet;
    quiet.SetCommitTokens(false);
    ASSERT_TRUE(quiet.OpenTarget(t.target()));
    EXPECT_FALSE(quiet.CommitTokens()) << "turned off";
    db::ConnectionTarget server = t.target();
    server.database = Q("postgres");
    Connection maintenance;
    ASSERT_TRUE(maintenance.OpenTarget(server));
    EXPECT_FALSE(maintenance.CommitTokens()) << "the server's own database has no table";
    // A statement that cannot run in a transaction block is never wrapped.
    EXPECT_TRUE(maintenance.Execute(Q("VACUUM pg_database"))) << S(maintenance.ErrorDescription());
}

// The server crashes while the COMMIT is on its way and is started again;
// before the workstation gets a new session, another session of the same
// login gets the lost session's process id and opens a transaction. The
// lost transaction was never logged: "not saved", and the other session is
// not touched (it is another session: its start time differs).
TEST(LostAnswer, ImmediateRestartWithTheProcessIdTakenByAnotherSession)
{
    using Cut = PgRelay::Cut;
    testsupport::OwnServer server;
    ASSERT_TRUE(server.ok()) << S(server.error());
    {
        Connection setup;
        ASSERT_TRUE(setup.OpenTarget(server.Target())) << S(setup.ErrorDescription());
        ASSERT_TRUE(setup.ExecNative(Q("CREATE DATABASE werk")));
    }
    const db::ConnectionTarget target = server.Target(Q("werk"));
    {
        Connection setup;
        ASSERT_TRUE(setup.OpenTarget(target));
        ASSERT_TRUE(setup.ExecNative(kTokenTable));
        ASSERT_TRUE(setup.ExecNative(Q("CREATE TABLE 记事 (ID INTEGER, 内容 TEXT)")));
    }
    PgRelay relay(target);
    ASSERT_TRUE(relay.ok());
    Connection c;
    ASSERT_TRUE(c.OpenTarget(relay.Through(target)));
    const testsupport::ServerSession lost = SessionOf(c);

    std::unique_ptr<Connection> other;
    QString failure;
    bool pidTaken = false;
    const LostAnswerWaitScope wait(20000, [&](int pauses) {
        if (pauses > 1)
            return true;
        // Between the lost answer and the new session: the crash, the
        // restart, and the other session with the old process id.
        if (!server.StopImmediately() || !server.Start()) {
            failure = server.error();
            return false;
        }
        for (int attempt = 0; attempt < 500 && !pidTaken; ++attempt) {
            if (!testsupport::NextProcessGetsId(lost.pid)) {
                failure = Q("the kernel's next process id cannot be set here");
                break;
            }
            other = std::make_unique<Connection>();
            if (!other->OpenTarget(target)) {
                failure = other->ErrorDescription();
                break;
            }
            pidTaken = SessionOf(*other).pid == lost.pid;
        }
        if (pidTaken && !(other->BeginTrans() && other->Execute(Q("INSERT INTO 记事 VALUES (2, '他')"))))
            failure = other->ErrorDescription();
        relay.AcceptAgain();
        return true;
    });
    relay.CutNextCommit(Cut::NotCommitted);
    relay.RefuseNew();
    ASSERT_TRUE(c.BeginTrans());
    ASSERT_TRUE(c.Execute(Q("INSERT INTO 记事 VALUES (1, '我')")));
    EXPECT_FALSE(c.CommitTrans());
    if (failure.contains(Q("next process id")))
        GTEST_SKIP() << "forcing a process id needs the kernel's ns_last_pid (root in the pid namespace): "
                     << S(failure);
    ASSERT_TRUE(failure.isEmpty()) << S(failure);
    ASSERT_TRUE(pidTaken) << "another process took the id first, 500 times";
    EXPECT_TRUE(c.LastOutcome().SessionEnded());
    EXPECT_FALSE(c.LastOutcome().Unknown()) << S(c.ErrorDescription());
    EXPECT_EQ(QueryRows(*other, Q("SELECT count(*) FROM 记事 WHERE ID = 1")), QStringList{Q("0")});
    EXPECT_TRUE(other->CommitTrans()) << "the session with the old process id lives: " << S(other->ErrorDescription());
    EXPECT_EQ(QueryRows(c, Q("SELECT ID FROM 记事 ORDER BY ID")), QStringList{Q("2")});
}

// The server vanishes from the network once the COMMIT went out: new
// connections are taken but never answered, as a server that drops packets
// leaves them. While the probe fails the connection never holds its thread
// for as long as a connection attempt: the wait's hook runs every few tens
// of milliseconds (so the window stays alive and the stop button is heard).
// A reopen after a good probe blocks for the connect timeout at most.
TEST(LostAnswer, AServerThatDropsPacketsNeverFreezesTheWait)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    RelayedNotes n;
    ASSERT_TRUE(n.ok()) << S(n.error);
    const auto count = [&](int id) {
        return QueryRows(n.admin(), Q("SELECT count(*) FROM 记事 WHERE ID = %1").arg(id)).value(0).toInt();
    };
    const struct {
        const char *name;
        bool passProbe; // the probe gets through; the reopen meets the silence
        qint64 atLeastMs;
        qint64 atMostMs;
    } cases[] = {
        {"the probe meets the silence", false, 0, 1000},
        // libpq's shortest connect timeout is 2 s.
        {"the reopen meets the silence", true, 1500, 3500},
    };
    int id = 0;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        ++id;
        // Back once the silence has taken a whole probe attempt (given up
        // after 2 s) and the next one's connection, or the reopen's.
        const int backAfter = n.relay->Swallowed() + (k.passProbe ? 1 : 2);
        const LostAnswerWaitScope wait(60000, [&](int) {
            if (n.relay->Swallowed() >= backAfter)
                n.relay->AcceptAgain();
            return true;
        });
        const db::NamedAction named(n.c, {db::WriteKind::DocumentSave, Q("RK00%1").arg(id)});
        n.relay->CutNextCommit(PgRelay::Cut::Unknown);
        n.relay->SwallowNew(k.passProbe);
        ASSERT_TRUE(n.c.BeginTrans());
        ASSERT_TRUE(n.c.Execute(Q("INSERT INTO 记事 VALUES (%1, '甲')").arg(id)));
        const db::Outcome outcome = n.c.CommitTrans();
        EXPECT_TRUE(n.relay->CutDone());
        EXPECT_TRUE(outcome) << S(outcome.Reason());
        EXPECT_EQ(count(id), 1);
        EXPECT_GE(n.relay->Swallowed(), backAfter) << "the silence was met";
        ASSERT_TRUE(wait.Action().has_value()) << "the wait learns the action at once";
        EXPECT_EQ(wait.Action()->subject, Q("RK00%1").arg(id));
        EXPECT_GE(wait.LongestBlockMs(), k.atLeastMs);
        EXPECT_LT(wait.LongestBlockMs(), k.atMostMs) << "the longest the thread was held at a time";
    }
}
