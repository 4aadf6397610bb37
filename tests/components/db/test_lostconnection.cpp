// Sessions the server ends (a restart, an administrator, an idle timeout):
// the connection closes for real, a transaction fails with the server's
// reason, and the next call opens a new session with the same set-up. Only a
// server ends sessions this way, so these run on PostgreSQL.

#include "components/db/command.h"
#include "components/db/connection.h"
#include "components/db/queryworker.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "tests/support/pgrelay.h"
#include "tests/support/testdb.h"
#include "tests/support/text.h"

#include <QObject>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace db;
using testsupport::BackendPid;
using testsupport::Q;
using testsupport::QueryRows;
using testsupport::TerminateBackend;

namespace {

struct ServerDatabase : testsupport::TestDatabase {
    ServerDatabase() : TestDatabase(Dialect::PostgreSQL, false) {}
};

void MakeNotes(Connection &c)
{
    ASSERT_TRUE(c.Execute(Q("CREATE TABLE 记事 (ID INTEGER, 内容 TEXT)"))) << c.ErrorDescription().toStdString();
}

// A session ended by the server says why.
void ExpectServerReason(const Connection &c)
{
    EXPECT_TRUE(c.ErrorDescription().contains(QStringLiteral("terminating connection")))
        << c.ErrorDescription().toStdString();
}

QString Show(Connection &c, const char *setting)
{
    const QStringList rows = QueryRows(c, QStringLiteral("SHOW ") + QLatin1String(setting));
    return rows.value(0);
}

} // namespace

// Outside a transaction nothing is lost with the session: statements,
// recordsets, stored procedures and transactions that come afterwards run on
// a new session, each exactly once.
TEST(LostSession, EveryKindOfCallAfterTheLossRunsOnANewSession)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    RegisterProcedure(Q("记事过程"), [](ProcedureCall &call) {
        if (!call.connection.Execute(Q("insert into 记事 (ID,内容) values (3,") + SqlQuote(call.Text(1)) + ")"))
            return false;
        call.SetReturn(1);
        return true;
    });
    ServerDatabase t;
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    Connection &c = t.connection();
    MakeNotes(c);

    const struct {
        const char *name;
        std::function<bool()> call;
    } calls[] = {
        {"Execute", [&] { return c.Execute(Q("insert into 记事 (ID,内容) values (1,'甲')")); }},
        {"ExecuteWithValues",
         [&] { return c.ExecuteWithValues(Q("insert into 记事 (ID,内容) values (?,?)"), {2, Q("乙")}); }},
        {"Command",
         [&] {
             Command command;
             command.ActiveConnection(&c);
             command.CommandText(Q("记事过程"));
             command.CommandType(adCmdStoredProc);
             command.Append(Command::CreateParameter(Q("RETURN"), adInteger, adParamReturnValue, 0));
             command.Append(Command::CreateParameter(Q("@内容"), adVarChar, adParamInput, 50, Q("丙")));
             return command.Execute() && command.ParameterValue(Q("RETURN")).toInt() == 1;
         }},
        {"Transaction",
         [&] {
             return c.BeginTrans() && c.Execute(Q("insert into 记事 (ID,内容) values (4,'丁')")) && c.CommitTrans();
         }},
        {"Recordset",
         [&] {
             Recordset rs;
             return rs.Open(Q("select count(*) from 记事"), &c) && rs.RecordCount() == 1;
         }},
    };
    for (const auto &call : calls) {
        SCOPED_TRACE(call.name);
        const int before = BackendPid(c);
        ASSERT_TRUE(TerminateBackend(before));
        EXPECT_TRUE(call.call()) << c.ErrorDescription().toStdString();
        EXPECT_TRUE(c.IsOpen());
        EXPECT_NE(BackendPid(c), before);
    }
    EXPECT_EQ(QueryRows(c, Q("select ID, 内容 from 记事 order by ID")),
              QStringList({Q("1|甲"), Q("2|乙"), Q("3|丙"), Q("4|丁")}));
}

