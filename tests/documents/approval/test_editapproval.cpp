// Approval with editing: purchases (7) and sales (9) waiting at a step that
// lets the approver change them. Without the mark the windows stay
// read-only; with it 审核 stores the edited header and lines in the
// approval's transaction and the last step posts the edited lines; every
// failure leaves the document as it was.

#include "basedata/goodspicker.h"
#include "components/db/connection.h"
#include "documents/approvalwindow.h"
#include "documents/entrysave.h"
#include "documents/stockposting.h"
#include "documents/worktipswindow.h"
#include "services/failuretext.h"
#include "services/showtime.h"
#include "shell/homepanel.h"
#include "shell/warehousemainwindow.h"
#include "tests/documents/approval/approvaltesthelpers.h"
#include "tests/support/pgrelay.h"
#include "tests/support/typing.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <barrier>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

using namespace approvaltest;

namespace {

// Partners, the warehouses 张三 may see (both) and 孙八 may see (主仓), stock.
void AddTradeData(db::Connection &c)
{
    Exec(c, Q("INSERT INTO 供应商信息 (编号, 名称, 级别, 上级) VALUES ('150001', 'O''Brien 商行', 1, '0'), "
              "('150002', '远方公司', 1, '0')"));
    Exec(c, Q("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80001', '1000002'), ('80002', '1000002'), "
              "('80001', '1000006')"));
    Exec(c, Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
              "('20001', '80001', '13000010', 'B1', 10, 12), ('20001', '80001', '13000011', 'B2', 4, 8)"));
}

// A purchase CGD1 (invoice FP1, supplier 150001, cash 3) waiting at the
// first step of `steps`: 红茶 5 × 2, 绿茶 1 × 8.
void StorePurchase(db::Connection &c, const QStringList &steps, int status = 0)
{
    AddFlow(c, kFlow, steps);
    StoreDocument(c, Q("CGD1"), 7, kFlow, 1, steps.first(),
                  {{Q("13000010"), 5, 2, Q("FP1")}, {Q("13000011"), 1, 8, Q("FP1")}}, status, Q("FP1"));
    Exec(c, Q("UPDATE 库单信息 SET 供应商编号 = '150001' WHERE 编号 = 'CGD1'"));
}

// A sale XSD1 to partner 150001 (cash 3) waiting at the one step `spec`:
// 红茶 of batch B1, 2 × 12.
void StoreSale(db::Connection &c, const QString &spec, int status = 0)
{
    AddFlow(c, kFlow, {spec});
    StoreDocument(c, Q("XSD1"), 9, kFlow, 1, spec, {{Q("13000010"), -2, 12, Q("B1")}}, status);
    Exec(c, Q("UPDATE 库单信息 SET 供应商编号 = '150001', 方式 = '销售出库' WHERE 编号 = 'XSD1'"));
}

QComboBox *Warehouse(ApprovalWindow *w) { return Control<QComboBox>(w, "CB_仓库"); }

bool EditCell(ApprovalWindow *w, int row, const char *title, const QString &text)
{
    return w->documentGrid()->EditCell(row, w->ColumnByTitle(Q(title)), text);
}

QStringList Goods(const QString &code, const QString &name, const QString &price, const QString &quantity)
{
    return {code, name, Q("规格"), Q("盒"), price, Q("产地"), QString(), quantity, Q("备注")};
}

QString HeaderOf(const QString &number)
{
    return Q("SELECT 状态, 仓库编号, 申请人, 供应商编号, 备注, 现付金额, 记账, 发票号 FROM 库单信息 WHERE 编号 = '") + number
        + u'\'';
}
QString LinesOf(const QString &number)
{
    return Q("SELECT 店面编号, 仓库编号, 商品编号, 数量, 单价, 摘要, 单据类型, 发票号 FROM 库房明细 WHERE 单据编号 = '")
        + number + Q("' ORDER BY ID");
}
QStringList Stock(UiFixture &f)
{
    return f.Rows(Q("SELECT 公司编号, 仓库编号, 商品编号, 发票号, 数量 FROM 库存信息 ORDER BY 仓库编号, 商品编号, 发票号"));
}

} // namespace

