// Quantities, prices and amounts from the cell to the stored rows, exactly,
// on both backends: what a cell accepts is stored as it shows and posted as
// stored; what the databases cannot hold exactly (beyond 99999999999.9999)
// is refused in the cell with the limit's message, never altered; a batch
// holds exactly the sum of its posted lines after a run of large values; a
// posting that would pass the limit names the goods and the limit.

#include "documents/entrysave.h"
#include "shell/warehousemainwindow.h"
#include "tests/documents/entry/entrytesthelpers.h"
#include "tests/support/typing.h"

#include <QAction>

#include <functional>

using namespace entrytest;

namespace {

const QString kLimit = QStringLiteral("不能超过99999999999.9999（整数最多11位，小数最多4位）！");

// The stock-in window as a user opens it: 仓库管理 › 物品入库 › 其它入库.
EntryWindow *OpenStockInFromTheMenu(WarehouseMainWindow &main)
{
    QAction *menu = main.findChild<QAction *>(Q("仓库管理/物品入库/其它入库"));
    EXPECT_NE(menu, nullptr);
    if (!menu)
        return nullptr;
    menu->trigger();
    return qobject_cast<EntryWindow *>(ui::LoadedWindow(Q("StockInWindow")));
}

// Fills a stock-in window's header (主仓, the supplier, the in-method and
// the batch) and picks 绿茶 at `price`.
void FillGreenTeaReceipt(EntryWindow *w, const QString &batch, const QString &price)
{
    Choose(w, "CB_仓库", kMain);
    Choose(w, "CB_供应商", kSupplier);
    Choose(w, "CB_方式", kMethodIn);
    Edit(w, "Edit_发票号")->setText(batch);
    w->AddPickedGoodsRow(Goods(Q("13000011"), Q("绿茶"), price));
}

} // namespace

TEST(ExactNumbers, FromTheMenuWhatACellAcceptsIsStoredAndPostedAsShown)
{
    struct Case {
        const char *quantity;
        const char *price;
        const char *refusal;  // the cell's message; nullptr: accepted and saved
        const char *stored;   // 库房明细: 数量|单价, as the cells show them
        const char *onAccount; // 库单信息.记账
    };
    const Case cases[] = {
        // The largest value both backends hold exactly, and the first beyond.
        {"99999999999.9999", "0", nullptr, "99999999999.9999|0", "0"},
        {"100000000000", "1", "数量", nullptr, nullptr},
        // Shown by a double-based cell, but stored as ...4568: refused.
        {"1234567890123.4567", "1", "数量", nullptr, nullptr},
        {"1", "1234567890123.4567", "单价", nullptr, nullptr},
        {"12345678901.2345", "1.5", nullptr, "12345678901.2345|1.5", "18518518351.8518"},
        {"0.1", "0.2", nullptr, "0.1|0.2", "0.02"},
        {"3", "0.1", nullptr, "3|0.1", "0.3"},
        {"0.00005", "99999999999.9999", nullptr, "0.0001|99999999999.9999", "10000000"},
    };
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.t.connection(), Q("UPDATE 员工信息 SET 权限 = '55' WHERE 编号 = '1000002'"));
        WarehouseMainWindow main;
        int index = 0;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.quantity) + " @ " + c.price);
            EntryWindow *w = OpenStockInFromTheMenu(main);
            ASSERT_NE(w, nullptr);
            f.Flush();
            const QString batch = Q("X%1").arg(++index);
            FillGreenTeaReceipt(w, batch, Q("0"));
            if (c.refusal) {
                const bool quantityRefused = QString::fromUtf8(c.refusal) == Q("数量");
                if (!quantityRefused)
                    ASSERT_TRUE(EditCell(w, 1, "数量", Q(c.quantity)));
                const char *title = quantityRefused ? "数量" : "单价";
                const QString before = Column(w, title).at(0);
                f.boxes.ExpectMessage(Q(c.refusal) + kLimit, ui::Answer::OK);
                EXPECT_TRUE(EditCell(w, 1, title, Q(quantityRefused ? c.quantity : c.price)));
                // Refused, not altered: the cell keeps what it had.
                EXPECT_EQ(Column(w, title).at(0), before);
                w->close();
                f.Flush();
                continue;
            }
            ASSERT_TRUE(EditCell(w, 1, "单价", Q(c.price)));
            ASSERT_TRUE(EditCell(w, 1, "数量", Q(c.quantity)));
            const QString quantityShown = Column(w, "数量").at(0);
            const QString shown = quantityShown + Q("|") + Column(w, "单价").at(0);
            EXPECT_EQ(shown, Q(c.stored));
            EXPECT_EQ(Edit(w, "Edit_记账")->text(), Q(c.onAccount));

            const QString number = Edit(w, "Edit_单号")->text();
            f.boxes.ExpectMessage(Q("请确认本次入库明细是否正确,继续请点击是。"), ui::Answer::Yes);
            f.boxes.ExpectMessage(Q("入库单保存成功！"), ui::Answer::OK);
            Click(w, "Button_保存");
            f.Flush();
            EXPECT_EQ(f.Rows(Q("SELECT 数量, 单价 FROM 库房明细 WHERE 单据编号 = '") + number + Q("'")),
                      QStringList{shown});
            EXPECT_EQ(f.Rows(Q("SELECT 记账 FROM 库单信息 WHERE 编号 = '") + number + Q("'")),
                      QStringList{Q(c.onAccount)});
            EXPECT_EQ(f.Rows(Q("SELECT 数量 FROM 库存信息 WHERE 商品编号 = '13000011' AND 发票号 = '") + batch + Q("'")),
                      QStringList{quantityShown});
        }
    }
}

