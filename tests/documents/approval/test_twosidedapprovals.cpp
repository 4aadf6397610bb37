// The approval of transfers and goods collections: from a transfer saved in
// its entry window through the approvers' inboxes to the moved stock; a
// short item undoing both sides; the lines' company; the same warehouse on
// both sides; a line whose goods are gone.

#include "components/grid/flexgrid.h"
#include "documents/approvalwindow.h"
#include "documents/entrywindow.h"
#include "documents/pendingwork.h"
#include "documents/worktipswindow.h"
#include "shell/homepanel.h"
#include "shell/warehousemainwindow.h"
#include "tests/documents/approval/approvaltesthelpers.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace approvaltest;

namespace {

// Each test builds a fresh fixture per database backend, puts documents into approval and checks
// the tables after the approver's decision. The first test goes through the real entry and
// pending-work windows, while the others store documents directly, open the approval window by
// type and number and call ApproveDocument. Message boxes are scripted, so each expected text is
// queued before the call that raises it. Documents within one test share the same stock rows, so
// later expected quantities build on earlier approvals and the order of the blocks matters.
const QString kSecond = QStringLiteral("80002");

// A transfer stored as the entry window stores it: per item a sending line
// (−q, 主仓) and a receiving line (+q, `receiving`).
void StoreTransfer(db::Connection &c, const QString &number, int type, const QString &spec,
                   const std::vector<std::pair<QString, std::pair<double, QString>>> &items,
                   const QString &receiving = kSecond, const QString &company = Q("20001"))
{
    std::vector<Line> lines;
    for (const auto &[goods, qb] : items) {
        // Callers give positive quantities and the sign is set here. The item {13000010, {4, B1}}
        // becomes −4 at kWarehouse and +4 at `receiving`, with the same batch, company and price
        // 2, so a pair adds up to zero.
        lines.push_back({goods, -qb.first, 2, qb.second, company, kWarehouse});
        lines.push_back({goods, qb.first, 2, qb.second, company, receiving});
    }
    StoreDocument(c, number, type, kFlow, 1, spec, lines);
    // This runs after StoreDocument because it updates the header row by its number. The
    // parameters follow the order of the placeholders: receiving warehouse first, then document
    // number.
    Exec(c, Q("UPDATE 库单信息 SET 收货仓编号 = ?, 方式 = '调拨单' WHERE 编号 = ?"), {receiving, number});
}

} // namespace

