// The asset list of the fixed-asset main window: what each tree item shows
// under the view rights, the status count, the colours of 状态 0, the
// visible-column setting, the reload of the item shown last and the tree's
// type-ahead. Both backends.

#include "assetfixture.h"
#include "listwindow.h"

#include "assets/assetlistview.h"
#include "assets/assetmainwindow.h"
#include "basedata/permissionsettingswindow.h"
#include "components/grid/flexgrid.h"
#include "components/ui/dialogrecorder.h"
#include "services/listcolors.h"
#include "services/xmlsettings.h"
#include "widgets/controlfill.h"

#include <QLabel>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using assettest::AssetWorld;
using assettest::ListWindow;

namespace {

QStringList Sorted(QStringList l)
{
    l.sort();
    return l;
}

} // namespace

TEST(AssetList, TreeItemsShowTheAssetsTheUserMaySee)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        ui::DialogRecorder dialogs;
        ListWindow lw;

        // At creation: the root's list.
        EXPECT_EQ(Sorted(lw.numbers()), (QStringList{"A1", "A2", "A3", "A4", "A7"}));
        EXPECT_EQ(lw.grid().TextMatrix(0, 1), QStringLiteral("资产编号"));
        EXPECT_EQ(lw.status(), QStringLiteral("当前显示资产数量:5/5.5"));

        struct Case {
            const char *group;
            const char *item;
            QStringList first;  // in any order, before
            QStringList second; // in any order, after
        };
        const Case cases[] = {
            {"资产类别", "办公设备", {"A2", "A7"}, {"A1", "A4"}}, // own category first
            {"资产类别", "电脑", {"A1", "A4"}, {}},
            {"资产来源", "购置", {"A1", "A4"}, {}}, // A3: hidden department, visible company
            {"资产来源", "调入", {"A2", "A7"}, {}},
            {"公司部门", "总公司", {}, {"A2", "A1"}}, // departments in descending order
            {"公司部门", "分公司", {"A7"}, {"A3"}},   // the company's own row first
            {"公司部门", "行政一科", {"A2"}, {}},
            {"使用情况", "在用", {"A1", "A3", "A7"}, {}},
            {"存放地点", "一号库", {"A1", "A2"}, {}},
            {"使用人员", "张三", {"A1"}, {}}, // A8 is his too, but nobody may see it
            {"使用人员", "李四", {"A2"}, {}},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.group) + "/" + c.item);
            QTreeWidgetItem *item = lw.item(QString::fromUtf8(c.group), QString::fromUtf8(c.item));
            ASSERT_NE(item, nullptr);
            lw.choose(item);
            const QStringList shown = lw.numbers();
            ASSERT_EQ(shown.size(), c.first.size() + c.second.size()) << shown.join(',').toStdString();
            if (c.group == std::string("公司部门") && c.item == std::string("总公司")) {
                EXPECT_EQ(shown, c.second);
                continue;
            }
            EXPECT_EQ(Sorted(shown.mid(0, c.first.size())), Sorted(c.first));
            EXPECT_EQ(Sorted(shown.mid(c.first.size())), Sorted(c.second));
        }

        // A group item leaves the list as it was.
        lw.choose(lw.item(QStringLiteral("资产来源"), QStringLiteral("调入")));
        const QStringList before = lw.numbers();
        lw.choose(lw.item(QStringLiteral("资产类别")));
        EXPECT_EQ(lw.numbers(), before);
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join('|').toStdString();
    }
}

TEST(AssetList, UnknownNodeLeavesTheListAlone)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    ASSERT_TRUE(w.exec(QStringLiteral("INSERT INTO 商品信息(编号,名称,级别,上级) VALUES ('19','孤儿类别',0,'99')")));
    ListWindow lw;
    lw.choose(lw.item(QStringLiteral("存放地点"), QStringLiteral("二号库")));
    const QStringList before = lw.numbers();
    ASSERT_FALSE(before.isEmpty());
    QTreeWidgetItem *orphan = lw.item(QStringLiteral("孤儿类别"));
    ASSERT_NE(orphan, nullptr);
    ASSERT_NE(orphan->parent(), nullptr);
    EXPECT_NE(orphan->parent()->text(0), QStringLiteral("资产类别"));
    lw.choose(orphan);
    EXPECT_EQ(lw.numbers(), before);
}

