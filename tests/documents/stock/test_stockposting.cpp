// 更新库存 through UpdateStock (Command, CommandType 4) on both backends:
// postings in and out, refused inputs, the caller's transaction, failed
// calls and two workstations issuing from the same batch at once.

#include "components/db/command.h"
#include "database/stockprocedure.h"
#include "documents/stockposting.h"
#include "tests/documents/stock/stocktesthelpers.h"
#include "tests/support/lockwaits.h"
#include "tests/support/testdb.h"

#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <latch>
#include <optional>
#include <thread>
#include <vector>

using namespace stocktest;

namespace {

const QString kWarehouse = QStringLiteral("80001");
const QString kGoods = QStringLiteral("WJ13000002");

struct StockRow {
    QString company;
    QString batch;
    double quantity;
    double price;
    bool operator==(const StockRow &o) const
    {
        return company == o.company && batch == o.batch && quantity == o.quantity && price == o.price;
    }
};

std::ostream &operator<<(std::ostream &os, const StockRow &r)
{
    return os << "(" << S(r.company) << ", '" << S(r.batch) << "', " << r.quantity << " @ " << r.price
              << ")";
}

// Every stock row of the test goods in the test warehouse.
std::vector<StockRow> StockRows(db::Connection &c)
{
    std::vector<StockRow> rows;
    QSqlQuery q;
    if (!c.ExecNative(QStringLiteral("SELECT 公司编号, 发票号, 数量, 单价 FROM 库存信息 WHERE 仓库编号 = ? "
                                     "AND 商品编号 = ? ORDER BY 公司编号, 发票号"),
                      {kWarehouse, kGoods}, &q)) {
        ADD_FAILURE() << S(c.ErrorDescription());
        return rows;
    }
    while (q.next())
        rows.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString().toDouble(),
                        q.value(3).toString().toDouble()});
    return rows;
}

// One call of the procedure with raw parameter values (a NULL batch, say).
QVariant CallProcedure(db::Connection &c, const QVariantList &inputs)
{
    db::Command command;
    command.ActiveConnection(&c);
    command.CommandText(QStringLiteral("更新库存"));
    command.CommandType(db::adCmdStoredProc);
    command.Append(db::Command::CreateParameter(QStringLiteral("RETURN"), db::adInteger, db::adParamOutput, 0));
    for (const QVariant &v : inputs)
        command.Append(db::Command::CreateParameter(QStringLiteral("@p"), db::adVarChar, db::adParamInput, 50, v));
    EXPECT_TRUE(command.Execute()) << S(c.ErrorDescription());
    return command.ParameterValue(QStringLiteral("RETURN"));
}

struct Posting {
    const char *direction;
    const char *company;
    const char *batch; // nullptr: a NULL batch
    const char *quantity;
    const char *price;
    int expect;
};

struct Scenario {
    const char *name;
    std::vector<Posting> postings;
    std::vector<StockRow> rows; // the whole stock of the goods afterwards
};

