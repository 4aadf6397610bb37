// The purchase, sales, return, production, loss and requisition entry
// windows: what each kind stores and posts, posted at once and waiting for
// approval (then approved to the end); the source number of the returns;
// the supplier and requester picks; the prefilled outbound windows; the
// template prints; the menu roads.

#include "assets/assetmainwindow.h"
#include "basedata/employeepicker.h"
#include "basedata/employeerecords.h"
#include "basedata/employeewindow.h"
#include "basedata/partnerwindow.h"
#include "components/base/programfolder.h"
#include "components/report/layout.h"
#include "components/report/preview.h"
#include "components/report/report.h"
#include "database/procedures.h"
#include "documents/stockposting.h"
#include "services/openers.h"
#include "shell/warehousemainwindow.h"
#include "tests/documents/entry/entrytesthelpers.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTableView>

#include <functional>
#include <vector>

using namespace entrytest;

namespace {

const QString kFlow = QStringLiteral("20240101001");

// A one-step flow, its step approved by employee 1000005, bound to `type`
// for the user's department.
void BindFlow(db::Connection &c, int type)
{
    // The step LCKZ1 names its approver as '{1000005$}', the text a waiting document carries in
    // 流程. ApproveToTheEnd approves as employee 1000005, so the two have to change together.
    Exec(c, Q("INSERT INTO 流程控制 (编号, 审批员名称, 审批员编号, 新流程类型) VALUES ('LCKZ1', '[保管员]', "
              "'{1000005$}', '20240101001')"));
    // The binding joins flow type, department and document type. A document of another type is not
    // held by it, which PurchaseFlowDoesNotHoldAStockIn relies on.
    Exec(c, Q("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES ('20240101001', '30001', ") + QString::number(type)
                + Q(")"));
}

// 保存 answered Yes, then the success text.
bool Save(EntryFixture &f, EntryWindow *w, const QString &success)
{
    // Both boxes are scripted before the call because SaveDocument raises them while it runs:
    // first the question of the window's kind, then the success text.
    f.boxes.ExpectMessage(w->kind().texts.confirm, ui::Answer::Yes);
    f.boxes.ExpectMessage(success, ui::Answer::OK);
    // The window may be destroyed once the save is through, so callers read 单号 from it beforehand
    // and leave the pointer alone afterwards.
    const bool saved = w->SaveDocument();
    f.Flush(); // a saved window is gone
    return saved;
}

// Clicks a skinned button by its object name. A name that is not found is passed over silently, so
// callers check that the expected window is loaded afterwards.
void ClickSkin(QWidget *w, const char *name)
{
    if (auto *b = Control<QAbstractButton>(w, name))
        b->click();
}

// Gives the query, not the row. Rows joins the columns with '|' in this order, so KindCase::header
// has to follow it. For the purchase, "7|1|80001|NULL|150001|NULL|FP'1|采购入库|NULL|5|20" reads type
// 7, posted, warehouse 80001, no employee, partner 150001, no source number, and so on to 5 paid
// and 20 on account.
QString HeaderOf(const QString &number)
{
    return Q("SELECT 单据类型, 状态, 仓库编号, 申请人, 供应商编号, 原单号, 发票号, 方式, 生产日期, 现付金额, 记账 FROM "
             "库单信息 WHERE 编号 = '")
        + number + Q("'");
}
// The four columns tell posted from waiting: "1|NULL|NULL|NULL" after an immediate posting,
// "0|{1000005$}|20240101001|LCKZ1" while the document waits at the step BindFlow made.
QString FlowOf(const QString &number)
{
    return Q("SELECT 状态, 流程, 流程类型, 当前步骤 FROM 库单信息 WHERE 编号 = '") + number + Q("'");
}
// Sorting by ID keeps the order in which the lines were stored, so the expected lists can follow
// the rows of the grid. Inbound kinds store positive quantities, outbound kinds negative ones.
QString TradeLinesOf(const QString &number)
{
    return Q("SELECT 店面编号, 仓库编号, 商品编号, 数量, 单价, 摘要, 单据类型, 发票号 FROM 库房明细 WHERE 单据编号 = '")
        + number + Q("' ORDER BY ID");
}

// Approves a waiting document to its end as the final approval does: the
// procedure, then the stored lines posted, one transaction.
void ApproveToTheEnd(int type, const QString &number)
{
    // The approval and the stock movement share one transaction, so a document is not left
    // approved with its goods unmoved. The ASSERT ends just this helper; the calling test goes on
    // and fails on its stock comparison.
    ASSERT_TRUE(MainConnection.BeginTrans());
    // The flow has a single step, so this first approval is already the final one and the result
    // is FinalApproved. With a second step in BindFlow it would no longer be.
    const int r = RunApproveProcedure(type, number, Q("1000005"), Q("{$未分配}"), Q("{$无职位}"));
    EXPECT_EQ(r, FinalApproved);
    // A returned value stands for a failure, so an empty optional is the good outcome.
    EXPECT_FALSE(PostStoredDocumentLines(number).has_value());
    EXPECT_TRUE(MainConnection.CommitTrans());
}

// One entry kind: how its window is filled, and what a posted save stores.
struct KindCase {
    const char *windowClass;
    int type;
    // Fills the open window up to the point of saving and leaves the save to the caller. It may be
    // run on several windows, since it keeps no state between calls.
    std::function<void(EntryWindow *)> fill;
    const char *success;
    const char *header; // HeaderOf, posted
    // Compared both after an immediate posting and while the document waits: the lines are stored
    // with the same values and signs in either case.
    QStringList lines;  // LinesOf
    // Set for a kind that ignores a flow bound to its type; the test then expects the posted state
    // at once and skips the approval.
    bool alwaysPosted = false;
};

// The order matters to callers: front() is taken as the purchase, at(1) as the sales return and
// back() as the loss report. A new kind belongs between the second and the last entry. The vector
// is built afresh on each call.
std::vector<KindCase> KindCases()
{
    return {
        {"PurchaseStockInWindow", 7,
         [](EntryWindow *w) {
             // The partner's name and the invoice below both hold an apostrophe, so this case also
             // shows that such text reaches the database unchanged.
             Choose(w, "CB_仓库", kMain);
             w->SetDocumentReceiver(ReceiverKind::Partner, kSupplier, Q("O'Brien 商行"));
             Edit(w, "Edit_发票号")->setText(Q("FP'1"));
             w->AddPickedGoodsRow(Goods(Q("13000010"), Q("红茶"), Q("12.5"), Q("2"), Q("特级")));
             // Part of the amount is paid in cash: 2 × 12.5 = 25, less 5 paid, leaves the 20
             // expected in 记账.
             Edit(w, "Edit_现金付款")->setText(Q("5"));
         },
         "采购单保存成功！", "7|1|80001|NULL|150001|NULL|FP'1|采购入库|NULL|5|20",
         {Q("20001|80001|13000010|2|12.5|特级|7|FP'1")}},
        {"SalesReturnWindow", 8,
         [](EntryWindow *w) {
             Choose(w, "CB_仓库", kSecond);
             w->SetDocumentReceiver(ReceiverKind::Partner, Q("150002"), Q("远方公司"));
             // Typed without Enter, so no source document is loaded. The number still goes into
             // the header's 原单号 and becomes the 发票号 of the line, hence XSD9 in both expectations.
             Edit(w, "Edit_原单号")->setText(Q("XSD9"));
             w->AddPickedGoodsRow(Goods(Q("13000011"), Q("绿茶"), Q("8"), Q("3")));
         },
         "销售退货单保存成功！", "8|1|80002|NULL|150002|XSD9|NULL|销售退货单|NULL|0|24",
         {Q("20001|80002|13000011|3|8|NULL|8|XSD9")}},
        {"SalesStockOutWindow", 9,
         [](EntryWindow *w) {
             Choose(w, "CB_仓库", kMain);
             // An employee as receiver is stored in 申请人 and leaves 供应商编号 NULL; a partner, as in
             // the purchase, is stored the other way round.
             w->SetDocumentReceiver(ReceiverKind::Employee, Q("1000002"), Q("张三"));
             w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("13"), Q("B2"), Q("4")));
             // Three of the four pieces in batch B2 are sold, so the line stores -3 while 记账 stays
             // positive: 3 × 13 = 39.
             EXPECT_TRUE(EditCell(w, 1, "数量", Q("3")));
         },
         "销售单据保存成功！", "9|1|80001|1000002|NULL|NULL|NULL|销售出库|NULL|0|39",
         {Q("20001|80001|13000010|-3|13|NULL|9|B2")}},
        {"PurchaseReturnWindow", 10,
         [](EntryWindow *w) {
             Choose(w, "CB_仓库", kMain);
             w->SetDocumentReceiver(ReceiverKind::Partner, kSupplier, Q("O'Brien 商行"));
             // Unlike in the sales return, the source number stays in the header here: the line
             // keeps the batch it was picked from, B9.
             Edit(w, "Edit_原单号")->setText(Q("CGD7"));
             w->AddPickedStockRow(Batch(Q("13000012"), Q("饼干"), Q("3.5"), Q("B9"), Q("1")));
             EXPECT_TRUE(EditCell(w, 1, "数量", Q("1")));
         },
         "出库单据保存成功！", "10|1|80001|NULL|150001|CGD7|NULL|采购退货|NULL|0|3.5",
         {Q("20001|80001|13000012|-1|3.5|NULL|10|B9")}},
        {"ProductionStockInWindow", 11,
         [](EntryWindow *w) {
             Choose(w, "CB_仓库", kSecond);
             // The production date is stored twice, as 生产日期 in the header and as the 发票号 of the
             // line.
             Control<QDateEdit>(w, "Time_生产日期")->setDate(QDate(2024, 3, 1));
             // The goods' remark stays out of this window's lines.
             w->AddPickedGoodsRow(Goods(Q("13000010"), Q("红茶"), Q("12.5"), Q("4"), Q("特级")));
         },
         "入库单保存成功！", "11|1|80002|NULL|NULL|NULL|NULL|生产入库单|2024-03-01|0|50",
         {Q("20001|80002|13000010|4|12.5|NULL|11|2024-03-01")}},
        {"ProductionIssueWindow", 12,
         [](EntryWindow *w) {
             Choose(w, "CB_仓库", kMain);
             w->SetDocumentReceiver(ReceiverKind::Partner, Q("150002"), Q("远方公司"));
             // The batch has no name, and the line stores NULL for it. The quantity is a fraction
             // on purpose: 2.5 × 8 gives 20 on account, and -2.5 is stored.
             w->AddPickedStockRow(Batch(Q("13000011"), Q("绿茶"), Q("8"), QString(), Q("6")));
             EXPECT_TRUE(EditCell(w, 1, "数量", Q("2.5")));
         },
         "出库单据保存成功！", "12|1|80001|NULL|150002|NULL|NULL|生产领料|NULL|0|20",
         {Q("20001|80001|13000011|-2.5|8|NULL|12|NULL")}},
        {"LossReportWindow", 14,
         [](EntryWindow *w) {
             Choose(w, "CB_仓库", kMain);
             // A loss report names no receiver, so both party columns stay NULL. The remark 特级 is
             // kept in the line, which the production receipt above does not do.
             w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("10"), Q("特级")));
             EXPECT_TRUE(EditCell(w, 1, "数量", Q("1")));
         },
         "出库单据保存成功！", "14|1|80001|NULL|NULL|NULL|NULL|报损|NULL|0|12",
         {Q("20001|80001|13000010|-1|12|特级|14|B1")}, true},
    };
}

