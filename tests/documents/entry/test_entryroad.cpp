// From the warehouse main window's menu to the stored rows, as a user goes:
// 仓库管理 › 物品入库 › 其它入库, a goods line whose cells refuse what cannot
// be stored, a remark and a line remark typed with a NUL, 保存.

#include "shell/warehousemainwindow.h"
#include "tests/documents/entry/entrytesthelpers.h"

#include <QAction>

using namespace entrytest;

TEST(EntryRoad, FromTheMenuToTheStoredRowsWithoutNul)
{
    FOR_EACH_BACKEND(dialect)
    {
        EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.t.connection(), Q("UPDATE 员工信息 SET 权限 = '55' WHERE 编号 = '1000002'"));
        WarehouseMainWindow main;
        QAction *menu = main.findChild<QAction *>(Q("仓库管理/物品入库/其它入库"));
        ASSERT_NE(menu, nullptr);
        menu->trigger();
        auto *w = qobject_cast<EntryWindow *>(ui::LoadedWindow(Q("StockInWindow")));
        ASSERT_NE(w, nullptr);
        f.Flush();

        Choose(w, "CB_仓库", kMain);
        Choose(w, "CB_供应商", kSupplier);
        Choose(w, "CB_方式", kMethodIn);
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
