// The entry window: creation and first show, picking, editing, totals and
// cash, deleting, the outbound grid, the prefill of the document lists and
// printing. Driven through object names; boxes answered by a DialogRecorder.

#include "basedata/basedatawindows.h"
#include "basedata/goodswindow.h"
#include "components/report/preview.h"
#include "components/report/report.h"
#include "services/showtime.h"
#include "tests/documents/entry/entrytesthelpers.h"

#include <QAction>
#include <QHeaderView>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QToolBar>

using namespace entrytest;

namespace {

// Keeps the display order, so the list comparisons in the tests pin the order of the entries as
// well as their texts.
QStringList ComboTexts(QComboBox *c)
{
    QStringList texts;
    for (int i = 0; i < c->count(); ++i)
        texts << c->itemText(i);
    return texts;
}

// row counts as FlexGrid does, with the title as row 0, so the model index is row - 1. The view
// must be laid out before visualRect gives a usable cell, which is why callers wait for the window
// to be exposed. A failed ASSERT leaves only this helper; the calling test runs on.
void DoubleClickRow(grid::FlexGrid *g, int row)
{
    QTableView *view = g->view();
    const QRect cell = view->visualRect(view->model()->index(row - 1, 0));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

// Matches the whole cell text and starts at row 1, so the title is not found by accident. The
// result is -1 without a match, and callers assert a row above 0 before they click on it.
int RowWith(grid::FlexGrid *g, const QString &text, int col = 0)
{
    for (int r = 1; r < g->Rows(); ++r)
        if (g->TextMatrix(r, col) == text)
            return r;
    return -1;
}

} // namespace

// Number, handler, the user's warehouses and the methods of the window's
// direction, nothing selected; a single visible warehouse is selected.
TEST(EntryWindow, CreationAndFirstShow)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        const QString day = QDate::currentDate().toString(QStringLiteral("yyMMdd"));

        EntryWindow *in = f.OpenIn();
        ASSERT_TRUE(in);
        EXPECT_EQ(in->windowTitle(), Q("物品入库"));
        EXPECT_EQ(Control<QLabel>(in, "标签7")->text(), Q("入库单"));
        // The number is a prefix for the direction, the day as yyMMdd and a three-digit counter:
        // on 5 March 2024 the first stock-in would be RKD240305001. The stock-out below also gets
        // 001, so the two directions count separately.
        EXPECT_EQ(Edit(in, "Edit_单号")->text(), Q("RKD") + day + Q("001"));
        EXPECT_EQ(Edit(in, "Edit_经手人")->text(), Q("张三"));
        EXPECT_TRUE(Edit(in, "Edit_经手人")->isReadOnly());
        EXPECT_TRUE(Edit(in, "Edit_记账")->isReadOnly());
        EXPECT_EQ(ComboTexts(Combo(in, "CB_仓库")), (QStringList{Q("主仓"), Q("副仓")}));
        // With two warehouses visible the window must not choose one for the user; index -1 is the
        // empty selection. The last part of this test covers the opposite case.
        EXPECT_EQ(Combo(in, "CB_仓库")->currentIndex(), -1);
        EXPECT_EQ(ComboTexts(Combo(in, "CB_方式")), (QStringList{Q("采购入库"), Q("赠送入库")}));
        EXPECT_EQ(Combo(in, "CB_方式")->currentIndex(), -1);
        EXPECT_EQ(ComboTexts(Combo(in, "CB_供应商")), (QStringList{Q("供货商"), Q("O'Brien 商行"), Q("远方公司")}));
        EXPECT_EQ(Combo(in, "CB_供应商")->currentIndex(), -1);
        EXPECT_EQ(Grid(in)->Rows(), 1);
        EXPECT_EQ(Grid(in)->FormatString(), Q("行号|编号|名称|规格|单位|数量|单价|金额|摘要"));
        EXPECT_TRUE(Grid(in)->ColHidden(1));
        EXPECT_EQ(Grid(in)->ColFormat(in->ColumnByTitle(Q("单价"))), Q("0#.##"));
        // The two directions have different controls: the receiver's field exists only on the
        // stock-out, the supplier box and the invoice field only on the stock-in. findChild
        // returns null for a control that was not created.
        EXPECT_EQ(in->findChild<QLineEdit *>(Q("Edit_收货方")), nullptr);

        EntryWindow *out = f.OpenOut();
        ASSERT_TRUE(out);
        EXPECT_EQ(out->windowTitle(), Q("物品出库"));
        EXPECT_EQ(Control<QLabel>(out, "标签7")->text(), Q("出库单"));
        EXPECT_EQ(Edit(out, "Edit_单号")->text(), Q("CKD") + day + Q("001"));
        EXPECT_EQ(ComboTexts(Combo(out, "CB_方式")), (QStringList{Q("领用出库"), Q("报废出库")}));
        EXPECT_TRUE(Edit(out, "Edit_收货方")->isReadOnly());
        EXPECT_EQ(out->findChild<QComboBox *>(Q("CB_供应商")), nullptr);
        EXPECT_EQ(out->findChild<QLineEdit *>(Q("Edit_发票号")), nullptr);
        EXPECT_TRUE(Grid(out)->ColHidden(out->ColumnByTitle(Q("库存数量"))));
        EXPECT_TRUE(Grid(out)->ColHidden(out->ColumnByTitle(Q("编号"))));
        out->close();
        f.Flush();