// The stock a save of the case leaves, posted at once; nothing when it failed.
QStringList PostedStock(db::Dialect dialect, const KindCase &c)
{
    // The fixture lives just as long as this function, so the caller's own fixture does not see
    // the stock moved here.
    EntryFixture f(dialect);
    // EXPECT is used throughout because an ASSERT cannot return from a function that has a result.
    // An empty list tells the caller that the window did not open.
    EXPECT_TRUE(f.ok()) << f.error();
    EntryWindow *w = f.Open(Q(c.windowClass));
    if (!w)
        return {};
    // Read before the save, since the window is gone after it.
    const QString number = Edit(w, "Edit_单号")->text();
    c.fill(w);
    EXPECT_TRUE(Save(f, w, Q(c.success)));
    EXPECT_EQ(f.Rows(HeaderOf(number)), QStringList{Q(c.header)});
    EXPECT_EQ(f.Rows(TradeLinesOf(number)), c.lines);
    // No flow is bound in this fixture, so the document has to be posted directly, without flow,
    // type or step.
    EXPECT_EQ(f.Rows(FlowOf(number)), QStringList{Q("1|NULL|NULL|NULL")});
    return f.Stock();
}

} // namespace

// Each kind posted at once stores its header and lines; under a flow bound
// to its type it waits (状态 0, its flow and step, no stock moved) and,
// approved to the end, leaves the stock of the posted save. A loss report
// never waits.
TEST(TradeEntry, EachKindPostedOrWaitingThenApproved)
{
    FOR_EACH_BACKEND(dialect)
    {
        // Registered ahead of the cases because ApproveToTheEnd runs the approve procedure.
        database::RegisterDatabaseProcedures();
        for (const KindCase &c : KindCases()) {
            SCOPED_TRACE(c.windowClass);
            // This is the reference: whatever an immediate posting leaves in stock must also be
            // there after waiting and approval.
            const QStringList posted = PostedStock(dialect, c);
            ASSERT_FALSE(posted.isEmpty());

            EntryFixture f(dialect);
            ASSERT_TRUE(f.ok()) << f.error();
            BindFlow(f.t.connection(), c.type);
            const QStringList before = f.Stock();
            // Guards the comparisons below. If posting moved nothing, "unchanged while waiting"
            // and "as posted after approval" would hold without proving anything.
            EXPECT_NE(before, posted);
            EntryWindow *w = f.Open(Q(c.windowClass));
            ASSERT_TRUE(w);
            const QString number = Edit(w, "Edit_单号")->text();
            c.fill(w);
            EXPECT_TRUE(Save(f, w, Q(c.success)));
            EXPECT_EQ(f.Rows(TradeLinesOf(number)), c.lines);
            // The flow was bound to this kind's type as well, so the posted state shows that the
            // binding is ignored. There is nothing to approve afterwards, hence the continue.
            if (c.alwaysPosted) {
                EXPECT_EQ(f.Rows(FlowOf(number)), QStringList{Q("1|NULL|NULL|NULL")});
                EXPECT_EQ(f.Stock(), posted);
                continue;
            }
            EXPECT_EQ(f.Rows(FlowOf(number)), QStringList{Q("0|{1000005$}|20240101001|LCKZ1")});
            // Storing the lines of a waiting document must not touch the batches; the goods move
            // in ApproveToTheEnd.
            EXPECT_EQ(f.Stock(), before);
            ApproveToTheEnd(c.type, number);
            EXPECT_EQ(f.Stock(), posted);
        }
    }
}

