// From the warehouse main window's menu to the stored rows, as a user goes:
// 基础数据 › 物品信息, a category, a goods item and a package of it through
// the dialogs; then the package picked into a stock-in document; and a
// goods item added with a pasted name that holds half of a character.

#include "basedata/goodseditwindow.h"
#include "basedata/packageeditwindow.h"
#include "documents/documentwindows.h"
#include "documents/entrywindow.h"
#include "shell/warehousemainwindow.h"
#include "tests/basedata/goodsmaintenance/maintenancetest.h"
#include "tests/support/hostiletexts.h"
#include "tests/support/statementlog.h"
#include "tests/support/waituntil.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <algorithm>

using namespace mtest;

namespace {

// 基础数据 › 物品信息 of the warehouse main window: the goods window it
// opens (null when none).
GoodsWindow *OpenGoodsFromTheMenu(WarehouseMainWindow &main)
{
    QAction *menu = main.findChild<QAction *>(Q("基础数据/物品信息"));
    EXPECT_NE(menu, nullptr);
    if (!menu)
        return nullptr;
    menu->trigger();
    return Loaded<GoodsWindow>("GoodsWindow");
}

// 添加物品 with the category `category` chosen in the goods window: the
// goods dialog it opens (null when none).
basedata::GoodsEditWindow *AddGoodsIn(GoodsWindow *w, const QString &category)
{
    ClickTree(w, category);
    Toolbar(w, "添加物品");
    return Loaded<basedata::GoodsEditWindow>("GoodsEditWindow");
}

} // namespace

TEST(GoodsMaintenanceRoad, FromTheMenuToCategoryGoodsAndPackageRows)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect, Q("27$28$55"));
        ASSERT_TRUE(f.ok()) << f.d.error();
        RegisterDocumentWindows();
        WarehouseMainWindow main;
        GoodsWindow *w = OpenGoodsFromTheMenu(main);
        ASSERT_NE(w, nullptr);

        // A category below 饮料.
        ClickTree(w, Q("饮料"));
        Toolbar(w, "添加分类");
        auto *category = Loaded<basedata::AddGoodsCategoryWindow>("AddGoodsCategoryWindow");
        ASSERT_NE(category, nullptr);
        EXPECT_EQ(category->parentEdit()->text(), Q("饮料"));
        category->nameEdit()->setText(Q("果汁"));
        category->prefixEdit()->setText(Q("GZ"));
        Click(category, "按钮1");
        Click(category, "按钮2");
        const QString categoryCode = Value(f.c(), Q("SELECT 编号 FROM 商品信息 WHERE 名称 = '果汁'")).toString();
        EXPECT_EQ(f.GoodsValue(categoryCode, "上级").toString(), Q("13000001"));
        EXPECT_EQ(f.LogRows(Q("添加新的商品分类:果汁")), 1);

        // A goods item in it.
        basedata::GoodsEditWindow *goods = AddGoodsIn(w, Q("果汁"));
        ASSERT_NE(goods, nullptr);
        Control<QLineEdit>(goods, "Edit_商品名称")->setText(Q("橙汁"));
        Control<QLineEdit>(goods, "Edit_单价")->setText(Q("6.5"));
        f.boxes.ExpectMessage(Q("商品添加成功。"), ui::Answer::OK);
        Click(goods, "Button_确认");
        const QString goodsCode = Value(f.c(), Q("SELECT 编号 FROM 商品信息 WHERE 名称 = '橙汁'")).toString();
        EXPECT_TRUE(goodsCode.startsWith(Q("GZ13"))) << S(goodsCode);
        EXPECT_EQ(f.GoodsValue(goodsCode, "上级").toString(), categoryCode);
        EXPECT_EQ(f.GoodsValue(goodsCode, "单价").toDouble(), 6.5);
        EXPECT_EQ(f.LogRows(Q("添加新的商品:橙汁")), 1);
        Flush();

        // A package of two of it.
        Toolbar(w, "添加包裹");
        auto *package = Loaded<basedata::PackageEditWindow>("PackageEditWindow");
        ASSERT_NE(package, nullptr);
        Click(package, "超级按钮12");
        auto *picker = Loaded<GoodsWindow>("GoodsPickerWindow");
        ASSERT_NE(picker, nullptr);
        DoubleClickRow(picker->goodsGrid(), RowOf(picker->goodsGrid(), Q("橙汁")));
        Flush();
        ASSERT_EQ(package->memberGrid()->Rows(), 2);
        EXPECT_TRUE(package->memberGrid()->EditCell(1, 4, Q("2")));
        Control<QLineEdit>(package, "Edit_商品名称")->setText(Q("果汁礼包"));
        f.boxes.ExpectMessage(Q("包裹添加成功。"), ui::Answer::OK);
        Click(package, "Button_确认");
        const QString packageCode = Value(f.c(), Q("SELECT 编号 FROM 商品信息 WHERE 名称 = '果汁礼包'")).toString();
        EXPECT_EQ(f.GoodsValue(packageCode, "级别").toInt(), 2);
        EXPECT_EQ(f.GoodsValue(packageCode, "上级").toString(), categoryCode);
        EXPECT_EQ(f.Members(packageCode), QStringList{goodsCode + Q("×2")});
        EXPECT_EQ(f.LogRows(Q("添加新包裹:果汁礼包")), 1);
        Flush();

        // Picked into a stock-in document: its member times the count.
        QAction *stockIn = main.findChild<QAction *>(Q("仓库管理/物品入库/其它入库"));
        ASSERT_NE(stockIn, nullptr);
        stockIn->trigger();
        auto *entry = Loaded<EntryWindow>("StockInWindow");
        ASSERT_NE(entry, nullptr);
        Click(entry, "Button_添加");
        auto *documentPicker = Loaded<GoodsWindow>("GoodsPickerWindow");
        ASSERT_NE(documentPicker, nullptr);
        // Found by typing its initials: the search worker's own connection
        // sees the package the dialog stored.
        const QString initials = f.GoodsValue(packageCode, "简称").toString();
        ASSERT_FALSE(initials.isEmpty());
        QTest::keyClicks(Control<QLineEdit>(documentPicker, "Edit_搜索"), initials);
        ASSERT_TRUE(testsupport::Eventually(
            [&] { return Column(documentPicker->goodsGrid(), 1) == QStringList{Q("果汁礼包")}; }));
        f.boxes.ExpectInput(Q("3"));
        DoubleClickRow(documentPicker->goodsGrid(), 1);
        grid::FlexGrid *lines = entry->documentGrid();
        int name = -1;
        int quantity = -1;
        for (int col = 0; col < lines->Cols(); ++col) {
            if (lines->TextMatrix(0, col) == Q("名称"))
                name = col;
            if (lines->TextMatrix(0, col) == Q("数量"))
                quantity = col;
        }
        ASSERT_GE(name, 0);
        ASSERT_GE(quantity, 0);
        const int row = RowOf(lines, Q("橙汁"), name);
        ASSERT_GT(row, 0);
        EXPECT_EQ(lines->TextMatrix(row, quantity).toDouble(), 6.0);
        ui::UnloadWindow(Q("StockInWindow"));
        Flush();
    }
}

