// 单据反冲 and 删除单据 on both backends: what each kind of document gives
// back, the states that move nothing, a batch that no longer holds what came
// in, and two workstations acting on one document at once.

#include "database/procedures.h"
#include "documents/stockposting.h"
#include "tests/documents/approval/approvaltesthelpers.h"
#include "tests/support/lockwaits.h"
#include "tests/support/testdb.h"

#include <QScopeGuard>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <memory>
#include <functional>
#include <latch>
#include <thread>

using namespace approvaltest;

namespace {

const QString kStoredDoc = QStringLiteral("DJ240105001");

// Every stock row that holds something, "company|warehouse|goods|batch|qty".
QStringList StockRows(db::Connection &c)
{
    QSqlQuery q;
    QStringList rows;
    if (!c.ExecNative(Q("SELECT 公司编号, 仓库编号, 商品编号, 发票号, 数量 FROM 库存信息"), {}, &q)) {
        ADD_FAILURE() << S(c.ErrorDescription());
        return rows;
    }
    while (q.next()) {
        const double quantity = q.value(4).toString().toDouble();
        if (quantity != 0)
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString(), QString::number(quantity)}
                        .join(u'|');
    }
    rows.sort();
    return rows;
}

int Count(db::Connection &c, const QString &sql)
{
    QSqlQuery q;
    if (!c.ExecNative(sql, {kStoredDoc}, &q) || !q.next()) {
        ADD_FAILURE() << S(c.ErrorDescription());
        return -1;
    }
    return q.value(0).toInt();
}
int HeaderCount(db::Connection &c) { return Count(c, Q("SELECT COUNT(*) FROM 库单信息 WHERE 编号 = ?")); }
int LineCount(db::Connection &c) { return Count(c, Q("SELECT COUNT(*) FROM 库房明细 WHERE 单据编号 = ?")); }

// The stock the company had before the document: enough of every batch for
// the outbound lines below.
void AddOpeningStock(db::Connection &c)
{
    Exec(c, Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
              "('20001', '80001', '13000010', 'B1', 10, 2), ('20001', '80001', '13000011', '', 6, 4), "
              "('20002', '80001', '13000010', 'B1', 7, 2)"));
}

// Posts the stored lines as the save or the final approval did.
void PostDocument(db::Connection &c)
{
    ASSERT_TRUE(c.BeginTrans());
    const std::optional<StoredLineFailure> failure = PostStoredDocumentLines(c, kStoredDoc);
    ASSERT_FALSE(failure) << S(failure->goods);
    ASSERT_TRUE(c.CommitTrans());
}

// One call as the browser makes it: in a transaction, committed on 1.
int RunInTransaction(db::Connection &c, bool reverse, const QString &number = kStoredDoc)
{
    if (!c.BeginTrans())
        return -1;
    const int r = reverse ? RunReverseDocumentProcedure(c, number) : RunDeleteDocumentProcedure(c, number);
    if (r == 1)
        return c.CommitTrans() ? r : -3;
    c.RollbackTrans();
    return r;
}

struct DocumentCase {
    const char *name;
    int type;
    int status;
    std::vector<Line> lines;
    const char *invoice; // header 发票号; nullptr for NULL
    bool posted;         // the lines moved stock when the document was stored
    int reverse, remove; // the answers of 单据反冲 and 删除单据
};