// A purchase waits under a flow on kind 7, while a stock-in of the same
// user whose method has no flow is posted at once.
TEST(TradeEntry, PurchaseFlowDoesNotHoldAStockIn)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    BindFlow(f.t.connection(), 7);
    EntryWindow *w = f.Open(Q("PurchaseStockInWindow"));
    ASSERT_TRUE(w);
    // The purchase is saved first and stays waiting, so the stock-in is entered by the same user
    // while the flow on type 7 is in force.
    KindCases().front().fill(w);
    EXPECT_TRUE(Save(f, w, Q("采购单保存成功！")));
    EntryWindow *in = f.OpenIn();
    ASSERT_TRUE(in);
    Choose(in, "CB_仓库", kMain);
    Choose(in, "CB_供应商", kSupplier);
    Choose(in, "CB_方式", kMethodIn);
    in->AddPickedGoodsRow(Goods(Q("13000011"), Q("绿茶"), Q("8"), Q("1")));
    EXPECT_TRUE(Save(f, in, Q("入库单保存成功！")));
    // Sorted by type, the stock-in comes first: 1|1 is posted, 7|0 waits.
    EXPECT_EQ(f.Rows(Q("SELECT 单据类型, 状态 FROM 库单信息 ORDER BY 单据类型")),
              (QStringList{Q("1|1"), Q("7|0")}));
}

// Outbound kinds: a third line short of stock stores nothing and leaves
// the first two batches as they were; the completeness texts of each kind.
TEST(TradeEntry, ShortThirdLineAndIncompleteForms)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        for (const char *cls : {"SalesStockOutWindow", "ProductionIssueWindow"}) {
            SCOPED_TRACE(cls);
            // Taken once per kind and compared after the failed save, so both kinds have to find
            // the same starting stock in the shared database.
            const QStringList stock = f.Stock();
            EntryWindow *w = f.Open(Q(cls));
            ASSERT_TRUE(w);
            // Adding goods before a warehouse is chosen is refused with the text of the kind's
            // first grid. The click therefore has to come before the Choose below.
            f.boxes.ExpectMessage(w->kind().grids.at(0).noWarehouse, ui::Answer::OK);
            Click(w, "Button_添加");
            Choose(w, "CB_仓库", kMain);
            w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("10")));
            w->AddPickedStockRow(Batch(Q("13000011"), Q("绿茶"), Q("8"), QString(), Q("6")));
            w->AddPickedStockRow(Batch(Q("13000012"), Q("饼干"), Q("3.5"), Q("B9"), Q("1")));
            // Row 0 is the heading, so the three goods lines are rows 1 to 3.
            for (int row = 1; row <= 3; ++row)
                EXPECT_TRUE(EditCell(w, row, "数量", Q("1")));
            // Just this one box is scripted: completeness is checked before the user is asked to
            // confirm.
            f.boxes.ExpectMessage(Q("请完整填写出库单据信息！"), ui::Answer::OK);
            EXPECT_FALSE(w->SaveDocument()); // no receiver
            // The refused save left the window open with its lines, and the test goes on with the
            // same one. With a receiver the form is complete, so the next refusal must come from
            // the stock.
            w->SetDocumentReceiver(ReceiverKind::Employee, Q("1000002"), Q("张三"));
            // Another workstation took the last biscuit meanwhile.
            Exec(f.t.connection(), Q("UPDATE 库存信息 SET 数量 = 0 WHERE 发票号 = 'B9'"));
            // The grid still believes that one biscuit is there, so the shortage shows after the
            // confirmation, when the lines are taken from stock. The message names goods and
            // batch.
            f.boxes.ExpectMessage(w->kind().texts.confirm, ui::Answer::Yes);
            f.boxes.ExpectMessage(Q("饼干:B9库存不足!"), ui::Answer::OK);
            EXPECT_FALSE(w->SaveDocument());
            // Puts the biscuit back before comparing, because the snapshot was taken while it was
            // there and the next kind starts from the same database.
            Exec(f.t.connection(), Q("UPDATE 库存信息 SET 数量 = 1 WHERE 发票号 = 'B9'"));
            EXPECT_EQ(f.Documents(), 0);
            EXPECT_EQ(f.Lines(), 0);
            // Batch B1 and the unnamed batch had enough for their lines, so finding them unchanged
            // shows that a failure in the third line undoes the first two.
            EXPECT_EQ(f.Stock(), stock);
            // A failed save does not close the window, so the test does it here.
            w->close();
            f.Flush();
        }
        const std::pair<const char *, const char *> incomplete[] = {
            {"PurchaseStockInWindow", "请完整填写采购单据信息！"},
            {"SalesReturnWindow", "请完整填写退货单据信息！"},
            {"PurchaseReturnWindow", "请完整填写出库单据信息！"},
            {"ProductionStockInWindow", "请完整填写入库单据信息！"},
            {"LossReportWindow", "请完整填写报损单据信息！"},
        };
        for (const auto &[cls, text] : incomplete) {
            SCOPED_TRACE(cls);
            EntryWindow *w = f.Open(Q(cls));
            ASSERT_TRUE(w);
            // Warehouse and goods are filled in, so a kind with a party lacks just that party. A
            // kind without one is made incomplete by cutting the grid back to its heading row.
            Choose(w, "CB_仓库", kMain);
            w->AddPickedGoodsRow(Goods(Q("13000011"), Q("绿茶"), Q("8"), Q("1")));
            // No party (where the kind has one); the loss report without lines.
            if (w->kind().party == PartyField::None)
                w->documentGrid()->Rows(1);
            f.boxes.ExpectMessage(Q(text), ui::Answer::OK);
            EXPECT_FALSE(w->SaveDocument());
            w->close();
            f.Flush();
        }
        EXPECT_EQ(f.Documents(), 0);
    }
}

