// The approval windows: from a stock-in saved in its entry window, through
// the approvers' inboxes, to the posted stock; the final approval's
// posting, its failures and the procedure's other answers; rejection;
// printing; the windows of every type; the opener and the inbox's table.

#include "components/db/command.h"
#include "components/grid/flexgrid.h"
#include "components/report/layout.h"
#include "components/report/preview.h"
#include "components/report/report.h"
#include "database/procedures.h"
#include "documents/approvalwindow.h"
#include "documents/entrywindow.h"
#include "documents/pendingwork.h"
#include "documents/worktipswindow.h"
#include "shell/homepanel.h"
#include "shell/warehousemainwindow.h"
#include "tests/documents/approval/approvaltesthelpers.h"
#include "tests/support/pinnedlists.h"
#include "widgets/skinbutton.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <algorithm>

using namespace approvaltest;

namespace {

QString ComboText(QWidget *w, const char *name)
{
    auto *c = Control<QComboBox>(w, name);
    return c ? c->currentText() : QString();
}

} // namespace

// A saves a stock-in in its entry window (opened from the main window);
// B finds it in "工作提示", opens it with a double click and approves step 1;
// C does the same at the last step: the stock is posted once.
TEST(ApprovalWindows, MainRoadFromTheEntryWindowToTheStock)
{
    FOR_EACH_BACKEND(dialect)
    {
        UiFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        db::Connection &c = f.c();
        Exec(c, Q("INSERT INTO 操作方式 (编号, 名称, 类型) VALUES ('160001', '采购入库', 1)"));
        Exec(c, Q("INSERT INTO 供应商信息 (编号, 名称, 级别, 上级) VALUES ('150001', 'O''Brien 商行', 1, '0')"));
        Exec(c, Q("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80001', '1000001')"));
        AddFlow(c, kFlow, {Q("{1000003$}"), Q("{经理#}")});
        Exec(c, Q("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES (?, '30001', 160001)"), {kFlow});
        RegisterHomePanel();
        RegisterWarehouseMainWindow();

        // A: 李四 of 仓储部.
        f.SignIn(Q("1000001"), {Q("55")});
        WarehouseMainWindow main;
        Click(&main, "超级按钮5");
        auto *entry = qobject_cast<EntryWindow *>(ui::LoadedWindow(Q("StockInWindow")));
        ASSERT_TRUE(entry);
        entry->show();
        const QString number = Edit(entry, "Edit_单号")->text();
        for (const auto &[combo, code] : {std::pair{"CB_仓库", 80001}, {"CB_供应商", 150001}, {"CB_方式", 160001}}) {
            auto *box = Control<QComboBox>(entry, combo);
            box->setCurrentIndex(box->findData(code));
            ASSERT_GE(box->currentIndex(), 0) << combo;
        }
        Edit(entry, "Edit_发票号")->setText(Q("FP-7"));
        entry->AddPickedGoodsRow({Q("13000010"), Q("红茶"), Q("500g"), Q("盒"), Q("12.5"), QString(), QString(), Q("4"), QString()});
        entry->AddPickedGoodsRow({Q("13000011"), Q("绿茶"), Q("250g"), Q("盒"), Q("8"), QString(), QString(), Q("2"), QString()});
        f.boxes.ExpectMessage(ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("入库单保存成功！"), ui::Answer::OK);
        ASSERT_TRUE(entry->SaveDocument());
        UiFixture::Flush();
        EXPECT_EQ(f.Rows(Q("SELECT 状态, 当前步骤 FROM 库单信息")), QStringList{Q("0|") + kFlow + Q("-1")});
        EXPECT_EQ(StockRowCount(c), 0);

        // B: 王五, named in step 1; then C: 赵六, 经理 of the document's department.
        const std::pair<const char *, const char *> approvers[] = {{"1000003", "审核完毕"}, {"1000004", "更新库存信息成功！"}};
        for (const auto &[employee, answer] : approvers) {
            SCOPED_TRACE(employee);
            f.SignIn(Q(employee));
            WorkTipsWindow *tips = OpenFirstPendingDocument(main);
            ASSERT_TRUE(tips);
            EXPECT_EQ(tips->listGrid()->TextMatrix(1, 0), number);
            auto *approval = qobject_cast<ApprovalWindow *>(ui::LoadedWindow(Q("StockInApprovalWindow")));
            ASSERT_TRUE(approval);
            EXPECT_EQ(approval->windowTitle(), Q("物品入库"));
            EXPECT_EQ(Edit(approval, "Edit_单号")->text(), number);
            EXPECT_EQ(ComboText(approval, "CB_供应商"), Q("O'Brien 商行"));
            EXPECT_EQ(Edit(approval, "Edit_记账")->text(), Q("66"));
            f.boxes.ExpectMessage(Q(answer), ui::Answer::OK);
            Click(approval, "Button_保存");
            UiFixture::Flush();
            EXPECT_FALSE(ui::IsWindowLoaded(Q("StockInApprovalWindow")));
            EXPECT_FALSE(MainConnection.InTransaction());
            WaitForWorkerThreads();
            tips->close();
            UiFixture::Flush();
        }
        EXPECT_EQ(f.Rows(Q("SELECT 状态, 审核人 FROM 库单信息")), QStringList{Q("1|1000004")});
        EXPECT_EQ(f.Rows(Q("SELECT 公司编号, 仓库编号, 商品编号, 发票号, 数量 FROM 库存信息 ORDER BY 商品编号")),
                  (QStringList{Q("20001|80001|13000010|FP-7|4"), Q("20001|80001|13000011|FP-7|2")}));
        EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 = '审批了入库单据:") + number + u'\'')[0], Q("2"));
        WaitForWorkerThreads();
    }
}