const std::vector<DocumentCase> &DocumentCases()
{
    static const std::vector<DocumentCase> cases{
        {"stock-in", 1, 1, {{Q("13000010"), 5, 2, Q("B1")}, {Q("13000011"), 3, 4, QString()}}, nullptr, true, 1, 1},
        {"stock-out", 2, 1, {{Q("13000010"), -2, 2, Q("B1")}, {Q("13000011"), -6, 4, Q("")}}, nullptr, true, 1, 1},
        {"loss report", 14, 1, {{Q("13000011"), -1.5, 4, Q("")}}, nullptr, true, 1, 1},
        {"transfer: both warehouses",
         5,
         1,
         {{Q("13000010"), -4, 2, Q("B1")}, {Q("13000010"), 4, 2, Q("B1"), Q("20001"), Q("80002")}},
         nullptr,
         true,
         1,
         1},
        {"production receipt: posted to the batch \"\" whatever its invoice",
         11,
         1,
         {{Q("13000012"), 8, 3.75, Q("2024-01-05")}},
         "2024-01-05",
         true,
         1,
         1},
        {"stocktake: the differences undone",
         6,
         1,
         {{Q("13000010"), 2, 2, Q("B1")}, {Q("13000011"), -1, 4, Q("")}, {Q("13000012"), 0, 3.75, Q("")}},
         nullptr,
         true,
         1,
         1},
        {"a line of another company",
         2,
         1,
         {{Q("13000010"), -3, 2, Q("B1"), Q("20002")}, {Q("13000010"), -1, 2, Q("B1")}},
         nullptr,
         true,
         1,
         1},
        {"pending", 1, 0, {{Q("13000010"), 5, 2, Q("B1")}}, nullptr, false, 0, 1},
        {"rejected", 2, 2, {{Q("13000010"), -5, 2, Q("B1")}}, nullptr, false, 0, 1},
        {"reversed already", 1, 3, {{Q("13000010"), 5, 2, Q("B1")}}, nullptr, false, 0, 1},
    };
    return cases;
}

class StockedProcedureDatabase {
public:
    explicit StockedProcedureDatabase(db::Dialect dialect) : t(dialect)
    {
        database::RegisterDatabaseProcedures();
        if (t.ok()) {
            AddOrganisation(t.connection());
            AddOpeningStock(t.connection());
        }
    }
    testsupport::TestDatabase t;
    db::Connection &c() { return t.connection(); }
};

} // namespace

TEST(DocumentProcedures, ReverseAndDeleteGiveTheStockBack)
{
    FOR_EACH_BACKEND(dialect)
    {
        for (const DocumentCase &k : DocumentCases()) {
            SCOPED_TRACE(k.name);
            for (const bool reverse : {true, false}) {
                SCOPED_TRACE(reverse ? "单据反冲" : "删除单据");
                StockedProcedureDatabase d(dialect);
                ASSERT_TRUE(d.t.ok()) << S(d.t.error());
                db::Connection &c = d.c();
                const QStringList before = StockRows(c);
                StoreDocument(c, kStoredDoc, k.type, QString(), 0, QString(), k.lines, k.status,
                              k.invoice ? Q(k.invoice) : QString());
                if (k.posted) {
                    PostDocument(c);
                    ASSERT_NE(StockRows(c), before) << "the document moved nothing";
                }
                const QStringList stored = StockRows(c);
                const int lines = LineCount(c);

                const int r = RunInTransaction(c, reverse);
                EXPECT_EQ(r, reverse ? k.reverse : k.remove);
                EXPECT_FALSE(c.InTransaction());
                if (r == 1 && k.posted)
                    EXPECT_EQ(StockRows(c), before);
                else
                    EXPECT_EQ(StockRows(c), stored);
                if (reverse) {
                    EXPECT_EQ(ReadDocument(c, kStoredDoc).status, r == 1 ? 3 : k.status);
                    EXPECT_EQ(LineCount(c), lines);
                } else {
                    EXPECT_EQ(HeaderCount(c), r == 1 ? 0 : 1);
                    EXPECT_EQ(LineCount(c), r == 1 ? 0 : lines);
                }
                // A second try finds nothing to do and moves nothing.
                const QStringList after = StockRows(c);
                EXPECT_EQ(RunInTransaction(c, reverse), 0);
                EXPECT_EQ(StockRows(c), after);
            }
        }
    }
}

