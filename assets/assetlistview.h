#pragma once
// The asset list of the fixed-asset main window (AssetListGrid): the
// in-service assets the signed-in user may see, filtered by the item chosen
// in the tree 树型框1. The window creates it and calls it; it reaches the
// window's controls through the window's accessors (tree, pages, shape
// boxes, status bar, toolbars).
//
// Beside the list it runs what hangs on the list's current row: the card
// (CardGrid), the pages of 资产信息夹 with their grids and saves
// (assetpages.cpp), the asset actions of the toolbar, the menus and the
// list's mouse (assetactions.cpp) and the asset cards (assetcards.cpp).

#include "assets/assetactiontargets.h"
#include "assets/assetgrids.h"
#include "widgets/imagelist.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class AssetMainWindow;
class QTreeWidget;
class QTreeWidgetItem;

namespace db {
class Recordset;
}
namespace grid {
class FlexGrid;
}
namespace report {
class Report;
}

namespace assets {

struct AssetOpener;

// The view-rights condition and the tree condition of an item, as the list
// loads them (without the SELECT). `group` is the caption of the item's group
// (the item under the root), `key` the item's value, `below` the quoted
// values of the items below it (CollectTreeNodeKeys). "" for a group the
// list does not know.
QString AssetListCondition(const QString &group, const QString &key, const QString &below);
// The condition of the root item.
QString AssetListRootCondition();

// The values of every item below the tree item at pre-order `index`, each
// quoted, comma-separated, in tree order ("" when it has none).
QString CollectTreeNodeKeys(QTreeWidget *tree, int index);

// The next item after the selected one (no wrap) whose caption starts with
// a character of the key's pinyin initial; -1 when none. Selects it.
int SelectTreeItemByInitial(QTreeWidget *tree, QChar key);

// The shape boxes of 资产信息夹 that host a grid, in page order of creation.
inline constexpr int kAssetShapeBoxes[6] = {4, 5, 6, 7, 8, 12};

class AssetListView;

// The list of the loaded asset main window; null while none is loaded.
AssetListView *LoadedAssetList();
// A saver's reload: the loaded list shows the tree item it loaded last
// again, with what the save changed, at the asset `asset` (by default the
// current row's) wherever the new order puts it (nothing while no window is
// loaded).
void ReloadAssetListAtRememberedNode(const QString &asset = QString());
// RemoveAssetListRow of the loaded list (nothing while none is loaded).
void RemoveAssetListRow(const QString &number);

class AssetListView {
public:
    AssetListView();
    ~AssetListView();
    AssetListView(const AssetListView &) = delete;
    AssetListView &operator=(const AssetListView &) = delete;

    // The window's created event, before the window is first shown: creates
    // AssetListGrid, the card grid and the repair grid and loads the first list.
    void InitAssetMainList(AssetMainWindow &window);
    // The page grids of 资产信息夹, each inside its shape box; called once,
    // in this order, when the window is first shown.
    void CreateShapeBox5Grid();
    void CreateShapeBox6Grid();
    void CreateShapeBox7Grid();
    void CreateShapeBox8Grid();
    void CreateShapeBox12Grid();
    // Selection of the filter tree 树型框1 (and the savers' reload): the
    // list of the selected item - or, `atRememberedNode`, of the tree item
    // loaded last - from its first row, or at the row of 资产编号 `asset`
    // while the list holds it.
    void LoadAssetList(const QString &asset = QString(), bool atRememberedNode = false);
    // A reload after a change: the tree item loaded last again, with what
    // the change brought, at the asset `asset` (by default the current
    // row's).
    void LoadAssetListAtRememberedNode(const QString &asset = QString());
    // A click on a button of 工具条1: its index among the buttons and its caption.
    void RunAssetToolbarCommand(int index, const QString &caption);
    void OpenAssetRepair();
    void OpenAssetTransfer();
    void OpenAssetForEdit();
    void OpenAssetLend();
    void OpenAssetDisposal();
    void OpenAssetCopy();
    void GroupAssetList();
    // Card prints of 报表中心: size 1 big, 2 small; the selected rows or all.
    void PrintSelectedAssetCards(int size);
    void PrintAllAssetCards(int size);
    grid::FlexGrid *ListGrid();
    grid::FlexGrid *CardGrid();
    // The grid inside 外形框4, 5, 6, 7, 8 or 12 (null for any other box or
    // while it is not created).
    grid::FlexGrid *ShapeBoxGrid(int box);
    // The window goes away: forget everything that belongs to it.
    void AssetMainWindowDestroyed();

