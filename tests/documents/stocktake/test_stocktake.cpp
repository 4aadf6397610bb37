// The count query, the cell rules and the differences.

#include "documents/stockposting.h"
#include "tests/documents/stocktake/stocktakefixture.h"
#include "tests/support/lockwaits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <thread>

using namespace stocktaketest;

namespace {

QStringList Titles(db::Recordset &rs)
{
    QStringList titles;
    for (int i = 0; i < rs.FieldCount(); ++i)
        titles << rs.FieldName(i);
    return titles;
}

} // namespace

TEST(StocktakeQuery, EveryVariantReadsTheUsersCompanyInItsLayout)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        // A goods whose batches sum to 0 in 副仓: a merged average must not
        // divide by it.
        Exec(f.c(), Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
                      "('20001', '80002', '13000011', 'P', 5, 1), ('20001', '80002', '13000011', 'M', -5, 1)"));
        for (const bool merged : {false, true})
            for (const bool full : {false, true})
                for (const bool categories : {false, true})
                    for (const bool restricted : {false, true}) {
                        SCOPED_TRACE(testing::Message() << "merged " << merged << " full " << full << " categories "
                                                        << categories << " restricted " << restricted);
                        StocktakeQuery q;
                        q.merged = merged;
                        q.full = full;
                        q.company = Q("20001");
                        if (categories)
                            q.categories = {Q("13000002"), Q("13000003")}; // 红茶, 饼干, 咖啡
                        if (restricted)
                            q.warehouse = kSecond;
                        db::Recordset rs;
                        rs.ActiveConnection(&MainConnection);
                        ASSERT_TRUE(rs.Open(StocktakeQuerySql(q))) << S(MainConnection.ErrorDescription());

                        QStringList titles{Q("物品编号"), Q("物品名称"), Q("规格"), Q("单位"), Q("数量"), Q("平均单价"),
                                           Q("成本")};
                        if (!merged)
                            titles << Q("发票号");
                        titles << Q("盘点数量");
                        if (!full)
                            titles << Q("摘要");
                        EXPECT_EQ(Titles(rs), titles);

                        QStringList goods;
                        QStringList quantities;
                        for (; !rs.Eof(); rs.MoveNext()) {
                            goods << rs.Fields(0).ToText();
                            quantities << (rs.Fields(4).IsNull() ? Q("") : rs.Fields(4).ToText());
                            // The other company's 99 is never read.
                            EXPECT_NE(rs.Fields(4).ToText(), Q("99"));
                            if (merged && rs.Fields(0).ToText() == Q("13000011") && restricted)
                                EXPECT_TRUE(rs.Fields(5).IsNull()); // sum 0: no average
                        }
                        // Restricted to 副仓: only its goods (饼干 B9, and the
                        // +5/-5 of 绿茶), others only in full counts, empty.
                        if (restricted && !full) {
                            for (const QString &g : goods)
                                EXPECT_TRUE(g == Q("13000012") || g == Q("13000011")) << S(g);
                        }
                        if (categories) {
                            for (const QString &g : goods)
                                EXPECT_NE(g, Q("13000011")) << "绿茶 is in no chosen category";
                        }
                        // 咖啡 has no stock: listed only in full counts, with no 数量.
                        const qsizetype coffee = goods.indexOf(Q("13000013"));
                        EXPECT_EQ(coffee >= 0, full);
                        if (coffee >= 0)
                            EXPECT_EQ(quantities[coffee], Q(""));
                        // The 0 batch of 饼干 in 主仓 is not listed unless full.
                        if (!full && !merged && !restricted)
                            EXPECT_EQ(goods.count(Q("13000012")), 1);
                        EXPECT_EQ(goods.contains(Q("13000010")), !restricted || full);
                    }
    }
}

TEST(StocktakeCellRules, WhichCellsMayBeTyped)
{
    const QString none = Q("-1");
    const QString w = kMain;
    struct Case {
        const char *title;
        QString warehouse;
        bool full;
        const char *quantity;
        bool allowed;
        bool moves;
        const char *message;
    } cases[] = {
        {"数量", w, true, "", false, false, ""},
        {"物品名称", none, false, "", false, false, ""},
        {"盘点数量", none, false, "3", false, true, "未指定仓库，不能盘点。如需盘点，请选定仓库查询后才能盘点！！"},
        {"摘要", none, true, "3", false, true, "未指定仓库，不能盘点。如需盘点，请选定仓库查询后才能盘点！！"},
        {"平均单价", none, true, "", false, true, ""},
        {"平均单价", w, false, "", false, true, "只在全盘的时候才能修改！！"},
        {"平均单价", w, true, "4", false, true, "请不要修改已经记录的物品的平均单价，以免数据出现混乱！！"},
        {"平均单价", w, true, "", true, false, ""},
        {"盘点数量", w, false, "4", true, false, ""},
        {"摘要", w, false, "4", true, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.title << " " << S(c.warehouse) << " full " << c.full);
        const StocktakeEditCheck check = CheckStocktakeCellEdit(Q(c.title), c.warehouse, c.full, Q(c.quantity));
        EXPECT_EQ(check.allowed, c.allowed);
        EXPECT_EQ(check.moveCursor, c.moves);
        EXPECT_EQ(check.message, Q(c.message));
    }
    for (const char *good : {"", "0", "12", "3.5", " 7 "})
        EXPECT_TRUE(StocktakeValueValid(Q(good))) << good;
    for (const char *bad : {"1O", "-1", "abc", "1e999", "-0.5"})
        EXPECT_FALSE(StocktakeValueValid(Q(bad))) << bad;
}