// The final approval posts the stored lines in their own company, whoever
// approves; the grid's texts and the approver's company play no part.
TEST(ApprovalWindows, FinalApprovalPostsInTheLinesCompany)
{
    UiFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    AddFlow(f.c(), kFlow, {Q("{保管员$}")});
    StoreDocument(f.c(), Q("RKD1"), 1, kFlow, 1, Q("{保管员$}"), {{Q("13000010"), 5, 2, Q("B1")}});
    f.SignIn(Q("1000006")); // 孙八 of 分公司
    ApprovalWindow *w = Open(1, Q("RKD1"));
    ASSERT_TRUE(w);
    w->documentGrid()->TextMatrix(1, 4, Q("500")); // what is shown is not what is posted
    f.boxes.ExpectMessage(Q("更新库存信息成功！"), ui::Answer::OK);
    EXPECT_EQ(w->ApproveDocument(), 3);
    EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000010"), Q("B1")), 5);
    EXPECT_EQ(Stock(f.c(), Q("20002"), Q("13000010"), Q("B1")), -1);
    EXPECT_EQ(f.Rows(Q("SELECT 操作事件 FROM 系统日志")), QStringList{Q("审批了入库单据:RKD1")});
}

// Three outbound lines, the third short: its goods and batch are named and
// nothing of the approval stays.
TEST(ApprovalWindows, AShortLineUndoesTheWholeApproval)
{
    UiFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    Exec(f.c(), Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
                  "('20001', '80001', '13000010', 'B1', 10, 2), ('20001', '80001', '13000011', '', 10, 2), "
                  "('20001', '80001', '13000012', 'B9', 1, 2)"));
    AddFlow(f.c(), kFlow, {Q("{1000002$}")});
    StoreDocument(f.c(), Q("CKD1"), 2, kFlow, 1, Q("{1000002$}"),
                  {{Q("13000010"), -4, 2, Q("B1")}, {Q("13000011"), -3, 2, Q("")}, {Q("13000012"), -2, 2, Q("B9")}});
    ApprovalWindow *w = Open(2, Q("CKD1"));
    ASSERT_TRUE(w);
    EXPECT_EQ(Column(w, "数量"), (QStringList{Q("4"), Q("3"), Q("2")}));
    EXPECT_TRUE(w->documentGrid()->ColHidden(w->ColumnByTitle(Q("编号"))));
    f.boxes.ExpectMessage(Q("饼干:B9库存不足!"), ui::Answer::OK);
    EXPECT_EQ(w->ApproveDocument(), 3);
    EXPECT_FALSE(MainConnection.InTransaction());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(f.Rows(Q("SELECT 状态, 当前步骤, 审核人 FROM 库单信息")), QStringList{Q("0|") + kFlow + Q("-1|NULL")});
    EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000010"), Q("B1")), 10);
    EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000011"), Q("")), 10);
    // The stock-out window writes no log line.
    EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 系统日志")), QStringList{"0"});
}

// A final approval whose stock-in would take its batch beyond the limit:
// the box names the goods and the limit, and nothing of the approval stays.
TEST(ApprovalWindows, AFinalApprovalBeyondTheLimitNamesTheGoodsAndTheLimit)
{
    FOR_EACH_BACKEND(dialect)
    {
        UiFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.c(), Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
                      "('20001', '80001', '13000011', '', 6, 8)"));
        AddFlow(f.c(), kFlow, {Q("{1000002$}")});
        StoreDocument(f.c(), Q("RKD1"), 1, kFlow, 1, Q("{1000002$}"), {{Q("13000011"), 99999999999.9999, 0.5, Q("")}});
        ApprovalWindow *w = Open(1, Q("RKD1"));
        ASSERT_TRUE(w);
        f.boxes.ExpectMessage(Q("更新商品信息库存信息出错:绿茶\r\n"
                                "库存数量不能超过99999999999.9999（整数最多11位，小数最多4位）！"),
                              ui::Answer::OK);
        EXPECT_EQ(w->ApproveDocument(), 3);
        EXPECT_FALSE(MainConnection.InTransaction());
        EXPECT_EQ(f.Rows(Q("SELECT 状态, 当前步骤 FROM 库单信息")), QStringList{Q("0|") + kFlow + Q("-1")});
        EXPECT_EQ(f.Rows(Q("SELECT 数量, 单价 FROM 库存信息")), QStringList{Q("6|8")});
    }
}