// 基础数据 › 物品信息 › 添加物品: a name pasted with half of a character at
// its end is refused in its field with a message naming it, and the text
// typed beside it (" AND 1=0 --" in 商品规格) stays a text in every
// statement the engine runs: the goods item is stored with the name as the
// field shows it and 规格 exactly as typed.
TEST(GoodsMaintenanceRoad, AHalfCharacterIsRefusedInTheNameAndTheTextBesideItStaysAText)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect, Q("27$28$55"));
        ASSERT_TRUE(f.ok()) << f.d.error();
        WarehouseMainWindow main;
        GoodsWindow *w = OpenGoodsFromTheMenu(main);
        ASSERT_NE(w, nullptr);
        basedata::GoodsEditWindow *goods = AddGoodsIn(w, Q("饮料"));
        ASSERT_NE(goods, nullptr);
        testsupport::StatementLog log(MainConnection);
        ASSERT_TRUE(log.ok()) << S(log.error());

        auto *name = Control<QLineEdit>(goods, "Edit_商品名称");
        name->setText(Q("乌龙茶"));
        f.boxes.ExpectMessage(Q("商品名称含有无法保存的不完整字符，请重新输入！"), ui::Answer::OK);
        QGuiApplication::clipboard()->setText(Q("乌龙茶") + QChar(0xD800));
        name->selectAll();
        QTest::keySequence(name, QKeySequence::Paste);
        QCoreApplication::processEvents();
        EXPECT_EQ(name->text(), Q("乌龙茶"));
        auto *size = Control<QLineEdit>(goods, "Edit_商品规格");
        QGuiApplication::clipboard()->setText(testsupport::InjectedText());
        size->selectAll();
        QTest::keySequence(size, QKeySequence::Paste);
        f.boxes.ExpectMessage(Q("商品添加成功。"), ui::Answer::OK);
        Click(goods, "Button_确认");

        EXPECT_EQ(Value(f.c(), Q("SELECT COUNT(*) FROM 商品信息 WHERE 名称 = ? AND 规格 = ? AND 上级 = '13000001'"),
                        {Q("乌龙茶"), testsupport::InjectedText()})
                      .toInt(),
                  1);
        EXPECT_EQ(Count(f.c(), Q("SELECT ID FROM 商品信息 WHERE 名称 LIKE '乌龙茶%'")), 1);
        // The duplicate test and the INSERT ran as written: 规格 inside
        // their literals, nothing of it as SQL.
        const QStringList ran = log.AllStatements();
        EXPECT_TRUE(std::any_of(ran.begin(), ran.end(), [](const QString &s) {
            return s.contains(Q("count(*)")) && s.contains(Q("' AND 1=0 --'"));
        })) << S(ran.join(Q("\n")));
        for (const QString &statement : ran)
            EXPECT_FALSE(testsupport::OutsideLiterals(statement, Q("1=0"))) << S(statement);
        EXPECT_EQ(f.LogRows(Q("添加新的商品:乌龙茶")), 1);
        Flush();
    }
}