// Inside a transaction the loss is the caller's to hear: the statement fails
// with the server's reason, the transaction is gone (nothing of it stays),
// and the caller's rollback and next transaction work.
TEST(LostSession, InsideATransactionTheCallFailsWithTheReasonAndNothingStays)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    ServerDatabase t;
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    Connection &c = t.connection();
    MakeNotes(c);

    for (const bool savepoints : {true, false}) {
        SCOPED_TRACE(savepoints ? "statement savepoints" : "no savepoints");
        ASSERT_TRUE(c.BeginTrans()) << c.ErrorDescription().toStdString();
        std::optional<StatementSavepointsOff> off;
        if (!savepoints)
            off.emplace(c);
        ASSERT_TRUE(c.Execute(Q("insert into 记事 (ID,内容) values (1,'半途')")));
        ASSERT_TRUE(TerminateBackend(BackendPid(c)));

        EXPECT_FALSE(c.Execute(Q("insert into 记事 (ID,内容) values (2,'半途')")));
        ExpectServerReason(c);
        EXPECT_FALSE(c.InTransaction());
        EXPECT_FALSE(c.IsOpen());
        // Whatever the caller's failure path does next, the reason stays.
        c.RollbackTrans();
        ExpectServerReason(c);
        EXPECT_FALSE(c.CommitTrans());
        ExpectServerReason(c);
        off.reset();
    }

    ASSERT_TRUE(c.BeginTrans()) << c.ErrorDescription().toStdString();
    ASSERT_TRUE(c.Execute(Q("insert into 记事 (ID,内容) values (9,'新')")));
    ASSERT_TRUE(c.CommitTrans());
    EXPECT_EQ(QueryRows(c, Q("select ID, 内容 from 记事")), QStringList{Q("9|新")});
}

// A transaction begun by a plain statement is one too: after a loss the next
// statement must fail, not run alone on a new session.
TEST(LostSession, TransactionBegunByAStatementIsNotCarriedOverToANewSession)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    ServerDatabase t;
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    Connection &c = t.connection();
    MakeNotes(c);
    ASSERT_TRUE(c.ExecNative(QStringLiteral("BEGIN")));
    ASSERT_TRUE(c.Execute(Q("insert into 记事 (ID,内容) values (1,'一')")));
    ASSERT_TRUE(TerminateBackend(BackendPid(c)));
    EXPECT_FALSE(c.Execute(Q("insert into 记事 (ID,内容) values (2,'二')")));
    ExpectServerReason(c);
    EXPECT_TRUE(QueryRows(c, Q("select ID from 记事")).isEmpty());
}

// A new session gets the set-up of the first one; while the server refuses
// sessions every call fails with its reason and the next one tries again.
TEST(LostSession, ReopenedSessionHasTheSameSetUpAndWaitsForTheServer)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    ServerDatabase t;
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    MakeNotes(t.connection());
    Connection reader;
    reader.SetReadOnly(true);
    ASSERT_TRUE(reader.OpenTarget(t.target()));
    const std::unique_ptr<Connection> admin = testsupport::OpenServerAdmin();
    ASSERT_TRUE(admin->ExecNative(QStringLiteral("ALTER DATABASE %1 SET DateStyle TO 'SQL, DMY'").arg(t.target().database)));
    ASSERT_TRUE(admin->ExecNative(QStringLiteral("ALTER DATABASE %1 SET standard_conforming_strings TO off")
                                      .arg(t.target().database)));

    for (Connection *c : {&t.connection(), &reader}) {
        SCOPED_TRACE(c == &reader ? "read-only" : "read-write");
        ASSERT_TRUE(TerminateBackend(BackendPid(*c)));
        ASSERT_TRUE(admin->ExecNative(
            QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(t.target().database)));
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_FALSE(c->Execute(Q("select 1")));
            EXPECT_TRUE(c->ErrorDescription().contains(QStringLiteral("not currently accepting connections")))
                << c->ErrorDescription().toStdString();
            EXPECT_FALSE(c->IsOpen());
        }
        ASSERT_TRUE(admin->ExecNative(
            QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(t.target().database)));
        EXPECT_EQ(Show(*c, "DateStyle"), QStringLiteral("ISO, YMD"));
        EXPECT_EQ(Show(*c, "standard_conforming_strings"), QStringLiteral("on"));
        EXPECT_EQ(Show(*c, "default_transaction_read_only"), c == &reader ? Q("on") : Q("off"));
    }
    EXPECT_FALSE(reader.Execute(Q("insert into 记事 (ID,内容) values (1,'写')")));
    EXPECT_TRUE(reader.ErrorDescription().contains(QStringLiteral("read-only"))) << reader.ErrorDescription().toStdString();
}

