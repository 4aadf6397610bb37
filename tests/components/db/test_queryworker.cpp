// The query worker on both backends: queries on a connection of its own,
// only the newest one's rows handed over, a connection that cannot open,
// and a worker destroyed while its query runs.

#include "components/db/queryworker.h"
#include "tests/support/querygate.h"
#include "tests/support/testdb.h"
#include "tests/support/text.h"
#include "tests/support/waituntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

using namespace db;
using testsupport::QueryGate;

namespace {

using testsupport::Q;

void MakeGoods(Connection &c)
{
    ASSERT_TRUE(c.Execute(Q("CREATE TABLE 商品信息 (ID INTEGER, 编号 TEXT, 名称 TEXT)")))
        << c.ErrorDescription().toStdString();
    ASSERT_TRUE(c.Execute(Q("insert into 商品信息 (ID,编号,名称) values (1,'13000001','螺丝');"
                            "insert into 商品信息 (ID,编号,名称) values (2,'13000002','螺母')")))
        << c.ErrorDescription().toStdString();
}

QStringList Codes(const Recordset &records)
{
    QStringList codes;
    Recordset rs = records;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        codes << rs.Fields(0).ToText() + QLatin1Char('|') + rs.Fields(1).ToText();
    return codes;
}

// A worker on a database, held back by a gate, counting what it announces.
struct HeldWorker {
    QObject receiver;
    int announced = 0;
    std::shared_ptr<QueryGate> gate = std::make_shared<QueryGate>();
    std::unique_ptr<QueryWorker> worker;

    explicit HeldWorker(testsupport::TestDatabase &t)
        : worker(std::make_unique<QueryWorker>(t.target(), &receiver, [this] { ++announced; }))
    {
        MakeGoods(t.connection());
        worker->SetQueryGate(QueryGate::For(gate));
    }
};

} // namespace

// Queries that come while one runs: only the newest runs next and only its
// result is handed over (once); the rows read on the worker's thread are
// read here; a failed query hands over the database's text; rows committed
// on another connection after the worker opened are seen.
TEST(QueryWorker, OnlyTheNewestQueryIsAnswered)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        {
            HeldWorker held(t);
            QueryWorker &worker = *held.worker;
            const std::shared_ptr<QueryGate> &gate = held.gate;
            int &announced = held.announced;
            const QString first = Q("select 编号, 名称 from 商品信息 where ID = 1");
            const QString second = Q("select 编号, 名称 from 商品信息 where ID = 2");
            const QString third = Q("select 编号, 名称 from 商品信息 order by ID");
            const quint64 t1 = worker.Run(first);
            ASSERT_TRUE(testsupport::Eventually([&] { return gate->Reached().size() == 1; }));
            const quint64 t2 = worker.Run(second);
            const quint64 t3 = worker.Run(third);
            EXPECT_LT(t1, t2);
            EXPECT_LT(t2, t3);
            gate->Open();

            std::optional<QueryResult> r = worker.Wait(t3);
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(r->ticket, t3);
            ASSERT_TRUE(r->ok) << r->error.toStdString();
            EXPECT_TRUE(r->connected);
            EXPECT_EQ(r->records.ActiveConnection(), nullptr);
            EXPECT_EQ(Codes(r->records), QStringList({Q("13000001|螺丝"), Q("13000002|螺母")}));
            EXPECT_EQ(gate->Reached(), QStringList({first, third})); // the second never ran
            EXPECT_FALSE(worker.Wait(t1).has_value());
            EXPECT_FALSE(worker.Wait(t2).has_value());
            EXPECT_FALSE(worker.Take().has_value()); // taken by Wait
            QCoreApplication::sendPostedEvents(&held.receiver);
            EXPECT_EQ(announced, 1); // for the third only

            // The announcement comes through the receiver's event queue.
            ASSERT_TRUE(t.connection().Execute(Q("insert into 商品信息 (ID,编号,名称) values (3,'13000003','垫片')")));
            const quint64 t4 = worker.Run(Q("select 编号, 名称 from 商品信息 where ID = 3"));
            ASSERT_TRUE(testsupport::Eventually([&] { return announced == 2; }));
            r = worker.Take();
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(r->ticket, t4);
            EXPECT_EQ(Codes(r->records), QStringList({Q("13000003|垫片")}));

            r = worker.Wait(worker.Run(Q("select 名称 from 没有的表")));
            ASSERT_TRUE(r.has_value());
            EXPECT_TRUE(r->connected);
            EXPECT_FALSE(r->ok);
            EXPECT_FALSE(r->error.isEmpty());
            EXPECT_FALSE(gate->TimedOut());
        }
        ASSERT_TRUE(testsupport::Eventually([&] { return QueryWorker::RunningThreads() == 0; }));
    }
}