const std::vector<Scenario> &Scenarios()
{
    const QString A = QStringLiteral("20001"), B = QStringLiteral("20002");
    static const std::vector<Scenario> scenarios{
        {"a batch received twice holds the sum at the weighted price",
         {{"IN", "20001", "B1", "10", "4", 0}, {"IN", "20001", "B1", "10", "6", 0}},
         {{A, "B1", 20, 5}}},
        {"the average is the exact quotient rounded once: …2.50004999 stays …2.5 on both backends",
         {{"IN", "20001", "B1", "2", "20000000000.9727", 0}, {"IN", "20001", "B1", "1.0001", "10000000000", 0}},
         {{A, "B1", 3.0001, 16666444452.5}}},
        {"whole-number amounts average without truncation",
         {{"IN", "20001", "B1", "10", "4", 0}, {"IN", "20001", "B1", "10", "5", 0}},
         {{A, "B1", 20, 4.5}}},
        {"issuing more than the batch holds answers 2 and changes nothing",
         {{"IN", "20001", "B1", "20", "5", 0}, {"OUT", "20001", "B1", "25", "5", 2}},
         {{A, "B1", 20, 5}}},
        {"issuing from a batch or company without a row answers 2 and creates nothing",
         {{"IN", "20001", "B1", "20", "5", 0},
          {"OUT", "20001", "B2", "5", "5", 2},
          {"OUT", "20002", "B1", "5", "5", 2},
          {"OUT", "20001", "", "0", "5", 2}},
         {{A, "B1", 20, 5}}},
        {"issuing the whole batch keeps the row at 0",
         {{"IN", "20001", "B1", "20", "5", 0}, {"OUT", "20001", "B1", "20", "5", 0}},
         {{A, "B1", 0, 5}}},
        {"decimal quantities add and subtract to exactly 0",
         {{"IN", "20001", "B1", "0.1", "1", 0},
          {"IN", "20001", "B1", "0.2", "1", 0},
          {"OUT", "20001", "B1", "0.3", "1", 0}},
         {{A, "B1", 0, 1}}},
        {"an emptied batch takes the new price, also for a quantity of 0",
         {{"IN", "20001", "B1", "5", "2", 0},
          {"OUT", "20001", "B1", "5", "2", 0},
          {"IN", "20001", "B1", "0", "8", 0}},
         {{A, "B1", 0, 8}}},
        {"an empty and a NULL batch are the one batch ''",
         {{"IN", "20001", "", "1", "2", 0}, {"IN", "20001", nullptr, "1", "2", 0}},
         {{A, "", 2, 2}}},
        {"companies keep their own rows of the same batch",
         {{"IN", "20001", "B1", "10", "1", 0},
          {"IN", "20002", "B1", "10", "3", 0},
          {"OUT", "20001", "B1", "4", "1", 0}},
         {{A, "B1", 6, 1}, {B, "B1", 10, 3}}},
        {"quantities and prices are kept to 4 places",
         {{"IN", "20001", "B1", "1.00004", "2.12345", 0}},
         {{A, "B1", 1, 2.1235}}},
        {"refused inputs answer 1 and change nothing",
         {{"IN", "20001", "B1", "10", "1", 0},
          {"IN", "20001", "B1", "-5", "1", 1},
          {"OUT", "20001", "B1", "-5", "1", 1},
          {"OUT", "20001", "B1", "abc", "1", 1},
          {"IN", "20001", "B1", "", "1", 1},
          {"IN", "20001", "B1", "5", "x", 1},
          {"MOVE", "20001", "B1", "5", "1", 1},
          {"", "20001", "B1", "5", "1", 1}},
         {{A, "B1", 10, 1}}},
        {"values beyond what both backends hold exactly answer 3 (quantity), 4 (price) or 5 (amount); "
         "negative prices and numbers past any range answer 1",
         {{"IN", "20001", "B1", "10", "1", 0},
          {"IN", "20001", "B1", "1e15", "1", 1},
          {"IN", "20001", "B1", "100000000000", "1", 3},
          {"IN", "20001", "B1", "1234567890123.4567", "1", 3},
          {"IN", "20001", "B1", "99999999999999999", "1", 1},
          {"IN", "20001", "B1", "-1", "1", 1},
          {"IN", "20001", "B1", "1", "-1", 1},
          {"IN", "20001", "B1", "1", "100000000000", 4},
          {"IN", "20001", "B1", "1e400", "1", 1},
          {"IN", "20001", "B1", "99999999999.9999", "2", 5},
          {"OUT", "20001", "B1", "99999999999999999", "1", 1},
          {"OUT", "20001", "B1", "100000000000", "1", 3},
          {"IN", "20001", "B1", "0.00005", "1", 0}},
         {{A, "B1", 10.0001, 1}}},
        {"a receipt that would take the batch beyond the limit answers 3",
         {{"IN", "20001", "B1", "99999999999.9999", "0", 0}, {"IN", "20001", "B1", "0.0001", "0", 3}},
         {{A, "B1", 99999999999.9999, 0}}},
        {"the largest quantities stay exact through receipts and issues",
         {{"IN", "20001", "B1", "90000000000.1234", "0.0001", 0},
          {"IN", "20001", "B1", "9999999999.8765", "0.0003", 0},
          {"OUT", "20001", "B1", "0.0001", "0", 0},
          {"OUT", "20001", "B1", "99999999999.9999", "0", 2}},
         {{A, "B1", 99999999999.9998, 0.0001}}},
    };
    return scenarios;
}

} // namespace

TEST(StockProcedure, PostingsFollowTheStockRules)
{
    database::RegisterStockProcedures();
    FOR_EACH_BACKEND(dialect)
    {
        for (const Scenario &scenario : Scenarios()) {
            SCOPED_TRACE(scenario.name);
            testsupport::TestDatabase t(dialect);
            ASSERT_TRUE(t.ok()) << S(t.error());
            db::Connection &c = t.connection();
            for (const Posting &p : scenario.postings) {
                SCOPED_TRACE(std::string(p.direction) + " " + p.quantity + " @ " + p.price);
                int result;
                if (p.batch) {
                    result = UpdateStock(c, Q(p.direction), Q(p.company), kWarehouse, kGoods, Q(p.batch),
                                         Q(p.quantity), Q(p.price));
                } else {
                    result = CallProcedure(c, {Q(p.direction), Q(p.company), kWarehouse, kGoods, QVariant(),
                                               Q(p.quantity), Q(p.price)})
                                 .toInt();
                }
                EXPECT_EQ(result, p.expect);
            }
            EXPECT_EQ(StockRows(c), scenario.rows);
        }
    }
}