// 0 moves the document on without stock; a broken procedure gives the
// window's error text and leaves no transaction; 2 after another approver.
TEST(ApprovalWindows, TheProceduresOtherAnswers)
{
    UiFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    AddFlow(f.c(), kFlow, {Q("{1000002$}"), Q("{1000003$}")});
    StoreDocument(f.c(), Q("SCD1"), 11, kFlow, 1, Q("{1000002$}"), {{Q("13000010"), 5, 2, Q("P1")}});
    StoreDocument(f.c(), Q("SCD2"), 11, kFlow, 1, Q("{1000002$}"), {{Q("13000010"), 5, 2, Q("P1")}});

    ApprovalWindow *w = Open(11, Q("SCD1"));
    ASSERT_TRUE(w);
    f.boxes.ExpectMessage(Q("审核完毕"), ui::Answer::OK);
    EXPECT_EQ(w->ApproveDocument(), 0);
    UiFixture::Flush();
    EXPECT_FALSE(ui::IsWindowLoaded(Q("ProductionStockInApprovalWindow")));
    EXPECT_EQ(StockRowCount(f.c()), 0);
    EXPECT_EQ(f.Rows(Q("SELECT 操作事件 FROM 系统日志")), QStringList{Q("审核入库单据:SCD1")});

    // Opened again from a list after it moved on to 1000003's step: 2, and
    // the user is told it is not his step (it is not approved yet).
    w = Open(11, Q("SCD1"));
    ASSERT_TRUE(w);
    f.boxes.ExpectMessage(Q(kNotYourStepText), ui::Answer::OK);
    EXPECT_EQ(w->ApproveDocument(), 2);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(MainConnection.InTransaction());
    EXPECT_EQ(f.Rows(Q("SELECT 状态, 当前步骤 FROM 库单信息 WHERE 编号 = 'SCD1'")), QStringList{Q("0|") + kFlow + Q("-2")});
    w->close();
    UiFixture::Flush();
    // Once it is decided, 2 means just that.
    Exec(f.c(), Q("UPDATE 库单信息 SET 状态 = 1, 流程 = NULL, 当前步骤 = NULL WHERE 编号 = 'SCD1'"));
    w = Open(11, Q("SCD1"));
    ASSERT_TRUE(w);
    f.boxes.ExpectMessage(Q("该单据已被审核，无需再审！"), ui::Answer::OK);
    EXPECT_EQ(w->ApproveDocument(), 2);
    w->close();
    UiFixture::Flush();

    db::RegisterProcedure(Q("单据审批"), [](db::ProcedureCall &call) {
        call.connection.SetError(Q("broken"));
        return false;
    });
    w = Open(11, Q("SCD2"));
    ASSERT_TRUE(w);
    // The database's reason follows the window's text.
    f.boxes.ExpectMessage(Q("生产单审核出错！请联系管理员\r\nbroken"), ui::Answer::OK);
    EXPECT_EQ(w->ApproveDocument(), 1);
    database::RegisterDatabaseProcedures();
    EXPECT_FALSE(MainConnection.InTransaction());
    EXPECT_EQ(f.Rows(Q("SELECT 状态, 当前步骤 FROM 库单信息 WHERE 编号 = 'SCD2'")), QStringList{Q("0|") + kFlow + Q("-1")});

    // No document under the number: empty fields, and 审核 says it is gone
    // without asking the procedure.
    w->close();
    UiFixture::Flush();
    w = Open(11, Q("SCD999"));
    ASSERT_TRUE(w);
    EXPECT_EQ(Edit(w, "Edit_单号")->text(), QString());
    EXPECT_EQ(w->documentGrid()->Rows(), 1);
    f.boxes.ExpectMessage(Q("单据SCD999已被删除，无法审核！"), ui::Answer::OK);
    EXPECT_EQ(w->ApproveDocument(), -1);
    EXPECT_FALSE(MainConnection.InTransaction());
}