        // One visible warehouse: it is chosen.
        Exec(f.t.connection(), Q("DELETE FROM 仓库查看权限 WHERE 仓库编号 = '80002'"));
        // A new window is needed here because the earlier one was filled while both warehouses
        // were still permitted.
        out = f.OpenOut();
        ASSERT_TRUE(out);
        EXPECT_EQ(ComboTexts(Combo(out, "CB_仓库")), QStringList{Q("主仓")});
        EXPECT_EQ(Combo(out, "CB_仓库")->currentIndex(), 0);
    }
}

// The document date saved today comes back; one saved yesterday does not.
TEST(EntryWindow, RemembersTheDocumentDateForOneDay)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    const QDate lastWeek = QDate::currentDate().addDays(-7);
    // savedOn is the day the entry was written and expected is the date the new window must show;
    // the remembered date itself is last week in both cases.
    struct Case {
        const char *name;
        QString savedOn;
        QDate expected;
    };
    for (const Case &c : {Case{"saved today", Today(), lastWeek}, Case{"saved yesterday", Today(-1), QDate::currentDate()}}) {
        SCOPED_TRACE(c.name);
        {
            // The inner block matters: the QSettings destructor writes pending values to the file,
            // so they are on disk before OpenIn creates the window.
            QSettings ini(ShowTimeFilePath(), QSettings::IniFormat);
            // A date a week back cannot be mistaken for the default of today, so the two outcomes
            // stay distinguishable.
            ini.setValue(QStringLiteral("time/Default"), lastWeek.toString(QStringLiteral("yyyy-MM-dd")));
            ini.setValue(QStringLiteral("time/Today"), c.savedOn);
        }
        EntryWindow *w = f.OpenIn();
        ASSERT_TRUE(w);
        EXPECT_EQ(Control<QDateEdit>(w, "Time_日期")->date(), c.expected);
        w->close();
        f.Flush();
    }
}

// Same goods twice without quantity: one row; a package's members add their
// quantities; a merge keeps the row's own (edited) price.
TEST(EntryWindow, PickingMergesByGoods)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    EntryWindow *w = f.OpenIn();
    ASSERT_TRUE(w);

    w->AddPickedGoodsRow(Goods(Q("13000010"), Q("红茶"), Q("12.5"), QString(), Q("特级")));
    // The second pick has no quantity either, so there is nothing to add: the row stays single and
    // its 数量 stays empty instead of turning into 0.
    w->AddPickedGoodsRow(Goods(Q("13000010"), Q("红茶"), Q("12.5"), QString(), Q("特级")));
    EXPECT_EQ(Column(w, "名称"), QStringList{Q("红茶")});
    EXPECT_EQ(Column(w, "摘要"), QStringList{Q("特级")});
    EXPECT_EQ(Column(w, "数量"), QStringList{QString()});

    // A package of 2 × 绿茶 and 3 × 饼干, picked twice.
    for (int i = 0; i < 2; ++i) {
        w->AddPickedGoodsRow(Goods(Q("13000011"), Q("绿茶"), Q("8"), Q("2")));
        w->AddPickedGoodsRow(Goods(Q("13000012"), Q("饼干"), Q("3.75"), Q("3")));
    }
    EXPECT_EQ(Column(w, "行号"), (QStringList{Q("1"), Q("2"), Q("3")}));
    EXPECT_EQ(Column(w, "数量"), (QStringList{QString(), Q("4"), Q("6")}));
    // The second round doubles the quantities: 2 + 2 = 4 at 8 gives 32, and 3 + 3 = 6 at 3.75
    // gives 22.5. 红茶 has no quantity, so its amount is empty and adds nothing to the totals of 10
    // and 54.5.
    EXPECT_EQ(Column(w, "金额"), (QStringList{QString(), Q("32"), Q("22.5")}));
    EXPECT_EQ(w->statusText(0), Q("数量：10"));
    EXPECT_EQ(w->statusText(1), Q("金额：54.5"));

    // The price of 绿茶 edited to 7: the next merge counts with 7, not the list price.
    EXPECT_TRUE(EditCell(w, 2, "单价", Q("7")));
    w->AddPickedGoodsRow(Goods(Q("13000011"), Q("绿茶"), Q("8"), Q("1")));
    EXPECT_EQ(Column(w, "数量").at(1), Q("5"));
    // 4 + 1 = 5 at the edited price of 7 gives 35, and with 22.5 for 饼干 the total is 57.5. Had the
    // merge taken the picked price of 8, the line would show 40 and the total 62.5.
    EXPECT_EQ(Column(w, "金额").at(1), Q("35"));
    EXPECT_EQ(w->statusText(1), Q("金额：57.5"));
}

