// The package dialog "添加包裹" / "修改包裹": members through the goods
// picker, the package and its members stored together.

#include "basedata/packageeditwindow.h"
#include "tests/basedata/goodsmaintenance/maintenancetest.h"

#include <QCheckBox>
#include <QLineEdit>

using namespace mtest;
using basedata::PackageEditWindow;

namespace {

PackageEditWindow *OpenAddPackage(GoodsWindow *w, const QString &category)
{
    ClickTree(w, category);
    Toolbar(w, "添加包裹");
    return Loaded<PackageEditWindow>("PackageEditWindow");
}

// The member grid as "编号×数量 摘要" rows.
QStringList MemberRows(PackageEditWindow *dialog)
{
    grid::FlexGrid *g = dialog->memberGrid();
    QStringList rows;
    for (int r = 1; r < g->Rows(); ++r)
        rows << g->TextMatrix(r, 0) + Q("×") + g->TextMatrix(r, 4)
                    + (g->TextMatrix(r, 5).isEmpty() ? QString() : Q(" ") + g->TextMatrix(r, 5));
    return rows;
}

// Picks through the dialog's own goods picker: double clicks on the named
// rows; `count` answers the count of a package.
void PickMembers(Fixture &f, PackageEditWindow *dialog, const QStringList &names, const QString &count = QString())
{
    Click(dialog, "超级按钮12");
    auto *picker = Loaded<GoodsWindow>("GoodsPickerWindow");
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isModal());
    EXPECT_TRUE(picker->warehouse().isEmpty());
    picker->keepOpenBox()->setChecked(true);
    for (const QString &name : names) {
        if (!count.isEmpty() && name == Q("礼盒"))
            f.boxes.ExpectInput(count);
        DoubleClickRow(picker->goodsGrid(), RowOf(picker->goodsGrid(), name));
    }
    picker->close();
    Flush();
}

void SetQuantity(PackageEditWindow *dialog, int row, const QString &quantity)
{
    EXPECT_TRUE(dialog->memberGrid()->EditCell(row, 4, quantity));
}

} // namespace

// One goods item picked twice gives one row; a package picked with count 2
// gives its members with doubled quantities. Only 数量 and 摘要 take edits.
TEST(PackageMembers, PickedOnceEachPackagesAsMembers)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        GoodsWindow *w = f.OpenGoodsWindow();
        PackageEditWindow *dialog = OpenAddPackage(w, Q("食品"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), Q("添加包裹"));
        EXPECT_EQ(dialog->memberGrid()->FormatString(), Q("<编号|名称|规格|单位|数量|摘要"));
        PickMembers(f, dialog, {Q("饼干"), Q("饼干"), Q("礼盒")}, Q("2"));
        EXPECT_EQ(MemberRows(dialog), QStringList({Q("13000012× 散装"), Q("YL13000010×4 特级"), Q("YL13000011×3")}));
        // A picked number shows whole ("YL13000010", not "YL1…").
        EXPECT_GE(dialog->memberGrid()->ColWidth(0) / 15,
                  dialog->memberGrid()->view()->fontMetrics().horizontalAdvance(Q("YL13000010")));
        // The same goods from the package again: still one row each.
        PickMembers(f, dialog, {Q("红茶")});
        EXPECT_EQ(MemberRows(dialog).size(), 3);

        grid::FlexGrid *g = dialog->memberGrid();
        EXPECT_FALSE(g->EditCell(1, 0, Q("X")));
        EXPECT_FALSE(g->EditCell(1, 1, Q("X")));
        EXPECT_TRUE(g->EditCell(1, 4, Q("6")));
        EXPECT_TRUE(g->EditCell(1, 5, Q("整箱")));
        EXPECT_EQ(MemberRows(dialog)[0], Q("13000012×6 整箱"));

        // Removing one row and clearing ask first.
        g->Row(2);
        f.boxes.ExpectMessage(Q("移除选中的商品吗?"), ui::Answer::No);
        Click(dialog, "超级按钮10");
        EXPECT_EQ(g->Rows(), 4);
        f.boxes.ExpectMessage(Q("移除选中的商品吗?"), ui::Answer::Yes);
        Click(dialog, "超级按钮10");
        EXPECT_EQ(MemberRows(dialog), QStringList({Q("13000012×6 整箱"), Q("YL13000011×3")}));
        f.boxes.ExpectMessage(Q("确认清空所有材料商品吗?"), ui::Answer::Yes);
        Click(dialog, "超级按钮9");
        EXPECT_EQ(g->Rows(), 1);
    }
}

