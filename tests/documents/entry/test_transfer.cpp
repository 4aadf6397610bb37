// Transfers and goods collections: two stored lines per row (sending −q,
// receiving +q), stock moved OUT and IN under the same batch and price, a
// short row undoing everything, a waiting document, the same warehouse on
// both sides, the menu road; and the entry kinds against the document
// type table.

#include "components/db/connection.h"
#include "database/documenttypes.h"
#include "documents/documentkinds.h"
#include "documents/entrysave.h"
#include "services/showtime.h"
#include "shell/warehousemainwindow.h"
#include "tests/documents/entry/entrytesthelpers.h"

#include <QAction>

#include <barrier>
#include <optional>
#include <thread>

using namespace entrytest;

namespace {

const QString kTransferConfirm = QStringLiteral("请确认本次调拨明细是否正确,继续请点击是。");
const QString kCollectionConfirm = QStringLiteral("请确认本次领用明细是否正确,继续请点击是。");

// Two batches of 主仓 picked and given quantities.
void FillTransfer(EntryWindow *w, const QString &receiving, const QString &first, const QString &second)
{
    Choose(w, "CB_仓库", kMain);
    Choose(w, "CB_收货仓", receiving);
    w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("10"), Q("特级")));
    w->AddPickedStockRow(Batch(Q("13000011"), Q("绿茶"), Q("8"), QString(), Q("6")));
    EXPECT_TRUE(EditCell(w, 1, "数量", first));
    EXPECT_TRUE(EditCell(w, 2, "数量", second));
}

} // namespace

// A posted transfer: the header of type 5 with both warehouses, four lines in
// row order, the batches moved into the receiving warehouse under the same
// 发票号 and price.
TEST(Transfer, PostedTransferMovesEachBatch)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        EntryWindow *w = f.Open(Q("TransferWindow"));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), Q("物品调拨"));
        const QString number = Edit(w, "Edit_单号")->text();
        EXPECT_TRUE(number.startsWith(Q("DBD"))) << S(number);
        // Every warehouse may receive, also one the user may not see.
        EXPECT_EQ(Combo(w, "CB_收货仓")->count(), 3);
        EXPECT_EQ(Combo(w, "CB_仓库")->count(), 2);
        FillTransfer(w, kSecond, Q("3"), Q("2"));
        Edit(w, "Edit_备注")->setText(Q("O'Brien 调"));
        f.boxes.ExpectMessage(kTransferConfirm, ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("调拨单据保存成功！"), ui::Answer::OK);
        EXPECT_TRUE(w->SaveDocument());
        EXPECT_EQ(f.Rows(Q("SELECT 单据类型, 状态, 仓库编号, 收货仓编号, 方式, 现付金额, 记账, 申请人, 供应商编号, 流程, 备注 "
                           "FROM 库单信息")),
                  QStringList{Q("5|1|80001|80002|调拨单|0|0|NULL|NULL|NULL|O'Brien 调")});
        EXPECT_EQ(f.Rows(LinesOf(number)), (QStringList{Q("20001|80001|13000010|-3|12|特级|0|5|B1"),
                                                         Q("20001|80002|13000010|3|12|特级|0|5|B1"),
                                                         Q("20001|80001|13000011|-2|8|NULL|0|5|NULL"),
                                                         Q("20001|80002|13000011|2|8|NULL|0|5|NULL")}));
        EXPECT_EQ(f.Stock(), (QStringList{Q("80001|13000010|B1|7"), Q("80001|13000010|B2|4"),
                                          Q("80001|13000011||4"), Q("80001|13000012|B9|1"),
                                          Q("80002|13000010|B1|3"), Q("80002|13000011||2")}));
        EXPECT_EQ(f.Rows(Q("SELECT 单价 FROM 库存信息 WHERE 仓库编号 = '80002' ORDER BY 商品编号")),
                  (QStringList{Q("12"), Q("8")}));
    }
}