// 数量 and 单价 edits update 金额, both panels and 记账 at once; other cells
// refuse the edit.
TEST(EntryWindow, EditingRecalculatesAndGuardsCells)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    EntryWindow *w = f.OpenIn();
    ASSERT_TRUE(w);
    w->AddPickedGoodsRow(Goods(Q("13000010"), Q("红茶"), Q("0.1")));
    w->AddPickedGoodsRow(Goods(Q("13000011"), Q("绿茶"), Q("8")));
    EXPECT_TRUE(EditCell(w, 1, "数量", Q("3")));
    // Cash is entered after the quantity because any cash is set back to 0 while the lines total
    // 0. The amount is 0.3, so 0.3 - 2 leaves -1.7 in 记账.
    Edit(w, "Edit_现金付款")->setText(Q("2"));
    // 3 × 0.1 in binary floating point is slightly more than 0.3, so this also checks that no such
    // remainder reaches the cell, the panel or 记账.
    EXPECT_EQ(Column(w, "金额").at(0), Q("0.3"));
    EXPECT_EQ(w->statusText(0), Q("数量：3"));
    EXPECT_EQ(w->statusText(1), Q("金额：0.3"));
    EXPECT_EQ(Edit(w, "Edit_记账")->text(), Q("-1.7"));

    EXPECT_TRUE(EditCell(w, 2, "数量", Q("1.5")));
    EXPECT_TRUE(EditCell(w, 2, "单价", Q("8.333")));
    // 1.5 × 8.333 = 12.4995, kept to four decimals in the cell. With the first line's 0.3 the
    // total is 12.7995: the panel shows it rounded as 12.8, while 记账 works from the unrounded
    // figure, 12.7995 - 2 = 10.7995.
    EXPECT_EQ(Column(w, "金额").at(1), Q("12.4995"));
    EXPECT_EQ(w->statusText(0), Q("数量：4.5"));
    EXPECT_EQ(w->statusText(1), Q("金额：12.8"));
    EXPECT_EQ(Edit(w, "Edit_记账")->text(), Q("10.7995"));

    // A text that is no quantity is refused in the cell (see
    // NumberCellsRefuseWhatCannotBeStored): the line stays as it was.
    f.boxes.ExpectMessage(Q("数量必须是大于0的数字！"), ui::Answer::OK);
    // EditCell returns true although the text is refused: the result tells whether the cell can be
    // edited at all, not whether the value was accepted. The locked cells below return false and
    // show no message.
    EXPECT_TRUE(EditCell(w, 2, "数量", Q("abc")));
    EXPECT_EQ(Column(w, "数量").at(1), Q("1.5"));
    EXPECT_EQ(Column(w, "金额").at(1), Q("12.4995"));

    for (const char *title : {"名称", "金额", "行号", "规格"}) {
        SCOPED_TRACE(title);
        const QString before = Column(w, title).at(0);
        EXPECT_FALSE(EditCell(w, 1, title, Q("x")));
        EXPECT_EQ(Column(w, title).at(0), before);
    }
    EXPECT_TRUE(EditCell(w, 1, "摘要", Q("备注'1")));
}