// Receipts and issues of large quantities into one batch: the batch holds
// exactly the sum of its stored lines, read digit by digit; a receipt that
// would take it beyond the limit is refused and changes nothing.
TEST(ExactNumbers, StockEqualsTheSumOfItsLinesAfterARunOfLargeValues)
{
    const char *run[] = {"+90000000000.1234", "-12345678901.2345", "+9999999999.9999", "-0.0001",
                         "+12345678901.1112", "-77777777777.7777", "+0.3",           "-0.1",
                         "+0.2",              "+67777777777.4464", "-0.4"};
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        int number = 0;
        for (const char *movement : run) {
            SCOPED_TRACE(movement);
            const bool in = movement[0] == '+';
            EntryWindow *w = in ? f.OpenIn() : f.OpenOut();
            ASSERT_TRUE(w);
            Choose(w, "CB_仓库", kMain);
            if (in) {
                FillGreenTeaReceipt(w, Q("大批"), Q("0.0001"));
            } else {
                Choose(w, "CB_方式", kMethodOut);
                w->SetDocumentReceiver(ReceiverKind::Partner, kSupplier, Q("O'Brien 商行"));
                w->AddPickedStockRow(Batch(Q("13000011"), Q("绿茶"), Q("0.0001"), Q("大批"), Q("99999999999.9999")));
            }
            ASSERT_TRUE(EditCell(w, 1, "数量", Q(movement + 1)));
            EntryDraft draft = w->ReadDraft();
            draft.number = Q("D%1").arg(++number);
            w->close();
            f.Flush();
            const EntryWriteResult result =
                WriteEntryDocument(in ? StockInKind() : StockOutKind(), draft, Q("2024-03-01 10:00:00"), EntryFlow{});
            ASSERT_TRUE(result.ok()) << S(result.text);
        }

        // The lines as stored, summed exactly; the batch as posted.
        db::Recordset lines;
        lines.ActiveConnection(&MainConnection);
        ASSERT_TRUE(lines.Open(Q("SELECT 数量 FROM 库房明细 WHERE 商品编号 = '13000011' AND 发票号 = '大批'")));
        base::Decimal sum;
        int count = 0;
        for (; !lines.Eof(); lines.MoveNext(), ++count)
            sum += lines.Fields(0).ToDecimal();
        EXPECT_EQ(count, int(std::size(run)));
        EXPECT_EQ(sum.ToText(), Q("89999999999.6686"));
        const QStringList stock =
            f.Rows(Q("SELECT 数量 FROM 库存信息 WHERE 商品编号 = '13000011' AND 发票号 = '大批'"));
        EXPECT_EQ(stock, QStringList{sum.ToText()});

        // One more receipt would take the batch beyond what is held exactly.
        EntryWindow *w = f.OpenIn();
        ASSERT_TRUE(w);
        FillGreenTeaReceipt(w, Q("大批"), Q("0"));
        ASSERT_TRUE(EditCell(w, 1, "数量", Q("10000000000.3314")));
        EntryDraft draft = w->ReadDraft();
        draft.number = Q("D-over");
        w->close();
        f.Flush();
        const EntryWriteResult over = WriteEntryDocument(StockInKind(), draft, Q("2024-03-01 10:00:00"), EntryFlow{});
        EXPECT_FALSE(over.ok());
        EXPECT_EQ(f.Rows(Q("SELECT 数量 FROM 库存信息 WHERE 商品编号 = '13000011' AND 发票号 = '大批'")), stock);
        EXPECT_EQ(f.Rows(Q("SELECT 编号 FROM 库单信息 WHERE 编号 = 'D-over'")), QStringList{});
    }
}

