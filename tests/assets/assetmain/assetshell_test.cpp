// The shell of AssetMainWindow: the filter tree on both backends, the status
// bar, the menus and the toolbars, and the grids the window's list makes.

#include "assetmaintest.h"

#include "assets/assetlistview.h"
#include "assets/assetmainwindow.h"
#include "components/grid/flexgrid.h"
#include "components/ui/dialogrecorder.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "tests/support/pinnedlists.h"
#include "widgets/controlfill.h"

#include <QAction>
#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace assettest;

namespace {

// Nested categories with an orphan, two companies with a department each,
// three employees of whom the user may see one department.
bool FillTreeFixture(SignedIn &s)
{
    // Three rows test exclusion. 孤儿类 names a parent, 9999, that no row has. 王五 belongs to 30002,
    // and the right to see that department goes to 1000099, not to 1000009, the one who has the
    // right to 30001. 笔记本 differs from the categories in its 级别 of 1.
    const char *statements[] = {
        "INSERT INTO 商品信息(编号,名称,级别,上级) VALUES('1001','办公设备',0,'0')",
        "INSERT INTO 商品信息(编号,名称,级别,上级) VALUES('1002','电脑',0,'1001')",
        "INSERT INTO 商品信息(编号,名称,级别,上级) VALUES('1003','孤儿类',0,'9999')",
        "INSERT INTO 商品信息(编号,名称,级别,上级) VALUES('YL13000123','笔记本',1,'1002')",
        "INSERT INTO 资产来源(编号,名称) VALUES('01','购置')",
        "INSERT INTO 公司信息(编号,名称) VALUES('20001','总公司')",
        "INSERT INTO 公司信息(编号,名称) VALUES('20002','分公司')",
        "INSERT INTO 部门信息(编号,名称,上级) VALUES('30001','财务部','20001')",
        "INSERT INTO 部门信息(编号,名称,上级) VALUES('30002','技术部','20002')",
        "INSERT INTO 使用情况(编号,名称) VALUES('01','在用')",
        "INSERT INTO 仓库信息(编号,名称) VALUES('80001','一号库')",
        "INSERT INTO 员工信息(编号,名称,上级,店面编号,允许登录) VALUES('1000010','李四','30001','20001',0)",
        "INSERT INTO 员工信息(编号,名称,上级,店面编号,允许登录) VALUES('1000011','王五','30002','20002',0)",
        "INSERT INTO 资产查看权限(部门编号,员工编号) VALUES('30001','1000009')",
        "INSERT INTO 资产查看权限(部门编号,员工编号) VALUES('30002','1000099')",
    };
    // Stops at the first refused statement, so the connection's error text still belongs to that
    // statement when the caller prints it.
    for (const char *sql : statements)
        if (!s.exec(QString::fromUtf8(sql)))
            return false;
    return true;
}

// A null item gives an empty list, so a missing node shows up as a failed comparison and not as a
// crash.
QStringList ChildTexts(QTreeWidgetItem *item)
{
    QStringList texts;
    for (int i = 0; item && i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

// Looks at direct children only and gives null when none matches. Because it also accepts null,
// calls can be nested to walk down a path.
QTreeWidgetItem *Child(QTreeWidgetItem *item, const QString &text)
{
    for (int i = 0; item && i < item->childCount(); ++i)
        if (item->child(i)->text(0) == text)
            return item->child(i);
    return nullptr;
}

// The value -1 marks a missing item, since 0 is what the root and the groups really hold.
int Data(QTreeWidgetItem *item) { return item ? item->data(0, kItemDataRole).toInt() : -1; }

// The order counts: the tree test compares the groups found under the root with this list as a
// sequence.
const QStringList kGroups = {QStringLiteral("资产类别"), QStringLiteral("资产来源"), QStringLiteral("公司部门"),
                             QStringLiteral("使用情况"), QStringLiteral("存放地点"), QStringLiteral("使用人员")};

// The items of a menu or tool bar: "-" for a separator, else the caption
// and the objectName.
QStringList Shown(const QList<QAction *> &actions)
{
    QStringList items;
    for (QAction *a : actions)
        items << (a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char(' ') + a->objectName());
    return items;
}

// A pinned list in the same form, the objectNames made of `prefix` and the caption.
QStringList Pinned(const pinned::List &list, const QString &prefix)
{
    // Gives the same form as Shown, so the two lists can be compared directly. With the prefix
    // "仓库管理/", the caption 物品导购 becomes "物品导购 仓库管理/物品导购".
    QStringList items;
    for (const pinned::Item &item : list) {
        const QString caption = QString::fromUtf8(item.caption);
        // A separator is pinned as "-" and gets no name, just as Shown gives it.
        items << (caption == QStringLiteral("-") ? caption : caption + QLatin1Char(' ') + prefix + caption);
    }
    return items;
}

} // namespace

// Checks one tree from the root down on each backend: the groups and their order, the nesting by
// parent code, the place of the orphan, and the staff limited by department rights.
TEST(AssetShell, FilterTreeHasTheRootAndSixGroupsWithTheOrphanAndVisibleStaff)
{
    FOR_EACH_BACKEND(dialect)
    {
        SignedIn s(dialect);
        ASSERT_TRUE(s.ok()) << s.error().toStdString();
        ASSERT_TRUE(FillTreeFixture(s)) << MainConnection.ErrorDescription().toStdString();
        ui::DialogRecorder boxes;
        AssetMainWindow w;
        // Called directly in place of show(), so the tree fills without the window appearing.
        w.InitAssetMainWindow();
        EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastMessageText().toStdString();

        QTreeWidget *tree = w.FilterTree();
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        QTreeWidgetItem *root = TreeItemAt(tree, 0);
        EXPECT_EQ(root->text(0), QStringLiteral("固定资产"));
        EXPECT_EQ(Data(root), 0);
        EXPECT_TRUE(root->isExpanded());

        QStringList groups;
        // The root has further children, such as the one for orphans. Keeping just the known names
        // checks the order of the six groups without fixing what else may stand beside them.
        for (const QString &t : ChildTexts(root))
            if (kGroups.contains(t))
                groups << t;
        EXPECT_EQ(groups, kGroups);
        for (const QString &g : kGroups)
            EXPECT_EQ(Data(Child(root, g)), 0) << g.toStdString();

        // Categories nest; the orphan hangs under "未知资产类别" below the root.
        QTreeWidgetItem *classes = Child(root, QStringLiteral("资产类别"));
        // 电脑 has 1001 as its parent, so it must appear below 办公设备 and not beside it.
        EXPECT_EQ(ChildTexts(classes), QStringList{QStringLiteral("办公设备")});
        EXPECT_EQ(ChildTexts(Child(classes, QStringLiteral("办公设备"))), QStringList{QStringLiteral("电脑")});
        QTreeWidgetItem *unknown = Child(root, QStringLiteral("未知资产类别"));
        ASSERT_NE(unknown, nullptr);
        EXPECT_EQ(Data(unknown), 10000);
        EXPECT_EQ(ChildTexts(unknown), QStringList{QStringLiteral("孤儿类")});
        // The item holds the category's code as a number, here "1003" as 1003.
        EXPECT_EQ(Data(unknown->child(0)), 1003);

        // Companies with their departments; staff of the visible department only.
        QTreeWidgetItem *companies = Child(root, QStringLiteral("公司部门"));
        EXPECT_EQ(ChildTexts(Child(companies, QStringLiteral("总公司"))), QStringList{QStringLiteral("财务部")});
        EXPECT_EQ(Data(Child(companies, QStringLiteral("分公司"))), 20002);
        // 张三 is the signed-in operator and 李四 works in the permitted 30001. 王五 is missing because
        // his department is open to another user only.
        EXPECT_EQ(ChildTexts(Child(root, QStringLiteral("使用人员"))),
                  (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
        EXPECT_EQ(ChildTexts(Child(root, QStringLiteral("存放地点"))), QStringList{QStringLiteral("一号库")});
        EXPECT_EQ(ChildTexts(Child(root, QStringLiteral("使用情况"))), QStringList{QStringLiteral("在用")});
        // The code "01" loses its leading zero when it becomes a number.
        EXPECT_EQ(Data(Child(Child(root, QStringLiteral("资产来源")), QStringLiteral("购置"))), 1);
        // Every item shows a picture.
        for (int i = 0; i < TreeItemCount(tree); ++i)
            EXPECT_FALSE(TreeItemAt(tree, i)->icon(0).isNull()) << TreeItemAt(tree, i)->text(0).toStdString();
    }
}

// Pins that the user's number goes into the staff query as one quoted value, on both backends.
TEST(AssetShell, UserNameWithAQuoteIsQuotedInTheStaffQuery)
{
    FOR_EACH_BACKEND(dialect)
    {
        SignedIn s(dialect);
        ASSERT_TRUE(s.ok()) << s.error().toStdString();
        ASSERT_TRUE(FillTreeFixture(s));
        // Put between plain quotes, this text would end the value after the 1 and add a condition
        // that is true for every row, so all staff would appear. Quoted as a whole, it matches
        // nobody and the group stays empty.
        登录信息.员工.编号 = QStringLiteral("1' OR '1'='1");
        ui::DialogRecorder boxes;
        AssetMainWindow w;
        w.InitAssetMainWindow();
        // A broken statement would show a message, so no message together with an empty group
        // means the query ran and found nothing.
        EXPECT_TRUE(boxes.Messages().empty());
        EXPECT_TRUE(ChildTexts(Child(TreeItemAt(w.FilterTree(), 0), QStringLiteral("使用人员"))).isEmpty());
    }
}

// One failing source must cost only its own group: a single message appears, and the groups before
// and after it still fill.
TEST(AssetShell, DroppedSourceTableShowsTheFailureAndTheOtherGroupsFill)
{
    FOR_EACH_BACKEND(dialect)
    {
        SignedIn s(dialect);
        ASSERT_TRUE(s.ok()) << s.error().toStdString();
        ASSERT_TRUE(FillTreeFixture(s));
        AssetMainWindow w; // its list loaded
        // Dropped after the window was built but before its tree is filled, so the failure comes
        // from the filling alone.
        ASSERT_TRUE(s.exec(QStringLiteral("DROP TABLE 资产来源")));
        ui::DialogRecorder boxes;
        boxes.ExpectMessage(ui::Answer::OK);
        w.InitAssetMainWindow();
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_TRUE(boxes.LastMessageText().startsWith(QStringLiteral("程序出错了，出错信息：\r\n")));
        // The text must be longer than its fixed opening, which means a reason follows it.
        EXPECT_GT(boxes.LastMessageText().size(), QStringLiteral("程序出错了，出错信息：\r\n").size());
        EXPECT_EQ(boxes.LastMessage()->request.icon, ui::Icon::Information);

        QTreeWidgetItem *root = TreeItemAt(w.FilterTree(), 0);
        // The group's own item is still there; only its children are missing.
        EXPECT_EQ(Child(root, QStringLiteral("资产来源"))->childCount(), 0);
        EXPECT_EQ(ChildTexts(Child(root, QStringLiteral("存放地点"))), QStringList{QStringLiteral("一号库")});
        EXPECT_EQ(Child(root, QStringLiteral("使用人员"))->childCount(), 2);
        EXPECT_EQ(Child(root, QStringLiteral("资产类别"))->childCount(), 1);
    }
}

TEST(AssetShell, StatusBarShowsCompanyOperatorAndToday)
{
    SignedIn s(db::Dialect::SQLite);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    AssetMainWindow w;
    // Building the window leaves this part blank, so the text found after show() was set by
    // showing it.
    EXPECT_TRUE(w.StatusPart(0)->text().isEmpty()); // set when first shown
    w.show();
    EXPECT_EQ(w.StatusPart(0)->text(), QStringLiteral("单位:总公司"));
    // The list is empty in this database, which gives 0/0.
    EXPECT_EQ(w.StatusPart(1)->text(), QStringLiteral("当前显示资产数量:0/0")); // the list's count
    EXPECT_EQ(w.StatusPart(2)->text(), QStringLiteral("操作员:张三"));
    EXPECT_EQ(w.StatusPart(3)->text(),
              QStringLiteral("当前日期:") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("固定资产管理系统"));
    w.hide();
}

// Covers which menus can be seen and which entries exist without being seen, then the exact order
// of 资产管理.
TEST(AssetShell, NineVisibleMenusWithoutTheTestMenu)
{
    SignedIn s(db::Dialect::SQLite);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    AssetMainWindow w;
    QStringList titles;
    for (QAction *a : w.menuBar()->actions())
        if (a->isVisible())
            titles << a->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("系统管理"), QStringLiteral("视图"), QStringLiteral("基础数据"),
                                   QStringLiteral("资产管理"), QStringLiteral("仓库管理"), QStringLiteral("数据管理"),
                                   QStringLiteral("报表中心"), QStringLiteral("辅助工具"), QStringLiteral("帮助")}));
    // Counts hidden entries too, so the test menu is not merely invisible but absent from the menu
    // bar.
    EXPECT_EQ(w.menuBar()->actions().size(), 9);

    // The hidden items exist but never show; the test menu has no shortcuts.
    ASSERT_NE(w.MenuItem(QStringLiteral("仓库管理/物品导购")), nullptr);
    EXPECT_FALSE(w.MenuItem(QStringLiteral("仓库管理/物品导购"))->isVisible());
    // This name is carried by two things: a submenu, which must stay hidden, and a menu item,
    // which must be visible. Each is therefore looked up in its own way.
    QMenu *flows = w.findChild<QMenu *>(QStringLiteral("系统管理/流程管理"));
    ASSERT_NE(flows, nullptr);
    EXPECT_FALSE(flows->menuAction()->isVisible());
    EXPECT_TRUE(w.MenuItem(QStringLiteral("系统管理/流程管理"))->isVisible());
    ASSERT_NE(w.TestMenu(), nullptr);
    EXPECT_EQ(w.TestMenu()->actions().size(), 4);
    for (QAction *a : w.TestMenu()->actions())
        EXPECT_TRUE(a->shortcut().isEmpty());

    // 资产管理 in order, separators included.
    QStringList assets;
    // findChild goes by objectName, which for a top menu equals its caption.
    for (QAction *a : w.findChild<QMenu *>(QStringLiteral("资产管理"))->actions())
        assets << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(assets.join(QLatin1Char(' ')),
              QStringLiteral("增加资产 修改资产 复制资产 拆分资产 折旧明细 - 清理资产 清理日志 - 删除资产 删除日志 - "
                             "资产维修 维修日志 - 资产借出 资产归还 - 资产调拨 调拨日志"));
}

// 仓库管理: the kinds' entry items and 仓库盘点 among the others, in the
// order, with the names and the separators they have always had; 物品导购
// is there, hidden.
TEST(AssetShell, WarehouseMenuHoldsTheKindsAmongItsOwnItems)
{
    SignedIn s(db::Dialect::SQLite);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    AssetMainWindow w;
    QMenu *menu = w.findChild<QMenu *>(QStringLiteral("仓库管理"));
    ASSERT_NE(menu, nullptr);
    // Compares captions, names and separators in one go, so a moved or renamed entry fails here.
    EXPECT_EQ(Shown(menu->actions()), Pinned(pinned::kAssetWarehouseMenu, QStringLiteral("仓库管理/")));
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        // Looking an action up by its own name must lead back to the same action; two entries
        // sharing a name would break that.
        EXPECT_EQ(w.MenuItem(a->objectName()), a);
        EXPECT_EQ(a->isVisible(), a->text() != QStringLiteral("物品导购")) << a->text().toStdString();
    }
}