TEST(StocktakeDifferences, CountedLinesThatDifferByNumber)
{
    const auto line = [](const char *goods, const char *quantity, const char *counted, const char *price,
                         const char *batch = "B") {
        StocktakeLine l;
        l.goods = Q(goods);
        l.name = Q(goods).isEmpty() ? QString() : Q("名") + Q(goods);
        l.quantity = Q(quantity);
        l.counted = Q(counted);
        l.price = Q(price);
        l.batch = Q(batch);
        l.remark = Q("r");
        return l;
    };
    const std::vector<StocktakeLine> lines{
        line("A", "10", "", "5"),          // not counted: skipped
        line("B", "10", "10.0", "5"),      // same number: no difference
        line("C", "10.0000", "10", "5"),   // the database's form of the same number
        line("D", "10", "12.5", "4"),      // surplus 2.5, worth 10
        line("E", "4", "1", "2.25"),       // deficit -3, worth -6.75
        line("F", "", "3", "7"),           // full count, no stock: surplus at the typed price
        line("", "", "", ""),              // no goods, no count: skipped
        line("G", "1", "0", "1"),          // counted 0: written off
        line("", "", "5", ""),             // a count without goods ends the scan
        line("H", "1", "9", "1"),
    };
    const std::vector<StocktakeDifference> d = ComputeStocktakeDifferences(lines);
    QStringList got;
    for (const StocktakeDifference &x : d)
        got << x.goods + Q("|") + x.difference + Q("|") + x.amount + Q("|") + x.batch + Q("|") + x.remark;
    EXPECT_EQ(got, (QStringList{Q("D|2.5|10|B|r"), Q("E|-3|-6.75|B|r"), Q("F|3|21|B|r"), Q("G|-1|-1|B|r")}));
}

// ---- The save against the live stock

namespace {

StocktakeLine Counted(const char *goods, const char *batch, const char *recorded, const char *counted,
                      const char *price)
{
    StocktakeLine l;
    l.goods = Q(goods);
    l.name = Q("名") + Q(goods);
    l.batch = Q(batch);
    l.quantity = Q(recorded);
    l.counted = Q(counted);
    l.price = Q(price);
    return l;
}

StocktakeDocument LiveDocument(const QString &park = QString())
{
    StocktakeDocument d;
    d.number = Q("PDD990101001");
    d.employee = Q("1000002");
    d.applicant = Q("20001");
    d.warehouse = kMain;
    d.postingCompany = Q("20001");
    d.serverTime = Q("2099-01-01 10:00:00");
    d.today = QDate(2099, 1, 1);
    d.park = park;
    return d;
}

const QString kNoPark;

} // namespace

