#pragma once
// The asset list of AssetMainWindow, seen from the window's shell.
//
// The list, its card, the page grids of 资产信息夹 and the asset actions are
// the fixed-asset subsystem's. It plugs one AssetList into the shell at start
// (SetAssetList); the shell and the other core windows only call the free
// functions below. While nothing is plugged in, every call does nothing and
// every grid accessor gives null (the layout then skips the missing grids).
//
// The implementation reaches the window's controls through AssetMainWindow's
// accessors (tree, pages, shape boxes, status bar, toolbars) and calls
// LayoutAssetMainWindow after it changed the height of 资产信息夹.

#include "services/openers.h"

#include <QString>

class AssetMainWindow;

namespace grid {
class FlexGrid;
}

class AssetList {
public:
    virtual ~AssetList() = default;

    // The window's created event, before the window is first shown: creates
    // AssetListGrid, the card grid and the repair grid and loads the first list.
    virtual void InitAssetMainList(AssetMainWindow &window) = 0;
    // The page grids of 资产信息夹, each inside its shape box; called once,
    // in this order, when the window is first shown.
    virtual void CreateShapeBox5Grid() = 0;
    virtual void CreateShapeBox6Grid() = 0;
    virtual void CreateShapeBox7Grid() = 0;
    virtual void CreateShapeBox8Grid() = 0;
    virtual void CreateShapeBox12Grid() = 0;
    // Selection of the filter tree 树型框1 (and the savers' reload).
    virtual void LoadAssetList() = 0;
    // A click on a button of 工具条1: its index among the buttons and its caption.
    virtual void RunAssetToolbarCommand(int index, const QString &caption) = 0;
    virtual void OpenAssetRepair() = 0;
    virtual void OpenAssetTransfer() = 0;
    virtual void OpenAssetForEdit() = 0;
    virtual void OpenAssetLend() = 0;
    virtual void OpenAssetDisposal() = 0;
    virtual void OpenAssetCopy() = 0;
    virtual void GroupAssetList() = 0;
    // Card prints of 报表中心: size 1 big, 2 small; the selected rows or all.
    virtual void PrintSelectedAssetCards(int size) = 0;
    virtual void PrintAllAssetCards(int size) = 0;

    virtual grid::FlexGrid *ListGrid() = 0;
    virtual grid::FlexGrid *CardGrid() = 0;
    // The grid inside 外形框4, 5, 6, 7, 8 or 12 (null for any other box or
    // while it is not created).
    virtual grid::FlexGrid *ShapeBoxGrid(int box) = 0;

    // The window goes away: forget everything that belongs to it.
    virtual void AssetMainWindowDestroyed() = 0;
};

// Plugs the implementation in (null unplugs it). The caller keeps ownership.
void SetAssetList(AssetList *list);
AssetList *CurrentAssetList();

// ---- the calls of the shell and of the other core windows

void InitAssetMainList(AssetMainWindow &window);
void CreateShapeBox5Grid();
void CreateShapeBox6Grid();
void CreateShapeBox7Grid();
void CreateShapeBox8Grid();
void CreateShapeBox12Grid();
void LoadAssetList();
void RunAssetToolbarCommand(int index, const QString &caption);
void OpenAssetRepair();
void OpenAssetTransfer();
void OpenAssetForEdit();
void OpenAssetLend();
void OpenAssetDisposal();
void OpenAssetCopy();
void GroupAssetList();
void PrintSelectedAssetCards(int size);
void PrintAllAssetCards(int size);

grid::FlexGrid *AssetListGrid();
grid::FlexGrid *AssetCardGrid();
grid::FlexGrid *AssetShapeBoxGrid(int box);

// The shape boxes of 资产信息夹 that host a grid, in page order of creation.
inline constexpr int kAssetShapeBoxes[6] = {4, 5, 6, 7, 8, 12};

// Set by a saver (and by the permission save) before it calls LoadAssetList:
// reload the tree item shown last instead of the current selection; the
// next LoadAssetList clears it, whether a list answers it or not. One flag,
// AssetListReloadLast of services/openers.h.
inline int &ReloadAtRememberedNode() { return AssetListReloadLast; }