TEST(StockProcedure, RunsInTheCallersTransaction)
{
    database::RegisterStockProcedures();
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();

        // The caller's rollback undoes a posting.
        ASSERT_TRUE(c.BeginTrans());
        EXPECT_EQ(UpdateStock(c, "IN", "20001", kWarehouse, kGoods, "B1", "10", "1"), 0);
        ASSERT_TRUE(c.RollbackTrans());
        EXPECT_TRUE(StockRows(c).empty());

        // A short batch answers 2 and the transaction goes on: a later
        // posting of the same transaction commits.
        ASSERT_EQ(UpdateStock(c, "IN", "20001", kWarehouse, kGoods, "B1", "10", "1"), 0);
        ASSERT_TRUE(c.BeginTrans());
        EXPECT_EQ(UpdateStock(c, "OUT", "20001", kWarehouse, kGoods, "B1", "25", "1"), 2);
        EXPECT_EQ(UpdateStock(c, "OUT", "20001", kWarehouse, kGoods, "B1", "4", "1"), 0);
        EXPECT_TRUE(c.CommitTrans()) << S(c.ErrorDescription());
        EXPECT_EQ(StockRows(c), (std::vector<StockRow>{{"20001", "B1", 6, 1}}));
    }
}

TEST(StockProcedure, AFailedCallIsAFailedPosting)
{
    database::RegisterStockProcedures();
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();

        // The statement itself fails (the stock table is gone).
        Exec(c, QStringLiteral("DROP VIEW 库存状况"));
        Exec(c, QStringLiteral("DROP TABLE 库存信息"));
        EXPECT_EQ(UpdateStock(c, "IN", "20001", kWarehouse, kGoods, "B1", "10", "1"), 1);
        EXPECT_FALSE(c.ErrorDescription().isEmpty());
        EXPECT_EQ(UpdateStock(c, "OUT", "20001", kWarehouse, kGoods, "B1", "10", "1"), 1);

        // A closed connection: the call never reaches the procedure.
        db::Connection closed;
        EXPECT_EQ(UpdateStock(closed, "IN", "20001", kWarehouse, kGoods, "B1", "10", "1"), 1);
    }

    // A procedure that ends without setting its answer is not "posted".
    testsupport::TestDatabase t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    db::RegisterProcedure(QStringLiteral("更新库存"), [](db::ProcedureCall &) { return true; });
    const int silent = UpdateStock(t.connection(), "IN", "20001", kWarehouse, kGoods, "B1", "10", "1");
    database::RegisterStockProcedures();
    EXPECT_EQ(silent, 1);
    EXPECT_EQ(UpdateStock(t.connection(), "IN", "20001", kWarehouse, kGoods, "B1", "10", "1"), 0);
}

// Two workstations each issue 6 of 10 from the same batch, each inside its
// own open transaction: exactly one gets the goods and the batch ends at 4.
// Each thread owns its connection (a Qt SQL connection belongs to the
// thread that opened it).
TEST(StockProcedure, TwoWorkstationsNeverBothIssueTheLastUnits)
{
    database::RegisterStockProcedures();
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        ASSERT_EQ(UpdateStock(t.connection(), "IN", "20001", kWarehouse, kGoods, "B1", "10", "1"), 0);

        if (dialect == db::Dialect::SQLite) {
            // One writer at a time: the second workstation meets a busy
            // database and its posting fails instead of issuing twice.
            db::Connection &first = t.connection();
            std::unique_ptr<db::Connection> second = t.openSecond();
            ASSERT_TRUE(second->IsOpen()) << S(second->ErrorDescription());
            ASSERT_TRUE(second->ExecNative(QStringLiteral("PRAGMA busy_timeout = 200")));
            ASSERT_TRUE(first.BeginTrans());
            EXPECT_EQ(UpdateStock(first, "OUT", "20001", kWarehouse, kGoods, "B1", "6", "1"), 0);
            EXPECT_EQ(UpdateStock(*second, "OUT", "20001", kWarehouse, kGoods, "B1", "6", "1"), 1);
            ASSERT_TRUE(first.CommitTrans());
            EXPECT_EQ(StockRows(first), (std::vector<StockRow>{{"20001", "B1", 4, 1}}));
            continue;
        }

        const db::ConnectionTarget target = t.target();
        std::latch bothInTransaction(2);
        std::atomic<int> results[2] = {-1, -1};
        std::atomic<bool> committed[2] = {false, false};
        auto workstation = [&](int index) {
            db::Connection c;
            if (!c.OpenTarget(target) || !c.BeginTrans()) {
                bothInTransaction.count_down();
                return;
            }
            bothInTransaction.arrive_and_wait();
            results[index] = UpdateStock(c, "OUT", "20001", kWarehouse, kGoods, "B1", "6", "1");
            committed[index] = c.CommitTrans();
            c.Close();
        };
        std::thread one(workstation, 0), two(workstation, 1);
        one.join();
        two.join();

        EXPECT_TRUE(committed[0] && committed[1]);
        std::vector<int> answers{results[0], results[1]};
        std::sort(answers.begin(), answers.end());
        EXPECT_EQ(answers, (std::vector<int>{0, 2}));
        EXPECT_EQ(StockRows(t.connection()), (std::vector<StockRow>{{"20001", "B1", 4, 1}}));
    }
}