// 数量 and 单价 take only what can be stored exactly: a refused text shows
// the cell's message (naming the limit for a number beyond it) and the
// previous text comes back; more than 4 decimals are rounded in the cell.
// The same rule on the stock-in and the stock-out.
TEST(EntryWindow, NumberCellsRefuseWhatCannotBeStored)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    const QString quantityRefused = Q("数量必须是大于0的数字！");
    const QString priceRefused = Q("单价必须是不小于0的数字！");
    const QString limit = Q("不能超过99999999999.9999（整数最多11位，小数最多4位）！");
    // Refused and BeyondLimit both bring the previous text back and differ only in the message:
    // the first names the rule of the column, the second the largest number that can be stored.
    enum Outcome { Kept, Refused, BeyondLimit };
    struct Case {
        const char *title;
        const char *typed;
        Outcome outcome;
        // Null means that the cell must show the text it had before the edit.
        const char *kept;
    };
    // 1e400 overflows a double but is still written as a number, so it gets the limit message,
    // while the word inf is no number and gets the plain refusal. Rounding comes before the check
    // for 0: 0.00004 becomes 0 and is refused, 0.00005 becomes 0.0001 and is kept. A price may be
    // 0, a quantity may not.
    const Case cases[] = {
        {"数量", "abc", Refused, nullptr},
        {"数量", "-5", Refused, nullptr},
        {"数量", "0", Refused, nullptr},
        {"数量", "", Refused, nullptr},
        {"数量", "inf", Refused, nullptr},
        {"数量", "1e400", BeyondLimit, nullptr},
        {"数量", "1e15", BeyondLimit, nullptr},
        {"数量", "99999999999999999", BeyondLimit, nullptr},
        {"数量", "1234567890123.4567", BeyondLimit, nullptr},
        {"数量", "0.00004", Refused, nullptr}, // 0 once kept to 4 decimals
        {"数量", "0.00005", Kept, "0.0001"},
        {"数量", "2.5", Kept, "2.5"},
        {"单价", "-1", Refused, nullptr},
        {"单价", "abc", Refused, nullptr},
        {"单价", "1e400", BeyondLimit, nullptr},
        {"单价", "1e15", BeyondLimit, nullptr},
        {"单价", "100000000000", BeyondLimit, nullptr},
        {"单价", "0", Kept, "0"},
        {"单价", "12.34567", Kept, "12.3457"},
        {"单价", "99999999999.9999", Kept, "99999999999.9999"},
    };
    for (const bool out : {false, true}) {
        EntryWindow *w = out ? f.OpenOut() : f.OpenIn();
        ASSERT_TRUE(w);
        // The batch has a stock of 10, more than any quantity accepted in this test, so the
        // stock-out never meets its stock limit here and both directions can share the same table.
        if (out)
            w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("10")));
        else
            w->AddPickedGoodsRow(Goods(Q("13000010"), Q("红茶"), Q("12")));
        // With a quantity of 1 the amount equals the price, so the largest storable price can be
        // accepted without the amount going over its own limit.
        ASSERT_TRUE(EditCell(w, 1, "数量", Q("1")));
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(out ? "out " : "in ") + c.title + " '" + c.typed + "'");
            const QString title = QString::fromUtf8(c.title);
            // Read before the edit, since a refused text must restore exactly this. The expected
            // box is also registered before the edit, because the message appears while the edit
            // is being handled.
            const QString before = Column(w, c.title).at(0);
            if (c.outcome == BeyondLimit)
                f.boxes.ExpectMessage(title + limit, ui::Answer::OK);
            else if (c.outcome == Refused)
                f.boxes.ExpectMessage(title == Q("数量") ? quantityRefused : priceRefused, ui::Answer::OK);
            EXPECT_TRUE(EditCell(w, 1, c.title, Q(c.typed)));
            EXPECT_EQ(Column(w, c.title).at(0), c.kept ? Q(c.kept) : before);
            if (c.outcome != Kept)
                EXPECT_EQ(f.boxes.LastMessage()->request.icon, ui::Icon::Information);
            // Every case starts again from 1 at 12, so a value kept by one case cannot change the
            // amount or the previous text in the next.
            ASSERT_TRUE(EditCell(w, 1, "数量", Q("1")));
            ASSERT_TRUE(EditCell(w, 1, "单价", Q("12")));
        }
        // The amount must be held exactly as well: 2 × 99,999,999,999.9999
        // is refused in whichever cell makes it, with the amount's limit.
        const QString amountRefused = Q("金额") + limit;
        // The loop leaves the quantity at 1, so this price puts the amount exactly on the limit,
        // which is still allowed. A quantity of 2 would give 199999999999.9998, so that edit is
        // refused and both quantity and amount stay.
        ASSERT_TRUE(EditCell(w, 1, "单价", Q("99999999999.9999")));
        f.boxes.ExpectMessage(amountRefused, ui::Answer::OK);
        EXPECT_TRUE(EditCell(w, 1, "数量", Q("2")));
        EXPECT_EQ(Column(w, "数量").at(0), Q("1"));
        EXPECT_EQ(Column(w, "金额").at(0), Q("99999999999.9999"));
        // The price goes down before the quantity goes up; the other way round, the quantity of 2
        // would be refused again. The same product is then reached from the price cell, and the
        // line stays at 2 × 1 = 2.
        ASSERT_TRUE(EditCell(w, 1, "单价", Q("1")));
        ASSERT_TRUE(EditCell(w, 1, "数量", Q("2")));
        f.boxes.ExpectMessage(amountRefused, ui::Answer::OK);
        EXPECT_TRUE(EditCell(w, 1, "单价", Q("99999999999.9999")));
        EXPECT_EQ(Column(w, "单价").at(0), Q("1"));
        EXPECT_EQ(Column(w, "金额").at(0), Q("2"));
        w->close();
        f.Flush();
    }
}

// Cash: negative, or any cash while the lines total 0, goes back to "0";
// overpaying is allowed.
TEST(EntryWindow, CashRule)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    // total is typed as the price of a single piece, so it is also the sum of the lines. after is
    // the cash left in the field and onAccount is total minus that cash.
    struct Case {
        const char *total;
        const char *typed;
        const char *after;
        const char *onAccount;
    };
    // A refused -1 leaves 10 - 0 = 10 on account; 5 against a total of 0 falls back to 0; 3 of 10
    // leaves 7; and 20 for 10 is kept and gives -10.
    const Case cases[] = {{"10", "-1", "0", "10"}, {"0", "5", "0", "0"}, {"10", "3", "3", "7"}, {"10", "20", "20", "-10"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.total) + " / " + c.typed);
        EntryWindow *w = f.OpenIn();
        ASSERT_TRUE(w);
        w->AddPickedGoodsRow(Goods(Q("13000010"), Q("红茶"), Q("1")));
        EXPECT_TRUE(EditCell(w, 1, "数量", Q("1")));
        EXPECT_TRUE(EditCell(w, 1, "单价", Q(c.total)));
        // The total has to be in place first, because the rule compares the cash with the lines at
        // the moment the text is set.
        Edit(w, "Edit_现金付款")->setText(Q(c.typed));
        EXPECT_EQ(Edit(w, "Edit_现金付款")->text(), Q(c.after));
        EXPECT_EQ(Edit(w, "Edit_记账")->text(), Q(c.onAccount));
        w->close();
        f.Flush();
    }
}