    // The text of row `row` in the list's column named `field` (its field
    // name: kAssetNumberField, ...); "" when the list has no such column.
    QString ListText(int row, const QString &field) const;

    // A disposed or deleted asset leaves the list: the row whose 资产编号
    // is `number` is removed - none found, none removed - and the count in
    // the status bar is written anew.
    void RemoveAssetListRow(const QString &number);
    // The tree item loaded last.
    int RememberedAssetNode() const { return m_remembered; }
    db::Recordset &ListRecordset() { return *m_recordset; }

    // ---- the card and the pages (assetpages.cpp)
    // The card of the current row and its open page; an empty list folds
    // the pages (the card keeps its values).
    void ShowSelectedAssetCard();
    // AfterRowColChange of the list: a new row shows its card; a row reached
    // by the keyboard is scrolled into view, one clicked is not.
    void ShowCardOnRowChange(int oldRow, int newRow, int newCol);
    // Loads page `page` of 资产信息夹 for the current row and opens (192) or
    // folds (49) the pages by what it shows.
    void LoadAssetInfoTab(int page);
    void OpenPictureFromList();
    void OpenDocumentFromList();
    // The accessory and custom-item pages (null before the window's first show).
    AccessoryGrid *Accessories() { return m_accessories.get(); }
    CustomItemGrid *CustomItems() { return m_customItems.get(); }
    void MarkAccessoryDeleted();        // 超级按钮5
    void PickListAccessoryGoods();      // 超级按钮6
    void AddListAccessory(const QStringList &texts);
    bool SaveAccessoryPage();           // 超级按钮7
    void OpenPageCustomItemDialog();    // 超级按钮32
    void AppendPageCustomItem(const QStringList &texts);
    bool SaveCustomInfoPage();          // 超级按钮29
    // The 打印 button of a page: its grid previewed as a grid report.
    void PrintPageGrid(int button);

    // ---- the actions (assetactions.cpp)
    // 资产编号 and 资产名称 of the current row (empty without one).
    AssetTarget GetSelectedAsset() const;
    // A double click on a list row: the asset in the edit window.
    void OpenAssetFromList();
    // 删除 of 工具条1.
    void OpenAssetDelete();
    // The right button on the list: the window's menu 报表中心 at the mouse.
    void ShowReportMenu();
    // Hides the buttons of both toolbars the signed-in user holds no code for.
    void HideUnpermittedToolButtons();

    // ---- the cards (assetcards.cpp)
    // The card query: the list's columns without 状态 under `condition`.
    static QString AssetCardQuery(const QString &condition);
    // Size 1 "Card.grf", 2 "Cardmini.grf" over the assets `condition` picks.
    void PrintAssetCards(int size, const QString &condition);

private:
    void open(const QString &statement, int index, const QString &asset = QString());
    void applyColumns();
    void colourRow(int row, int col, QString &value, bool &wantColumn);
    void createCardGrid();
    void createPlainPageGrid(int box);
    void setInfoHeight(int rows);
    void runOpener(const AssetOpener &opener);

    QPointer<AssetMainWindow> m_window;
    QPointer<grid::FlexGrid> m_grid;
    QPointer<grid::FlexGrid> m_card;
    QPointer<grid::FlexGrid> m_plainGrids[9]; // by box: 4 repairs, 6 loans, 7 acceptance, 8 transfers
    std::unique_ptr<db::Recordset> m_recordset;
    std::unique_ptr<db::Recordset> m_infoTab;  // InfoTabRecordset of the plain page grids
    int m_infoRows = 0;                        // the rows the last grid page showed
    std::unique_ptr<AccessoryGrid> m_accessories;
    std::unique_ptr<CustomItemGrid> m_customItems;
    ImageListBuilder m_documentIcons;          // DocumentIconList
    std::unique_ptr<report::Report> m_cardReport; // CardReport: the last card print
    std::unique_ptr<QObject> m_keys; // the tree's type-ahead
    int m_remembered = 0;
    int m_stateCol = -1;
    bool m_mousePress = false; // a mouse press on the list started this row change
    bool m_loading = false;    // a load sets the first row: the load shows the card itself
};

} // namespace assets
