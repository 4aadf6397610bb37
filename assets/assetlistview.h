#pragma once
// The asset list of the fixed-asset main window (AssetListGrid): the
// in-service assets the signed-in user may see, filtered by the item chosen
// in the tree 树型框1. Plugged into the window's shell through SetAssetList.
//
// The card, the information pages and the asset actions are not part of it
// yet: those members do nothing, and ShowSelectedAssetCard is the hook the
// card hangs on.

#include "core/assetlist.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

namespace db {
class Recordset;
}

namespace assets {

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

// RemoveAssetListRow of the plugged-in list (nothing while none is).
void RemoveAssetListRow(const QString &number);

class AssetListView : public AssetList {
public:
    AssetListView();
    ~AssetListView() override;

    void InitAssetMainList(AssetMainWindow &window) override;
    void CreateShapeBox5Grid() override {}
    void CreateShapeBox6Grid() override {}
    void CreateShapeBox7Grid() override {}
    void CreateShapeBox8Grid() override {}
    void CreateShapeBox12Grid() override {}
    void LoadAssetList() override;
    void RunAssetToolbarCommand(int, const QString &) override {}
    void OpenAssetRepair() override {}
    void OpenAssetTransfer() override {}
    void OpenAssetForEdit() override {}
    void OpenAssetLend() override {}
    void OpenAssetDisposal() override {}
    void OpenAssetCopy() override {}
    void GroupAssetList() override {}
    void PrintSelectedAssetCards(int) override {}
    void PrintAllAssetCards(int) override {}
    grid::FlexGrid *ListGrid() override;
    grid::FlexGrid *CardGrid() override { return nullptr; }
    grid::FlexGrid *ShapeBoxGrid(int) override { return nullptr; }
    void AssetMainWindowDestroyed() override;

    // The card hook: called after each load (the card of the current row,
    // or the folded pages of an empty list).
    std::function<void()> ShowSelectedAssetCard;
    // A disposed or deleted asset leaves the list: the row whose 资产编号
    // (column 1) is `number` is removed - none found, none removed - and the
    // count in the status bar is written anew.
    void RemoveAssetListRow(const QString &number);
    // The tree item loaded last.
    int RememberedAssetNode() const { return m_remembered; }
    db::Recordset &ListRecordset() { return *m_recordset; }

private:
    void open(const QString &statement, int index);
    void applyColumns();
    void colourRow(int row, int col, QString &value, bool &wantColumn);

    QPointer<AssetMainWindow> m_window;
    QPointer<grid::FlexGrid> m_grid;
    std::unique_ptr<db::Recordset> m_recordset;
    std::unique_ptr<QObject> m_keys; // the tree's type-ahead
    int m_remembered = 0;
    int m_stateCol = -1;
};

} // namespace assets