// Without the mark: the grid is read-only, 添加 and 删除 do nothing, the
// warehouse cannot change; 审核 rewrites nothing and a picked supplier is
// only shown. The last step posts the stored lines.
TEST(EditApproval, WithoutTheMarkNothingIsRewritten)
{
    FOR_EACH_BACKEND(dialect)
    {
        UiFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        AddTradeData(f.c());
        StorePurchase(f.c(), {Q("{1000002$}")});
        const QStringList lines = f.Rows(LinesOf(Q("CGD1")));
        ApprovalWindow *w = Open(7, Q("CGD1"));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), Q("物品入库"));
        EXPECT_EQ(Control<QLabel>(w, "标签7")->text(), Q("采购单"));
        EXPECT_FALSE(w->mayEdit());
        EXPECT_EQ(Edit(w, "Edit_供应商")->text(), Q("O'Brien 商行"));
        EXPECT_EQ(Edit(w, "Edit_发票号")->text(), Q("FP1"));
        EXPECT_EQ(Warehouse(w)->currentText(), Q("主仓"));
        EXPECT_FALSE(Warehouse(w)->isEnabled());
        EXPECT_FALSE(EditCell(w, 1, "数量", Q("9")));
        Click(w, "Button_添加");
        EXPECT_FALSE(ui::IsWindowLoaded(basedata::GoodsPickerWindowClass()));
        w->documentGrid()->Row(1);
        Click(w, "Button_删除");
        EXPECT_EQ(w->documentGrid()->Rows(), 3);
        w->SetDocumentReceiver(ReceiverKind::Partner, Q("150002"), Q("远方公司"));
        f.boxes.ExpectMessage(Q("更新库存信息成功！"), ui::Answer::OK);
        Click(w, "Button_审核");
        UiFixture::Flush();
        EXPECT_EQ(f.Rows(HeaderOf(Q("CGD1"))), QStringList{Q("1|80001|NULL|150001|备注一|3|0|FP1")});
        EXPECT_EQ(f.Rows(LinesOf(Q("CGD1"))), lines);
        EXPECT_EQ(Stock(f), (QStringList{Q("20001|80001|13000010|B1|10"), Q("20001|80001|13000010|FP1|5"),
                                         Q("20001|80001|13000011|B2|4"), Q("20001|80001|13000011|FP1|1")}));
    }
}