// Each counted batch ends at its count, whatever it held at the query: the
// save posts count - live. A save that would post nothing, and the save of
// a parked count that is gone, write nothing and say why.
TEST(StocktakeLiveSave, EachCountedBatchEndsAtItsCount)
{
    struct Case {
        const char *name;
        std::vector<StocktakeLine> lines;
        const char *meanwhile; // run on the other connection before the save; "" for nothing
        QString park;          // "" none; a parked count is made under this number first unless `parkGone`
        bool parkGone;
        QString refusal;       // "" for a save
        QStringList stored;    // stored 商品编号|发票号|数量
        QStringList stock;     // 商品编号|发票号|数量|单价 of 主仓 afterwards
    };
    const QStringList untouched{Q("13000010|B1|10|12"), Q("13000010|B2|4|13"), Q("13000011||6|8"),
                                Q("13000012|Z|0|2")};
    const Case cases[] = {
        {"a batch issued from since the query",
         {Counted("13000010", "B1", "10", "9", "12")},
         "UPDATE 库存信息 SET 数量 = 7 WHERE 公司编号 = '20001' AND 仓库编号 = '80001' AND 发票号 = 'B1'",
         kNoPark, false, QString(),
         {Q("13000010|B1|2")},
         {Q("13000010|B1|9|12"), Q("13000010|B2|4|13"), Q("13000011||6|8"), Q("13000012|Z|0|2")}},
        {"a batch counted twice ends at its last count",
         {Counted("13000010", "B1", "10", "9", "12"), Counted("13000010", "B1", "10", "12", "12")},
         "", kNoPark, false, QString(),
         {Q("13000010|B1|-1"), Q("13000010|B1|3")},
         {Q("13000010|B1|12|12"), Q("13000010|B2|4|13"), Q("13000011||6|8"), Q("13000012|Z|0|2")}},
        {"goods without a stock row get one at the typed price",
         {Counted("13000013", "", "", "3", "30")},
         "", kNoPark, false, QString(),
         {Q("13000013|NULL|3")},
         untouched + QStringList{Q("13000013||3|30")}},
        {"every batch at its count already",
         {Counted("13000010", "B1", "10", "8", "12"), Counted("13000011", "", "6", "6", "8")},
         "UPDATE 库存信息 SET 数量 = 8 WHERE 公司编号 = '20001' AND 仓库编号 = '80001' AND 发票号 = 'B1'",
         kNoPark, false, StocktakeNothingToPostText(),
         {},
         {Q("13000010|B1|8|12"), Q("13000010|B2|4|13"), Q("13000011||6|8"), Q("13000012|Z|0|2")}},
        {"a parked count is consumed by its save",
         {Counted("13000010", "B2", "4", "5", "13")},
         "", Q("PDD990101007"), false, QString(),
         {Q("13000010|B2|1")},
         {Q("13000010|B1|10|12"), Q("13000010|B2|5|13"), Q("13000011||6|8"), Q("13000012|Z|0|2")}},
        {"a parked count saved already",
         {Counted("13000010", "B2", "4", "5", "13")},
         "", Q("PDD990101007"), true, ParkedStocktakeSavedText(Q("PDD990101007")),
         {},
         untouched},
    };
    FOR_EACH_BACKEND(dialect)
    {
        for (const Case &k : cases) {
            SCOPED_TRACE(k.name);
            Fixture f(dialect);
            ASSERT_TRUE(f.ok()) << f.error();
            if (!k.park.isEmpty() && !k.parkGone)
                ASSERT_FALSE(WriteTemporaryStocktake(k.park, Q("20001"), kMain, k.lines));
            if (*k.meanwhile)
                Exec(f.c(), Q(k.meanwhile));
            const std::optional<QString> result =
                WriteStocktakeDocument(MainConnection, LiveDocument(k.park), CountedStocktakeLines(k.lines));
            EXPECT_EQ(result.value_or(QString()), k.refusal);
            EXPECT_FALSE(MainConnection.InTransaction());
            EXPECT_EQ(f.Count("库单信息"), k.refusal.isEmpty() ? 1 : 0);
            EXPECT_EQ(f.Rows(Q("SELECT 商品编号, 发票号, 数量 FROM 库房明细 ORDER BY ID")), k.stored);
            EXPECT_EQ(f.Rows(Q("SELECT 商品编号, 发票号, 数量, 单价 FROM 库存信息 WHERE 公司编号 = '20001' AND "
                               "仓库编号 = '80001' ORDER BY 商品编号, 发票号")),
                      k.stock);
            if (!k.park.isEmpty())
                EXPECT_EQ(f.Count("临时盘点单据") + f.Count("临时盘点明细"), 0);
        }
    }
}

// A posting of another workstation still in flight when the save reads the
// batch: the save waits for it and counts against what it left, never
// against the quantity before it.
TEST(StocktakeLiveSave, ASaveWaitsForAPostingInFlight)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        std::unique_ptr<db::Connection> other = f.t.openSecond();
        ASSERT_TRUE(other && other->BeginTrans());
        ASSERT_EQ(UpdateStock(*other, Q("OUT"), Q("20001"), kMain, Q("13000010"), Q("B1"), Q("2"), Q("12")),
                  StockPosted);

        // Counted 7 where the query showed 10; 8 are left once the posting ends.
        const std::vector<StocktakeDifference> counted =
            CountedStocktakeLines({Counted("13000010", "B1", "10", "7", "12")});
        std::optional<QString> result = Q("not run");
        const db::ConnectionTarget target = f.t.target();
        std::atomic<bool> saved{false};
        std::shared_ptr<const testsupport::SqliteLockWaits::State> waits;
        std::latch opened(1);
        std::thread save([&] {
            db::Connection c;
            const bool open = c.OpenTarget(target);
            testsupport::SqliteLockWaits myWaits(c);
            waits = myWaits.state();
            opened.count_down();
            if (open)
                result = WriteStocktakeDocument(c, LiveDocument(), counted);
            else
                result = c.ErrorDescription();
            saved = true;
        });
        // The save waits for the batch (PostgreSQL: its row; SQLite: the
        // write lock) before the posting commits.
        opened.wait();
        EXPECT_TRUE(testsupport::WaitUntilWaiting(*other, waits, [&] { return saved.load(); }));
        EXPECT_TRUE(other->CommitTrans());
        save.join();
        EXPECT_FALSE(result) << S(result.value_or(QString()));
        EXPECT_EQ(f.Rows(Q("SELECT 数量 FROM 库房明细")), QStringList{Q("-1")});
        EXPECT_EQ(f.Stock().first(), Q("20001|13000010|B1|7"));
    }
}