// The cash field and the document's on-account amount are held exactly as
// well: a cash amount beyond the limit refuses the save.
TEST(ExactNumbers, CashAndOnAccountAreExactOrRefused)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        for (const bool tooLarge : {false, true}) {
            SCOPED_TRACE(tooLarge ? "too large" : "exact");
            EntryWindow *w = f.OpenIn();
            ASSERT_TRUE(w);
            FillGreenTeaReceipt(w, Q("现金"), Q("1"));
            ASSERT_TRUE(EditCell(w, 1, "数量", Q("99999999999.9999")));
            Edit(w, "Edit_现金付款")->setText(tooLarge ? Q("1234567890123.4567") : Q("0.0001"));
            const QString number = Edit(w, "Edit_单号")->text();
            if (tooLarge) {
                // Refused by the field before anything is asked.
                f.boxes.ExpectMessage(Q("现金付款") + kLimit, ui::Answer::OK);
                Click(w, "Button_保存");
                EXPECT_EQ(f.Documents(), 1);
                EXPECT_EQ(f.Rows(Q("SELECT 编号 FROM 库单信息 WHERE 编号 = '") + number + Q("'")), QStringList{});
                w->close();
                f.Flush();
                continue;
            }
            EXPECT_EQ(Edit(w, "Edit_记账")->text(), Q("99999999999.9998"));
            f.boxes.ExpectMessage(Q("请确认本次入库明细是否正确,继续请点击是。"), ui::Answer::Yes);
            f.boxes.ExpectMessage(Q("入库单保存成功！"), ui::Answer::OK);
            Click(w, "Button_保存");
            f.Flush();
            EXPECT_EQ(f.Rows(Q("SELECT 现付金额, 记账 FROM 库单信息 WHERE 编号 = '") + number + Q("'")),
                      QStringList{Q("0.0001|99999999999.9998")});
        }
    }
}