// The second row short: the message names goods and batch; no header, no
// line, both warehouses as before. The same warehouse on both sides saves
// and leaves the stock as it was.
TEST(Transfer, ShortRowLeavesNothingAndSameWarehouseKeepsStock)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        const QStringList stock = f.Stock();
        EntryWindow *w = f.Open(Q("TransferWindow"));
        ASSERT_TRUE(w);
        Choose(w, "CB_仓库", kMain);
        Choose(w, "CB_收货仓", kSecond);
        w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("10")));
        w->AddPickedStockRow(Batch(Q("13000012"), Q("饼干"), Q("3.5"), Q("B9"), Q("1")));
        EXPECT_TRUE(EditCell(w, 1, "数量", Q("5")));
        // As a stale pick would leave it: more than the batch holds now.
        Grid(w)->TextMatrix(2, w->ColumnByTitle(Q("数量")), Q("2"));
        f.boxes.ExpectMessage(kTransferConfirm, ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("饼干:B9库存不足!"), ui::Answer::OK);
        EXPECT_FALSE(w->SaveDocument());
        EXPECT_EQ(f.Documents(), 0);
        EXPECT_EQ(f.Lines(), 0);
        EXPECT_EQ(f.Stock(), stock);
        EXPECT_TRUE(w->isVisible());
        w->close();
        f.Flush();

        w = f.Open(Q("TransferWindow"));
        ASSERT_TRUE(w);
        const QString number = Edit(w, "Edit_单号")->text();
        FillTransfer(w, kMain, Q("10"), Q("6"));
        f.boxes.ExpectMessage(kTransferConfirm, ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("调拨单据保存成功！"), ui::Answer::OK);
        EXPECT_TRUE(w->SaveDocument());
        EXPECT_EQ(f.Rows(LinesOf(number)).size(), 4);
        EXPECT_EQ(f.Stock(), stock);
    }
}

// Under a flow bound to kind 5 the transfer waits: 状态 0 with its flow and
// step, four lines, nothing posted, the same message.
TEST(Transfer, WaitsUnderAFlow)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        auto &c = f.t.connection();
        Exec(c, Q("INSERT INTO 流程控制 (编号, 审批员名称, 审批员编号, 新流程类型) VALUES "
                  "('LCKZ1', '[主管]', '{1000005$}', '20240101001')"));
        Exec(c, Q("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES ('20240101001', '30001', 5)"));
        const QStringList stock = f.Stock();
        EntryWindow *w = f.Open(Q("TransferWindow"));
        ASSERT_TRUE(w);
        const QString number = Edit(w, "Edit_单号")->text();
        FillTransfer(w, kSecond, Q("1"), Q("1"));
        f.boxes.ExpectMessage(kTransferConfirm, ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("调拨单据保存成功！"), ui::Answer::OK);
        EXPECT_TRUE(w->SaveDocument());
        EXPECT_EQ(f.Rows(Q("SELECT 状态, 流程, 流程类型, 当前步骤, 方式 FROM 库单信息")),
                  QStringList{Q("0|{1000005$}|20240101001|LCKZ1|调拨单")});
        EXPECT_EQ(f.Rows(LinesOf(number)).size(), 4);
        EXPECT_EQ(f.Stock(), stock);

        // A collection is not bound: posted at once.
        w = f.Open(Q("GoodsCollectionWindow"));
        ASSERT_TRUE(w);
        FillTransfer(w, kSecond, Q("1"), Q("1"));
        f.boxes.ExpectMessage(kCollectionConfirm, ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("领货单据保存成功！"), ui::Answer::OK);
        EXPECT_TRUE(w->SaveDocument());
        EXPECT_NE(f.Stock(), stock);
    }
}