// 原单号 + Enter in a sales return: the sales document's lines with positive
// quantities and amounts, numbered, the employee customer over the partner,
// its warehouse and the totals; saved, every line carries the number as its
// batch. Another key, an unknown or injected number load nothing; a
// warehouse the user may not see stays unselected.
TEST(TradeEntry, SalesReturnLoadsItsSource)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        auto &c = f.t.connection();
        // XSD001 names both an employee and a partner, to show which one wins. XSD002 has just a
        // partner and lies in warehouse 80003, which the user may not see.
        Exec(c, Q("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 申请人, 供应商编号, 操作时间, 用户时间, 单据类型, 状态, 方式) "
                  "VALUES ('XSD001', '1000002', '80002', '1000002', '150001', '2024-01-05 10:00:00', '2024-01-05', 9, 1, "
                  "'销售出库'), ('XSD002', '1000002', '80003', NULL, '150002', '2024-01-05 10:00:00', '2024-01-05', 9, 1, "
                  "'销售出库')"));
        // Sales lines are stored with negative quantities and their own batches. The return has to
        // turn the signs round and must not take over B1 or the empty batch.
        Exec(c, Q("INSERT INTO 库房明细 (单据编号, 店面编号, 仓库编号, 商品编号, 数量, 单价, 摘要, 状态, 单据类型, 操作日期, "
                  "发票号) VALUES ('XSD001', '20001', '80002', '13000010', -3, 12, '特级', 0, 9, '2024-01-05 10:00:00', 'B1'), "
                  "('XSD001', '20001', '80002', '13000011', -2, 8, NULL, 0, 9, '2024-01-05 10:00:00', NULL), "
                  "('XSD002', '20001', '80003', '13000012', -1, 3.5, NULL, 0, 9, '2024-01-05 10:00:00', 'B9')"));
        EntryWindow *w = f.Open(Q("SalesReturnWindow"));
        ASSERT_TRUE(w);
        QLineEdit *source = Edit(w, "Edit_原单号");
        // A line picked by hand serves as a marker: it stays while nothing is loaded and
        // disappears when a source is.
        w->AddPickedGoodsRow(Goods(Q("13000012"), Q("饼干"), Q("3.75"), Q("1")));

        for (const QString &text : {Q("XSD999"), Q("x' OR '1'='1")}) {
            source->setText(text);
            QTest::keyClick(source, Qt::Key_Return);
            EXPECT_EQ(Column(w, "名称"), QStringList{Q("饼干")}) << S(text);
        }
        source->setText(Q("XSD001"));
        // The key types a letter into the field without loading anything, which is why the number
        // is set again before Enter is pressed.
        QTest::keyClick(source, Qt::Key_A);
        EXPECT_EQ(Column(w, "名称"), QStringList{Q("饼干")});
        source->setText(Q("XSD001"));
        QTest::keyClick(source, Qt::Key_Return);
        // Two rows, numbered from 1: loading replaces what the grid held, so the biscuits picked
        // by hand are gone.
        EXPECT_EQ(Column(w, "行号"), (QStringList{Q("1"), Q("2")}));
        EXPECT_EQ(Column(w, "编号"), (QStringList{Q("13000010"), Q("13000011")}));
        EXPECT_EQ(Column(w, "数量"), (QStringList{Q("3"), Q("2")}));
        // Quantity times price from the source: 3 × 12 = 36 and 2 × 8 = 16. Together they give the
        // 52 in 记账, and the quantities give the 5 in the status text.
        EXPECT_EQ(Column(w, "金额"), (QStringList{Q("36"), Q("16")}));
        EXPECT_TRUE(Grid(w)->ColHidden(w->ColumnByTitle(Q("编号"))));
        EXPECT_EQ(Edit(w, "Edit_退货方")->text(), Q("张三"));
        EXPECT_EQ(w->receiverKind(), ReceiverKind::Employee);
        EXPECT_EQ(Combo(w, "CB_仓库")->currentText(), Q("副仓"));
        EXPECT_EQ(w->statusText(0), Q("数量：5"));
        EXPECT_EQ(Edit(w, "Edit_记账")->text(), Q("52"));

        // A source in a warehouse the user may not see: no warehouse chosen.
        source->setText(Q("XSD002"));
        QTest::keyClick(source, Qt::Key_Return);
        // The warehouse selected by the previous load is cleared as well, so goods cannot be
        // returned into it by mistake. The partner is still loaded, which leaves the missing
        // warehouse as the reason for the refused save.
        EXPECT_EQ(Combo(w, "CB_仓库")->currentIndex(), -1);
        EXPECT_EQ(Edit(w, "Edit_退货方")->text(), Q("远方公司"));
        f.boxes.ExpectMessage(Q("请完整填写退货单据信息！"), ui::Answer::OK);
        EXPECT_FALSE(w->SaveDocument());

        // Loading the first source again brings back its warehouse and its employee in place of
        // the partner, and the form is complete once more.
        source->setText(Q("XSD001"));
        QTest::keyClick(source, Qt::Key_Return);
        const QString number = Edit(w, "Edit_单号")->text();
        EXPECT_TRUE(Save(f, w, Q("销售退货单保存成功！")));
        EXPECT_EQ(f.Rows(HeaderOf(number)), QStringList{Q("8|1|80002|1000002|NULL|XSD001|NULL|销售退货单|NULL|0|52")});
        EXPECT_EQ(f.Rows(TradeLinesOf(number)), (QStringList{Q("20001|80002|13000010|3|12|特级|8|XSD001"),
                                                         Q("20001|80002|13000011|2|8|NULL|8|XSD001")}));
        // The goods come back into new batches named after the source document, not into the
        // batches they were sold from.
        EXPECT_EQ(f.Rows(Q("SELECT 商品编号, 数量 FROM 库存信息 WHERE 仓库编号 = '80002' AND 发票号 = 'XSD001' ORDER BY 商品编号")),
                  (QStringList{Q("13000010|3"), Q("13000011|2")}));

        // Without 原单号 the lines store NULL and post to the batch "".
        w = f.Open(Q("SalesReturnWindow"));
        ASSERT_TRUE(w);
        const QString second = Edit(w, "Edit_单号")->text();
        // The prepared sales return fills in XSD9, which is cleared again right after; the rest of
        // the form stays complete.
        KindCases().at(1).fill(w);
        Edit(w, "Edit_原单号")->clear();
        EXPECT_TRUE(Save(f, w, Q("销售退货单保存成功！")));
        EXPECT_EQ(f.Rows(Q("SELECT 原单号 FROM 库单信息 WHERE 编号 = '") + second + Q("'")), QStringList{Q("NULL")});
        EXPECT_EQ(f.Rows(TradeLinesOf(second)), QStringList{Q("20001|80002|13000011|3|8|NULL|8|NULL")});
        // The stored line holds NULL, but the stock row holds an empty string as its 发票号. A query
        // for this batch has to compare with '' and not with NULL.
        EXPECT_EQ(f.Rows(Q("SELECT 数量 FROM 库存信息 WHERE 仓库编号 = '80002' AND 商品编号 = '13000011' AND 发票号 = ''")),
                  QStringList{Q("3")});
    }
}

