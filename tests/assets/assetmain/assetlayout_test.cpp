// The layout of AssetMainWindow and its asset list at its design size and
// maximised.

#include "assetmaintest.h"

#include "assets/assetlistview.h"
#include "assets/assetmainwindow.h"
#include "components/grid/flexgrid.h"
#include "components/ui/dialogrecorder.h"
#include "widgets/skinbutton.h"

#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QListWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace assettest;

namespace {

// A widget's rectangle in the client area's coordinates.
QRect InClient(AssetMainWindow &w, QWidget *widget)
{
    return QRect(widget->mapTo(w.ClientArea(), QPoint(0, 0)), widget->size());
}

void CheckLayout(AssetMainWindow &w, int infoHeight)
{
    const QRect client = w.ClientArea()->rect();
    const QRect tree = InClient(w, w.FilterTab());
    const QRect card = InClient(w, w.ShapeBox(2));
    const QRect info = InClient(w, w.AssetInfoTab());

    for (const QRect &r : {tree, card, info}) {
        EXPECT_TRUE(client.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        EXPECT_GT(r.width(), 0);
        EXPECT_GT(r.height(), 0);
    }
    EXPECT_EQ(info.height(), infoHeight);
    EXPECT_FALSE(tree.intersects(info));
    EXPECT_FALSE(card.intersects(info));
    EXPECT_FALSE(tree.intersects(card));
    // The card panel keeps its width at the right edge; the pages fill the
    // room between the tree and the card panel down to the bottom.
    EXPECT_EQ(card.width(), 193);
    EXPECT_LE(client.right() - card.right(), 3);
    EXPECT_GT(info.left(), tree.right());
    EXPECT_LT(info.right(), card.left());
    EXPECT_EQ(info.bottom(), card.bottom());
    EXPECT_EQ(tree.bottom(), card.bottom());
    EXPECT_FALSE(w.DateBox()->isVisible());

    // The tree fills its tab page.
    const QRect treeView = InClient(w, w.FilterTree());
    EXPECT_TRUE(tree.contains(treeView));
    EXPECT_GT(treeView.height(), tree.height() - 40);

    // The shape boxes and lists are as wide as the pages allow.
    for (int box : assets::kAssetShapeBoxes)
        EXPECT_EQ(w.ShapeBox(box)->width(), info.width() - 12) << box;
    EXPECT_EQ(w.PictureList()->width(), info.width() - 12);
    EXPECT_EQ(w.DocumentList()->width(), info.width() - 12);

    assets::AssetListView *list = &w.List();
    // The list between the tree and the card panel, above the pages.
    const QRect grid = InClient(w, list->ListGrid());
    EXPECT_TRUE(client.contains(grid));
    EXPECT_GT(grid.left(), tree.right());
    EXPECT_LT(grid.right(), card.left());
    EXPECT_LT(grid.bottom(), info.top());
    EXPECT_EQ(grid.left(), info.left());
    EXPECT_EQ(grid.width(), info.width());
    EXPECT_EQ(grid.top(), tree.top());
    // The card grid lies over 外形框2, each box grid fills its box.
    EXPECT_EQ(InClient(w, list->CardGrid()), card);
    for (int box : assets::kAssetShapeBoxes) {
        grid::FlexGrid *g = list->ShapeBoxGrid(box);
        ASSERT_NE(g, nullptr) << box;
        EXPECT_EQ(g->geometry(), w.ShapeBox(box)->rect()) << box;
    }
}

} // namespace

TEST(AssetLayout, DesignSizeAndLargeWithTheAssetListOpenAndFolded)
{
    SignedIn s(db::Dialect::SQLite);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    ui::DialogRecorder boxes;
    AssetMainWindow w;
    for (const QSize size : {QSize(1024, 700), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        w.resize(size);
        w.show();
        w.InitAssetMainWindow();
        QCoreApplication::processEvents();
        EXPECT_EQ(w.AssetInfoTab()->height(), 49); // the empty list folds the pages
        for (const int height : {192, 49}) {
            w.SetAssetInfoHeight(height);
            CheckLayout(w, height);
        }
    }
    EXPECT_TRUE(boxes.Messages().empty());
    w.hide();
}

TEST(AssetLayout, PagesInTheirOrderWithTheirBoxesListsAndButtons)
{
    SignedIn s(db::Dialect::SQLite);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    AssetMainWindow w;
    QStringList pages;
    for (int i = 0; i < w.AssetInfoTab()->count(); ++i)
        pages << w.AssetInfoTab()->tabText(i);
    EXPECT_EQ(pages.join(QLatin1Char(' ')),
              QStringLiteral("维修管理 配件管理 文档管理 借出还入 验收管理 转移管理 图片信息 自定义信息"));
    const struct {
        int page;
        const char *content;
    } contents[] = {{0, "外形框4"}, {1, "外形框5"}, {2, "超级列表框_文档信息"}, {3, "外形框6"},
                    {4, "外形框7"}, {5, "外形框8"}, {6, "超级列表框_图片信息"}, {7, "外形框12"}};
    for (const auto &c : contents) {
        QWidget *content = w.AssetInfoTab()->widget(c.page)->findChild<QWidget *>(QString::fromUtf8(c.content));
        EXPECT_NE(content, nullptr) << c.content;
    }
    for (int n = 1; n <= 32; ++n)
        EXPECT_NE(w.PageButton(n), nullptr) << n;
    EXPECT_EQ(w.PageButton(1)->text(), QStringLiteral("增加"));
    EXPECT_EQ(w.PageButton(29)->text(), QStringLiteral("保存"));
    EXPECT_EQ(w.PageButton(32)->text(), QStringLiteral("增加"));
}