// Refused before anything is asked or stored: an incomplete form, a
// quantity that is no number above 0 (the sending line's text).
TEST(Transfer, RefusedForms)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    EntryWindow *w = f.Open(Q("GoodsCollectionWindow"));
    ASSERT_TRUE(w);
    f.boxes.ExpectMessage(Q("请先选择出货仓库!"), ui::Answer::OK);
    Click(w, "Button_添加");
    Choose(w, "CB_仓库", kMain);
    w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("10")));
    EXPECT_TRUE(EditCell(w, 1, "数量", Q("1")));
    // No receiving warehouse: the transfer's text, also for a collection.
    f.boxes.ExpectMessage(Q("请完整填写调拨单据信息！"), ui::Answer::OK);
    EXPECT_FALSE(w->SaveDocument());
    Choose(w, "CB_收货仓", kSecond);
    for (const QString &bad : {Q("-1"), Q("abc"), Q("0")}) {
        SCOPED_TRACE(S(bad));
        Grid(w)->TextMatrix(1, w->ColumnByTitle(Q("数量")), bad);
        f.boxes.ExpectMessage(kCollectionConfirm, ui::Answer::Yes);
        f.boxes.ExpectMessage(bad == Q("abc") ? Q("保存出库商品信息'红茶'出错！") : Q("数量必须是大于0的数字！"),
                              ui::Answer::OK);
        EXPECT_FALSE(w->SaveDocument());
    }
    EXPECT_EQ(f.Documents(), 0);
    EXPECT_EQ(f.Lines(), 0);
}

// Picks: the same batch twice adds nothing; another batch of the goods is a
// second row. The collection refreshes its totals after a delete, the
// transfer keeps those of the last edit.
TEST(Transfer, PicksAndTotalsAfterDelete)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    for (const char *cls : {"TransferWindow", "GoodsCollectionWindow"}) {
        SCOPED_TRACE(cls);
        EntryWindow *w = f.Open(Q(cls));
        ASSERT_TRUE(w);
        Choose(w, "CB_仓库", kMain);
        w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("10")));
        w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("10")));
        w->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("13"), Q("B2"), Q("4")));
        EXPECT_EQ(Column(w, "发票号"), (QStringList{Q("B1"), Q("B2")}));
        f.boxes.ExpectMessage(Q("现有库存不足,系统将自动设置成现有数量!"), ui::Answer::OK);
        EXPECT_TRUE(EditCell(w, 2, "数量", Q("5")));
        EXPECT_EQ(Column(w, "数量").at(1), Q("4"));
        EXPECT_EQ(w->statusText(0), Q("数量：4"));
        Grid(w)->Row(2);
        f.boxes.ExpectMessage(Q("是否要删除选中的项目"), ui::Answer::Yes);
        Click(w, "Button_删除");
        EXPECT_EQ(Grid(w)->Rows(), 2);
        EXPECT_EQ(w->statusText(0), QString::fromUtf8(cls) == Q("TransferWindow") ? Q("数量：4") : Q("数量：0"));
        w->close();
        f.Flush();
    }
}