// The first toolbar is compared with a text written out here, the second with a pinned list that
// covers the object names as well.
TEST(AssetShell, ToolbarsHoldAllTheirButtons)
{
    SignedIn s(db::Dialect::SQLite);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    AssetMainWindow w;
    QStringList one;
    for (QAction *a : w.Toolbar1()->actions())
        one << (a->isSeparator() ? QStringLiteral("|") : a->text());
    EXPECT_EQ(one.join(QLatin1Char(' ')),
              QStringLiteral("| 帮助 | 增加 复制 清理 删除 拆分 修改 | 维修 调拨 借出 归还 | 折旧 查找 打印 | 退出"));
    // 工具条2: the kinds' buttons and the others as they have always stood.
    EXPECT_EQ(Shown(w.Toolbar2()->actions()), Pinned(pinned::kAssetWarehouseToolbar, QStringLiteral("工具条2/")));
    // Goes over the buttons of both toolbars in one loop; each needs a picture.
    for (QAction *a : w.ToolbarButtons(w.Toolbar1()) + w.ToolbarButtons(w.Toolbar2()))
        EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
}

// Created: the list, its card and the repair grid; first shown: the other
// page grids, each in its shape box, once however often it is asked.
TEST(AssetShell, TheWindowsListMakesItsGridsWhenCreatedAndFirstShown)
{
    SignedIn s(db::Dialect::SQLite);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    ui::DialogRecorder boxes;
    AssetMainWindow w;
    assets::AssetListView &list = w.List();
    ASSERT_NE(list.ListGrid(), nullptr);
    EXPECT_EQ(list.ListGrid()->objectName(), QStringLiteral("AssetListGrid"));
    // The list grid sits directly in the client area, unlike the page grids, which sit in shape
    // boxes.
    EXPECT_EQ(list.ListGrid()->parentWidget(), w.ClientArea());
    ASSERT_NE(list.CardGrid(), nullptr);
    // Box 4 already has its grid after construction, while the other boxes must still be empty at
    // this point.
    ASSERT_NE(list.ShapeBoxGrid(4), nullptr);
    for (int box : {5, 6, 7, 8, 12})
        EXPECT_EQ(list.ShapeBoxGrid(box), nullptr) << box;

    // Two calls in a row stand for being asked repeatedly; the count of grids per box below would
    // be 2 if the second call built them again.
    w.InitAssetMainWindow();
    w.InitAssetMainWindow(); // once only
    for (int box : assets::kAssetShapeBoxes) {
        grid::FlexGrid *g = list.ShapeBoxGrid(box);
        ASSERT_NE(g, nullptr) << box;
        // The grid may sit deeper inside its box, so ancestry is tested and not the direct parent.
        EXPECT_TRUE(w.ShapeBox(box)->isAncestorOf(g)) << box;
        EXPECT_EQ(w.ShapeBox(box)->findChildren<grid::FlexGrid *>().size(), 1) << box;
    }
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastMessageText().toStdString();
}