// The merge of a pick and the totals stay right whatever changed the grid
// between two picks: a deleted row, a sort, an edit, a changed title.
TEST(EntryWindow, PicksMergeIntoTheRightRowAfterTheGridChanged)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    EntryWindow *w = f.OpenIn();
    ASSERT_TRUE(w);
    grid::FlexGrid *g = Grid(w);
    w->AddPickedGoodsRow(Goods(Q("13000010"), Q("红茶"), Q("1"), Q("1")));
    w->AddPickedGoodsRow(Goods(Q("13000011"), Q("绿茶"), Q("2"), Q("1")));
    w->AddPickedGoodsRow(Goods(Q("13000012"), Q("饼干"), Q("4"), Q("1")));

    g->Row(1);
    f.boxes.ExpectMessage(Q("是否要删除选中的项目"), ui::Answer::Yes);
    Click(w, "Button_删除");
    // Deleting 红茶 moved 饼干 from row 3 to row 2, so a row number remembered from the earlier pick
    // would miss it. The merge gives 1 + 2 = 3, and the totals are 1 + 3 = 4 pieces and 2 + 12 =
    // 14.
    w->AddPickedGoodsRow(Goods(Q("13000012"), Q("饼干"), Q("4"), Q("2")));
    EXPECT_EQ(Column(w, "名称"), (QStringList{Q("绿茶"), Q("饼干")}));
    EXPECT_EQ(Column(w, "数量"), (QStringList{Q("1"), Q("3")}));
    EXPECT_EQ(w->statusText(0), Q("数量：4"));
    EXPECT_EQ(w->statusText(1), Q("金额：14"));

    g->SortByColumn(w->ColumnByTitle(Q("数量")), grid::SortNumericDescending);
    EXPECT_EQ(Column(w, "名称"), (QStringList{Q("饼干"), Q("绿茶")}));
    // The sort put 绿茶 in row 2. Adding 5 to its 1 must change that row and leave 饼干 alone: 6 × 2 +
    // 3 × 4 = 24.
    w->AddPickedGoodsRow(Goods(Q("13000011"), Q("绿茶"), Q("2"), Q("5")));
    EXPECT_EQ(Column(w, "数量"), (QStringList{Q("3"), Q("6")}));
    EXPECT_EQ(w->statusText(1), Q("金额：24"));

    EXPECT_TRUE(EditCell(w, 1, "数量", Q("10")));
    // The pick adds to the typed quantity, not to the one from earlier picks: 10 + 1 = 11. The
    // amounts are 11 × 4 + 6 × 2 = 56.
    w->AddPickedGoodsRow(Goods(Q("13000012"), Q("饼干"), Q("4"), Q("1")));
    EXPECT_EQ(Column(w, "数量"), (QStringList{Q("11"), Q("6")}));
    EXPECT_EQ(w->statusText(0), Q("数量：17"));
    EXPECT_EQ(w->statusText(1), Q("金额：56"));

    // A grid whose 编号 column is renamed no longer finds the goods by it.
    const int code = w->ColumnByTitle(Q("编号"));
    // The column is looked up by its title at each pick. Without a matching title the goods count
    // as new and get a line of their own, so 饼干 now stands twice and Rows() is 4 with the title
    // row.
    g->TextMatrix(0, code, Q("货号"));
    w->AddPickedGoodsRow(Goods(Q("13000012"), Q("饼干"), Q("4"), Q("1")));
    EXPECT_EQ(g->Rows(), 4);
    g->TextMatrix(0, code, Q("编号"));
    // With the title back, merging works at once: 绿茶 goes from 6 to 7, and the extra 饼干 line stays
    // separate with its 1.
    w->AddPickedGoodsRow(Goods(Q("13000011"), Q("绿茶"), Q("2"), Q("1")));
    EXPECT_EQ(Column(w, "数量"), (QStringList{Q("11"), Q("7"), Q("1")}));
}