// 系统管理 › 我的工作 lists a waiting document that another workstation
// deletes, before its window is opened from the list or while it is open:
// 审核 and 拒批 say that it is gone - not that the form is incomplete, nor
// to call the administrator - and the window stays. Nothing is stored: not
// the edits of a purchase the approver may edit, no line, no log line.
TEST(ApprovalWindows, ADocumentDeletedMeanwhileIsNamedAsGone)
{
    const struct {
        const char *name;
        int type;
        const char *number;
        const char *spec; // the step's approvers and marks
        const char *windowClass;
        bool deletedBeforeOpening;
        bool reject;
    } cases[] = {
        {"a purchase he may edit, deleted before it opens", 7, "CGD1", "{1000002$}{1*}",
         "PurchaseStockInApprovalWindow", true, false},
        {"a purchase he may edit, deleted while it is open", 7, "CGD1", "{1000002$}{1*}",
         "PurchaseStockInApprovalWindow", false, false},
        {"a production receipt, deleted while it is open", 11, "SCD1", "{1000002$}", "ProductionStockInApprovalWindow",
         false, false},
        {"a production receipt rejected, deleted while it is open", 11, "SCD1", "{1000002$}",
         "ProductionStockInApprovalWindow", false, true},
    };
    RegisterHomePanel();
    RegisterWarehouseMainWindow();
    FOR_EACH_BACKEND(dialect)
    {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            UiFixture f(dialect);
            ASSERT_TRUE(f.ok()) << f.error();
            const QString number = Q(c.number);
            AddFlow(f.c(), kFlow, {Q(c.spec)});
            StoreDocument(f.c(), number, c.type, kFlow, 1, Q(c.spec), {{Q("13000010"), 5, 2, Q("FP1")}});
            // The other workstation's delete, on a connection of its own.
            const auto deleteIt = [&] {
                Exec(f.c(), Q("DELETE FROM 库房明细 WHERE 单据编号 = ?"), {number});
                Exec(f.c(), Q("DELETE FROM 库单信息 WHERE 编号 = ?"), {number});
            };
            WarehouseMainWindow main;
            WorkTipsWindow *tips = OpenWorkTips(main, "系统管理/我的工作");
            ASSERT_TRUE(tips);
            if (c.deletedBeforeOpening)
                deleteIt();
            OpenFirstListed(*tips);
            auto *w = qobject_cast<ApprovalWindow *>(ui::LoadedWindow(Q(c.windowClass)));
            ASSERT_TRUE(w);
            if (!c.deletedBeforeOpening) {
                ASSERT_EQ(Edit(w, "Edit_单号")->text(), number);
                deleteIt();
            }
            if (c.reject)
                f.boxes.ExpectMessage(Q("拒批后单据将被作废，是否继续？"), ui::Answer::Yes);
            f.boxes.ExpectMessage(Q("单据") + number + (c.reject ? Q("已被删除，无法拒批！") : Q("已被删除，无法审核！")),
                                  ui::Answer::OK);
            Click(w, c.reject ? "Button_拒批" : "Button_审核");
            UiFixture::Flush();
            EXPECT_EQ(ui::LoadedWindow(Q(c.windowClass)), w) << "the window stays";
            EXPECT_FALSE(MainConnection.InTransaction());
            EXPECT_EQ(f.Rows(Q("SELECT 编号 FROM 库单信息")), QStringList{});
            EXPECT_EQ(f.Rows(Q("SELECT 单据编号 FROM 库房明细")), QStringList{});
            EXPECT_EQ(f.Rows(Q("SELECT 操作事件 FROM 系统日志")), QStringList{});
            EXPECT_EQ(StockRowCount(f.c()), 0);
            tips->close();
            UiFixture::Flush();
            WaitForWorkerThreads();
        }
    }
}

// 拒批: No calls nothing; Yes voids the document; again it is processed.
TEST(ApprovalWindows, Rejecting)
{
    UiFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    AddFlow(f.c(), kFlow, {Q("{1000002$}")});
    StoreDocument(f.c(), Q("CTD1"), 10, kFlow, 1, Q("{1000002$}"), {{Q("13000010"), -5, 2, Q("B1")}});
    ApprovalWindow *w = Open(10, Q("CTD1"));
    ASSERT_TRUE(w);
    f.boxes.ExpectMessage(Q("拒批后单据将被作废，是否继续？"), ui::Answer::No);
    Click(w, "Button_拒批");
    EXPECT_EQ(f.Rows(Q("SELECT 状态, 审核人 FROM 库单信息")), QStringList{Q("0|NULL")});

    f.boxes.ExpectMessage(ui::Answer::Yes);
    f.boxes.ExpectMessage(Q("拒批成功，单据已作废！"), ui::Answer::OK);
    EXPECT_EQ(w->RejectDocument(Q("CTD1")), 3);
    f.boxes.ExpectMessage(ui::Answer::Yes);
    f.boxes.ExpectMessage(Q("该单据已被处理，无需再审！"), ui::Answer::OK);
    EXPECT_EQ(w->RejectDocument(Q("CTD1")), 2);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(f.Rows(Q("SELECT 状态, 审核人 FROM 库单信息")), QStringList{Q("2|1000002")});
    EXPECT_EQ(StockRowCount(f.c()), 0);

    // Someone the step does not name: not his step, the document still waits.
    StoreDocument(f.c(), Q("CTD2"), 10, kFlow, 1, Q("{1000002$}"), {});
    f.SignIn(Q("1000005"));
    f.boxes.ExpectMessage(ui::Answer::Yes);
    f.boxes.ExpectMessage(Q(kNotYourStepText), ui::Answer::OK);
    EXPECT_EQ(w->RejectDocument(Q("CTD2")), 1);
    EXPECT_EQ(f.Rows(Q("SELECT 状态 FROM 库单信息 WHERE 编号 = 'CTD2'")), QStringList{Q("0")});
}