// What an outbound line gives back comes back at the batch's own cost: the
// price it was sold or written off at never enters the batch's 单价, also
// when the line emptied the batch.
TEST(DocumentProcedures, TakingBackAnOutboundLineKeepsTheBatchCost)
{
    struct CostCase {
        const char *name;
        int type;
        std::vector<Line> lines;
    };
    const CostCase cases[] = {
        {"a sale above cost from two batches", 9,
         {{Q("13000012"), -5, 35, Q("P1")}, {Q("13000010"), -4, 3.2, Q("B1")}}},
        {"a loss report that empties the batch", 14, {{Q("13000012"), -12, 0.5, Q("P1")}}},
    };
    const QString batches = Q("SELECT 商品编号, 发票号, 数量, 单价 FROM 库存信息 WHERE 公司编号 = '20001' "
                              "AND 仓库编号 = '80001' ORDER BY 商品编号, 发票号");
    FOR_EACH_BACKEND(dialect)
    {
        for (const CostCase &k : cases) {
            SCOPED_TRACE(k.name);
            for (const bool reverse : {true, false}) {
                SCOPED_TRACE(reverse ? "单据反冲" : "删除单据");
                StockedProcedureDatabase d(dialect);
                ASSERT_TRUE(d.t.ok()) << S(d.t.error());
                db::Connection &c = d.c();
                Exec(c, Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
                          "('20001', '80001', '13000012', 'P1', 12, 2.5)"));
                const QStringList before = testsupport::QueryRows(c, batches);
                ASSERT_EQ(before, (QStringList{Q("13000010|B1|10|2"), Q("13000011||6|4"), Q("13000012|P1|12|2.5")}));
                StoreDocument(c, kStoredDoc, k.type, QString(), 0, QString(), k.lines, 1);
                PostDocument(c);
                ASSERT_NE(testsupport::QueryRows(c, batches), before);

                EXPECT_EQ(RunInTransaction(c, reverse), 1);
                EXPECT_EQ(testsupport::QueryRows(c, batches), before);
            }
        }
    }
}

// The price a batch keeps when a line that brought goods in is taken back:
// with Q @ P the batch just before and q @ p the line, (Q·P − q·p) / (Q − q)
// rounded once, half up, to 4 decimals; P itself when nothing is left, when
// the result is below 0, and when the result or the value left would pass
// the limit. The batch is set to Q @ P directly, the line stored processed.
TEST(DocumentProcedures, TakingBackAnArrivalGivesBackTheValueItBrought)
{
    struct PriceCase {
        const char *name;
        const char *quantity, *price; // the batch before; price nullptr: NULL
        double lineQuantity, linePrice;
        const char *expected;         // 数量|单价 afterwards
    };
    const PriceCase cases[] = {
        {"the formula", "8", "9.0671", 3, 12.3457, "5|7.0999"},
        {"half a ten-thousandth rounds up", "3", "1", 1, 0.9999, "2|1.0001"},
        {"a result of exactly 0 is stored", "5", "6", 3, 10, "2|0"},
        {"below 0 (what is left came in cheaper) keeps the price", "5", "5", 3, 10, "2|5"},
        {"nothing left keeps the price", "3", "9.0671", 3, 12.3457, "0|9.0671"},
        {"a NULL price counts 0", "5", nullptr, 3, 0, "2|0"},
        {"a NULL price that would go below 0 stays NULL", "5", nullptr, 3, 4, "2|NULL"},
        {"a result beyond the limit keeps the price", "2", "60000000000", 1, 0, "1|60000000000"},
        {"a value left beyond the limit keeps the price", "3", "40000000000", 1, 0, "2|40000000000"},
        {"the exact quotient …228.22284999 is rounded once", "4.0001", "20000000001.7228", 1, 10000000000,
         "3.0001|23333222228.2228"},
    };
    FOR_EACH_BACKEND(dialect)
    {
        // One database: each row takes its own batch and document.
        StockedProcedureDatabase d(dialect);
        ASSERT_TRUE(d.t.ok()) << S(d.t.error());
        db::Connection &c = d.c();
        int row = 0;
        for (const PriceCase &k : cases) {
            SCOPED_TRACE(k.name);
            for (const bool reverse : {true, false}) {
                SCOPED_TRACE(reverse ? "单据反冲" : "删除单据");
                const QString key = QString::number(++row);
                Exec(c, Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
                          "('20001', '80001', '13000012', ?, CAST(? AS NUMERIC(19,4)), CAST(? AS NUMERIC(19,4)))"),
                     {key, Q(k.quantity), k.price ? QVariant(Q(k.price)) : QVariant()});
                StoreDocument(c, key, 1, QString(), 0, QString(), {{Q("13000012"), k.lineQuantity, k.linePrice, key}},
                              1);

                EXPECT_EQ(RunInTransaction(c, reverse, key), 1);
                EXPECT_EQ(testsupport::QueryRows(c, Q("SELECT 数量, 单价 FROM 库存信息 WHERE 商品编号 = '13000012' "
                                                      "AND 发票号 = '%1'").arg(key)),
                          QStringList{Q(k.expected)});
            }
        }
    }
}