// 原单号 + Enter in a purchase return: each line keeps its batch and brings
// that batch's stock in the line's warehouse, so an edited quantity is held
// to it; the save takes the goods out of those batches.
TEST(TradeEntry, PurchaseReturnLoadsBatchesWithTheirStock)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        auto &c = f.t.connection();
        Exec(c, Q("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 申请人, 供应商编号, 操作时间, 用户时间, 单据类型, 状态, 方式) "
                  "VALUES ('CGD001', '1000002', '80001', NULL, '150001', '2024-01-05 10:00:00', '2024-01-05', 7, 1, "
                  "'采购入库')"));
        // Three situations in one document: batch B1 with stock, a line without a batch name, and
        // batch GONE, which has no stock left.
        Exec(c, Q("INSERT INTO 库房明细 (单据编号, 店面编号, 仓库编号, 商品编号, 数量, 单价, 摘要, 状态, 单据类型, 操作日期, "
                  "发票号) VALUES ('CGD001', '20001', '80001', '13000010', 5, 12, NULL, 0, 7, '2024-01-05 10:00:00', 'B1'), "
                  "('CGD001', '20001', '80001', '13000011', 2, 8, NULL, 0, 7, '2024-01-05 10:00:00', NULL), "
                  "('CGD001', '20001', '80001', '13000012', 2, 3.5, NULL, 0, 7, '2024-01-05 10:00:00', 'GONE')"));
        EntryWindow *w = f.Open(Q("PurchaseReturnWindow"));
        ASSERT_TRUE(w);
        QLineEdit *source = Edit(w, "Edit_原单号");
        source->setText(Q("CGD001"));
        QTest::keyClick(source, Qt::Key_Return);
        EXPECT_EQ(Column(w, "发票号"), (QStringList{Q("B1"), QString(), Q("GONE")}));
        // The figures come from the current stock, not from the purchase: B1 holds 10 though 5
        // were bought, the unnamed batch 6, and a batch that is not found counts as 0.
        EXPECT_EQ(Column(w, "库存数量"), (QStringList{Q("10"), Q("6"), Q("0")}));
        EXPECT_EQ(Edit(w, "Edit_供货方")->text(), Q("O'Brien 商行"));
        EXPECT_EQ(w->receiverKind(), ReceiverKind::Partner);
        EXPECT_EQ(Combo(w, "CB_仓库")->currentText(), Q("主仓"));
        // The limit is the stock of the batch, not the quantity of the source line. Asking for 20
        // is cut to 10, though the purchase brought 5, and EditCell still reports success.
        f.boxes.ExpectMessage(Q("现有库存不足,系统将自动设置成现有数量!"), ui::Answer::OK);
        EXPECT_TRUE(EditCell(w, 1, "数量", Q("20")));
        EXPECT_EQ(Column(w, "数量").at(0), Q("10"));
        EXPECT_TRUE(EditCell(w, 1, "数量", Q("3")));
        // The line of batch GONE has nothing to give out, so it is selected and deleted before the
        // save. The deletion asks for confirmation first.
        Grid(w)->Row(3);
        f.boxes.ExpectMessage(Q("是否要删除选中的项目"), ui::Answer::Yes);
        Click(w, "Button_删除");
        const QString number = Edit(w, "Edit_单号")->text();
        EXPECT_TRUE(Save(f, w, Q("出库单据保存成功！")));
        // 记账 covers the two lines left: 3 × 12 + 2 × 8 = 52.
        EXPECT_EQ(f.Rows(HeaderOf(number)), QStringList{Q("10|1|80001|NULL|150001|CGD001|NULL|采购退货|NULL|0|52")});
        EXPECT_EQ(f.Rows(TradeLinesOf(number)), (QStringList{Q("20001|80001|13000010|-3|12|NULL|10|B1"),
                                                         Q("20001|80001|13000011|-2|8|NULL|10|NULL")}));
        // The goods leave the batches named in the lines: B1 goes from 10 to 7 and the unnamed
        // batch from 6 to 4, while B2 and B9 stay as they were.
        EXPECT_EQ(f.Stock(), (QStringList{Q("80001|13000010|B1|7"), Q("80001|13000010|B2|4"),
                                          Q("80001|13000011||4"), Q("80001|13000012|B9|1")}));
    }
}