// A saves a transfer in TransferWindow under a two-step flow; B finds it in
// 工作提示 and approves step 1; C approves the last step: the stock moves
// once, from 主仓 to 副仓, under the same batch.
TEST(TwoSidedApprovals, MainRoadFromTheTransferWindowToTheStock)
{
    FOR_EACH_BACKEND(dialect)
    {
        UiFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        db::Connection &c = f.c();
        Exec(c, Q("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80001', '1000001')"));
        Exec(c, Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
                  "('20001', '80001', '13000010', 'B1', 10, 12)"));
        AddFlow(c, kFlow, {Q("{1000003$}"), Q("{经理#}")});
        // The binding ties the flow to document type 5 of department 30001. The test never names
        // the flow to the entry window, so the save has to find it through this row.
        Exec(c, Q("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES (?, '30001', 5)"), {kFlow});
        RegisterHomePanel();
        RegisterWarehouseMainWindow();

        f.SignIn(Q("1000001"), {Q("33")});
        WarehouseMainWindow main;
        Click(&main, "超级按钮24");
        auto *entry = qobject_cast<EntryWindow *>(ui::LoadedWindow(Q("TransferWindow")));
        ASSERT_TRUE(entry);
        entry->show();
        const QString number = Edit(entry, "Edit_单号")->text();
        for (const auto &[combo, code] : {std::pair{"CB_仓库", 80001}, {"CB_收货仓", 80002}}) {
            auto *box = Control<QComboBox>(entry, combo);
            // findData gives −1 for a code the box does not offer, which clears the selection. The
            // assertion after it therefore stops the test before a transfer without a warehouse is
            // saved.
            box->setCurrentIndex(box->findData(code));
            ASSERT_GE(box->currentIndex(), 0) << combo;
        }
        entry->AddPickedStockRow({Q("13000010"), Q("红茶"), Q("500g"), Q("盒"), Q("12"), QString(), Q("B1"),
                                  QString(), Q("10")});
        // Row 0 holds the headings, so the picked batch is row 1. Taking 4 of the 10 in stock
        // leaves different amounts on the two sides, 6 and 4, so a swapped posting would show.
        entry->documentGrid()->TextMatrix(1, entry->ColumnByTitle(Q("数量")), Q("4"));
        // The save asks a question first and reports success second, and the two answers are
        // queued in that order.
        f.boxes.ExpectMessage(ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("调拨单据保存成功！"), ui::Answer::OK);
        ASSERT_TRUE(entry->SaveDocument());
        UiFixture::Flush();
        // Saving alone leaves 状态 at 0 and puts the document at step 1 of the flow. 状态 becomes 1
        // after the last approval.
        EXPECT_EQ(f.Rows(Q("SELECT 状态, 当前步骤 FROM 库单信息")), QStringList{Q("0|") + kFlow + Q("-1")});

        // The answers differ by step: the first approver only passes the document on, while the
        // last one gets the message that the stock was updated. The order of the pairs must match
        // the order of the flow's steps.
        const std::pair<const char *, const char *> approvers[] = {{"1000003", "审核完毕"}, {"1000004", "更新库存信息成功！"}};
        for (const auto &[employee, answer] : approvers) {
            SCOPED_TRACE(employee);
            f.SignIn(Q(employee));
            WorkTipsWindow *tips = OpenFirstPendingDocument(main);
            ASSERT_TRUE(tips);
            auto *approval = qobject_cast<ApprovalWindow *>(ui::LoadedWindow(Q("TransferApprovalWindow")));
            ASSERT_TRUE(approval);
            EXPECT_EQ(approval->windowTitle(), Q("物品调拨"));
            EXPECT_EQ(Control<QLabel>(approval, "标签7")->text(), Q("调拨单"));
            EXPECT_EQ(Control<QComboBox>(approval, "CB_仓库")->currentText(), Q("主仓"));
            EXPECT_EQ(Control<QComboBox>(approval, "CB_收货仓")->currentText(), Q("副仓"));
            EXPECT_EQ(Control<QComboBox>(approval, "CB_收货仓")->property("Tag").toString(), kSecond);
            // One row is expected although a transfer is stored as −4 and +4: the window shows the
            // pair as a single item with a positive quantity.
            EXPECT_EQ(Column(approval, "数量"), QStringList{Q("4")});
            EXPECT_FALSE(Control<QPushButton>(approval, "Button_添加")->isEnabled());
            f.boxes.ExpectMessage(Q(answer), ui::Answer::OK);
            Click(approval, "Button_审核");
            UiFixture::Flush();
            EXPECT_FALSE(ui::IsWindowLoaded(Q("TransferApprovalWindow")));
            WaitForWorkerThreads();
            // The list is closed after each approver, so the next one opens it anew under their
            // own sign-in.
            tips->close();
            UiFixture::Flush();
        }
        EXPECT_EQ(f.Rows(Q("SELECT 状态 FROM 库单信息")), QStringList{Q("1")});
        // 10 − 4 leaves 6 in the sending warehouse and puts 4 in the receiving one, with batch and
        // price carried over. Posting at both steps would give 2 and 8 instead.
        EXPECT_EQ(f.Rows(Q("SELECT 仓库编号, 发票号, 数量, 单价 FROM 库存信息 ORDER BY 仓库编号")),
                  (QStringList{Q("80001|B1|6|12"), Q("80002|B1|4|12")}));
        // Each of the two approvals writes one log row, so the step that moves no stock is logged
        // as well.
        EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 = '审核调拨单:") + number + u'\'')[0], Q("2"));
        WaitForWorkerThreads();
    }
}