// A stock-in whose goods have left since: its batch no longer holds what
// came in. Both answer 2, and after the rollback nothing has changed.
TEST(DocumentProcedures, AShortBatchIsRefusedAndRolledBack)
{
    FOR_EACH_BACKEND(dialect)
    {
        for (const bool reverse : {true, false}) {
            SCOPED_TRACE(reverse ? "单据反冲" : "删除单据");
            StockedProcedureDatabase d(dialect);
            ASSERT_TRUE(d.t.ok()) << S(d.t.error());
            db::Connection &c = d.c();
            // The first line can go back, the second cannot.
            StoreDocument(c, kStoredDoc, 1, QString(), 0, QString(),
                          {{Q("13000011"), 2, 4, Q("")}, {Q("13000012"), 5, 3.75, Q("N1")}}, 1);
            PostDocument(c);
            ASSERT_EQ(UpdateStock(c, Q("OUT"), Q("20001"), Q("80001"), Q("13000012"), Q("N1"), Q("4"), Q("3.75")),
                      StockPosted);
            const QStringList stored = StockRows(c);

            EXPECT_EQ(RunInTransaction(c, reverse), 2);
            EXPECT_EQ(StockRows(c), stored);
            EXPECT_EQ(ReadDocument(c, kStoredDoc).status, 1);
            EXPECT_EQ(LineCount(c), 2);
        }
    }
}

TEST(DocumentProcedures, UnknownDocumentsAndFailedCalls)
{
    FOR_EACH_BACKEND(dialect)
    {
        StockedProcedureDatabase d(dialect);
        ASSERT_TRUE(d.t.ok()) << S(d.t.error());
        const QStringList before = StockRows(d.c());
        EXPECT_EQ(RunInTransaction(d.c(), true, Q("NOPE")), 0);
        EXPECT_EQ(RunInTransaction(d.c(), false, Q("NOPE")), 0);
        // A number with a quote is a number like any other.
        EXPECT_EQ(RunInTransaction(d.c(), false, Q("O'Brien")), 0);
        EXPECT_EQ(StockRows(d.c()), before);
    }
    db::Connection closed;
    EXPECT_EQ(RunReverseDocumentProcedure(closed, kStoredDoc), 0);
    EXPECT_EQ(RunDeleteDocumentProcedure(closed, kStoredDoc), 0);
}

namespace {

using Action = std::function<int(db::Connection &)>;

// Two workstations at once, each on its own connection. In the first round
// the first holds its transaction open after acting until the second waits
// for its lock; in the second round they start together. `check` sees both answers after each round;
// `reset` restores the document between the rounds.
void Race(StockedProcedureDatabase &d, const Action &first, const Action &second,
          const std::function<void(int, int)> &check, const std::function<void()> &reset)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "held first" : "free start");
        if (round == 1)
            reset();
        const db::ConnectionTarget target = d.t.target();
        std::atomic<int> answers[2] = {-9, -9};
        std::atomic<bool> secondDone{false};
        bool secondWaited = false;
        std::shared_ptr<const testsupport::SqliteLockWaits::State> waits[2];
        std::latch started(2);
        std::latch firstActed(round == 0 ? 1 : 0);
        auto workstation = [&](int index) {
            db::Connection c;
            const bool open = c.OpenTarget(target);
            testsupport::SqliteLockWaits myWaits(c);
            waits[index] = myWaits.state();
            started.arrive_and_wait();
            const auto finish = qScopeGuard([&] {
                if (index == 1)
                    secondDone = true;
            });
            if (!open)
                return;
            if (index == 1 && round == 0)
                firstActed.wait();
            if (!c.BeginTrans()) {
                if (index == 0 && round == 0)
                    firstActed.count_down();
                return;
            }
            const int r = (index == 0 ? first : second)(c);
            if (index == 0 && round == 0) {
                firstActed.count_down();
                secondWaited = testsupport::WaitUntilWaiting(c, waits[1], [&] { return secondDone.load(); });
            }
            if (r == 1 || r == 3)
                answers[index] = c.CommitTrans() ? r : -3;
            else {
                c.RollbackTrans();
                answers[index] = r;
            }
        };
        std::thread one(workstation, 0), two(workstation, 1);
        one.join();
        two.join();
        if (round == 0)
            EXPECT_TRUE(secondWaited) << "the second workstation never waited for the first";
        check(answers[0], answers[1]);
    }
}