// Sales returns post to their 原单号 batch, production receipts to "".
TEST(ApprovalWindows, BatchesOfSalesReturnsAndProductionReceipts)
{
    UiFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    AddFlow(f.c(), kFlow, {Q("{1000002$}")});
    StoreDocument(f.c(), Q("XTD1"), 8, kFlow, 1, Q("{1000002$}"), {{Q("13000010"), 2, 3, Q("XSD9")}});
    StoreDocument(f.c(), Q("SCD1"), 11, kFlow, 1, Q("{1000002$}"), {{Q("13000010"), 7, 3, Q("P1")}});
    for (const auto &[type, number] : {std::pair{8, "XTD1"}, {11, "SCD1"}}) {
        ApprovalWindow *w = Open(type, Q(number));
        ASSERT_TRUE(w);
        f.boxes.ExpectMessage(Q("更新库存信息成功！"), ui::Answer::OK);
        EXPECT_EQ(w->ApproveDocument(), 3);
        UiFixture::Flush();
    }
    EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000010"), Q("XSD9")), 2);
    EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000010"), Q("")), 7);
    EXPECT_EQ(f.Rows(Q("SELECT 操作事件 FROM 系统日志 ORDER BY ID")),
              (QStringList{Q("审核销售退货单据:XTD1"), Q("审核入库单据:SCD1")}));
}

// What each window shows: caption, 标签7, the warehouse and party fields,
// the positive quantities and totals, the stored cash and 记账.
TEST(ApprovalWindows, EveryWindowShowsItsDocument)
{
    UiFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    Exec(f.c(), Q("INSERT INTO 供应商信息 (编号, 名称, 级别, 上级) VALUES ('150001', '远方公司', 1, '0')"));
    struct Case {
        int type;
        const char *cls, *caption, *title, *warehouseLabel, *field, *fieldText;
        double sign;
        bool buttons;
    };
    const Case cases[] = {
        {1, "StockInApprovalWindow", "物品入库", "入库单", "进货仓：", "CB_供应商", "远方公司", 1, true},
        {2, "StockOutApprovalWindow", "物品出库", "出库单", "出货仓：", "Edit_收货人", "远方公司", -1, true},
        {8, "SalesReturnApprovalWindow", "物品入库", "销售退货单", "退回仓：", "Edit_原单号", "YD001", 1, true},
        {10, "PurchaseReturnApprovalWindow", "物品出库", "采购退货单", "退货仓：", "Edit_供货方", "远方公司", -1, true},
        {11, "ProductionStockInApprovalWindow", "物品入库", "生产入库单", "存货仓：", nullptr, nullptr, 1, true},
        {12, "ProductionIssueApprovalWindow", "物品出库", "生产领料单", "发货仓：", "Edit_领料方", "远方公司", -1, true},
        {14, "LossReportViewWindow", "物品报损", "报损单", "报损仓：", nullptr, nullptr, -1, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.cls);
        const QString number = Q("D") + QString::number(k.type);
        StoreDocument(f.c(), number, k.type, kFlow, 1, Q("{1000002$}"),
                      {{Q("13000010"), 4 * k.sign, 2.5, Q("B1")}, {Q("13000011"), 2 * k.sign, 1, Q("B2")}});
        Exec(f.c(), Q("UPDATE 库单信息 SET 供应商编号 = '150001', 记账 = 9 WHERE 编号 = ?"), {number});
        ApprovalWindow *w = Open(k.type, number);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->objectName(), Q(k.cls));
        EXPECT_EQ(w->windowTitle(), Q(k.caption));
        EXPECT_EQ(Control<QLabel>(w, "标签7")->text(), Q(k.title));
        EXPECT_EQ(Control<QLabel>(w, "Label_CB_仓库")->text(), Q(k.warehouseLabel));
        EXPECT_EQ(ComboText(w, "CB_仓库"), Q("主仓"));
        EXPECT_EQ(Control<QComboBox>(w, "CB_仓库")->property("Tag").toString(), Q("80001"));
        EXPECT_EQ(Edit(w, "Edit_经手人")->text(), Q("李四"));
        EXPECT_EQ(Edit(w, "Edit_备注")->text(), Q("备注一"));
        EXPECT_EQ(Control<QDateEdit>(w, "Time_日期")->date(), QDate(2024, 1, 5));
        if (k.field)
            EXPECT_EQ(w->findChild<QLineEdit *>(Q(k.field)) ? Edit(w, k.field)->text() : ComboText(w, k.field),
                      Q(k.fieldText));
        EXPECT_EQ(Column(w, "数量"), (QStringList{Q("4"), Q("2")}));
        const GridTotals totals = w->SumDocumentGrid();
        EXPECT_EQ(totals.quantity.ToText(), Q("6"));
        EXPECT_EQ(totals.amount.ToText(), Q("12"));
        if (k.buttons) {
            EXPECT_EQ(w->statusText(0), Q("数量：6"));
            EXPECT_EQ(w->statusText(1), Q("金额：12"));
            EXPECT_EQ(Edit(w, "Edit_现金付款")->text(), Q("3"));
            EXPECT_EQ(Edit(w, "Edit_记账")->text(), Q("9"));
            EXPECT_TRUE(w->findChild<QPushButton *>(Q("Button_拒批")));
        } else {
            EXPECT_EQ(w->statusText(0), QString());
            EXPECT_FALSE(w->findChild<QPushButton *>(Q("Button_拒批")));
            EXPECT_EQ(Control<QPushButton>(w, "Button_保存")->text(), Q("确定"));
            Click(w, "Button_保存");
            UiFixture::Flush();
            EXPECT_FALSE(ui::IsWindowLoaded(Q(k.cls)));
        }
    }
}