// The second item short at the final approval: goods and batch named, the
// first item's OUT and IN undone, the document still waiting at its step.
TEST(TwoSidedApprovals, AShortItemUndoesBothSides)
{
    FOR_EACH_BACKEND(dialect)
    {
        UiFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.c(), Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
                      "('20001', '80001', '13000010', 'B1', 10, 2), ('20001', '80001', '13000012', 'B9', 1, 2)"));
        AddFlow(f.c(), kFlow, {Q("{1000002$}")});
        // Both types run against the same stock rows. The second pass finds 10 again only because
        // the first one was undone completely.
        for (const int type : {5, 13}) {
            SCOPED_TRACE(type);
            const QString number = type == 5 ? Q("DBD1") : Q("LHD1");
            // The first item is covered, 4 of 10, and the second is not, 2 of 1. With the short
            // item last, there is already a posting to undo when the shortage is met.
            StoreTransfer(f.c(), number, type, Q("{1000002$}"),
                          {{Q("13000010"), {4, Q("B1")}}, {Q("13000012"), {2, Q("B9")}}});
            ApprovalWindow *w = Open(type, number);
            ASSERT_TRUE(w);
            EXPECT_EQ(Column(w, "名称"), (QStringList{Q("红茶"), Q("饼干")}));
            f.boxes.ExpectMessage(Q("饼干:B9库存不足!"), ui::Answer::OK);
            // The result is 3 here as well as after a successful posting in the later tests, so it
            // does not tell the two apart. The message, 状态 and the stock do.
            EXPECT_EQ(w->ApproveDocument(), 3);
            EXPECT_FALSE(MainConnection.InTransaction());
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(f.Rows(Q("SELECT 状态, 当前步骤 FROM 库单信息 WHERE 编号 = '") + number + u'\''),
                      QStringList{Q("0|") + kFlow + Q("-1")});
            EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000010"), Q("B1")), 10);
            // No stock row was inserted for the receiving warehouse, and −1 is what the helper
            // gives when there is none. A 0 here would mean that the undone receipt had left an
            // empty row behind.
            EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000010"), Q("B1"), kSecond), -1);
            w->close();
            UiFixture::Flush();
        }
    }
}

// An approver of another company moves the rows of the lines' company; a
// transfer into the same warehouse lists both lines the save stored and
// leaves the stock as it was; a line whose goods were deleted is shown and
// posted.
TEST(TwoSidedApprovals, CompanySameWarehouseAndDeletedGoods)
{
    FOR_EACH_BACKEND(dialect)
    {
        UiFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.c(), Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
                      "('20001', '80001', '13000010', 'B1', 10, 2), ('20001', '80001', '13000099', 'X', 5, 2)"));
        AddFlow(f.c(), kFlow, {Q("{保管员$}")});
        StoreTransfer(f.c(), Q("LHD1"), 13, Q("{保管员$}"), {{Q("13000010"), {3, Q("B1")}}});
        // Passing kWarehouse as the receiver makes both lines, −2 and +2, fall on the same stock
        // row.
        StoreTransfer(f.c(), Q("DBD2"), 5, Q("{保管员$}"), {{Q("13000010"), {2, Q("B1")}}}, kWarehouse);
        StoreTransfer(f.c(), Q("DBD3"), 5, Q("{保管员$}"), {{Q("13000099"), {5, Q("X")}}});

        f.SignIn(Q("1000006")); // 孙八 of 分公司
        ApprovalWindow *w = Open(13, Q("LHD1"));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), Q("物品领用"));
        f.boxes.ExpectMessage(Q("更新库存信息成功！"), ui::Answer::OK);
        EXPECT_EQ(w->ApproveDocument(), 3);
        UiFixture::Flush();
        EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000010"), Q("B1")), 7);
        EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000010"), Q("B1"), kSecond), 3);
        // The approver's own company must gain no row: the posting takes the company from the
        // lines, 20001, and not from the signed-in user.
        EXPECT_EQ(Stock(f.c(), Q("20002"), Q("13000010"), Q("B1"), kSecond), -1);

        w = Open(5, Q("DBD2"));
        ASSERT_TRUE(w);
        EXPECT_EQ(Column(w, "编号"), (QStringList{Q("13000010"), Q("13000010")}));
        EXPECT_EQ(Column(w, "数量"), (QStringList{Q("2"), Q("2")}));
        // The total adds the quantities as shown, 2 + 2 = 4, not the signed ones, which would give
        // 0.
        EXPECT_EQ(w->statusText(0), Q("数量：4"));
        f.boxes.ExpectMessage(Q("更新库存信息成功！"), ui::Answer::OK);
        EXPECT_EQ(w->ApproveDocument(), 3);
        UiFixture::Flush();
        // The stock is still the 7 left by LHD1, since −2 and +2 cancel out on one row.
        EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000010"), Q("B1")), 7);

        w = Open(5, Q("DBD3"));
        ASSERT_TRUE(w);
        EXPECT_EQ(Column(w, "编号"), QStringList{Q("13000099")});
        f.boxes.ExpectMessage(Q("更新库存信息成功！"), ui::Answer::OK);
        EXPECT_EQ(w->ApproveDocument(), 3);
        // Sending the whole 5 leaves the row in place with quantity 0; a missing row would read as
        // −1.
        EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000099"), Q("X")), 0);
        EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000099"), Q("X"), kSecond), 5);
    }
}