// The supplier field is filled only by a pick: picked twice it keeps the
// last; a pick after the window went is dropped.
TEST(TradeEntry, SupplierPicks)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    // The picker's window class has to be registered before the button opens it.
    basedata::RegisterPartnerWindows();
    EntryWindow *w = f.Open(Q("PurchaseStockInWindow"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(Edit(w, "Edit_供应商")->isReadOnly());
    // An ASSERT inside this lambda leaves the lambda alone, so a failed pick shows again in the
    // checks that follow it.
    const auto pick = [&f](EntryWindow *window, const QString &name) {
        Click(window, "Button_选择供应商");
        auto *picker = qobject_cast<basedata::PartnerWindow *>(ui::LoadedWindow(basedata::PartnerPickerWindowClass()));
        ASSERT_TRUE(picker);
        // Shown first so that the view is laid out and visualRect gives a position that can be
        // clicked.
        picker->show();
        grid::FlexGrid *list = picker->partnerGrid();
        int row = -1;
        // Starts at 1 because row 0 of the FlexGrid is its heading; -1 remains if the name is not
        // listed.
        for (int r = 1; r < list->Rows(); ++r)
            if (list->TextMatrix(r, 1) == name)
                row = r;
        ASSERT_GT(row, 0) << S(name);
        QTableView *view = list->view();
        // The view's model does not count the heading row, so grid row r is model row r - 1: the
        // first partner is grid row 1 and model row 0.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row - 1, 1)).center());
        f.Flush();
    };
    pick(w, Q("远方公司"));
    EXPECT_EQ(Edit(w, "Edit_供应商")->text(), Q("远方公司"));
    pick(w, Q("O'Brien 商行"));
    EXPECT_EQ(Edit(w, "Edit_供应商")->text(), Q("O'Brien 商行"));
    // The visible text is for the user. The partner's number travels in the property Tag, and it
    // is this number that the save stores.
    EXPECT_EQ(Edit(w, "Edit_供应商")->property("Tag").toString(), kSupplier);
    const QString number = Edit(w, "Edit_单号")->text();
    Choose(w, "CB_仓库", kMain);
    w->AddPickedGoodsRow(Goods(Q("13000011"), Q("绿茶"), Q("8"), Q("1")));
    EXPECT_TRUE(Save(f, w, Q("采购单保存成功！")));
    EXPECT_EQ(f.Rows(Q("SELECT 供应商编号 FROM 库单信息 WHERE 编号 = '") + number + Q("'")), QStringList{kSupplier});

    // The window goes while its picker is open: the picker goes with it.
    w = f.Open(Q("PurchaseStockInWindow"));
    ASSERT_TRUE(w);
    Click(w, "Button_选择供应商");
    // Guarded pointers turn null when their object is destroyed, so both windows can be checked
    // after the close without touching freed memory.
    QPointer<QWidget> picker = ui::LoadedWindow(basedata::PartnerPickerWindowClass());
    ASSERT_TRUE(picker);
    QPointer<EntryWindow> gone(w);
    w->close();
    f.Flush();
    EXPECT_TRUE(gone.isNull());
    EXPECT_TRUE(picker.isNull());
}

// The prefilled outbound windows: the document lists' lines, numbered, with
// totals; the next one opened without them starts empty.
TEST(TradeEntry, PrefilledOutboundWindows)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    // The column aliases match the titles of the document grid. 行号 is 0 in each row of the query,
    // so the numbers 1 and 2 found below come from the window.
    const QString query =
        Q("SELECT 0 AS 行号, 编号, 名称, 规格, 单位, 2 AS 数量, 单价, 2 * 单价 AS 金额, 'B1' AS 发票号, NULL AS 摘要, 10 AS "
          "库存数量 FROM 商品信息 WHERE 编号 IN ('13000010', '13000011') ORDER BY 编号");
    for (const char *cls : {"SalesStockOutWindow", "PurchaseReturnWindow", "ProductionIssueWindow"}) {
        SCOPED_TRACE(cls);
        EntryWindow *w = f.Open(Q(cls), EntryArgs{query});
        ASSERT_TRUE(w);
        EXPECT_EQ(Column(w, "行号"), (QStringList{Q("1"), Q("2")}));
        EXPECT_EQ(Column(w, "名称"), (QStringList{Q("红茶"), Q("绿茶")}));
        EXPECT_EQ(w->statusText(0), Q("数量：4"));
        // Two pieces of each goods: 2 × 12.5 + 2 × 8 = 41.
        EXPECT_EQ(Edit(w, "Edit_记账")->text(), Q("41"));
        w->close();
        f.Flush();
        // Opened a second time without arguments, the same class must not reuse the query of the
        // first; one row means the heading alone.
        w = f.Open(Q(cls));
        ASSERT_TRUE(w);
        EXPECT_EQ(Grid(w)->Rows(), 1);
        w->close();
        f.Flush();
    }
}

// A requisition: only 申领单据 and 申领明细, 状态 0, the user as 申请人 unless
// another employee is picked; no stock, no flow; a quantity that is no
// number stores nothing.
TEST(TradeEntry, Requisitions)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.t.connection(), Q("INSERT INTO 员工信息 (编号, 名称, 离职, 允许登录) VALUES ('1000007', '周九', 0, 1)"));
        // Bound to the requisition's own type, so the checks below also show that a flow does not
        // turn a requisition into a stock document.
        BindFlow(f.t.connection(), 4);
        const QStringList stock = f.Stock();
        EntryWindow *w = f.Open(Q("RequisitionWindow"));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), Q("物品申领"));
        EXPECT_EQ(Edit(w, "Edit_申请人")->text(), Q("张三"));
        EXPECT_FALSE(w->findChild<QPushButton *>(Q("Button_打印")));
        EXPECT_FALSE(w->findChild<QComboBox *>(Q("CB_仓库")));
        const QString number = Edit(w, "Edit_单号")->text();
        EXPECT_TRUE(number.startsWith(Q("SLD"))) << S(number);
        // Picking the same goods again merges into the existing row: two picks of 红茶 without a
        // quantity leave it blank, and 绿茶 with 2 and then 1 makes 3. The goods' remark 特级 is not
        // taken over.
        w->AddPickedGoodsRow(Goods(Q("13000010"), Q("红茶"), Q("12.5"), QString(), Q("特级")));
        w->AddPickedGoodsRow(Goods(Q("13000010"), Q("红茶"), Q("12.5"), QString()));
        w->AddPickedGoodsRow(Goods(Q("13000011"), Q("绿茶"), Q("8"), Q("2")));
        w->AddPickedGoodsRow(Goods(Q("13000011"), Q("绿茶"), Q("8"), Q("1")));
        EXPECT_EQ(Column(w, "数量"), (QStringList{QString(), Q("3")}));
        EXPECT_EQ(Column(w, "摘要"), (QStringList{QString(), QString()}));
        // The price cannot be edited in this window, so the edit is refused.
        EXPECT_FALSE(EditCell(w, 1, "单价", Q("1")));
        // A text that is no number: nothing stored.
        Grid(w)->TextMatrix(1, w->ColumnByTitle(Q("数量")), Q("abc"));
        // The bad text was written straight into the grid, past the checks of an edit. It is
        // noticed after the confirmation, when the lines are stored, and the message names the
        // goods.
        f.boxes.ExpectMessage(Q("请确认本次申领物品是否正确,继续请点击是。"), ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("提交申领商品信息'红茶'出错！"), ui::Answer::OK);
        EXPECT_FALSE(w->SaveDocument());
        // The header must be missing too: a line that fails takes the whole requisition with it.
        EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 申领单据")), QStringList{Q("0")});
        // The window survived the failed save, so the wrong text is simply overwritten and the
        // same document is saved under its number.
        EXPECT_TRUE(EditCell(w, 1, "数量", Q("1.5")));
        EXPECT_TRUE(EditCell(w, 1, "摘要", Q("O'Brien 用")));
        EXPECT_TRUE(Save(f, w, Q("申领单据提交成功！")));
        EXPECT_EQ(f.Rows(Q("SELECT 编号, 经手人, 申请人, 单据类型, 状态 FROM 申领单据")),
                  QStringList{number + Q("|1000002|1000002|4|0")});
        EXPECT_EQ(f.Rows(Q("SELECT 单据编号, 商品编号, 数量, 单价, 摘要, 状态, 单据类型, 发票号 FROM 申领明细 ORDER BY ID")),
                  (QStringList{number + Q("|13000010|1.5|12.5|O'Brien 用|0|4|NULL"),
                               number + Q("|13000011|3|8|NULL|0|4|NULL")}));
        EXPECT_EQ(f.Documents(), 0);
        EXPECT_EQ(f.Stock(), stock);

        // Another requester picked.
        w = f.Open(Q("RequisitionWindow"));
        ASSERT_TRUE(w);
        const QString second = Edit(w, "Edit_单号")->text();
        w->SetDocumentReceiver(ReceiverKind::Employee, Q("1000007"), Q("周九"));
        // Changes the shown text alone. The stored requester below is still 1000007, because the
        // number comes from the pick and not from the field's text.
        Edit(w, "Edit_申请人")->setText(Q("typed"));
        w->AddPickedGoodsRow(Goods(Q("13000012"), Q("饼干"), Q("3.75"), Q("4")));
        EXPECT_TRUE(Save(f, w, Q("申领单据提交成功！")));
        EXPECT_EQ(f.Rows(Q("SELECT 申请人 FROM 申领单据 WHERE 编号 = '") + second + Q("'")), QStringList{Q("1000007")});
    }
}

