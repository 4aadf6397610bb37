// From the warehouse main window's menu to the stored rows, as a user goes:
// 仓库管理 › 物品入库 › 其它入库, a goods line whose cells refuse what cannot
// be stored, a remark and a line remark typed with a NUL, 保存; and a
// purchase saved incomplete; a receipt saved and then reversed from the
// document browser.

#include "components/ui/missingfield.h"
#include "reports/documentbrowser.h"
#include "shell/warehousemainwindow.h"
#include "tests/documents/entry/entrytesthelpers.h"

#include <QAction>
#include <QPalette>

using namespace entrytest;

namespace {

// 仓库管理 › 物品入库 › 其它入库: the window, its warehouse, supplier and
// method chosen.
EntryWindow *StockInFromTheMenu(EntryFixture &f, WarehouseMainWindow &main)
{
    QAction *menu = main.findChild<QAction *>(Q("仓库管理/物品入库/其它入库"));
    EXPECT_NE(menu, nullptr);
    if (!menu)
        return nullptr;
    menu->trigger();
    auto *w = qobject_cast<EntryWindow *>(ui::LoadedWindow(Q("StockInWindow")));
    EXPECT_NE(w, nullptr);
    if (!w)
        return nullptr;
    f.Flush();
    Choose(w, "CB_仓库", kMain);
    Choose(w, "CB_供应商", kSupplier);
    Choose(w, "CB_方式", kMethodIn);
    return w;
}

} // namespace

TEST(EntryRoad, FromTheMenuToTheStoredRowsWithoutNul)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.t.connection(), Q("UPDATE 员工信息 SET 权限 = '55' WHERE 编号 = '1000002'"));
        WarehouseMainWindow main;
        EntryWindow *w = StockInFromTheMenu(f, main);
        ASSERT_NE(w, nullptr);
        w->AddPickedGoodsRow(Goods(Q("13000012"), Q("饼干"), Q("3.75")));
        f.boxes.ExpectMessage(Q("数量必须是大于0的数字！"), ui::Answer::OK);
        EXPECT_TRUE(EditCell(w, 1, "数量", Q("-5")));
        f.boxes.ExpectMessage(Q("单价必须是不小于0的数字！"), ui::Answer::OK);
        EXPECT_TRUE(EditCell(w, 1, "单价", Q("abc")));
        EXPECT_TRUE(EditCell(w, 1, "数量", Q("2")));
        const QChar nul(0);
        EXPECT_TRUE(EditCell(w, 1, "摘要", Q("散") + nul + Q("装")));
        EXPECT_EQ(Column(w, "摘要").at(0), Q("散装"));
        Edit(w, "Edit_备注")->setText(Q("O'Brien") + nul + Q(" 送"));
        EXPECT_EQ(Edit(w, "Edit_备注")->text(), Q("O'Brien 送"));

        const QString number = Edit(w, "Edit_单号")->text();
        f.boxes.ExpectMessage(Q("请确认本次入库明细是否正确,继续请点击是。"), ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("入库单保存成功！"), ui::Answer::OK);
        Click(w, "Button_保存");
        f.Flush();
        EXPECT_EQ(f.Rows(Q("SELECT 备注 FROM 库单信息 WHERE 编号 = '") + number + Q("'")), QStringList{Q("O'Brien 送")});
        EXPECT_EQ(f.Rows(Q("SELECT 商品编号, 数量, 单价, 摘要 FROM 库房明细 WHERE 单据编号 = '") + number + Q("'")),
                  QStringList{Q("13000012|2|3.75|散装")});
        EXPECT_EQ(f.Rows(Q("SELECT 数量 FROM 库存信息 WHERE 商品编号 = '13000012' AND 发票号 = ''")),
                  QStringList{Q("2")});
    }
}