// Delete asks, renumbers and recomputes; No keeps the row; the title row or
// no current row asks nothing.
TEST(EntryWindow, DeleteRow)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    EntryWindow *w = f.OpenIn();
    ASSERT_TRUE(w);
    w->AddPickedGoodsRow(Goods(Q("13000010"), Q("红茶"), Q("1"), Q("1")));
    w->AddPickedGoodsRow(Goods(Q("13000011"), Q("绿茶"), Q("2"), Q("1")));
    w->AddPickedGoodsRow(Goods(Q("13000012"), Q("饼干"), Q("4"), Q("1")));

    Grid(w)->Row(2);
    f.boxes.ExpectMessage(Q("是否要删除选中的项目"), ui::Answer::No);
    Click(w, "Button_删除");
    EXPECT_EQ(Column(w, "名称"), (QStringList{Q("红茶"), Q("绿茶"), Q("饼干")}));

    Grid(w)->Row(2);
    f.boxes.ExpectMessage(Q("是否要删除选中的项目"), ui::Answer::Yes);
    Click(w, "Button_删除");
    EXPECT_EQ(Column(w, "名称"), (QStringList{Q("红茶"), Q("饼干")}));
    EXPECT_EQ(Column(w, "行号"), (QStringList{Q("1"), Q("2")}));
    // The remaining lines cost 1 and 4, so the total is 5, and without cash the same 5 goes to 记账.
    EXPECT_EQ(w->statusText(1), Q("金额：5"));
    EXPECT_EQ(Edit(w, "Edit_记账")->text(), Q("5"));
    EXPECT_EQ(f.boxes.Messages().size(), 2u);

    // Row 0 is the title. The message count staying at 2 shows that the click ended before the
    // question, not that it was asked and declined.
    Grid(w)->Row(0);
    Click(w, "Button_删除");
    EXPECT_EQ(Grid(w)->Rows(), 3);
    EXPECT_EQ(f.boxes.Messages().size(), 2u);
}

// The outbound grid: a warehouse first, one line per batch, a repeated batch
// adds nothing, the stock column hidden, the quantity limited to the stock.
TEST(EntryWindow, OutboundLines)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        EntryWindow *w = f.OpenOut();
        ASSERT_TRUE(w);

        // Two warehouses are visible, so none is preselected and the add button has to stop with
        // this message before it loads the picker.
        f.boxes.ExpectMessage(Q("请先选择出货仓库!"), ui::Answer::OK);
        Click(w, "Button_添加");
        EXPECT_FALSE(ui::IsWindowLoaded(basedata::GoodsPickerWindowClass()));

        w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("10"), Q("特级")));
        w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("13"), Q("B2"), Q("4"), Q("特级")));
        // This repeats the first batch exactly. On the stock-in a repeated pick can add its
        // quantity to the line; here it leaves the two lines as they are. The same goods with
        // another 发票号 is a separate line with its own price and stock.
        w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("10"), Q("特级")));
        EXPECT_EQ(Column(w, "发票号"), (QStringList{Q("B1"), Q("B2")}));
        EXPECT_EQ(Column(w, "库存数量"), (QStringList{Q("10"), Q("4")}));
        EXPECT_EQ(Column(w, "摘要"), (QStringList{Q("特级"), Q("特级")}));
        EXPECT_EQ(Column(w, "单价"), (QStringList{Q("12"), Q("13")}));
        EXPECT_TRUE(Grid(w)->ColHidden(w->ColumnByTitle(Q("库存数量"))));

        EXPECT_TRUE(EditCell(w, 2, "数量", Q("3")));
        EXPECT_EQ(Column(w, "金额").at(1), Q("39"));
        f.boxes.ExpectMessage(Q("现有库存不足,系统将自动设置成现有数量!"), ui::Answer::OK);
        // Only 4 of batch B2 are in stock, so 20 is cut to 4 and the amount becomes 4 × 13 = 52.
        // Unlike a refused text, the previous 3 does not come back, and the box is a warning
        // instead of an information.
        EXPECT_TRUE(EditCell(w, 2, "数量", Q("20")));
        EXPECT_EQ(f.boxes.LastMessage()->request.icon, ui::Icon::Warning);
        EXPECT_EQ(Column(w, "数量").at(1), Q("4"));
        EXPECT_EQ(Column(w, "金额").at(1), Q("52"));
        // The B1 line has no quantity yet and adds nothing, so the total and 记账 equal the B2 line
        // alone.
        EXPECT_EQ(w->statusText(1), Q("金额：52"));
        EXPECT_EQ(Edit(w, "Edit_记账")->text(), Q("52"));
    }
}