// Assembly: two grids (materials, products) of one warehouse; products are
// posted IN under the empty batch; without products only the materials are
// posted; a short material posts no product.
TEST(TwoSidedApprovals, Assembly)
{
    FOR_EACH_BACKEND(dialect)
    {
        UiFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.c(), Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
                      "('20001', '80001', '13000010', 'B1', 10, 2), ('20001', '80001', '13000012', 'B9', 1, 2)"));
        AddFlow(f.c(), kFlow, {Q("{1000002$}")});
        // Negative lines are materials and positive ones products. The product has no batch, so
        // its stock is looked up below under an empty 发票号.
        StoreDocument(f.c(), Q("ZCD1"), 3, kFlow, 1, Q("{1000002$}"),
                      {{Q("13000010"), -4, 2, Q("B1")}, {Q("13000011"), 2, 5, QString()}});
        StoreDocument(f.c(), Q("ZCD2"), 3, kFlow, 1, Q("{1000002$}"), {{Q("13000010"), -1, 2, Q("B1")}});
        StoreDocument(f.c(), Q("ZCD3"), 3, kFlow, 1, Q("{1000002$}"),
                      {{Q("13000012"), -2, 2, Q("B9")}, {Q("13000011"), 1, 5, QString()}});

        ApprovalWindow *w = Open(3, Q("ZCD1"));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), Q("物品装拆"));
        ASSERT_EQ(w->lineGrids().size(), 2u);
        EXPECT_EQ(w->lineGrids()[0]->parentWidget()->objectName(), Q("外形框3"));
        EXPECT_EQ(w->lineGrids()[0]->Rows(), 2);
        // The stored −4 is shown as 4. Rows() counts the heading row, so 2 means one line in each
        // grid.
        EXPECT_EQ(w->lineGrids()[0]->TextMatrix(1, w->ColumnByTitle(Q("数量"))), Q("4"));
        EXPECT_EQ(w->lineGrids()[1]->Rows(), 2);
        EXPECT_EQ(w->lineGrids()[1]->TextMatrix(1, 0), Q("13000011"));
        EXPECT_EQ(w->statusText(0), QString());
        for (const char *inert : {"Button_添加原料", "Button_删除原料", "Button_打印"})
            EXPECT_FALSE(Control<QPushButton>(w, inert)->isEnabled()) << inert;
        f.boxes.ExpectMessage(Q("更新库存信息成功！"), ui::Answer::OK);
        EXPECT_EQ(w->ApproveDocument(), 3);
        UiFixture::Flush();
        EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000010"), Q("B1")), 6);
        EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000011"), Q("")), 2);

        w = Open(3, Q("ZCD2"));
        ASSERT_TRUE(w);
        // Only the heading row is left in the product grid, as ZCD2 stores a material line alone.
        EXPECT_EQ(w->lineGrids()[1]->Rows(), 1);
        f.boxes.ExpectMessage(Q("更新库存信息成功！"), ui::Answer::OK);
        EXPECT_EQ(w->ApproveDocument(), 3);
        UiFixture::Flush();
        // This continues from ZCD1: 10 − 4 = 6, then 6 − 1 = 5.
        EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000010"), Q("B1")), 5);

        w = Open(3, Q("ZCD3"));
        ASSERT_TRUE(w);
        f.boxes.ExpectMessage(Q("饼干:B9库存不足!"), ui::Answer::OK);
        EXPECT_EQ(w->ApproveDocument(), 3);
        // The product stays at the 2 from ZCD1. ZCD3 needs 2 of a material with 1 in stock, so its
        // product line must not raise this to 3.
        EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000011"), Q("")), 2);
        EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000012"), Q("B9")), 1);
        EXPECT_EQ(f.Rows(Q("SELECT 状态 FROM 库单信息 WHERE 编号 = 'ZCD3'")), QStringList{Q("0")});
        // The count covers ZCD1 and ZCD2; the refused ZCD3 leaves no log row.
        EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 LIKE '审核装拆单据:%'")), QStringList{Q("2")});
    }
}