// Added with its members in one transaction: 级别 2, price 0, an empty
// quantity stored as 0; "保存并添加" keeps the members for the next package.
TEST(PackageAdd, StoresThePackageWithItsMembers)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        GoodsWindow *w = f.OpenGoodsWindow();
        PackageEditWindow *dialog = OpenAddPackage(w, Q("食品"));
        PickMembers(f, dialog, {Q("饼干"), Q("白糖")});
        SetQuantity(dialog, 1, Q("3"));
        Control<QLineEdit>(dialog, "Edit_商品名称")->setText(Q("O'Brien 套餐"));
        // A member without a quantity would make 0 lines: refused, nothing written.
        f.boxes.ExpectMessage(Q("'白糖'的数量必须是大于0的数字！"), ui::Answer::OK);
        Click(dialog, "Button_保存并添加");
        EXPECT_EQ(Count(f.c(), Q("SELECT ID FROM 商品信息 WHERE 名称 = 'O''Brien 套餐'")), 0);
        EXPECT_EQ(Control<QLineEdit>(dialog, "Edit_商品名称")->text(), Q("O'Brien 套餐"));
        SetQuantity(dialog, 2, Q("2"));
        f.boxes.ExpectMessage(Q("包裹添加成功。"), ui::Answer::OK);
        Click(dialog, "Button_保存并添加");

        const QString first = Value(f.c(), Q("SELECT 编号 FROM 商品信息 WHERE 名称 = 'O''Brien 套餐'")).toString();
        ASSERT_FALSE(first.isEmpty());
        EXPECT_TRUE(first.startsWith(Q("13")));
        EXPECT_EQ(f.GoodsValue(first, "级别").toInt(), 2);
        EXPECT_EQ(f.GoodsValue(first, "上级").toString(), Q("13000002"));
        EXPECT_EQ(f.GoodsValue(first, "单价").toDouble(), 0.0);
        EXPECT_TRUE(f.GoodsValue(first, "产地").isNull());
        EXPECT_EQ(f.Members(first), QStringList({Q("13000012×3 散装"), Q("13000016×2")}));
        EXPECT_EQ(f.LogRows(Q("添加新包裹:O'Brien 套餐")), 1);

        EXPECT_EQ(dialog->windowTitle(), Q("添加新商品"));
        EXPECT_EQ(Control<QLineEdit>(dialog, "Edit_商品名称")->text(), QString());
        EXPECT_EQ(MemberRows(dialog).size(), 2);
        Control<QLineEdit>(dialog, "Edit_商品名称")->setText(Q("第二套"));
        f.boxes.ExpectMessage(Q("包裹添加成功。"), ui::Answer::OK);
        Click(dialog, "Button_确认");
        const QString second = Value(f.c(), Q("SELECT 编号 FROM 商品信息 WHERE 名称 = '第二套'")).toString();
        EXPECT_NE(second, first);
        EXPECT_EQ(f.Members(second), f.Members(first));
        EXPECT_EQ(f.GoodsValue(second, "上级").toString(), Q("13000002"));
    }
}

// The second member's INSERT fails: neither the package nor a member
// remains, the dialog stays an add with its input.
TEST(PackageAdd, AFailingMemberLeavesNothing)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        f.Refuse(Q("BEFORE INSERT ON 包裹信息"), Q("NEW.物品编号 = '13000016'"));
        GoodsWindow *w = f.OpenGoodsWindow();
        PackageEditWindow *dialog = OpenAddPackage(w, Q("食品"));
        PickMembers(f, dialog, {Q("饼干"), Q("白糖")});
        SetQuantity(dialog, 1, Q("1"));
        SetQuantity(dialog, 2, Q("1"));
        Control<QLineEdit>(dialog, "Edit_商品名称")->setText(Q("坏套餐"));
        f.boxes.ExpectMessage(ui::Answer::OK);
        Click(dialog, "Button_确认");
        EXPECT_TRUE(f.boxes.LastMessageText().startsWith(Q("添加材料失败:\r\n"))) << S(f.boxes.LastMessageText());
        EXPECT_TRUE(f.boxes.LastMessageText().contains(Q("refused by the test")));
        EXPECT_EQ(Count(f.c(), Q("SELECT ID FROM 商品信息 WHERE 名称 = '坏套餐'")), 0);
        EXPECT_EQ(Count(f.c(), Q("SELECT ID FROM 包裹信息 WHERE 物品编号 = '13000012'")), 0);
        EXPECT_EQ(f.LogRows(Q("添加新包裹:坏套餐")), 0);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->record().编号.isEmpty());
        EXPECT_EQ(MemberRows(dialog).size(), 2);
        EXPECT_FALSE(f.c().InTransaction());
        EXPECT_FALSE(MainConnection.InTransaction());
    }
}