// The mark on both steps: 张三 opens the purchase from 工作提示, changes a
// quantity, adds and deletes lines, changes warehouse, supplier, remark and
// cash: step 1 stores exactly that and moves no stock. 孙八 of another
// company, who may not see the document's warehouse, changes a quantity
// again: the last step stores it, keeps the lines in the document's
// company and posts the edited lines into the new warehouse.
TEST(EditApproval, PurchaseEditedAtEachStepFromTheWorkTips)
{
    FOR_EACH_BACKEND(dialect)
    {
        UiFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        AddTradeData(f.c());
        StorePurchase(f.c(), {Q("{1000002$}{1*}"), Q("{1000006$}{1*}")});
        const QStringList stock = Stock(f);
        RegisterHomePanel();
        RegisterWarehouseMainWindow();
        WarehouseMainWindow main;
        WorkTipsWindow *tips = OpenFirstPendingDocument(main);
        ASSERT_TRUE(tips);
        auto *w = qobject_cast<ApprovalWindow *>(ui::LoadedWindow(Q("PurchaseStockInApprovalWindow")));
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->mayEdit());
        EXPECT_TRUE(Warehouse(w)->isEnabled());
        EXPECT_EQ(Warehouse(w)->count(), 2);
        EXPECT_TRUE(EditCell(w, 1, "数量", Q("7")));
        EXPECT_EQ(w->documentGrid()->TextMatrix(1, w->ColumnByTitle(Q("金额"))), Q("14"));
        w->AddPickedGoodsRow(Goods(Q("13000012"), Q("饼干"), Q("3.75"), Q("2")));
        w->documentGrid()->Row(2);
        Click(w, "Button_删除"); // no question in the purchase window
        EXPECT_EQ(w->documentGrid()->Rows(), 3);
        Warehouse(w)->setCurrentIndex(Warehouse(w)->findData(80002));
        w->SetDocumentReceiver(ReceiverKind::Partner, Q("150002"), Q("远方公司"));
        Edit(w, "Edit_备注")->setText(Q("O'Brien 改"));
        Edit(w, "Edit_现金付款")->setText(Q("4"));
        EXPECT_EQ(Edit(w, "Edit_记账")->text(), Q("17.5"));
        f.boxes.ExpectMessage(Q("审核完毕"), ui::Answer::OK);
        Click(w, "Button_审核");
        UiFixture::Flush();
        EXPECT_FALSE(MainConnection.InTransaction());
        EXPECT_EQ(f.Rows(HeaderOf(Q("CGD1"))), QStringList{Q("0|80002|NULL|150002|O'Brien 改|4|17.5|FP1")});
        EXPECT_EQ(f.Rows(LinesOf(Q("CGD1"))), (QStringList{Q("20001|80002|13000010|7|2|摘要|7|FP1"),
                                                            Q("20001|80002|13000012|2|3.75|NULL|7|FP1")}));
        EXPECT_EQ(Stock(f), stock);
        tips->close();
        UiFixture::Flush();

        f.SignIn(Q("1000006"));
        w = Open(7, Q("CGD1"));
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->mayEdit());
        EXPECT_EQ(Warehouse(w)->currentText(), Q("副仓"));
        EXPECT_EQ(Warehouse(w)->count(), 2);
        EXPECT_EQ(Edit(w, "Edit_现金付款")->text(), Q("4"));
        EXPECT_TRUE(EditCell(w, 2, "数量", Q("3")));
        f.boxes.ExpectMessage(Q("更新库存信息成功！"), ui::Answer::OK);
        Click(w, "Button_审核");
        UiFixture::Flush();
        EXPECT_FALSE(MainConnection.InTransaction());
        EXPECT_EQ(f.Rows(HeaderOf(Q("CGD1"))), QStringList{Q("1|80002|NULL|150002|O'Brien 改|4|21.25|FP1")});
        EXPECT_EQ(f.Rows(LinesOf(Q("CGD1"))), (QStringList{Q("20001|80002|13000010|7|2|摘要|7|FP1"),
                                                            Q("20001|80002|13000012|3|3.75|NULL|7|FP1")}));
        EXPECT_EQ(Stock(f), stock + QStringList({Q("20001|80002|13000010|FP1|7"), Q("20001|80002|13000012|FP1|3")}));
        WaitForWorkerThreads();
    }
}