// 选择人员 opens an employee picker of the requisition's own; the double
// clicked employee becomes the requester shown and stored.
TEST(TradeEntry, RequesterPickedThroughTheEmployeePicker)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    Exec(f.t.connection(), Q("INSERT INTO 员工信息 (编号, 名称, 离职, 允许登录) VALUES ('1000007', '周九', 0, 1)"));
    basedata::RegisterEmployeeWindows();
    EntryWindow *w = f.Open(Q("RequisitionWindow"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(Edit(w, "Edit_申请人")->isReadOnly());
    Click(w, "Button_选择人员");
    QPointer<basedata::EmployeeWindow> picker =
        qobject_cast<basedata::EmployeeWindow *>(ui::LoadedWindow(basedata::EmployeePickerWindowClass()));
    ASSERT_TRUE(picker);
    // Having the requisition as its parent ties the picker to this one window.
    EXPECT_EQ(picker->parentWidget(), w);
    picker->show();
    grid::FlexGrid *list = picker->list();
    int row = -1;
    for (int r = 1; r < list->Rows(); ++r)
        if (list->TextMatrix(r, basedata::EmpColName) == Q("周九"))
            row = r;
    ASSERT_GT(row, 0);
    QTableView *view = list->view();
    // As in the supplier pick, the model has no heading row, so the grid row is lowered by one
    // before its cell is double-clicked.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                       view->visualRect(view->model()->index(row - 1, basedata::EmpColName)).center());
    f.Flush();
    EXPECT_EQ(Edit(w, "Edit_申请人")->text(), Q("周九"));
    const QString number = Edit(w, "Edit_单号")->text();
    w->AddPickedGoodsRow(Goods(Q("13000012"), Q("饼干"), Q("3.75"), Q("4")));
    EXPECT_TRUE(Save(f, w, Q("申领单据提交成功！")));
    EXPECT_EQ(f.Rows(Q("SELECT 申请人 FROM 申领单据 WHERE 编号 = '") + number + Q("'")), QStringList{Q("1000007")});
    ui::UnloadWindow(basedata::EmployeePickerWindowClass());
}

// A production receipt leaves the goods' remark out of its lines.
TEST(TradeEntry, ProductionReceiptLeavesTheRemarkOut)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    EntryWindow *w = f.Open(Q("ProductionStockInWindow"));
    ASSERT_TRUE(w);
    EXPECT_EQ(Control<QLabel>(w, "Label_Edit_单号")->text(), Q("单 据 号："));
    w->AddPickedGoodsRow(Goods(Q("13000010"), Q("红茶"), Q("12.5"), Q("1"), Q("特级")));
    // The goods carry the remark 特级, but the grid already drops it when the row is added, before
    // anything is saved.
    EXPECT_EQ(Column(w, "摘要"), QStringList{QString()});
}

namespace {

// The texts of the caught previews' first page, in one band.
struct CaughtPreviews {
    // Takes the place of the preview hook while the object lives. The hook holds a pointer to this
    // object, so the object must stay where it was built and must not be copied.
    CaughtPreviews()
    {
        previous = report::SetPreviewHook([this](report::Report &report, bool) {
            ++count;
            // The laid out pages are kept in a member so that they can be read after the hook has
            // returned. A later preview overwrites them.
            pages = report.Pages();
        });
    }
    // Hands the earlier hook back, so later tests do not call into a destroyed object.
    ~CaughtPreviews() { report::SetPreviewHook(std::move(previous)); }
    // Looks at the first page alone and matches the band by its exact name; without a caught page
    // the list is empty.
    QStringList Texts(const QString &band) const
    {
        QStringList texts;
        if (pages.empty())
            return texts;
        for (const report::PageItem &item : pages.front().items)
            if (item.kind == report::PageItem::Kind::Text && item.band == band)
                texts << item.text;
        return texts;
    }
    int count = 0;
    std::vector<report::LaidOutPage> pages;
    report::PreviewHook previous;
};

} // namespace

