// Taking back a document that brought goods in (单据反冲, 删除单据): the batch
// gets back the price it had before the document to the last digit when
// nothing has moved it since but what left and came back alike; otherwise
// the value the document brought is taken out of the batch's price. Every
// kind that receives goods, saved through the entry engine, the stocktake
// save or the final approval's posting, on both backends.

#include "database/procedures.h"
#include "documents/entrysave.h"
#include "documents/stockposting.h"
#include "tests/documents/entry/entrytesthelpers.h"

#include <functional>

using namespace entrytest;

namespace {

// What the batch holds, "数量|单价".
QStringList BatchRow(const QString &warehouse, const QString &goods, const QString &batch)
{
    return testsupport::QueryRows(MainConnection,
                                  Q("SELECT 数量, 单价 FROM 库存信息 WHERE 公司编号 = '20001' AND 仓库编号 = '%1' "
                                    "AND 商品编号 = '%2' AND 发票号 = '%3'")
                                      .arg(warehouse, goods, batch));
}

void SetBatch(const QString &warehouse, const QString &goods, const QString &batch, const char *quantity,
              const char *price)
{
    Exec(MainConnection, Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) "
                           "VALUES ('20001', ?, ?, ?, CAST(? AS NUMERIC(19,4)), CAST(? AS NUMERIC(19,4)))"),
         {warehouse, goods, batch, Q(quantity), Q(price)});
}

// Every stock row, "公司|仓库|商品|发票号|数量|单价", sorted.
QStringList AllStock()
{
    QStringList rows = testsupport::QueryRows(MainConnection,
                                              Q("SELECT 公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价 FROM 库存信息"));
    rows.sort();
    return rows;
}

// Documents of the fixture's user, posted at once, in warehouse `w`.
std::optional<QString> Receive(const QString &number, const QString &w, std::vector<EntryLine> lines,
                               const QString &invoice)
{
    EntryDraft d = DraftOf(number, std::move(lines));
    d.warehouse = w;
    d.invoice = invoice;
    return SavePosted(StockInKind(), d);
}
std::optional<QString> Sell(const QString &number, const QString &w, std::vector<EntryLine> lines)
{
    EntryDraft d = DraftOf(number, std::move(lines));
    d.warehouse = w;
    return SavePosted(SalesKind(), d);
}
// A sales return of goods sold from batch `batch`: its lines come back
// into the batch of the sale's number.
std::optional<QString> TakeReturn(const QString &number, const QString &w, std::vector<EntryLine> lines,
                                  const QString &batch)
{
    EntryDraft d = DraftOf(number, std::move(lines));
    d.warehouse = w;
    d.sourceNumber = batch;
    return SavePosted(SalesReturnKind(), d);
}

EntryLine Biscuits(const QString &quantity, const QString &price, const QString &batch, int grid = 0)
{
    EntryLine line = LineOf("13000012", "饼干", "", "", "", grid);
    line.quantity = quantity;
    line.price = price;
    line.batch = batch;
    return line;
}

} // namespace

// Each kind receives 3 @ 12.3457 into a batch of 5 @ 7.1 (8 @ 9.0671);
// taken back, the batch holds 5 @ 7.1 again (the value the line brought,
// taken out of the rounded average, would leave 7.0999), and whatever else
// the document moved is back as it was.
TEST(TakeBack, EveryArrivalGivesTheBatchBackExactly)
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
        {"入库单 posted at its final approval (the stored lines)", "80001", "13000012", "FP7",
         [](const QString &number) -> std::optional<QString> {
             Exec(MainConnection, Q("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, 发票号, 单据类型, "
                                    "状态) VALUES (?, '1000002', '80001', '2024-03-01 10:00:00', '2024-03-01', 'FP7', "
                                    "1, 1)"),
                  {number});
             Exec(MainConnection, Q("INSERT INTO 库房明细 (单据编号, 店面编号, 仓库编号, 商品编号, 数量, 单价, 状态, "
                                    "单据类型, 发票号) VALUES (?, '20001', '80001', '13000012', 3, 12.3457, 0, 1, "
                                    "'FP7')"),
                  {number});
             if (!MainConnection.BeginTrans())
                 return MainConnection.ErrorDescription();
             if (PostStoredDocumentLines(number)) {
                 MainConnection.RollbackTrans();
                 return Q("posting failed");
             }
             return MainConnection.CommitTrans() ? std::nullopt : std::optional<QString>(Q("commit failed"));
         }},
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
            const QStringList before = AllStock();
            for (const bool reverse : {true, false}) {
                SCOPED_TRACE(reverse ? "单据反冲" : "删除单据");
                const QString number = reverse ? Q("DJ001") : Q("DJ002");
                const std::optional<QString> failure = k.save(number);
                ASSERT_FALSE(failure) << S(*failure);
                ASSERT_EQ(BatchRow(Q(k.warehouse), Q(k.goods), Q(k.batch)), QStringList{Q("8|9.0671")});

                EXPECT_EQ(TakeBackDocument(reverse, number), 1);
                EXPECT_EQ(AllStock(), before);
            }
        }
    }
}