// A posting that would take a batch's quantity, or a line's amount, beyond
// the limit: the box names the action and the goods, then the limit in the
// shared wording; nothing is stored.
TEST(ExactNumbers, PostingsBeyondTheLimitNameTheGoodsAndTheLimit)
{
    struct Case {
        const char *name;
        const char *batchAtTheLimit; // "仓库|商品|发票号" set to 99999999999.9999 first; nullptr: none
        std::function<std::optional<QString>()> save;
        const char *text;
        const char *field; // of the limit line
    };
    const Case cases[] = {
        {"a stock-in of the limit into a batch that holds 6", nullptr,
         [] {
             return SavePosted(StockInKind(),
                               DraftOf(Q("DJ900"), {LineOf("13000011", "绿茶", "99999999999.9999", "0.5", "")}));
         },
         "更新商品信息库存信息出错:绿茶", "库存数量"},
        {"a transfer into a batch at the limit", "80002|13000010|B1",
         [] { return SavePosted(TransferKind(), DraftOf(Q("DJ900"), {LineOf("13000010", "红茶", "1", "12", "B1")})); },
         "更新物品库存信息出错:'红茶", "库存数量"},
        {"an assembly's product into a batch at the limit", "80001|13000012|",
         [] {
             return SavePosted(AssemblyKind(), DraftOf(Q("DJ900"), {LineOf("13000011", "绿茶", "1", "8", "", 0),
                                                                  LineOf("13000012", "饼干", "1", "0", "", 1)}));
         },
         "更新商品库存信息出错:'饼干", "库存数量"},
        {"a stocktake count the cell takes whose amount is beyond the limit", nullptr,
         [] { return SaveCount(Q("PDD900"), "13000011", "绿茶", "", "6", "99999999999", "8"); }, "更新商品信息库存信息出错:绿茶", "金额"},
    };
    FOR_EACH_BACKEND(dialect)
    {
        for (const Case &k : cases) {
            SCOPED_TRACE(k.name);
            EntryFixture f(dialect);
            ASSERT_TRUE(f.ok()) << f.error();
            if (k.batchAtTheLimit) {
                const QStringList key = Q(k.batchAtTheLimit).split(u'|');
                Exec(f.t.connection(), Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) "
                                         "VALUES ('20001', ?, ?, ?, 99999999999.9999, 0)"),
                     {key[0], key[1], key[2]});
            }
            const QStringList stock = f.Stock();

            EXPECT_EQ(k.save().value_or(QString()), Q(k.text) + Q("\r\n") + Q(k.field) + kLimit);
            EXPECT_FALSE(MainConnection.InTransaction());
            EXPECT_EQ(f.Documents(), 0);
            EXPECT_EQ(f.Lines(), 0);
            EXPECT_EQ(f.Stock(), stock);
        }
    }
}

// 仓库管理 › 物品入库 › 其它入库, as a user goes: 99999999999.9999 of 绿茶
// into its batch '' that holds 6 is refused naming the goods and the limit;
// a picked price beyond the limit (a catalogue price the cells never saw)
// is named at 保存 although the quantity is still empty.
TEST(ExactNumbers, FromTheMenuAStockInBeyondTheLimitSaysWhy)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.t.connection(), Q("UPDATE 员工信息 SET 权限 = '55' WHERE 编号 = '1000002'"));
        const QStringList stock = f.Stock();
        WarehouseMainWindow main;
        {
            EntryWindow *w = OpenStockInFromTheMenu(main);
            ASSERT_NE(w, nullptr);
            f.Flush();
            FillGreenTeaReceipt(w, QString(), Q("0"));
            ASSERT_TRUE(EditCell(w, 1, "数量", Q("99999999999.9999")));
            f.boxes.ExpectMessage(Q("请确认本次入库明细是否正确,继续请点击是。"), ui::Answer::Yes);
            f.boxes.ExpectMessage(Q("更新商品信息库存信息出错:绿茶\r\n库存数量") + kLimit, ui::Answer::OK);
            Click(w, "Button_保存");
            EXPECT_TRUE(w->isVisible());
            w->close();
            f.Flush();
        }
        {
            EntryWindow *w = OpenStockInFromTheMenu(main);
            ASSERT_NE(w, nullptr);
            f.Flush();
            FillGreenTeaReceipt(w, Q("P1"), Q("100000000000"));
            f.boxes.ExpectMessage(Q("请确认本次入库明细是否正确,继续请点击是。"), ui::Answer::Yes);
            f.boxes.ExpectMessage(Q("单价") + kLimit, ui::Answer::OK);
            Click(w, "Button_保存");
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(Grid(w)->Col(), w->ColumnByTitle(Q("单价")));
            w->close();
            f.Flush();
        }
        EXPECT_EQ(f.Documents(), 0);
        EXPECT_EQ(f.Lines(), 0);
        EXPECT_EQ(f.Stock(), stock);
    }
}