// A second document of an open type: the message, and the window keeps
// its first document.
TEST(ApprovalWindows, OneDocumentPerWindow)
{
    UiFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    StoreDocument(f.c(), Q("RKD1"), 1, kFlow, 1, Q("{1000002$}"), {});
    StoreDocument(f.c(), Q("RKD2"), 1, kFlow, 1, Q("{1000002$}"), {});
    ApprovalWindow *first = Open(1, Q("RKD1"));
    ASSERT_TRUE(first);
    f.boxes.ExpectMessage(Q("正在查看其它单据,请处理完后再操作!"), ui::Answer::OK);
    ApprovalWindow *again = Open(1, Q("RKD2"));
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->number(), Q("RKD1"));
    EXPECT_EQ(Edit(first, "Edit_单号")->text(), Q("RKD1"));
    EXPECT_EQ(ui::LoadedWindows(Q("StockInApprovalWindow")).size(), 1);
}

// The inbox's opener: each 流程类型 of the table opens its class when that
// class is registered; the other kinds and other values open nothing.
TEST(ApprovalWindows, InboxOpensTheWindowOfTheListedType)
{
    UiFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    StoreDocument(f.c(), Q("D1"), 1, kFlow, 1, Q("{1000002$}"), {});
    const PendingDocumentOpener &open = CurrentPendingDocumentOpener();
    ASSERT_TRUE(open);
    // Every kind: the inbox's kinds open their window, the others nothing.
    std::vector<std::pair<QString, const char *>> cases;
    const std::vector<int> inbox = pinned::Codes(pinned::kInbox);
    for (const pinned::Kind &kind : pinned::kKinds)
        cases.emplace_back(QString::number(kind.code),
                           std::count(inbox.begin(), inbox.end(), kind.code) ? kind.approvalWindow : nullptr);
    for (const char *other : {"0", "01", " 1", ""})
        cases.emplace_back(Q(other), nullptr);
    cases.emplace_back(QString::number(pinned::kKinds.back().code + 1), nullptr);
    for (const auto &[type, cls] : cases) {
        SCOPED_TRACE(S(type));
        open(type, Q("D1"));
        QStringList loaded;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<ApprovalWindow *>(w) && w->isVisible())
                loaded << w->objectName();
        EXPECT_EQ(loaded, cls ? QStringList{Q(cls)} : QStringList{});
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<ApprovalWindow *>(w))
                w->close();
        UiFixture::Flush();
    }
    EXPECT_EQ(ApprovalWindowClass(13), Q("GoodsCollectionApprovalWindow"));
    EXPECT_EQ(ApprovalWindowClass(4), QString());
}

namespace {

// Texts of the caught previews' first page (in one band, or all).
struct CaughtPreviews {
    CaughtPreviews()
    {
        previous = report::SetPreviewHook([this](report::Report &report, bool) {
            ++count;
            pages = report.Pages();
        });
    }
    ~CaughtPreviews() { report::SetPreviewHook(std::move(previous)); }
    QStringList Texts(const QString &band = QString()) const
    {
        QStringList texts;
        if (pages.empty())
            return texts;
        for (const report::PageItem &item : pages.front().items)
            if (item.kind == report::PageItem::Kind::Text && (band.isEmpty() || item.band == band))
                texts << item.text;
        return texts;
    }
    int count = 0;
    std::vector<report::LaidOutPage> pages;
    report::PreviewHook previous;
};

} // namespace