// The document lists' prefill: lines, numbers, totals, hidden columns, no
// currency formats; the next window opened without it starts empty.
TEST(EntryWindow, StockOutSourceQuery)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        const QString source =
            Q("SELECT 9 AS 行号, 商品信息.编号, 商品信息.名称, 商品信息.规格, 商品信息.单位, 2 AS 数量, 库存信息.单价, "
              "库存信息.单价 * 2 AS 金额, 库存信息.发票号, 商品信息.备注 AS 摘要, 库存信息.数量 AS 库存数量 "
              "FROM 库存信息 INNER JOIN 商品信息 ON 库存信息.商品编号 = 商品信息.编号 "
              "WHERE 库存信息.商品编号 = '13000010' ORDER BY 库存信息.发票号");
        // The query returns 9 as 行号 for both lines, so the 1 and 2 expected below can only come
        // from the window's own numbering. The amounts are 2 × 12 = 24 and 2 × 13 = 26, together
        // 50 for 4 pieces.
        EntryWindow *w = f.OpenOut(EntryArgs{source});
        ASSERT_TRUE(w);
        EXPECT_EQ(Column(w, "行号"), (QStringList{Q("1"), Q("2")}));
        EXPECT_EQ(Column(w, "发票号"), (QStringList{Q("B1"), Q("B2")}));
        EXPECT_EQ(Column(w, "库存数量"), (QStringList{Q("10"), Q("4")}));
        EXPECT_EQ(Column(w, "金额"), (QStringList{Q("24"), Q("26")}));
        EXPECT_EQ(w->statusText(0), Q("数量：4"));
        EXPECT_EQ(w->statusText(1), Q("金额：50"));
        EXPECT_TRUE(Grid(w)->ColHidden(w->ColumnByTitle(Q("库存数量"))));
        EXPECT_TRUE(Grid(w)->ColHidden(w->ColumnByTitle(Q("编号"))));
        for (int c = 0; c < Grid(w)->Cols(); ++c) {
            EXPECT_FALSE(Grid(w)->ColFormat(c).contains(QLatin1Char('$')));
            EXPECT_FALSE(Grid(w)->ColFormat(c).contains(Q("Currency")));
        }
        w->close();
        f.Flush();
        // The source query belongs to the one window it was passed to. Opened without it, the next
        // window has only the title row.
        w = f.OpenOut();
        ASSERT_TRUE(w);
        EXPECT_EQ(Grid(w)->Rows(), 1);
    }
}

// 打印 previews the grid titled with the chosen method.
TEST(EntryWindow, PrintTitleIsTheMethod)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    QStringList titles;
    // The hook takes the place of the preview and records the title. It holds a reference to the
    // local titles, so the previous hook must be put back before the test returns.
    const report::PreviewHook previous =
        report::SetPreviewHook([&titles](report::Report &r, bool) { titles << r.Title(); });
    EntryWindow *w = f.OpenOut();
    ASSERT_TRUE(w);
    w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("10")));
    Choose(w, "CB_方式", kMethodOut2);
    Click(w, "Button_打印");
    report::SetPreviewHook(previous);
    EXPECT_EQ(titles, QStringList{Q("报废出库")});
}

// A picker opened from an entry window (goods, partner, employee) lies on
// the screen whole, and, on a screen without room beside the entry window,
// over the entry window without covering the line being edited (the current
// goods line, the receiver's field); it offers picking only: the
// catalogue's editing buttons are not there.
TEST(EntryWindow, PickersOpenOverTheirOpenerWithoutEditingButtons)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    // The pickers are opened by window class, so their classes have to be registered before a
    // button or a Pick call asks for one.
    basedata::RegisterBaseDataWindows();
    EntryWindow *out = f.OpenOut();
    ASSERT_TRUE(out);
    Choose(out, "CB_仓库", kMain);
    out->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("10")));
    // Positions on the screen mean something only once the window is really shown, so the move and
    // all measuring come after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(out));
    out->resize(500, 380);
    out->move(260, 180);
    const QRect screen = out->screen()->availableGeometry();
    // A condition of the test, not a check of the window: on a screen 1460 or wider the picker
    // could stand beside the entry window, and the overlap expected below would not apply.
    ASSERT_LT(screen.width(), 500 + 960) << "a screen without room beside the entry window";
    // Gives the whole width of the current line, not just one cell, in global coordinates so that
    // it can be compared with the picker's frame. It is a lambda because the line has to be
    // measured after the case has opened its picker.
    const auto goodsLine = [out] {
        QTableView *view = Grid(out)->view();
        const QRect cell = view->visualRect(view->currentIndex());
        return QRect(view->viewport()->mapToGlobal(QPoint(0, cell.top())), QSize(view->viewport()->width(), cell.height()));
    };
    const auto partyField = [out] { return QRect(out->partyEdit()->mapToGlobal(QPoint(0, 0)), out->partyEdit()->size()); };
    struct Case {
        const char *picker;
        std::function<void()> open;
        std::function<QRect()> line; // the line being edited
        QStringList editing;         // the catalogue's editing buttons
    };
    const std::vector<Case> cases{
        {"GoodsPickerWindow",
         [out] {
             Grid(out)->Row(1);
             Click(out, "Button_添加");
         },
         goodsLine,
         {Q("添加分类"), Q("修改分类"), Q("删除分类"), Q("分类授权"), Q("添加物品"), Q("添加包裹"), Q("修改物品"),
          Q("删除物品")}},
        {"PartnerPickerWindow", [out] { out->PickReceiverPartner(); }, partyField,
         {Q("添加分类"), Q("修改分类"), Q("删除分类"), Q("添加"), Q("修改"), Q("删除")}},
        {"EmployeePickerWindow", [out] { out->PickReceiverEmployee(); }, partyField,
         {Q("添加部门"), Q("修改部门"), Q("删除部门"), Q("添加员工"), Q("修改资料"), Q("删除资料"), Q("设置公司")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.picker);
        c.open();
        // A QPointer turns null when its widget is deleted, so no dangling pointer is left once
        // the picker is closed and the events are flushed.
        QPointer<QWidget> picker = ui::LoadedWindow(Q(c.picker));
        ASSERT_TRUE(picker);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
        const QRect frame = picker->frameGeometry();
        const QRect line = c.line();
        ASSERT_TRUE(line.isValid());
        EXPECT_TRUE(screen.contains(frame)) << "on the screen whole";
        EXPECT_TRUE(frame.intersects(out->frameGeometry())) << "over the entry window";
        EXPECT_FALSE(frame.intersects(line)) << "the line being edited stays in view";
        QStringList shown;
        // Only visible actions count, so a picker may either leave the editing buttons out or hide
        // them.
        for (QAction *a : picker->findChild<QToolBar *>(Q("工具条1"))->actions())
            if (a->isVisible() && !a->isSeparator())
                shown << a->text();
        for (const QString &editing : c.editing)
            EXPECT_FALSE(shown.contains(editing)) << S(editing);
        // The exit button must be found; otherwise an empty toolbar would pass all the checks for
        // missing buttons above.
        EXPECT_TRUE(shown.contains(Q("退出"))) << S(shown.join(u' '));
        picker->close();
        f.Flush();
    }
    // The same catalogues opened from the menus keep their editing buttons.
    ui::OpenWindow(basedata::GoodsWindowClass());
    QWidget *goods = ui::LoadedWindow(basedata::GoodsWindowClass());
    ASSERT_TRUE(goods);
    QAction *add = goods->findChild<QAction *>(Q("Button_添加物品"));
    ASSERT_TRUE(add);
    // Guards the other direction: taking the buttons away for picking must not change the
    // catalogue that is opened for editing.
    EXPECT_TRUE(add->isVisible());
    goods->close();
    f.Flush();
}

