#pragma once
// The fixed-asset main window with its asset list, first shown (page grids
// made, tree filled), for the tests of the list, its card, its pages and its
// actions.

#include "assets/assetlistview.h"
#include "assets/assetmainwindow.h"
#include "components/grid/flexgrid.h"
#include "widgets/skinbutton.h"

#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace assettest {

struct ListWindow {
    std::unique_ptr<AssetMainWindow> window;
    assets::AssetListView &list;

    ListWindow()
        : window(std::make_unique<AssetMainWindow>())
        , list(window->List())
    {
        window->InitAssetMainWindow();
    }
    grid::FlexGrid &grid() { return *list.ListGrid(); }
    QTreeWidget *tree() { return window->FilterTree(); }

    // The item with this caption under the group with that caption (the
    // group itself for an empty caption).
    QTreeWidgetItem *item(const QString &group, const QString &caption = QString())
    {
        for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
            if ((*it)->text(0) != group)
                continue;
            if (caption.isEmpty())
                return *it;
            for (QTreeWidgetItemIterator below(*it); *below; ++below)
                if ((*below)->text(0) == caption)
                    return *below;
        }
        return nullptr;
    }
    void choose(QTreeWidgetItem *i) { tree()->setCurrentItem(i); }
    QStringList numbers()
    {
        QStringList n;
        for (int r = 1; r < grid().Rows(); ++r)
            n << grid().TextMatrix(r, 1);
        return n;
    }
    QString status() { return window->StatusPart(1)->text(); }

    // The list row of an asset (-1 when not listed).
    int rowOf(const QString &number)
    {
        for (int r = 1; r < grid().Rows(); ++r)
            if (grid().TextMatrix(r, 1) == number)
                return r;
        return -1;
    }
    // Makes the asset's row current, as a click on it would (false when it is
    // not listed).
    bool select(const QString &number)
    {
        const int r = rowOf(number);
        if (r < 1)
            return false;
        grid().Row(r);
        return true;
    }
    // Opens the page of 资产信息夹 with this caption.
    void page(const QString &caption)
    {
        QTabWidget *pages = window->AssetInfoTab();
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == caption)
                pages->setCurrentIndex(i);
    }
    int infoHeight() { return window->AssetInfoTab()->height(); }
    grid::FlexGrid *box(int number) { return list.ShapeBoxGrid(number); }
};

} // namespace assettest