// 仓库管理 › 物品入库 › 采购入库, saved without its supplier and then without
// lines: the refusal keeps its text and marks the first missing field (the
// supplier's field, its pick button focused; then the add button); a pick
// takes the mark away.
TEST(EntryRoad, IncompletePurchaseMarksTheMissingField)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.t.connection(), Q("UPDATE 员工信息 SET 权限 = '52' WHERE 编号 = '1000002'"));
        WarehouseMainWindow main;
        QAction *menu = main.findChild<QAction *>(Q("仓库管理/物品入库/采购入库"));
        ASSERT_NE(menu, nullptr);
        menu->trigger();
        auto *w = qobject_cast<EntryWindow *>(ui::LoadedWindow(Q("PurchaseStockInWindow")));
        ASSERT_NE(w, nullptr);
        Choose(w, "CB_仓库", kMain);
        w->AddPickedGoodsRow(Goods(Q("13000011"), Q("绿茶"), Q("8"), Q("1")));

        QLineEdit *supplier = Edit(w, "Edit_供应商");
        auto *pick = Control<QPushButton>(w, "Button_选择供应商");
        f.boxes.ExpectMessage(Q("请完整填写采购单据信息！"), ui::Answer::OK);
        EXPECT_FALSE(w->SaveDocument());
        EXPECT_TRUE(ui::IsMarkedMissing(supplier));
        EXPECT_EQ(w->focusWidget(), pick);
        EXPECT_NE(supplier->palette().color(QPalette::Base), Edit(w, "Edit_备注")->palette().color(QPalette::Base));

        w->SetDocumentReceiver(ReceiverKind::Partner, kSupplier, Q("O'Brien 商行"));
        EXPECT_FALSE(ui::IsMarkedMissing(supplier));
        EXPECT_EQ(supplier->palette().color(QPalette::Base), Edit(w, "Edit_备注")->palette().color(QPalette::Base));

        w->documentGrid()->Rows(1);
        f.boxes.ExpectMessage(Q("请完整填写采购单据信息！"), ui::Answer::OK);
        EXPECT_FALSE(w->SaveDocument());
        auto *add = Control<QPushButton>(w, "Button_添加");
        EXPECT_TRUE(ui::IsMarkedMissing(add));
        EXPECT_EQ(w->focusWidget(), add);
        EXPECT_EQ(f.Documents(), 0);
    }
}

// 仓库管理 › 物品入库 › 其它入库: 100000 @ 0.01 (an order typed with extra
// zeros) received into a batch of 5 @ 7.1, saved (100005 @ 0.0104); then
// 仓库管理 › 单据查询 → 查询 → 单据反冲 of it: the batch holds 5 @ 7.1
// again, not the 8.0104 the average's rounding would leave, on both
// backends.
TEST(EntryRoad, AReceiptReversedFromTheBrowserGivesTheBatchItsPriceBack)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.t.connection(), Q("UPDATE 员工信息 SET 权限 = '55$37$94' WHERE 编号 = '1000002'"));
        Exec(f.t.connection(), Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) "
                                 "VALUES ('20001', '80001', '13000012', 'FP7', 5, 7.1)"));
        const QString batch = Q("SELECT 数量, 单价 FROM 库存信息 WHERE 商品编号 = '13000012' AND 发票号 = 'FP7'");
        RegisterDocumentQueryWindows();
        WarehouseMainWindow main;
        EntryWindow *w = StockInFromTheMenu(f, main);
        ASSERT_NE(w, nullptr);
        Edit(w, "Edit_发票号")->setText(Q("FP7"));
        w->AddPickedGoodsRow(Goods(Q("13000012"), Q("饼干"), Q("0.01")));
        EXPECT_TRUE(EditCell(w, 1, "数量", Q("100000")));
        const QString number = Edit(w, "Edit_单号")->text();
        f.boxes.ExpectMessage(Q("请确认本次入库明细是否正确,继续请点击是。"), ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("入库单保存成功！"), ui::Answer::OK);
        Click(w, "Button_保存");
        f.Flush();
        ASSERT_EQ(f.Rows(batch), QStringList{Q("100005|0.0104")});

        QAction *query = main.findChild<QAction *>(Q("仓库管理/单据查询"));
        ASSERT_NE(query, nullptr);
        query->trigger();
        auto *dialog = dynamic_cast<DocumentQueryWindow *>(ui::LoadedWindow(Q("DocumentQueryWindow")));
        ASSERT_NE(dialog, nullptr);
        Click(dialog, "Button_查询");
        f.Flush();
        auto *browser = dynamic_cast<DocumentListWindow *>(ui::LoadedWindow(Q("DocumentBrowserWindow")));
        ASSERT_NE(browser, nullptr);
        grid::FlexGrid *g = browser->listGrid();
        int row = -1;
        for (int r = 1; r < g->Rows(); ++r)
            if (g->TextMatrix(r, 1) == number)
                row = r;
        ASSERT_GT(row, 0) << S(number);
        g->Row(row);
        auto *reverse = browser->findChild<QAction *>(Q("Button_单据反冲"));
        ASSERT_NE(reverse, nullptr);
        f.boxes.ExpectMessage(Q("将对单号为：") + number + Q("的单据反冲，反冲后将恢复库存，你确定要反冲吗？"),
                              ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("所选单据反冲成功，相应物料库存被恢复。"), ui::Answer::OK);
        reverse->trigger();
        EXPECT_EQ(f.Rows(batch), QStringList{Q("5|7.1")});
        browser->close();
        ui::UnloadWindow(Q("DocumentBrowserWindow"));
        ui::UnloadWindow(Q("DocumentQueryWindow"));
        f.Flush();
    }
}