// A sale: the quantity typed as 5 is stored as −5 and posted OUT 5 from its
// batch; an employee receiver replaces the partner; the cash untouched
// stays what was stored; a delete asks first; the date is remembered.
TEST(EditApproval, SaleEditedAndPosted)
{
    FOR_EACH_BACKEND(dialect)
    {
        UiFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        AddTradeData(f.c());
        StoreSale(f.c(), Q("{1000002$}{9*}"));
        RememberDocumentDate(QDate(2020, 1, 1));
        ApprovalWindow *w = Open(9, Q("XSD1"));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), Q("物品出库"));
        EXPECT_EQ(Control<QLabel>(w, "标签7")->text(), Q("销售单"));
        EXPECT_TRUE(w->mayEdit());
        EXPECT_EQ(Edit(w, "Edit_收货方")->text(), Q("O'Brien 商行"));
        EXPECT_TRUE(w->documentGrid()->ColHidden(w->ColumnByTitle(Q("编号"))));
        EXPECT_TRUE(EditCell(w, 1, "数量", Q("5")));
        w->AddPickedStockRow({Q("13000011"), Q("绿茶"), Q("规格"), Q("盒"), Q("8"), Q("产地"), Q("B2"), QString(),
                              Q("4{$分隔符}散装")});
        EXPECT_EQ(w->documentGrid()->Rows(), 3);
        w->documentGrid()->Row(2);
        f.boxes.ExpectMessage(Q("是否要删除选中的项目"), ui::Answer::Yes);
        Click(w, "Button_删除");
        EXPECT_EQ(w->documentGrid()->Rows(), 2);
        w->SetDocumentReceiver(ReceiverKind::Employee, Q("1000005"), Q("钱七"));
        f.boxes.ExpectMessage(Q("更新库存信息成功！"), ui::Answer::OK);
        Click(w, "Button_审核");
        UiFixture::Flush();
        EXPECT_EQ(f.Rows(HeaderOf(Q("XSD1"))), QStringList{Q("1|80001|1000005|NULL|备注一|3|57|NULL")});
        EXPECT_EQ(f.Rows(LinesOf(Q("XSD1"))), QStringList{Q("20001|80001|13000010|-5|12|摘要|9|B1")});
        EXPECT_EQ(Stock(f), (QStringList{Q("20001|80001|13000010|B1|5"), Q("20001|80001|13000011|B2|4")}));
        QDateEdit remembered;
        RestoreDocumentDate(&remembered);
        EXPECT_EQ(remembered.date(), QDate(2024, 1, 5));
        // Adding a batch needs a warehouse.
        StoreDocument(f.c(), Q("XSD2"), 9, kFlow, 1, Q("{1000002$}{9*}"), {{Q("13000010"), -1, 12, Q("B1")}});
        w = Open(9, Q("XSD2"));
        ASSERT_TRUE(w);
        Warehouse(w)->setCurrentIndex(-1);
        f.boxes.ExpectMessage(Q("请先选择出货仓库!"), ui::Answer::OK);
        Click(w, "Button_添加");
    }
}