// One path per window through the real goods picker.
TEST(EntryWindow, PicksThroughTheGoodsWindow)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    basedata::RegisterBaseDataWindows();

    EntryWindow *in = f.OpenIn();
    ASSERT_TRUE(in);
    Click(in, "Button_添加");
    auto *picker = qobject_cast<basedata::GoodsWindow *>(ui::LoadedWindow(basedata::GoodsPickerWindowClass()));
    ASSERT_TRUE(picker);
    // The stock-in hands the picker no warehouse and picks from the catalogue, so one double click
    // on the goods is enough to fill the line.
    EXPECT_TRUE(picker->warehouse().isEmpty());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
    const int goodsRow = RowWith(picker->goodsGrid(), Q("13000010"));
    ASSERT_GT(goodsRow, 0);
    DoubleClickRow(picker->goodsGrid(), goodsRow);
    EXPECT_EQ(Column(in, "名称"), QStringList{Q("红茶")});
    EXPECT_EQ(Column(in, "摘要"), QStringList{Q("特级")});
    EXPECT_EQ(Column(in, "单价"), QStringList{Q("12.5")});
    f.Flush();

    EntryWindow *out = f.OpenOut();
    ASSERT_TRUE(out);
    Choose(out, "CB_仓库", kMain);
    Click(out, "Button_添加");
    picker = qobject_cast<basedata::GoodsWindow *>(ui::LoadedWindow(basedata::GoodsPickerWindowClass()));
    ASSERT_TRUE(picker);
    // The chosen warehouse travels to the picker, which then offers the stock in it.
    EXPECT_EQ(picker->warehouse(), kMain);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
    const int stockRow = RowWith(picker->goodsGrid(), Q("13000010"));
    ASSERT_GT(stockRow, 0);
    DoubleClickRow(picker->goodsGrid(), stockRow);
    // On the stock-out the first double click does not pick yet: it switches the picker to the
    // batches of the goods. The grid is therefore asked for again before it is searched.
    ASSERT_TRUE(picker->showsBatches());
    grid::FlexGrid *batches = picker->goodsGrid();
    int batchRow = -1;
    // The 发票号 column is found by its title, so the test does not depend on where the batch view
    // places it.
    for (int r = 1; r < batches->Rows(); ++r)
        for (int c = 0; c < batches->Cols(); ++c)
            if (batches->TextMatrix(0, c) == Q("发票号") && batches->TextMatrix(r, c) == Q("B2"))
                batchRow = r;
    ASSERT_GT(batchRow, 0);
    DoubleClickRow(batches, batchRow);
    EXPECT_EQ(Column(out, "发票号"), QStringList{Q("B2")});
    EXPECT_EQ(Column(out, "库存数量"), QStringList{Q("4")});
    EXPECT_EQ(Column(out, "单价"), QStringList{Q("13")});
    // Picking a batch brings its price and stock but no quantity; that is left for the user to
    // type.
    EXPECT_EQ(Column(out, "数量"), QStringList{QString()});
}