int Reverse(db::Connection &c) { return RunReverseDocumentProcedure(c, kStoredDoc); }
int Delete(db::Connection &c) { return RunDeleteDocumentProcedure(c, kStoredDoc); }

} // namespace

TEST(DocumentProcedures, TwoWorkstationsOnOneDocumentMoveStockOnce)
{
    const std::vector<Line> lines{{Q("13000010"), 5, 2, Q("B1")}, {Q("13000011"), -2, 4, Q("")}};
    FOR_EACH_BACKEND(dialect)
    {
        {
            SCOPED_TRACE("reverse + reverse");
            StockedProcedureDatabase d(dialect);
            ASSERT_TRUE(d.t.ok()) << S(d.t.error());
            const QStringList before = StockRows(d.c());
            StoreDocument(d.c(), kStoredDoc, 1, QString(), 0, QString(), lines, 1);
            PostDocument(d.c());
            const QStringList posted = StockRows(d.c());
            Race(
                d, &Reverse, &Reverse,
                [&](int a, int b) {
                    std::vector<int> got{a, b};
                    std::sort(got.begin(), got.end());
                    EXPECT_EQ(got, (std::vector<int>{0, 1}));
                    EXPECT_EQ(ReadDocument(d.c(), kStoredDoc).status, 3);
                    EXPECT_EQ(StockRows(d.c()), before);
                },
                [&] {
                    Exec(d.c(), Q("UPDATE 库单信息 SET 状态 = 1 WHERE 编号 = ?"), {kStoredDoc});
                    PostDocument(d.c());
                    EXPECT_EQ(StockRows(d.c()), posted);
                });
        }
        {
            SCOPED_TRACE("reverse + delete");
            StockedProcedureDatabase d(dialect);
            ASSERT_TRUE(d.t.ok()) << S(d.t.error());
            const QStringList before = StockRows(d.c());
            StoreDocument(d.c(), kStoredDoc, 1, QString(), 0, QString(), lines, 1);
            PostDocument(d.c());
            Race(
                d, &Reverse, &Delete,
                [&](int reversed, int deleted) {
                    // Whichever came first, the stock went back once; the
                    // delete of a reversed document moves nothing.
                    EXPECT_EQ(deleted, 1);
                    EXPECT_TRUE(reversed == 0 || reversed == 1) << reversed;
                    EXPECT_EQ(HeaderCount(d.c()), 0);
                    EXPECT_EQ(LineCount(d.c()), 0);
                    EXPECT_EQ(StockRows(d.c()), before);
                },
                [&] {
                    StoreDocument(d.c(), kStoredDoc, 1, QString(), 0, QString(), lines, 1);
                    PostDocument(d.c());
                });
        }
        {
            SCOPED_TRACE("delete + final approval");
            StockedProcedureDatabase d(dialect);
            ASSERT_TRUE(d.t.ok()) << S(d.t.error());
            const QStringList before = StockRows(d.c());
            const QString flow = Q("20240105001");
            AddFlow(d.c(), flow, {Q("{经理$}")});
            auto store = [&] { StoreDocument(d.c(), kStoredDoc, 1, flow, 1, Q("{经理$}"), lines); };
            store();
            const Action approve = [](db::Connection &c) {
                const int r = RunApproveProcedure(c, 1, kStoredDoc, Q("1000003"), Q("30002"), Q("经理"));
                if (r == 3 && PostStoredDocumentLines(c, kStoredDoc))
                    return -2;
                return r;
            };
            auto check = [&](int approved, int deleted) {
                // Deleted first: nothing left to approve (1, or 2 when the
                // approval read the row before it was gone). Approved first: the
                // delete takes the posted stock back.
                EXPECT_EQ(deleted, 1);
                EXPECT_TRUE(approved == 3 || approved == 1 || approved == 2) << approved;
                EXPECT_EQ(HeaderCount(d.c()), 0);
                EXPECT_EQ(LineCount(d.c()), 0);
                EXPECT_EQ(StockRows(d.c()), before);
            };
            Race(d, approve, &Delete, check, store);
            store();
            Race(d, &Delete, approve, [&](int deleted, int approved) { check(approved, deleted); }, store);
        }
    }
}