// A collection of 2.5: −2.5 / +2.5 stored and posted; the remembered date is
// restored by a collection, never by a transfer.
TEST(Transfer, CollectionOfAFractionAndTheRememberedDate)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        RememberDocumentDate(QDate::currentDate().addDays(-3));
        EntryWindow *t = f.Open(Q("TransferWindow"));
        ASSERT_TRUE(t);
        EXPECT_EQ(Control<QDateEdit>(t, "Time_日期")->date(), QDate::currentDate());
        t->close();
        f.Flush();

        EntryWindow *w = f.Open(Q("GoodsCollectionWindow"));
        ASSERT_TRUE(w);
        EXPECT_EQ(Control<QDateEdit>(w, "Time_日期")->date(), QDate::currentDate().addDays(-3));
        EXPECT_EQ(Control<QLabel>(w, "标签7")->text(), Q("领货单"));
        const QString number = Edit(w, "Edit_单号")->text();
        EXPECT_TRUE(number.startsWith(Q("LHD"))) << S(number);
        Choose(w, "CB_仓库", kMain);
        Choose(w, "CB_收货仓", kSecond);
        w->AddPickedStockRow(Batch(Q("13000011"), Q("绿茶"), Q("8"), QString(), Q("6")));
        EXPECT_TRUE(EditCell(w, 1, "数量", Q("2.5")));
        f.boxes.ExpectMessage(kCollectionConfirm, ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("领货单据保存成功！"), ui::Answer::OK);
        EXPECT_TRUE(w->SaveDocument());
        EXPECT_EQ(f.Rows(Q("SELECT 单据类型, 方式, 状态 FROM 库单信息")), QStringList{Q("13|领货单|1")});
        EXPECT_EQ(f.Rows(LinesOf(number)), (QStringList{Q("20001|80001|13000011|-2.5|8|NULL|0|13|NULL"),
                                                         Q("20001|80002|13000011|2.5|8|NULL|0|13|NULL")}));
        EXPECT_EQ(f.Rows(Q("SELECT 仓库编号, 数量 FROM 库存信息 WHERE 商品编号 = '13000011' ORDER BY 仓库编号")),
                  (QStringList{Q("80001|3.5"), Q("80002|2.5")}));
    }
}

// Two workstations transfer the last unit of one batch at once: one saves,
// the other is told the batch is short; the batch never goes below 0.
TEST(Transfer, TwoWorkstationsOnTheLastUnit)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        EntryDraft drafts[2];
        for (int i = 0; i < 2; ++i) {
            EntryDraft &d = drafts[i];
            d.number = Q("DBD00000") + QString::number(i + 1);
            d.handler = Q("1000002");
            d.warehouse = kMain;
            d.receivingWarehouse = i == 0 ? kSecond : kHidden;
            d.date = QDate::currentDate();
            d.gridRows = {1};
            d.lines.push_back({1, Q("13000012"), Q("饼干"), Q("1"), Q("3.5"), Q("B9"), QString()});
        }
        const db::ConnectionTarget target = f.t.target();
        std::barrier start(2);
        std::optional<EntryWriteResult> results[2];
        auto workstation = [&](int index) {
            db::Connection c;
            const bool open = c.OpenTarget(target);
            start.arrive_and_wait();
            if (open)
                results[index] = WriteEntryDocument(c, TransferKind(), drafts[index], Today(), EntryFlow{});
            c.Close();
        };
        std::thread one(workstation, 0), two(workstation, 1);
        one.join();
        two.join();
        ASSERT_TRUE(results[0] && results[1]);
        EXPECT_NE(results[0]->ok(), results[1]->ok());
        const EntryWriteResult &refused = results[0]->ok() ? *results[1] : *results[0];
        EXPECT_EQ(refused.text, Q("饼干:B9库存不足!"));
        EXPECT_EQ(f.Documents(), 1);
        EXPECT_EQ(f.Rows(Q("SELECT SUM(数量) FROM 库存信息 WHERE 发票号 = 'B9'")), QStringList{Q("1")});
        EXPECT_EQ(f.Rows(Q("SELECT 数量 FROM 库存信息 WHERE 发票号 = 'B9' AND 仓库编号 = '80001'")),
                  QStringList{Q("0")});
    }
}