// What stops an approval with edits leaves the document as it was, with no
// transaction open: every line deleted (the incomplete text, no procedure
// call), a quantity that is no number above 0 (the line text), a document
// approved elsewhere after the window opened (the procedure's 2).
TEST(EditApproval, FailuresLeaveTheDocument)
{
    FOR_EACH_BACKEND(dialect)
    {
        UiFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        AddTradeData(f.c());
        StorePurchase(f.c(), {Q("{1000002$}{1*}"), Q("{1000004$}")});
        const QStringList header = f.Rows(HeaderOf(Q("CGD1")) + Q(" AND 当前步骤 = '") + kFlow + Q("-1'"));
        ASSERT_EQ(header.size(), 1);
        const QStringList lines = f.Rows(LinesOf(Q("CGD1")));
        const auto unchanged = [&] {
            EXPECT_FALSE(MainConnection.InTransaction());
            EXPECT_EQ(f.Rows(HeaderOf(Q("CGD1")) + Q(" AND 当前步骤 = '") + kFlow + Q("-1'")), header);
            EXPECT_EQ(f.Rows(LinesOf(Q("CGD1"))), lines);
        };

        ApprovalWindow *w = Open(7, Q("CGD1"));
        ASSERT_TRUE(w);
        for (int i = 0; i < 2; ++i) {
            w->documentGrid()->Row(1);
            Click(w, "Button_删除");
        }
        EXPECT_EQ(w->documentGrid()->Rows(), 1);
        f.boxes.ExpectMessage(Q("请完整填写采购单据信息！"), ui::Answer::OK);
        Click(w, "Button_审核");
        unchanged();
        ASSERT_TRUE(w->focusWidget());
        EXPECT_EQ(w->focusWidget()->objectName(), Q("Button_添加"));
        w->close();
        UiFixture::Flush();

        for (const QString &bad : {Q("abc"), Q("0"), QString()}) {
            SCOPED_TRACE(S(bad));
            w = Open(7, Q("CGD1"));
            ASSERT_TRUE(w);
            const int quantityColumn = w->ColumnByTitle(Q("数量"));
            w->documentGrid()->TextMatrix(1, quantityColumn, bad);
            f.boxes.ExpectMessage(bad == Q("abc") ? Q("保存采购商品信息'红茶'出错！") : Q("数量必须是大于0的数字！"),
                                  ui::Answer::OK);
            Click(w, "Button_审核");
            // The refused cell is where the approver goes on.
            EXPECT_EQ(w->documentGrid()->Row(), 1);
            EXPECT_EQ(w->documentGrid()->Col(), quantityColumn);
            EXPECT_EQ(w->focusWidget(), w->documentGrid()->view());
            unchanged();
            w->close();
            UiFixture::Flush();
        }

        // A cash amount typed that the field refuses: refused when the
        // field is left and again at 审核, before anything is written.
        for (const QString &bad : {Q("1,5"), Q("１２ｘ"), Q("100000000000")}) {
            SCOPED_TRACE(S(bad));
            w = Open(7, Q("CGD1"));
            ASSERT_TRUE(w);
            QLineEdit *cash = Edit(w, "Edit_现金付款");
            const QString refusal = bad == Q("100000000000")
                                        ? Q("现金付款不能超过99999999999.9999（整数最多11位，小数最多4位）！")
                                        : Q("现金付款必须是不小于0的数字！");
            f.boxes.ExpectMessage(refusal, ui::Answer::OK);
            testsupport::TypeInto(cash, bad);
            testsupport::LeaveField(cash);
            f.boxes.ExpectMessage(refusal, ui::Answer::OK);
            Click(w, "Button_审核");
            EXPECT_EQ(cash->text(), bad);
            unchanged();
            w->close();
            UiFixture::Flush();
        }

        w = Open(7, Q("CGD1"));
        ASSERT_TRUE(w);
        EXPECT_TRUE(EditCell(w, 1, "数量", Q("9")));
        Exec(f.c(), Q("UPDATE 库单信息 SET 状态 = 1 WHERE 编号 = 'CGD1'"));
        f.boxes.ExpectMessage(Q("该单据已被审核，无需再审！"), ui::Answer::OK);
        Click(w, "Button_审核");
        EXPECT_FALSE(MainConnection.InTransaction());
        EXPECT_EQ(f.Rows(LinesOf(Q("CGD1"))), lines);
        EXPECT_TRUE(w->isVisible());
    }
}