// 仓库管理 › 物品入库 › 其它入库, the cash paid typed as a user types it:
// a text the field cannot store exactly is refused when the field is left
// and again at the save, and nothing is stored; anything else is stored as
// the field then shows it (a negative cash still becomes "0" at once, an
// empty field is 0).
TEST(ExactNumbers, FromTheMenuTheCashPaidIsStoredAsShownOrRefusedWhereTyped)
{
    const QString notANumber = Q("现金付款必须是不小于0的数字！");
    struct Case {
        QString typed;
        QString refusal; // empty: taken
        const char *stored; // 现付金额|记账 (the lines come to 20)
    };
    const Case cases[] = {
        {Q("abc"), notANumber, nullptr},
        {Q("１２"), QString(), "12|8"},
        {Q("１，５"), notANumber, nullptr},
        {Q("1,5"), notANumber, nullptr},
        {Q("100000000000"), Q("现金付款") + kLimit, nullptr},
        {QString(), QString(), "0|20"},
        {Q("-1"), QString(), "0|20"},
        {Q("0"), QString(), "0|20"},
        {Q("1e3"), QString(), "1000|-980"},
        {Q("0.00004"), QString(), "0|20"},
        {Q("2.00005"), QString(), "2.0001|17.9999"},
        {Q("99999999999.9999"), QString(), "99999999999.9999|-99999999979.9999"},
        {Q("1") + QChar(0) + Q("2"), QString(), "12|8"},
    };
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    Exec(f.t.connection(), Q("UPDATE 员工信息 SET 权限 = '55' WHERE 编号 = '1000002'"));
    WarehouseMainWindow main;
    for (const Case &c : cases) {
        SCOPED_TRACE(S(c.typed));
        EntryWindow *w = OpenStockInFromTheMenu(main);
        ASSERT_NE(w, nullptr);
        f.Flush();
        FillGreenTeaReceipt(w, Q("现金"), Q("2"));
        ASSERT_TRUE(EditCell(w, 1, "数量", Q("10")));
        QLineEdit *cash = Edit(w, "Edit_现金付款");
        const QString number = Edit(w, "Edit_单号")->text();
        if (!c.refusal.isEmpty())
            f.boxes.ExpectMessage(c.refusal, ui::Answer::OK);
        testsupport::TypeInto(cash, c.typed);
        testsupport::LeaveField(cash);
        EXPECT_TRUE(f.boxes.Clean()) << S(f.boxes.Problems().join(QLatin1Char('\n')));
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(cash->text(), c.typed);
            // Again at the save, before anything is asked or written.
            f.boxes.ExpectMessage(c.refusal, ui::Answer::OK);
            Click(w, "Button_保存");
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(f.Rows(Q("SELECT 编号 FROM 库单信息 WHERE 编号 = '") + number + Q("'")), QStringList{});
            w->close();
            f.Flush();
            continue;
        }
        const QString shown = cash->text();
        f.boxes.ExpectMessage(Q("请确认本次入库明细是否正确,继续请点击是。"), ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("入库单保存成功！"), ui::Answer::OK);
        Click(w, "Button_保存");
        f.Flush();
        const QStringList stored = f.Rows(Q("SELECT 现付金额, 记账 FROM 库单信息 WHERE 编号 = '") + number + Q("'"));
        EXPECT_EQ(stored, QStringList{Q(c.stored)});
        // Stored as the field showed it (an empty field is 0).
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(base::Decimal::Read(shown).ToText(), stored.front().section(QLatin1Char('|'), 0, 0));
        if (!shown.isEmpty())
            EXPECT_TRUE(base::ReadTypedNumber(shown, base::NumberRule::NotNegative).value);
    }
    EXPECT_EQ(f.Documents(), 9);
}