// The menu road: 仓库管理 › 物品调拨 to the stored rows.
TEST(Transfer, FromTheMenuToTheStoredRows)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.t.connection(), Q("UPDATE 员工信息 SET 权限 = '33$48' WHERE 编号 = '1000002'"));
        WarehouseMainWindow main;
        QAction *menu = main.findChild<QAction *>(Q("仓库管理/物品调拨"));
        ASSERT_NE(menu, nullptr);
        menu->trigger();
        auto *w = qobject_cast<EntryWindow *>(ui::LoadedWindow(Q("TransferWindow")));
        ASSERT_NE(w, nullptr);
        f.Flush();
        const QString number = Edit(w, "Edit_单号")->text();
        FillTransfer(w, kSecond, Q("1"), Q("1"));
        f.boxes.ExpectMessage(kTransferConfirm, ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("调拨单据保存成功！"), ui::Answer::OK);
        Click(w, "Button_保存");
        f.Flush();
        EXPECT_EQ(f.Rows(Q("SELECT 单据类型 FROM 库单信息 WHERE 编号 = '") + number + Q("'")), QStringList{Q("5")});
        EXPECT_EQ(f.Rows(LinesOf(number)).size(), 4);
        EXPECT_EQ(f.Rows(Q("SELECT 数量 FROM 库存信息 WHERE 仓库编号 = '80002' ORDER BY 商品编号")),
                  (QStringList{Q("1"), Q("1")}));
    }
}

// Every entry kind agrees with its document type row, and each registered
// class opens with its caption, title label and the controls of the values
// its save stores.
TEST(EntryKinds, AgreeWithTheDocumentTypes)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    for (const EntryKind *kind : EntryKinds()) {
        SCOPED_TRACE(kind->type);
        const DocumentType *type = FindDocumentType(kind->type);
        ASSERT_TRUE(type);
        EXPECT_EQ(kind->prefix, type->prefix);
        EXPECT_EQ(kind->counterName, type->counterName);
        EXPECT_EQ(kind->numberTable, type->numberTable);
        EXPECT_EQ(kind->lineTable, type->lineTable);
        ASSERT_TRUE(FindDocumentKind(kind->type));
        EXPECT_EQ(kind->windowClass, Q(FindDocumentKind(kind->type)->entryWindow));
        EXPECT_EQ(kind->method == MethodField::Combo, type->methodFromCombo);
        if (!type->methodFromCombo)
            EXPECT_EQ(kind->fixedMethod, type->method);
        EXPECT_EQ(FindEntryKind(kind->type), kind);
        EntryWindow *w = f.Open(kind->windowClass);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), kind->caption);
        EXPECT_EQ(Control<QLabel>(w, "标签7")->text(), kind->titleLabel);
        EXPECT_TRUE(Edit(w, "Edit_单号")->text().startsWith(type->prefix));
        // Every header value the kind stores has its control.
        for (const HeaderColumn &c : kind->header) {
            SCOPED_TRACE(S(c.column));
            switch (c.value) {
            case HeaderValue::Warehouse:
                EXPECT_TRUE(w->findChild<QComboBox *>(Q("CB_仓库")));
                break;
            case HeaderValue::ReceivingWarehouse:
                EXPECT_TRUE(w->findChild<QComboBox *>(Q("CB_收货仓")));
                break;
            case HeaderValue::EmployeeReceiver:
            case HeaderValue::Partner:
                EXPECT_TRUE(w->findChild<QWidget *>(kind->partyControl)) << S(kind->partyControl);
                break;
            case HeaderValue::Cash:
                EXPECT_TRUE(w->findChild<QLineEdit *>(Q("Edit_现金付款")));
                break;
            case HeaderValue::OnAccount:
                EXPECT_TRUE(w->findChild<QLineEdit *>(Q("Edit_记账")));
                break;
            case HeaderValue::Invoice:
                EXPECT_TRUE(w->findChild<QLineEdit *>(Q("Edit_发票号")));
                break;
            case HeaderValue::ProductionDate:
                EXPECT_TRUE(w->findChild<QDateEdit *>(Q("Time_生产日期")));
                break;
            case HeaderValue::SourceNumber:
                EXPECT_TRUE(w->findChild<QLineEdit *>(Q("Edit_原单号")));
                break;
            case HeaderValue::Method:
                if (kind->method == MethodField::Combo)
                    EXPECT_TRUE(w->findChild<QComboBox *>(Q("CB_方式")));
                else
                    EXPECT_FALSE(kind->fixedMethod.isEmpty());
                break;
            default:
                break;
            }
        }
        w->close();
        f.Flush();
    }
}