// The connection of the approver's workstation is cut while an edited
// document is approved. Cut inside the transaction (at the server's time of
// the edits, at the rewrite of the lines), the approval says that nothing
// was stored, with the server's reason, and 审核 again stores the edits
// once. Cut once the
// COMMIT has gone out, in each way of testsupport::LostWay, for the last
// step of an edited sale (the edited lines posted) and a first step of an
// edited purchase (the edits stored, the document moved on, no stock
// moved): told as approved (the window closes); as not approved (nothing
// of it stored, the window stays, 审核 again stores it once); or as not
// known, naming the document (it is in fact stored, and 审核 again stores
// nothing more). A known outcome is told once the workstation's old
// session, which the server kept, is gone; no other session is ended.
TEST(EditApproval, ApprovalCutOffSaysWhatIsStored)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    using testsupport::LostWay;
    const QString reason = Q("server closed the connection unexpectedly");
    const QStringList stock{Q("20001|80001|13000010|B1|10"), Q("20001|80001|13000011|B2|4")};
    struct Action {
        const char *name;
        int type;
        QString number;
        std::function<void(db::Connection &)> store;
        std::function<bool(ApprovalWindow *)> edit;
        QString failed;  // the failure box's first line
        QString done;    // the box of the approval
        QString retried; // the box of 审核 again once it is stored
        QStringList before, after; // 状态, 当前步骤 and the lines
        QStringList stockAfter;
    };
    const Action actions[] = {
        {"the last step of an edited sale", 9, Q("XSD1"), [](db::Connection &c) { StoreSale(c, Q("{1000002$}{9*}")); },
         [](ApprovalWindow *w) { return EditCell(w, 1, "数量", Q("5")); }, Q("销售单审核出错！请联系管理员"),
         Q("更新库存信息成功！"), Q("该单据已被审核，无需再审！"),
         {Q("0|") + kFlow + Q("-1"), Q("20001|80001|13000010|-2|12|摘要|9|B1")},
         {Q("1|NULL"), Q("20001|80001|13000010|-5|12|摘要|9|B1")},
         {Q("20001|80001|13000010|B1|5"), Q("20001|80001|13000011|B2|4")}},
        {"the first step of an edited purchase", 7, Q("CGD1"),
         [](db::Connection &c) { StorePurchase(c, {Q("{1000002$}{1*}"), Q("{1000006$}{1*}")}); },
         [](ApprovalWindow *w) { return EditCell(w, 1, "数量", Q("7")); }, Q("采购单审核出错！请联系管理员"), Q("审核完毕"),
         Q(kNotYourStepText),
         {Q("0|") + kFlow + Q("-1"), Q("20001|80001|13000010|5|2|摘要|7|FP1"), Q("20001|80001|13000011|1|8|摘要|7|FP1")},
         {Q("0|") + kFlow + Q("-2"), Q("20001|80001|13000010|7|2|摘要|7|FP1"), Q("20001|80001|13000011|1|8|摘要|7|FP1")},
         stock},
    };
    for (const Action &a : actions) {
        // What is stored, read on a connection of its own (the program's may
        // be out of reach).
        const auto stored = [&a](UiFixture &f) {
            return testsupport::QueryRows(f.c(), Q("SELECT 状态, 当前步骤 FROM 库单信息 WHERE 编号 = '") + a.number + u'\'')
                + testsupport::QueryRows(f.c(), LinesOf(a.number));
        };
        const auto stockNow = [](UiFixture &f) {
            return testsupport::QueryRows(
                f.c(), Q("SELECT 公司编号, 仓库编号, 商品编号, 发票号, 数量 FROM 库存信息 ORDER BY 仓库编号, 商品编号, 发票号"));
        };
        // 审核 again in the window that stayed: approved once.
        const auto approveAgain = [&](UiFixture &f, QPointer<ApprovalWindow> &w) {
            ASSERT_TRUE(w);
            f.boxes.ExpectMessage(a.done, ui::Answer::OK);
            Click(w, "Button_审核");
            UiFixture::Flush();
            EXPECT_FALSE(ui::IsWindowLoaded(ApprovalWindowClass(a.type))) << "the window closes once approved";
            EXPECT_EQ(stored(f), a.after);
            EXPECT_EQ(stockNow(f), a.stockAfter);
        };
        // A fresh database with the document, the window open on it through
        // the relay, the edit made.
        const auto openEdited = [&](UiFixture &f, std::unique_ptr<testsupport::PgRelay> &relay, QPointer<ApprovalWindow> &w) {
            ASSERT_TRUE(f.ok()) << f.error();
            AddTradeData(f.c());
            a.store(f.c());
            relay = std::make_unique<testsupport::PgRelay>(f.t.target());
            ASSERT_TRUE(relay->ok());
            ASSERT_TRUE(MainConnection.OpenTarget(relay->Through(f.t.target())));
            w = Open(a.type, a.number);
            ASSERT_TRUE(w);
            ASSERT_TRUE(w->mayEdit());
            ASSERT_TRUE(a.edit(w));
        };
        // Cut inside the transaction: at the server's time of the edits, and
        // once the document's row is updated (the lost session, which the
        // server keeps, holds it until the reopen ends that session).
        const struct {
            const char *name;
            QByteArray statement;
            QString failed;
        } inside[] = {
            {"the server's time of the edits", "LOCALTIMESTAMP", Q("保存库单信息出错！")},
            {"the lines rewritten", Q("DELETE FROM 库房明细").toUtf8(), Q("修改库单信息出错！")},
        };
        for (const auto &k : inside) {
            if (a.type != 9)
                break;
            SCOPED_TRACE(k.name);
            UiFixture f(db::Dialect::PostgreSQL);
            std::unique_ptr<testsupport::PgRelay> relay;
            QPointer<ApprovalWindow> w;
            openEdited(f, relay, w);
            ASSERT_TRUE(w);
            relay->CutNextCommit(testsupport::PgRelay::Cut::NotCommitted, k.statement);
            f.boxes.ExpectMessage(ui::Answer::OK);
            Click(w, "Button_审核");
            UiFixture::Flush();
            EXPECT_TRUE(relay->CutDone());
            const QString said = f.boxes.LastMessageText();
            EXPECT_TRUE(said.startsWith(k.failed + Q("\r\n") + LostSessionLine() + Q("\r\n"))) << S(said);
            EXPECT_TRUE(said.contains(reason)) << S(said);
            EXPECT_EQ(stored(f), a.before);
            EXPECT_EQ(stockNow(f), stock);
            approveAgain(f, w);
        }
        for (const LostWay way : testsupport::kLostWays) {
            SCOPED_TRACE(std::string(a.name) + ", " + testsupport::LostWayName(way));
            UiFixture f(db::Dialect::PostgreSQL);
            std::unique_ptr<testsupport::PgRelay> relay;
            QPointer<ApprovalWindow> w;
            openEdited(f, relay, w);
            ASSERT_TRUE(w);
            const testsupport::ServerSession workstation = testsupport::SessionOf(MainConnection);
            const testsupport::ServerSession other = testsupport::SessionOf(f.c());
            bool known = true;
            bool isStored = false;
            {
                const testsupport::LostWayScope lost(*relay, way);
                known = !lost.Unknown();
                isStored = lost.Stored();
                f.boxes.ExpectMessage(ui::Answer::OK);
                Click(w, "Button_审核");
                UiFixture::Flush();
                EXPECT_TRUE(relay->CutDone());
                const QString said = f.boxes.LastMessageText();
                if (known)
                    EXPECT_FALSE(testsupport::SessionRuns(f.c(), workstation)) << "the old session is gone";
                EXPECT_EQ(testsupport::SessionOf(f.c()).start, other.start) << "no other session is ended";
                EXPECT_EQ(stored(f), lost.Stored() ? a.after : a.before);
                EXPECT_EQ(stockNow(f), lost.Stored() ? a.stockAfter : stock);
                if (lost.Succeeds()) {
                    EXPECT_EQ(said, a.done);
                    EXPECT_FALSE(ui::IsWindowLoaded(ApprovalWindowClass(a.type))) << "the window closes once approved";
                    continue;
                }
                const QString line = known ? LostSessionLine()
                                           : UnknownOutcomeText(WriteAction{WriteKind::DocumentApprove, a.number}, QString());
                EXPECT_TRUE(said.startsWith(a.failed + Q("\r\n") + line + Q("\r\n"))) << S(said);
                EXPECT_TRUE(said.contains(reason)) << S(said);
                ASSERT_TRUE(w) << "the window stays";
                EXPECT_TRUE(w->isVisible());
            }
            if (!isStored) {
                approveAgain(f, w);
                continue;
            }
            // Not known, in fact stored: 审核 again stores nothing more.
            f.boxes.ExpectMessage(a.retried, ui::Answer::OK);
            Click(w, "Button_审核");
            UiFixture::Flush();
            EXPECT_FALSE(MainConnection.InTransaction());
            EXPECT_EQ(stored(f), a.after);
            EXPECT_EQ(stockNow(f), a.stockAfter);
        }
    }
}