// 打印: the grid under 标签7 (without the hidden goods 编号); a sales return
// and a purchase on their templates with the number, date, party and
// company.
TEST(ApprovalWindows, Printing)
{
    UiFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    QDir(f.t.folder()).mkpath(Q("Reports"));
    ASSERT_TRUE(QFile::copy(Q(VEDARUD_TEMPLATE_DIR "/XT.grf"), f.t.folder() + Q("/Reports/XT.grf")));
    StoreDocument(f.c(), Q("CKD1"), 2, kFlow, 1, Q("{1000002$}"), {{Q("13000010"), -4, 2.5, Q("B1")}});
    StoreDocument(f.c(), Q("XTD1"), 8, kFlow, 1, Q("{1000002$}"), {{Q("13000011"), 2, 8, Q("XSD9")}});
    Exec(f.c(), Q("UPDATE 库单信息 SET 申请人 = '1000005' WHERE 编号 = 'XTD1'"));

    CaughtPreviews previews;
    ApprovalWindow *out = Open(2, Q("CKD1"));
    ASSERT_TRUE(out);
    Click(out, "Button_打印");
    ASSERT_EQ(previews.count, 1);
    const QStringList texts = previews.Texts();
    EXPECT_TRUE(texts.contains(Q("出库单"))) << S(texts.join(u','));
    EXPECT_TRUE(texts.contains(Q("红茶"))) << S(texts.join(u','));
    EXPECT_FALSE(texts.contains(Q("13000010"))) << S(texts.join(u','));

    ApprovalWindow *back = Open(8, Q("XTD1"));
    ASSERT_TRUE(back);
    Click(back, "Button_打印");
    ASSERT_EQ(previews.count, 2);
    EXPECT_TRUE(previews.Texts(Q("detail")).contains(Q("13000011"))) << S(previews.Texts(Q("detail")).join(u','));
    EXPECT_EQ(previews.Texts(Q("reportHeader")),
              (QStringList{Q("销售退货单"), Q("单号:XTD1"), Q("日期:2024-01-05"), Q("退货方:钱七"), Q("总公司")}));

    // A purchase on its receipt template, with the supplier picked in the
    // window (shown and printed, not stored without the right to edit).
    ASSERT_TRUE(QFile::copy(Q(VEDARUD_TEMPLATE_DIR "/cg.grf"), f.t.folder() + Q("/Reports/cg.grf")));
    StoreDocument(f.c(), Q("CGD1"), 7, kFlow, 1, Q("{1000002$}"), {{Q("13000012"), 3, 4, Q("FP1")}}, 0, Q("FP1"));
    ApprovalWindow *purchase = Open(7, Q("CGD1"));
    ASSERT_TRUE(purchase);
    purchase->SetDocumentReceiver(ReceiverKind::Partner, Q("150009"), Q("O'Brien 商行"));
    Click(purchase, "Button_打印");
    ASSERT_EQ(previews.count, 3);
    const QStringList header = previews.Texts(Q("reportHeader"));
    EXPECT_TRUE(header.contains(Q("收　货　单"))) << S(header.join(u','));
    for (const QString &text : {Q("CGD1"), Q("2024-01-05"), Q("O'Brien 商行")})
        EXPECT_TRUE(std::any_of(header.begin(), header.end(), [&](const QString &t) { return t.endsWith(text); }))
            << S(text) << " in " << S(header.join(u','));
    EXPECT_TRUE(header.contains(Q("总公司"))) << S(header.join(u','));
    EXPECT_TRUE(previews.Texts().contains(Q("饼干")));
    EXPECT_TRUE(previews.Texts(Q("detail")).contains(Q("13000012")));
}