// 打印 of a purchase and of a sales return: their templates with the title,
// number, date, party and company.
TEST(TradeEntry, TemplatePrints)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    // The templates are copied into the test's own folder before a window prints, since printing
    // looks for them under Reports there.
    QDir(f.t.folder()).mkpath(Q("Reports"));
    for (const char *file : {"cg.grf", "XT.grf"})
        ASSERT_TRUE(QFile::copy(Q(VEDARUD_TEMPLATE_DIR "/") + Q(file), f.t.folder() + Q("/Reports/") + Q(file)));
    CaughtPreviews previews;
    // The second number serves twice: as the position in KindCases and as the number of previews
    // caught before this print.
    const std::pair<const char *, int> cases[] = {{"PurchaseStockInWindow", 0}, {"SalesReturnWindow", 1}};
    for (const auto &[cls, index] : cases) {
        SCOPED_TRACE(cls);
        EntryWindow *w = f.Open(Q(cls));
        ASSERT_TRUE(w);
        KindCases().at(size_t(index)).fill(w);
        // A fixed date, so that the printed text can be compared on any day.
        Control<QDateEdit>(w, "Time_日期")->setDate(QDate(2024, 2, 3));
        const QString number = Edit(w, "Edit_单号")->text();
        Click(w, "Button_打印");
        // One click gives exactly one preview. Stopping here also keeps the checks below from
        // reading the page of the previous case.
        ASSERT_EQ(previews.count, index + 1);
        const QStringList header = previews.Texts(Q("reportHeader"));
        const QString party = index == 0 ? Q("O'Brien 商行") : Q("远方公司");
        const QString title = index == 0 ? Q("收　货　单") : Q("销售退货单");
        EXPECT_TRUE(header.contains(title)) << S(header.join(u','));
        // Number, date and party are compared by their endings, because the printed text may have
        // a label in front of the value. Title and company have to match in full.
        EXPECT_TRUE(std::any_of(header.begin(), header.end(), [&](const QString &t) { return t.endsWith(number); }))
            << S(header.join(u','));
        EXPECT_TRUE(std::any_of(header.begin(), header.end(), [](const QString &t) { return t.endsWith(Q("2024-02-03")); }))
            << S(header.join(u','));
        EXPECT_TRUE(std::any_of(header.begin(), header.end(), [&](const QString &t) { return t.endsWith(party); }))
            << S(header.join(u','));
        EXPECT_TRUE(header.contains(Q("总公司"))) << S(header.join(u','));
        w->close();
        f.Flush();
    }
}

// The roads: each main-window route opens its window with caption and
// title label; a purchase and a loss report go from the menu to the stored
// rows, a requisition from the asset main window's menu.
TEST(TradeEntry, FromTheMenusToTheStoredRows)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        // The rights are written before either main window is built, so that both start with them
        // in place.
        Exec(f.t.connection(), Q("UPDATE 员工信息 SET 权限 = '31$49$52$53$54$56$57$58' WHERE 编号 = '1000002'"));
        struct Route {
            const char *item;
            const char *cls;
            const char *caption;
            const char *title;
        };
        const Route routes[] = {
            {"仓库管理/物品入库/采购入库", "PurchaseStockInWindow", "物品入库", "采购单"},
            {"仓库管理/物品入库/销售退货", "SalesReturnWindow", "物品入库", "销售退货单"},
            {"仓库管理/物品入库/生产入库", "ProductionStockInWindow", "物品入库", "生产入库单"},
            {"仓库管理/物品出库/销售出库", "SalesStockOutWindow", "物品出库", "销售单"},
            {"仓库管理/物品出库/采购退货", "PurchaseReturnWindow", "物品出库", "采购退货单"},
            {"仓库管理/物品出库/生产领料", "ProductionIssueWindow", "物品出库", "生产领料单"},
        };
        WarehouseMainWindow main;
        for (const Route &r : routes) {
            SCOPED_TRACE(r.item);
            // The menu items carry their full path as object name, which makes the route text both
            // the search key and the trace of a failure.
            QAction *menu = main.findChild<QAction *>(Q(r.item));
            ASSERT_NE(menu, nullptr);
            menu->trigger();
            auto *w = qobject_cast<EntryWindow *>(ui::LoadedWindow(Q(r.cls)));
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->windowTitle(), Q(r.caption));
            EXPECT_EQ(Control<QLabel>(w, "标签7")->text(), Q(r.title));
            // The purchase window is left open for the next part, which fills and saves the very
            // window its menu item opened.
            if (QString::fromUtf8(r.cls) != Q("PurchaseStockInWindow")) {
                w->close();
                f.Flush();
            }
        }
        // The purchase opened from its menu item, saved.
        auto *purchase = qobject_cast<EntryWindow *>(ui::LoadedWindow(Q("PurchaseStockInWindow")));
        ASSERT_TRUE(purchase);
        const QString number = Edit(purchase, "Edit_单号")->text();
        KindCases().front().fill(purchase);
        // Pressed while the filled window is open. That the save below stores the filled values
        // shows that no fresh window replaced it.
        ClickSkin(&main, "超级按钮2"); // the same window comes forward
        // The texts are written out here, and the save goes through the button, so the test
        // follows what a user sees instead of calling SaveDocument directly.
        f.boxes.ExpectMessage(Q("请确认本次采购明细是否正确,继续请点击是。"), ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("采购单保存成功！"), ui::Answer::OK);
        Click(purchase, "Button_保存");
        f.Flush();
        EXPECT_EQ(f.Rows(HeaderOf(number)), QStringList{Q(KindCases().front().header)});

        // The loss report is opened from a skinned button of the main window instead of a menu
        // path.
        ClickSkin(&main, "超级按钮32");
        auto *loss = qobject_cast<EntryWindow *>(ui::LoadedWindow(Q("LossReportWindow")));
        ASSERT_TRUE(loss);
        EXPECT_EQ(loss->windowTitle(), Q("物品报损"));
        EXPECT_EQ(Control<QLabel>(loss, "标签7")->text(), Q("报损单"));
        const QString lossNumber = Edit(loss, "Edit_单号")->text();
        KindCases().back().fill(loss);
        f.boxes.ExpectMessage(Q("请确认本次报损明细是否正确,继续请点击是。"), ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("出库单据保存成功！"), ui::Answer::OK);
        Click(loss, "Button_保存");
        f.Flush();
        // Loss reports are posted at once, but the check here is on the stored line: -1 of batch
        // B1 with its remark.
        EXPECT_EQ(f.Rows(TradeLinesOf(lossNumber)), KindCases().back().lines);

        AssetMainWindow assets;
        QAction *requisition = assets.findChild<QAction *>(Q("仓库管理/物品申领"));
        ASSERT_NE(requisition, nullptr);
        requisition->trigger();
        auto *w = qobject_cast<EntryWindow *>(ui::LoadedWindow(Q("RequisitionWindow")));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), Q("物品申领"));
        EXPECT_TRUE(Control<QLabel>(w, "标签7"));
        const QString requisitionNumber = Edit(w, "Edit_单号")->text();
        w->AddPickedGoodsRow(Goods(Q("13000012"), Q("饼干"), Q("3.75"), Q("4")));
        f.boxes.ExpectMessage(Q("请确认本次申领物品是否正确,继续请点击是。"), ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("申领单据提交成功！"), ui::Answer::OK);
        Click(w, "Button_保存");
        f.Flush();
        // The requisition is the sole row in 申领单据, and the requester is the user, since nobody
        // else was picked.
        EXPECT_EQ(f.Rows(Q("SELECT 编号, 申请人 FROM 申领单据")), QStringList{requisitionNumber + Q("|1000002")});
    }
}