// A decided document opens with 审核, 添加 and 删除 disabled, in both windows.
TEST(EditApproval, DecidedDocumentsCannotBeApproved)
{
    UiFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    AddTradeData(f.c());
    StorePurchase(f.c(), {Q("{1000002$}{1*}")}, 2);
    StoreDocument(f.c(), Q("XSD1"), 9, kFlow, 1, Q("{1000002$}{9*}"), {{Q("13000010"), -2, 12, Q("B1")}}, 2);
    for (const auto &[type, number] : {std::pair{7, "CGD1"}, std::pair{9, "XSD1"}}) {
        SCOPED_TRACE(type);
        ApprovalWindow *w = Open(type, Q(number));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->loadedStatus(), 2);
        for (const char *button : {"Button_审核", "Button_添加", "Button_删除"})
            EXPECT_FALSE(Control<QPushButton>(w, button)->isEnabled()) << button;
        EXPECT_EQ(w->ApproveDocument(), -1);
        EXPECT_FALSE(MainConnection.InTransaction());
    }
}

// Two approvers edit and approve the one purchase at once, on two
// connections: one approval wins with its edits; the other's edits are not
// stored and the stock moves once.
TEST(EditApproval, TwoApproversAtOnce)
{
    FOR_EACH_BACKEND(dialect)
    {
        UiFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        AddTradeData(f.c());
        StorePurchase(f.c(), {Q("{1000002$}{1*}")});
        const db::ConnectionTarget target = f.t.target();
        std::barrier start(2);
        std::optional<bool> posted[2];
        auto approver = [&](int index) {
            db::Connection c;
            const bool open = c.OpenTarget(target);
            EntryDraft d;
            d.number = Q("CGD1");
            d.handler = Q("1000002");
            d.warehouse = Q("80001");
            d.partner = Q("150001");
            d.invoice = Q("FP1");
            d.gridRows = {1};
            d.lines.push_back({1, Q("13000010"), Q("红茶"), QString::number(10 + index), Q("2"), Q("FP1"), QString()});
            start.arrive_and_wait();
            if (!open)
                return;
            bool done = false;
            if (c.BeginTrans()) {
                const db::StatementSavepointsOff scope(c);
                if (!RewriteEntryDocument(c, PurchaseKind(), d, Q("2024-01-05 11:00:00"))
                    && RunApproveProcedure(c, 7, Q("CGD1"), Q("1000002"), Q("30001"), Q("保管员")) == FinalApproved
                    && !PostStoredDocumentLines(c, Q("CGD1")))
                    done = c.CommitTrans();
                if (!done && c.InTransaction())
                    c.RollbackTrans();
            }
            posted[index] = done;
            c.Close();
        };
        std::thread one(approver, 0), two(approver, 1);
        one.join();
        two.join();
        ASSERT_TRUE(posted[0] && posted[1]);
        ASSERT_NE(*posted[0], *posted[1]);
        const QString winner = QString::number(*posted[0] ? 10 : 11);
        EXPECT_EQ(f.Rows(Q("SELECT 商品编号, 数量 FROM 库房明细 WHERE 单据编号 = 'CGD1'")),
                  QStringList{Q("13000010|") + winner});
        EXPECT_EQ(f.Rows(Q("SELECT 数量 FROM 库存信息 WHERE 发票号 = 'FP1'")), QStringList{winner});
        EXPECT_EQ(f.Rows(Q("SELECT 状态 FROM 库单信息 WHERE 编号 = 'CGD1'")), QStringList{Q("1")});
    }
}