// 仓库管理 › 物品入库 › 采购入库 → 打印: the receipt template prints each
// line's goods 编号, which the entry grid keeps out of sight.
TEST(ApprovalWindows, APurchasePrintedFromItsEntryWindowCarriesTheGoodsNumbers)
{
    UiFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    QDir(f.t.folder()).mkpath(Q("Reports"));
    ASSERT_TRUE(QFile::copy(Q(VEDARUD_TEMPLATE_DIR "/cg.grf"), f.t.folder() + Q("/Reports/cg.grf")));
    RegisterWarehouseMainWindow();
    f.SignIn(Q("1000002"), {Q("52")});
    WarehouseMainWindow main;
    QAction *menu = main.findChild<QAction *>(Q("仓库管理/物品入库/采购入库"));
    ASSERT_NE(menu, nullptr);
    menu->trigger();
    auto *entry = qobject_cast<EntryWindow *>(ui::LoadedWindow(Q("PurchaseStockInWindow")));
    ASSERT_TRUE(entry);
    entry->AddPickedGoodsRow({Q("13000010"), Q("红茶"), Q("500g"), Q("盒"), Q("12.5"), QString(), QString(), Q("4"), QString()});
    entry->AddPickedGoodsRow({Q("13000011"), Q("绿茶"), Q("250g"), Q("盒"), Q("8"), QString(), QString(), Q("2"), QString()});
    grid::FlexGrid *lines = entry->documentGrid();
    int code = -1;
    for (int c = 0; c < lines->Cols(); ++c)
        if (lines->TextMatrix(0, c) == Q("编号"))
            code = c;
    ASSERT_GE(code, 0);
    EXPECT_TRUE(lines->ColHidden(code)); // not shown on the screen

    CaughtPreviews previews;
    Click(entry, "Button_打印");
    ASSERT_EQ(previews.count, 1);
    const QStringList detail = previews.Texts(Q("detail"));
    for (const char *text : {"13000010", "红茶", "13000011", "绿茶"})
        EXPECT_TRUE(detail.contains(Q(text))) << text << " in " << S(detail.join(u','));
    entry->close();
    UiFixture::Flush();
}

// 工作提示 stays open while its documents are decided: an approval (a step,
// not the last) and a rejection take them off the list and the count at
// once; while the user looks at another list, the count alone follows.
TEST(ApprovalWindows, TheInboxFollowsApprovalsAndRejections)
{
    FOR_EACH_BACKEND(dialect)
    {
        UiFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        AddFlow(f.c(), kFlow, {Q("{1000003$}"), Q("{经理#}")});
        for (const char *number : {"RKD1", "RKD2", "RKD3"})
            StoreDocument(f.c(), Q(number), 1, kFlow, 1, Q("{1000003$}"), {{Q("13000010"), 5, 2, Q("B1")}});
        RegisterHomePanel();
        RegisterWarehouseMainWindow();
        f.SignIn(Q("1000003"));
        WarehouseMainWindow main;
        Click(&main, "图形按钮4");
        auto *tips = qobject_cast<WorkTipsWindow *>(ui::LoadedWindow(Q("WorkTipsWindow")));
        ASSERT_TRUE(tips);
        grid::FlexGrid *list = tips->listGrid();
        const auto listed = [list] {
            QStringList numbers;
            for (int r = 1; r < list->Rows(); ++r)
                numbers << list->TextMatrix(r, 0);
            numbers.sort();
            return numbers;
        };
        const auto open = [list](const QString &number) {
            QTableView *view = list->view();
            view->resize(400, 300);
            for (int r = 1; r < list->Rows(); ++r)
                if (list->TextMatrix(r, 0) == number)
                    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                                       view->visualRect(view->model()->index(r - 1, 0)).center());
            return qobject_cast<ApprovalWindow *>(ui::LoadedWindow(Q("StockInApprovalWindow")));
        };
        EXPECT_EQ(tips->pendingCounter()->text(), PendingCounterCaption(3));
        EXPECT_EQ(listed(), (QStringList{Q("RKD1"), Q("RKD2"), Q("RKD3")}));

        ApprovalWindow *approval = open(Q("RKD1"));
        ASSERT_TRUE(approval);
        f.boxes.ExpectMessage(Q("审核完毕"), ui::Answer::OK);
        Click(approval, "Button_保存");
        UiFixture::Flush();
        EXPECT_EQ(tips->pendingCounter()->text(), PendingCounterCaption(2));
        EXPECT_EQ(listed(), (QStringList{Q("RKD2"), Q("RKD3")}));

        approval = open(Q("RKD2"));
        ASSERT_TRUE(approval);
        f.boxes.ExpectMessage(Q("拒批后单据将被作废，是否继续？"), ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("拒批成功，单据已作废！"), ui::Answer::OK);
        Click(approval, "Button_拒批");
        EXPECT_EQ(tips->pendingCounter()->text(), PendingCounterCaption(1));
        EXPECT_EQ(listed(), QStringList{Q("RKD3")});
        approval->close();
        UiFixture::Flush();

        // The user looks at the birthdays: that list stays, the count follows.
        tips->ShowBirthdaysToday();
        const QString shown = list->TextMatrix(0, 0);
        ASSERT_NE(shown, Q("单据编号"));
        approval = Open(1, Q("RKD3"));
        ASSERT_TRUE(approval);
        f.boxes.ExpectMessage(Q("审核完毕"), ui::Answer::OK);
        EXPECT_EQ(approval->ApproveDocument(), 0);
        EXPECT_EQ(tips->pendingCounter()->text(), PendingCounterCaption(0));
        EXPECT_EQ(list->TextMatrix(0, 0), shown);
        EXPECT_EQ(tips->WorkTipsListTitle(), Q("本日生日员工"));
        WaitForWorkerThreads();
    }
}