namespace {

// One line of the test goods in the test warehouse posted as a document
// (PostStockDocument, as a save posts its lines): the answer, and in
// *arrival how an "IN" found and left its batch (nothing for an "OUT" or a
// line that did not post).
int PostLine(db::Connection &c, const QString &direction, const QString &batch, const QString &quantity,
             const QString &price, std::optional<database::ArrivalState> *arrival)
{
    database::StockPosting posting;
    database::StockLine line;
    line.out = direction == QLatin1String("OUT");
    line.key = {QStringLiteral("20001"), kWarehouse, kGoods, batch};
    line.quantity = database::MoneyValue(quantity);
    line.price = database::MoneyValue(price);
    posting.lines.push_back(line);
    const int result = PostStockDocument(c, posting);
    *arrival = result == StockPosted ? posting.lines.front().arrival : std::nullopt;
    return result;
}

} // namespace

// An arrival tells how it found and left its batch (the trace a take-back
// gives the batch back by), and the trace is that of the row it wrote:
// while another workstation's posting holds the batch - or creates it -
// the arrival waits and then reads the row that posting left. PostgreSQL:
// on SQLite one writer holds the whole file.
TEST(StockProcedure, AnArrivalTracesTheRowItWrote)
{
    database::RegisterStockProcedures();
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();
        const auto trace = [](const std::optional<database::ArrivalState> &a) {
            if (!a)
                return std::string("none");
            return S(a->quantityBefore.ToText() + u'|' + (a->priceBefore ? a->priceBefore->ToText() : QStringLiteral("NULL"))
                     + u'|' + a->priceAfter.ToText());
        };

        // Alone: an existing batch, a new one; an "OUT" tells nothing.
        ASSERT_EQ(UpdateStock(c, "IN", "20001", kWarehouse, kGoods, "B1", "10", "1"), 0);
        std::optional<database::ArrivalState> arrival;
        EXPECT_EQ(PostLine(c, QStringLiteral("IN"), QStringLiteral("B1"), QStringLiteral("10"), QStringLiteral("3"), &arrival),
                  0);
        EXPECT_EQ(trace(arrival), "10|1|2");
        EXPECT_EQ(PostLine(c, QStringLiteral("IN"), QStringLiteral("B2"), QStringLiteral("4"), QStringLiteral("2.5"), &arrival),
                  0);
        EXPECT_EQ(trace(arrival), "0|NULL|2.5");
        EXPECT_EQ(PostLine(c, QStringLiteral("OUT"), QStringLiteral("B2"), QStringLiteral("1"), QStringLiteral("2.5"), &arrival),
                  0);
        EXPECT_EQ(trace(arrival), "none");
        if (dialect != db::Dialect::PostgreSQL)
            continue;

        // The first workstation posts (uncommitted) while the second's
        // arrival comes: the second waits for the row, then reads and writes
        // what the first left.
        struct Race {
            const char *name;
            const char *batch;
            const char *expected;
        };
        for (const Race race : {Race{"the batch held by a posting", "B1", "40|2.5|3"},
                                Race{"the batch created meanwhile", "B3", "20|3|3.3333"}}) {
            SCOPED_TRACE(race.name);
            const QString batch = QString::fromUtf8(race.batch);
            ASSERT_TRUE(c.BeginTrans());
            // B1: 20 @ 2 + 20 @ 3 = 40 @ 2.5; B3: a new row of 20 @ 3.
            ASSERT_EQ(UpdateStock(c, "IN", "20001", kWarehouse, kGoods, batch, "20", "3"), 0);
            std::optional<database::ArrivalState> second;
            std::atomic<int> result{-1};
            std::atomic<bool> done{false};
            std::thread workstation([&] {
                db::Connection other;
                if (other.OpenTarget(t.target()) && other.BeginTrans()) {
                    result = PostLine(other, QStringLiteral("IN"), batch, QStringLiteral("40"), QStringLiteral("3.5"), &second);
                    if (!other.CommitTrans())
                        result = -2;
                    other.Close();
                }
                done = true;
            });
            // The second workstation waits on the row before the first commits.
            EXPECT_TRUE(testsupport::WaitUntilBlocking(c, [&] { return done.load(); }));
            ASSERT_TRUE(c.CommitTrans());
            workstation.join();
            EXPECT_EQ(result, 0);
            EXPECT_EQ(trace(second), race.expected);
        }
    }
}