// What a batch of 5 @ 7.1 holds once a receipt is taken back, by what came
// between the two (reversed and deleted, on both backends). A large
// arrival rounds the average hard (5 @ 7.1 + 100000 @ 0.01 = 100005 @
// 0.0104): computed back, the batch would end at 8.0104. The receipt gives
// the batch back exactly when it still holds what the receipt left; when
// something else changed it, the value the receipt brought is taken out of
// it, that rounding included.
TEST(TakeBack, ALargeArrivalAndWhatCameBetween)
{
    // The receipt `number` into batch `batch` of warehouse `w`, then what
    // came between; the batch taken back is that of 饼干.
    using Story = std::function<void(const QString &number, const QString &w, const QString &batch)>;
    const auto receipt = [](const QString &number, const QString &w, const QString &batch) {
        ASSERT_FALSE(Receive(number, w, {Biscuits(Q("100000"), Q("0.01"), batch)}, batch));
        ASSERT_EQ(BatchRow(w, Q("13000012"), batch), QStringList{Q("100005|0.0104")});
    };
    const auto then = [receipt](std::function<void(const QString &number, const QString &w, const QString &batch)> more) {
        return Story([receipt, more](const QString &number, const QString &w, const QString &batch) {
            receipt(number, w, batch);
            more(number, w, batch);
        });
    };
    struct Case {
        const char *name;
        Story story;
        const char *expected; // the batch afterwards, 数量|单价
    };
    const Case cases[] = {
        {"nothing between", receipt, "5|7.1"},
        {"12345678901.2345 @ 0.0003, nothing between",
         [](const QString &number, const QString &w, const QString &batch) {
             ASSERT_FALSE(Receive(number, w, {Biscuits(Q("12345678901.2345"), Q("0.0003"), batch)}, batch));
             ASSERT_EQ(BatchRow(w, Q("13000012"), batch), QStringList{Q("12345678906.2345|0.0003")});
         },
         "5|7.1"},
        {"other goods into the same batch name between", then([](const QString &number, const QString &w, const QString &batch) {
             ASSERT_FALSE(Receive(number + Q("X"), w, {LineOf("13000010", "红茶", "7", "3", "")}, batch));
         }),
         "5|7.1"},
        {"another batch of the goods between", then([](const QString &number, const QString &w, const QString &batch) {
             ASSERT_FALSE(Receive(number + Q("X"), w, {Biscuits(Q("7"), Q("3"), batch + Q("X"))}, batch + Q("X")));
         }),
         "5|7.1"},
        {"a sale and its return at the batch's price between",
         then([](const QString &number, const QString &w, const QString &batch) {
             ASSERT_FALSE(Sell(number + Q("S"), w, {Biscuits(Q("40"), Q("9.5"), batch)}));
             ASSERT_FALSE(TakeReturn(number + Q("R"), w, {Biscuits(Q("40"), Q("0.0104"), batch)}, batch));
             ASSERT_EQ(BatchRow(w, Q("13000012"), batch), QStringList{Q("100005|0.0104")});
         }),
         "5|7.1"},
        {"a sale and a return at another price between: (100005 × 0.0124 − 1000) / 5",
         then([](const QString &number, const QString &w, const QString &batch) {
             ASSERT_FALSE(Sell(number + Q("S"), w, {Biscuits(Q("40"), Q("9.5"), batch)}));
             ASSERT_FALSE(TakeReturn(number + Q("R"), w, {Biscuits(Q("40"), Q("5"), batch)}, batch));
             ASSERT_EQ(BatchRow(w, Q("13000012"), batch), QStringList{Q("100005|0.0124")});
         }),
         "5|48.0124"},
        {"a sale between: (100002 × 0.0104 − 1000) / 2", then([](const QString &number, const QString &w, const QString &batch) {
             ASSERT_FALSE(Sell(number + Q("S"), w, {Biscuits(Q("3"), Q("9.5"), batch)}));
         }),
         "2|20.0104"},
        {"two lines of the receipt on the batch, taken back last first",
         [](const QString &number, const QString &w, const QString &batch) {
             ASSERT_FALSE(Receive(number, w, {Biscuits(Q("100000"), Q("0.01"), batch), Biscuits(Q("3"), Q("12.3457"), batch)},
                                  batch));
             ASSERT_EQ(BatchRow(w, Q("13000012"), batch), QStringList{Q("100008|0.0108")});
         },
         "5|7.1"},
        {"a receipt posted before its lines kept the batch", then([](const QString &number, const QString &, const QString &) {
             Exec(MainConnection, Q("UPDATE 库房明细 SET 过账前数量 = NULL, 过账前单价 = NULL, 过账后单价 = NULL "
                                    "WHERE 单据编号 = ?"),
                  {number});
         }),
         "5|8.0104"},
    };
    FOR_EACH_BACKEND(dialect)
    {
        // One database: each case and way takes its own batch.
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        int index = 0;
        for (const Case &k : cases) {
            SCOPED_TRACE(k.name);
            ++index;
            for (const bool reverse : {true, false}) {
                SCOPED_TRACE(reverse ? "单据反冲" : "删除单据");
                const QString batch = Q("K%1%2").arg(index).arg(reverse ? Q("R") : Q("D"));
                const QString number = Q("RK") + batch;
                SetBatch(kMain, Q("13000012"), batch, "5", "7.1");
                k.story(number, kMain, batch);
                if (HasFatalFailure())
                    return;
                // Whatever else came in stays.
                const auto others = [&batch] {
                    QStringList rows = AllStock();
                    rows.removeIf([&batch](const QString &row) { return row.contains(Q("|13000012|") + batch + Q("|")); });
                    return rows;
                };
                const QStringList before = others();
                EXPECT_EQ(TakeBackDocument(reverse, number), 1);
                EXPECT_EQ(BatchRow(kMain, Q("13000012"), batch), QStringList{Q(k.expected)});
                EXPECT_EQ(others(), before);
            }
        }
    }
}