// 仓库管理 › 物品入库 › 其它入库, invoice FP8: 红茶 into its batch FP8 that
// holds 3 @ 10, 饼干 into a new one, 保存: the lines are stored with how
// their postings found and left the batches, and the batches hold what the
// lines brought, at the weighted price.
TEST(EntryRoad, AReceiptFromTheMenuStoresItsLinesWithTheirTraces)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.t.connection(), Q("UPDATE 员工信息 SET 权限 = '55' WHERE 编号 = '1000002'"));
        Exec(f.t.connection(), Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) "
                                 "VALUES ('20001', '80001', '13000010', 'FP8', 3, 10)"));
        WarehouseMainWindow main;
        EntryWindow *w = StockInFromTheMenu(f, main);
        ASSERT_NE(w, nullptr);
        Edit(w, "Edit_发票号")->setText(Q("FP8"));
        w->AddPickedGoodsRow(Goods(Q("13000010"), Q("红茶"), Q("13")));
        w->AddPickedGoodsRow(Goods(Q("13000012"), Q("饼干"), Q("3.75")));
        EXPECT_TRUE(EditCell(w, 1, "数量", Q("2")));
        EXPECT_TRUE(EditCell(w, 2, "数量", Q("4")));
        const QString number = Edit(w, "Edit_单号")->text();
        f.boxes.ExpectMessage(Q("请确认本次入库明细是否正确,继续请点击是。"), ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("入库单保存成功！"), ui::Answer::OK);
        Click(w, "Button_保存");
        f.Flush();
        EXPECT_EQ(f.Rows(Q("SELECT 商品编号, 数量, 单价, 发票号, 过账前数量, 过账前单价, 过账后单价 FROM 库房明细 "
                           "WHERE 单据编号 = '%1' ORDER BY ID").arg(number)),
                  (QStringList{Q("13000010|2|13|FP8|3|10|11.2"), Q("13000012|4|3.75|FP8|0|NULL|3.75")}));
        EXPECT_EQ(f.Rows(Q("SELECT 商品编号, 数量, 单价 FROM 库存信息 WHERE 发票号 = 'FP8' ORDER BY 商品编号")),
                  (QStringList{Q("13000010|5|11.2"), Q("13000012|4|3.75")}));
    }
}