// Modifying: the members loaded, one removed and one added; afterwards the
// package holds exactly the grid's rows. An empty name is asked for.
TEST(PackageModify, StoresExactlyTheGridsMembers)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        GoodsWindow *w = f.OpenGoodsWindow();
        ClickRow(w->goodsGrid(), RowOf(w->goodsGrid(), Q("礼盒")));
        Toolbar(w, "修改物品");
        auto *dialog = Loaded<PackageEditWindow>("PackageEditWindow");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), Q("修改包裹"));
        EXPECT_EQ(Control<QLineEdit>(dialog, "Edit_商品名称")->text(), Q("礼盒"));
        EXPECT_EQ(Control<QLineEdit>(dialog, "Edit_拼音简称")->text(), Q("lh"));
        EXPECT_EQ(MemberRows(dialog), QStringList({Q("YL13000010×2"), Q("YL13000011×1.5")}));

        dialog->memberGrid()->Row(1);
        f.boxes.ExpectMessage(ui::Answer::Yes);
        Click(dialog, "超级按钮10");
        PickMembers(f, dialog, {Q("白糖")});
        SetQuantity(dialog, 2, Q("5"));

        Control<QLineEdit>(dialog, "Edit_商品名称")->clear();
        f.boxes.ExpectMessage(Q("请填写包裹名称！"), ui::Answer::OK);
        Click(dialog, "Button_确认");
        EXPECT_EQ(f.Members(Q("13000020")).size(), 2);

        Control<QLineEdit>(dialog, "Edit_商品名称")->setText(Q("礼盒"));
        dialog->hiddenBox()->setChecked(true);
        f.boxes.ExpectMessage(Q("包裹修改成功。"), ui::Answer::OK);
        Click(dialog, "Button_确认");
        EXPECT_EQ(f.Members(Q("13000020")), QStringList({Q("YL13000011×1.5"), Q("13000016×5")}));
        EXPECT_EQ(f.GoodsValue(Q("13000020"), "隐藏").toInt(), 1);
        EXPECT_EQ(f.GoodsValue(Q("13000020"), "简称").toString(), Q("lh"));
        EXPECT_EQ(f.LogRows(Q("修改包裹礼盒")), 1);
    }
}

// A member's 数量 is a number above 0, stored exactly: a refused text in
// the cell is answered with the field's message and the cell keeps its
// previous text; an empty quantity (a goods item picked alone) is refused at
// the save, named by its member, before anything is written.
TEST(PackageAdd, MemberQuantitiesAreCheckedInTheCell)
{
    struct Case {
        const char *typed;
        const char *message; // nullptr: kept
        const char *kept;
    };
    const Case cases[] = {
        {"abc", "数量必须是大于0的数字！", nullptr},
        {"-2", "数量必须是大于0的数字！", nullptr},
        {"0", "数量必须是大于0的数字！", nullptr},
        {"", "数量必须是大于0的数字！", nullptr},
        {"1234567890123.4567", "数量不能超过99999999999.9999（整数最多11位，小数最多4位）！", nullptr},
        {"2.00005", nullptr, "2.0001"},
        {"3", nullptr, "3"},
    };
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        GoodsWindow *w = f.OpenGoodsWindow();
        PackageEditWindow *dialog = OpenAddPackage(w, Q("食品"));
        PickMembers(f, dialog, {Q("饼干"), Q("白糖")});
        SetQuantity(dialog, 1, Q("1"));
        for (const Case &c : cases) {
            SCOPED_TRACE(c.typed);
            const QString before = dialog->memberGrid()->TextMatrix(1, 4);
            if (c.message)
                f.boxes.ExpectMessage(Q(c.message), ui::Answer::OK);
            SetQuantity(dialog, 1, Q(c.typed));
            EXPECT_EQ(dialog->memberGrid()->TextMatrix(1, 4), c.kept ? Q(c.kept) : before);
        }

        // 白糖 came without a quantity: refused at the save, nothing written.
        Control<QLineEdit>(dialog, "Edit_商品名称")->setText(Q("早餐"));
        f.boxes.ExpectMessage(Q("'白糖'的数量必须是大于0的数字！"), ui::Answer::OK);
        Click(dialog, "Button_应用");
        EXPECT_EQ(Count(f.c(), Q("SELECT ID FROM 商品信息 WHERE 名称 = '早餐'")), 0);
        EXPECT_EQ(Count(f.c(), Q("SELECT ID FROM 包裹信息 WHERE 包裹编号 <> '13000020'")), 0);
        SetQuantity(dialog, 2, Q("0.5"));
        f.boxes.ExpectMessage(Q("包裹添加成功。"), ui::Answer::OK);
        Click(dialog, "Button_应用");
        const QString package = Value(f.c(), Q("SELECT 编号 FROM 商品信息 WHERE 名称 = '早餐'")).toString();
        EXPECT_EQ(f.Members(package), QStringList({Q("13000012×3 散装"), Q("13000016×0.5")}));
        EXPECT_TRUE(f.boxes.Clean());
    }
}