TEST(AssetList, StatusColoursColumnsAndReload)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        ListWindow lw;
        grid::FlexGrid &g = lw.grid();

        // 状态 0 takes the list colours; 状态 1 keeps the grid's.
        const int state = g.ColIndex(QStringLiteral("状态"));
        ASSERT_GT(state, 0);
        EXPECT_TRUE(g.ColHidden(state));
        for (int r = 1; r < g.Rows(); ++r) {
            SCOPED_TRACE(g.TextMatrix(r, 1).toStdString());
            const bool inUse0 = g.TextMatrix(r, state) == QLatin1String("0");
            EXPECT_EQ(inUse0, g.TextMatrix(r, 1) == QLatin1String("A2"));
            EXPECT_EQ(g.Cell(grid::CellProperty::ForeColor, r, 2).toLongLong(), inUse0 ? ListColors[0] : g.ForeColor());
        }

        // Nothing to show: "0/0".
        ASSERT_TRUE(w.exec(QStringLiteral("INSERT INTO 仓库信息(编号,名称) VALUES ('3','空库')")));
        lw.window->FillFilterTree();
        lw.choose(lw.item(QStringLiteral("存放地点"), QStringLiteral("空库")));
        EXPECT_EQ(g.Rows(), 1);
        EXPECT_EQ(lw.status(), QStringLiteral("当前显示资产数量:0/0"));

        // A saver's reload shows the item loaded last, not the group now selected.
        lw.choose(lw.item(QStringLiteral("资产来源"), QStringLiteral("调入")));
        EXPECT_EQ(lw.status(), QStringLiteral("当前显示资产数量:2/3"));
        lw.choose(lw.item(QStringLiteral("公司部门")));
        ASSERT_TRUE(w.exec(QStringLiteral("UPDATE 固定资产 SET 资产来源='2' WHERE 资产编号='A1'")));
        assets::ReloadAssetListAtRememberedNode();
        EXPECT_EQ(Sorted(lw.numbers()), (QStringList{"A1", "A2", "A7"}));

        // Config/Visible lists the columns to show.
        WriteXmlSetting(services::ConfigFilePath(), QStringLiteral("Config/Visible"), QStringLiteral("Col"),
                        QStringLiteral("[$资产编号][$使用部门]"));
        assets::ReloadAssetListAtRememberedNode();
        for (int c = 1; c < g.Cols(); ++c) {
            const QString title = g.TextMatrix(0, c);
            EXPECT_EQ(g.ColHidden(c), title != QStringLiteral("资产编号") && title != QStringLiteral("使用部门"))
                << title.toStdString();
        }
        WriteXmlSetting(services::ConfigFilePath(), QStringLiteral("Config/Visible"), QStringLiteral("Col"), QString());
        assets::ReloadAssetListAtRememberedNode();
        for (int c = 1; c < g.Cols(); ++c)
            EXPECT_EQ(g.ColHidden(c), c == state);
    }
}

TEST(AssetList, TreeKeysAndTypeAhead)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    ListWindow lw;
    QTreeWidget *tree = lw.tree();

    // The keys below a company: its departments and theirs, in tree order.
    const auto indexOf = [&](QTreeWidgetItem *item) {
        int i = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it, ++i)
            if (*it == item)
                return i;
        return -1;
    };
    EXPECT_EQ(assets::CollectTreeNodeKeys(tree, indexOf(lw.item(QStringLiteral("公司部门"), QStringLiteral("总公司")))),
              QStringLiteral("'30001','30002','30003'"));
    EXPECT_EQ(assets::CollectTreeNodeKeys(tree, indexOf(lw.item(QStringLiteral("公司部门"), QStringLiteral("财务部")))),
              QString());

    // "X" moves from item to item with that initial, then stays at the last.
    lw.choose(TreeItemAt(tree, 0));
    QStringList visited;
    for (int i = 0; i < 6; ++i) {
        const int at = assets::SelectTreeItemByInitial(tree, QLatin1Char('x'));
        if (at < 0)
            break;
        visited << tree->currentItem()->text(0);
    }
    EXPECT_EQ(visited, (QStringList{"行政部", "行政一科", "闲置"}));
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("闲置"));
    // The selection loaded the list of the item chosen.
    EXPECT_EQ(Sorted(lw.numbers()), (QStringList{"A2", "A4"}));
}

// A save made while no main window shows the list asks for no reload; the
// list's own reload request dies with its call, also without its window,
// and never steers a later window's list.
TEST(AssetList, AReloadRequestWithoutAWindowLeavesNoTrace)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    ASSERT_EQ(assets::LoadedAssetList(), nullptr);
    assets::ReloadAssetListAtRememberedNode();
    {
        assets::AssetListView windowless;
        windowless.LoadAssetListAtRememberedNode();
    }
    ListWindow lw;
    EXPECT_EQ(assets::LoadedAssetList(), &lw.list);
    lw.choose(lw.item(QStringLiteral("资产来源"), QStringLiteral("调入")));
    EXPECT_EQ(lw.status(), QStringLiteral("当前显示资产数量:2/3"));
}

// New view rights saved in the permission settings while the main window is
// open: its list shows at once what the user may see now, at the item it
// showed.
TEST(AssetList, SavedViewRightsReloadTheOpenList)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        ListWindow lw;
        lw.choose(lw.item(QStringLiteral("使用情况"), QStringLiteral("在用")));
        ASSERT_TRUE(lw.numbers().contains(QStringLiteral("A1")));
        const QStringList before = lw.numbers();

        PermissionSettingsWindow rights(PermissionSettingsArgs{{QStringLiteral("1000009"), QStringLiteral("张三")}});
        rights.LoadPermissionScopes();
        QTreeWidgetItem *finance = nullptr;
        for (QTreeWidgetItemIterator it(rights.assetScopeTree()); *it; ++it)
            if ((*it)->text(0) == QStringLiteral("财务部"))
                finance = *it;
        ASSERT_NE(finance, nullptr);
        ASSERT_EQ(finance->checkState(0), Qt::Checked);
        finance->setCheckState(0, Qt::Unchecked);
        ui::DialogRecorder boxes;
        boxes.ExpectMessage(QStringLiteral("用户权限设置成功."), ui::Answer::OK);
        ASSERT_TRUE(rights.SavePermissions());
        EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join('|').toStdString();

        QStringList after = before;
        after.removeAll(QStringLiteral("A1")); // 财务部's
        EXPECT_EQ(lw.numbers(), after);
    }
}