// An assembly whose material and product share one batch: the material
// leaves it (5 @ 7.1 → 3 @ 7.1), the product comes in (→ 6 @ 9.7229).
// Taken back, the product leaves first and gives the batch its 7.1 back;
// then the material comes back at the batch's cost: 5 @ 7.1.
TEST(TakeBack, AnAssemblyOnOneBatchIsUndoneLastLineFirst)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        for (const bool reverse : {true, false}) {
            SCOPED_TRACE(reverse ? "单据反冲" : "删除单据");
            const QString w = reverse ? kMain : kSecond;
            SetBatch(w, Q("13000012"), Q(""), "5", "7.1");
            EntryDraft d = DraftOf(reverse ? Q("ZC1") : Q("ZC2"),
                                   {LineOf("13000012", "饼干", "2", "7.1", "", 0), LineOf("13000012", "饼干", "3", "12.3457", "", 1)});
            d.warehouse = w;
            ASSERT_FALSE(SavePosted(AssemblyKind(), d));
            ASSERT_EQ(BatchRow(w, Q("13000012"), Q("")), QStringList{Q("6|9.7229")});
            EXPECT_EQ(TakeBackDocument(reverse, d.number), 1);
            EXPECT_EQ(BatchRow(w, Q("13000012"), Q("")), QStringList{Q("5|7.1")});
        }
    }
}

// Each arrival line keeps the batch as its posting found and left it: an
// existing batch its 数量 and 单价 before and its 单价 after, a batch the
// line created 0 and no price before; an outbound line keeps nothing. A
// stocktake surplus onto a batch the stocktake opened at the counted price
// goes back to 0 at that price.
TEST(TakeBack, EachArrivalLineKeepsTheBatchItFoundAndLeft)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        const QString trace = Q("SELECT 商品编号, 数量, 过账前数量, 过账前单价, 过账后单价 FROM 库房明细 "
                                "WHERE 单据编号 = '%1' ORDER BY ID");
        ASSERT_FALSE(Receive(Q("RK1"), kMain, {Biscuits(Q("3"), Q("12.3457"), Q("B9")), LineOf("13000010", "红茶", "2", "6", "B9")},
                             Q("B9")));
        EXPECT_EQ(f.Rows(trace.arg(Q("RK1"))),
                  (QStringList{Q("13000012|3|1|3.5|10.1343"), Q("13000010|2|0|NULL|6")}));
        ASSERT_FALSE(Sell(Q("XS1"), kMain, {LineOf("13000010", "红茶", "1", "20", "B1")}));
        EXPECT_EQ(f.Rows(trace.arg(Q("XS1"))), QStringList{Q("13000010|-1|NULL|NULL|NULL")});

        ASSERT_FALSE(SaveCount(Q("PD1"), "13000011", "绿茶", "N1", "", "4", "8.5"));
        EXPECT_EQ(BatchRow(kMain, Q("13000011"), Q("N1")), QStringList{Q("4|8.5")});
        EXPECT_EQ(f.Rows(trace.arg(Q("PD1"))), QStringList{Q("13000011|4|0|8.5|8.5")});
        EXPECT_EQ(TakeBackDocument(true, Q("PD1")), 1);
        EXPECT_EQ(BatchRow(kMain, Q("13000011"), Q("N1")), QStringList{Q("0|8.5")});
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
            ASSERT_EQ(TakeBackDocument(true, number), 1);
            EXPECT_EQ(BatchRow(kMain, Q("13000012"), Q("FP7")), QStringList{Q("10|12.3457")});
        }
    }
}