// A target the worker cannot open: every query is answered at once as not
// connected, and nothing else happens.
TEST(QueryWorker, ATargetThatCannotOpenAnswersEveryQuery)
{
    ConnectionTarget missing;
    missing.dialect = Dialect::SQLite;
    missing.database = QDir::temp().filePath(Q("vedarud-no-such-database.db"));
    QObject receiver;
    int announced = 0;
    QueryWorker worker(missing, &receiver, [&] { ++announced; });
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::optional<QueryResult> r = worker.Wait(worker.Run(Q("select 1")));
        ASSERT_TRUE(r.has_value());
        EXPECT_FALSE(r->connected);
        EXPECT_FALSE(r->ok);
        EXPECT_TRUE(worker.Failed());
    }
    EXPECT_FALSE(QFileInfo::exists(missing.database));
    ASSERT_TRUE(testsupport::Eventually([&] { return QueryWorker::RunningThreads() == 0; }));
}

// Destroying the worker while its query runs returns at once; the thread
// finishes, announces nothing and ends.
TEST(QueryWorker, DestroyedWhileItsQueryRuns)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        HeldWorker held(t);
        held.worker->Run(Q("select 编号 from 商品信息"));
        ASSERT_TRUE(testsupport::Eventually([&] { return held.gate->Reached().size() == 1; }));
        held.worker.reset(); // a wait here would keep the gate shut for 10 s
        held.gate->Open();
        ASSERT_TRUE(testsupport::Eventually([&] { return QueryWorker::RunningThreads() == 0; }));
        QCoreApplication::sendPostedEvents(&held.receiver);
        EXPECT_EQ(held.announced, 0);
        EXPECT_FALSE(held.gate->TimedOut());
    }
}

// Every PostgreSQL session of the program runs without JIT, whatever the
// server's default: the main connection, a read-only one (the report
// engine's) and a worker's, which opens on its own thread.
TEST(QueryWorker, PostgreSqlSessionsRunWithoutJit)
{
    FOR_EACH_BACKEND(dialect)
    {
        if (dialect != Dialect::PostgreSQL)
            continue;
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        const auto jit = [](Connection &c) {
            Recordset rs;
            return rs.Open(Q("SHOW jit"), &c) ? rs.Fields(0).ToText() : c.ErrorDescription();
        };
        EXPECT_EQ(jit(t.connection()), Q("off"));
        Connection readOnly;
        readOnly.SetReadOnly(true);
        ASSERT_TRUE(readOnly.OpenTarget(t.target())) << readOnly.ErrorDescription().toStdString();
        EXPECT_EQ(jit(readOnly), Q("off"));

        QObject receiver;
        QueryWorker worker(t.target(), &receiver, [] {});
        std::optional<QueryResult> r = worker.Wait(worker.Run(Q("SHOW jit")));
        ASSERT_TRUE(r.has_value());
        ASSERT_TRUE(r->ok) << r->error.toStdString();
        EXPECT_EQ(r->records.Fields(0).ToText(), Q("off"));
    }
}
