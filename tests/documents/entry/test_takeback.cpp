// Taking back a document that brought goods in (单据反冲, 删除单据) takes the
// value it brought out of the batch's price again: every kind that receives
// goods, saved through the entry engine or the stocktake save with its own
// batch rule, on both backends.

#include "database/procedures.h"
#include "documents/entrysave.h"
#include "documents/stockposting.h"
#include "tests/documents/entry/entrytesthelpers.h"

#include <functional>

using namespace entrytest;

namespace {

// What the receiving batch holds, "数量|单价".
QStringList BatchRow(const QString &warehouse, const QString &goods, const QString &batch)
{
    return testsupport::QueryRows(MainConnection,
                                  Q("SELECT 数量, 单价 FROM 库存信息 WHERE 公司编号 = '20001' AND 仓库编号 = '%1' "
                                    "AND 商品编号 = '%2' AND 发票号 = '%3'")
                                      .arg(warehouse, goods, batch));
}

// Every stock row, "公司|仓库|商品|发票号|数量|单价", sorted.
QStringList AllStock()
{
    QStringList rows = testsupport::QueryRows(MainConnection,
                                              Q("SELECT 公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价 FROM 库存信息"));
    rows.sort();
    return rows;
}

int TakeBack(bool reverse, const QString &number)
{
    if (!MainConnection.BeginTrans())
        return -1;
    const int r = reverse ? RunReverseDocumentProcedure(number) : RunDeleteDocumentProcedure(number);
    if (r == 1)
        return MainConnection.CommitTrans() ? r : -3;
    MainConnection.RollbackTrans();
    return r;
}

} // namespace

// Each kind receives 3 @ 12.3457 into a batch of 5 @ 7.1 (8 @ 9.0671);
// taken back, the batch holds 5 at (8 × 9.0671 − 3 × 12.3457) / 5 = 7.0999
// (the posting stored a rounded average), and whatever else the document
// moved is back as it was.
TEST(TakeBack, EveryArrivalGivesBackTheValueItBrought)
{
    struct Arrival {
        const char *name;
        const char *warehouse, *goods, *batch; // the receiving batch
        std::function<std::optional<QString>(const QString &number)> save;
    };
    const auto entry = [](const EntryKind &(*kind)(), std::vector<EntryLine> lines) {
        return [kind, lines](const QString &number) { return SavePosted(kind(), DraftOf(number, lines)); };
    };
    // The line's 发票号 as the form reads it for the kind.
    const auto arrival = [](const char *batch) { return std::vector{LineOf("13000012", "饼干", "3", "12.3457", batch)}; };
    const std::vector<EntryLine> sent{LineOf("13000010", "红茶", "3", "12.3457", "B1")};
    const Arrival arrivals[] = {
        {"入库单: the header's invoice", "80001", "13000012", "FP7", entry(&StockInKind, arrival("FP7"))},
        {"采购单: the header's invoice", "80001", "13000012", "FP7", entry(&PurchaseKind, arrival("FP7"))},
        {"销售退货单: the source number", "80001", "13000012", "XS7", entry(&SalesReturnKind, arrival("XS7"))},
        {"生产入库单: the batch '' whatever the production date", "80001", "13000012", "",
         entry(&ProductionStockInKind, arrival("2024-03-01"))},
        {"调拨单: the receiving side, the line's batch", "80002", "13000010", "B1", entry(&TransferKind, sent)},
        {"领货单: the receiving side, the line's batch", "80002", "13000010", "B1",
         entry(&GoodsCollectionKind, sent)},
        {"装拆单: the products, the batch ''", "80001", "13000012", "",
         entry(&AssemblyKind,
               {LineOf("13000011", "绿茶", "1", "8", "", 0), LineOf("13000012", "饼干", "3", "12.3457", "", 1)})},
        {"盘点单: a surplus", "80001", "13000012", "S1",
         [](const QString &number) { return SaveCount(number, "13000012", "饼干", "S1", "5", "8", "12.3457"); }},
    };
    FOR_EACH_BACKEND(dialect)
    {
        for (const Arrival &k : arrivals) {
            SCOPED_TRACE(k.name);
            EntryFixture f(dialect);
            ASSERT_TRUE(f.ok()) << f.error();
            Exec(f.t.connection(), Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) "
                                     "VALUES ('20001', ?, ?, ?, 5, 7.1)"),
                 {Q(k.warehouse), Q(k.goods), Q(k.batch)});
            QStringList expected = AllStock();
            const QString receiving = Q("20001|%1|%2|%3|").arg(Q(k.warehouse), Q(k.goods), Q(k.batch));
            ASSERT_EQ(expected.removeAll(receiving + Q("5|7.1")), 1);
            expected << receiving + Q("5|7.0999");
            expected.sort();
            for (const bool reverse : {true, false}) {
                SCOPED_TRACE(reverse ? "单据反冲" : "删除单据");
                // The receiving batch as it was before the first document.
                Exec(f.t.connection(), Q("UPDATE 库存信息 SET 单价 = 7.1 WHERE 公司编号 = '20001' AND 仓库编号 = ? "
                                         "AND 商品编号 = ? AND 发票号 = ?"),
                     {Q(k.warehouse), Q(k.goods), Q(k.batch)});
                const QString number = reverse ? Q("DJ001") : Q("DJ002");
                const std::optional<QString> failure = k.save(number);
                ASSERT_FALSE(failure) << S(*failure);
                ASSERT_EQ(BatchRow(Q(k.warehouse), Q(k.goods), Q(k.batch)), QStringList{Q("8|9.0671")});

                EXPECT_EQ(TakeBack(reverse, number), 1);
                EXPECT_EQ(AllStock(), expected);
            }
        }
    }
}

// Receiving 2 @ 30 into 10 @ 12.3457 and reversing it, six times over,
// leaves the batch at 12.3457 each time (before, the price climbed to
// 24.0877).
TEST(TakeBack, SixReceiptsReversedLeaveThePriceWhereItWas)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.t.connection(), Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) "
                                 "VALUES ('20001', '80001', '13000012', 'FP7', 10, 12.3457)"));
        for (int cycle = 1; cycle <= 6; ++cycle) {
            SCOPED_TRACE(cycle);
            const QString number = Q("RK00%1").arg(cycle);
            ASSERT_FALSE(SavePosted(StockInKind(), DraftOf(number, {LineOf("13000012", "饼干", "2", "30", "FP7")})));
            ASSERT_EQ(BatchRow(kMain, Q("13000012"), Q("FP7")), QStringList{Q("12|15.2881")});
            ASSERT_EQ(TakeBack(true, number), 1);
            EXPECT_EQ(BatchRow(kMain, Q("13000012"), Q("FP7")), QStringList{Q("10|12.3457")});
        }
    }
}