// A worker's connection follows the same rule: the query after a loss runs
// on a new session of the worker.
TEST(LostSession, WorkerConnectionOpensANewSession)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    ServerDatabase t;
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    QObject receiver;
    QueryWorker worker(t.target(), &receiver, [] {});
    const auto pid = [&] {
        const std::optional<QueryResult> r = worker.Wait(worker.Run(QStringLiteral("SELECT pg_backend_pid()")));
        if (!r || !r->ok) {
            ADD_FAILURE() << (r ? r->error.toStdString() : std::string("no result"));
            return 0;
        }
        Recordset rows = r->records;
        return rows.Fields(0).ToText().toInt();
    };
    const int first = pid();
    ASSERT_TRUE(TerminateBackend(first));
    const int second = pid();
    EXPECT_NE(second, 0);
    EXPECT_NE(second, first);
}

// Where the session ended tells what may have happened. Lost inside a
// transaction, or under a read sent alone, nothing was done; lost once a
// COMMIT (or a write sent alone) had gone out, the outcome is not known:
// the server may have done it (committed) or not. ConnectionLost holds
// until the session is opened again; the lost session's server process is
// kept for the look that follows.
TEST(LostSession, OutcomeIsUnknownOnlyWhenACommitOrALoneWriteWasCut)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    using Cut = testsupport::PgRelay::Cut;
    ServerDatabase t;
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    MakeNotes(t.connection());
    testsupport::PgRelay relay(t.target());
    ASSERT_TRUE(relay.ok());
    Connection c;
    ASSERT_TRUE(c.OpenTarget(relay.Through(t.target()))) << c.ErrorDescription().toStdString();

    const auto insert = [&c](int id) { return c.Execute(Q("insert into 记事 (ID,内容) values (%1,'记')").arg(id)); };
    const struct {
        const char *name;
        Cut cut;
        QByteArray statement; // empty: the COMMIT
        std::function<bool()> call;
        bool unknown;
        int stored; // the note the call leaves, 0 for none
    } cases[] = {
        {"COMMIT done, its answer lost", Cut::Committed, {},
         [&] { return c.BeginTrans() && insert(1) && c.CommitTrans(); }, true, 1},
        {"COMMIT never arrived", Cut::NotCommitted, {},
         [&] { return c.BeginTrans() && insert(2) && c.CommitTrans(); }, true, 0},
        {"statement inside the transaction", Cut::NotCommitted, "values (3,",
         [&] { return c.BeginTrans() && insert(3) && c.CommitTrans(); }, false, 0},
        {"write sent alone, its answer lost", Cut::Committed, "values (4,", [&] { return insert(4); }, true, 4},
        {"read sent alone", Cut::Committed, "count(*)",
         [&] {
             Recordset rs;
             return rs.Open(Q("select count(*) from 记事"), &c);
         },
         false, 0},
    };
    QStringList kept; // the notes stored so far
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        const int pid = BackendPid(c);
        relay.CutNextCommit(k.cut, k.statement);
        EXPECT_FALSE(k.call());
        EXPECT_TRUE(relay.CutDone());
        EXPECT_TRUE(c.LastOutcome().SessionEnded());
        EXPECT_EQ(c.LastOutcome().Unknown(), k.unknown);
        EXPECT_EQ(c.LostSessionPid(), pid);
        EXPECT_FALSE(c.InTransaction());
        EXPECT_TRUE(c.ConnectionLost());
        c.RollbackTrans();
        EXPECT_EQ(c.LastOutcome().Unknown(), k.unknown) << "the rollback of the failure path keeps it";

        ASSERT_TRUE(c.EnsureOpen()) << c.ErrorDescription().toStdString();
        EXPECT_FALSE(c.ConnectionLost()) << "opened again";
        EXPECT_FALSE(c.LastOutcome().Unknown());
        EXPECT_NE(BackendPid(c), pid);
        if (k.stored)
            kept << QString::number(k.stored);
        EXPECT_EQ(QueryRows(t.connection(), Q("select ID from 记事 order by ID")), kept);
    }
}
