/*
 * Passes each free call on to the one AssetList that is plugged in, or drops it when there is
 * none. Commands go through Forward and the grid accessors test the pointer themselves;
 * LoadAssetList also resets the reload flag.
 */
#include "core/assetlist.h"

namespace {

// Not owned: whoever plugged the list in must unplug it with null before deleting it.
AssetList *g_assetList = nullptr;

// Runs the callable before returning, so the lambdas below may capture their arguments by
// reference.
template <typename F>
void Forward(F &&call)
{
    if (g_assetList)
        call(*g_assetList);
}

} // namespace

void SetAssetList(AssetList *list) { g_assetList = list; }
AssetList *CurrentAssetList() { return g_assetList; }

void InitAssetMainList(AssetMainWindow &window)
{
    Forward([&](AssetList &l) { l.InitAssetMainList(window); });
}

void CreateShapeBox5Grid() { Forward([](AssetList &l) { l.CreateShapeBox5Grid(); }); }
void CreateShapeBox6Grid() { Forward([](AssetList &l) { l.CreateShapeBox6Grid(); }); }
void CreateShapeBox7Grid() { Forward([](AssetList &l) { l.CreateShapeBox7Grid(); }); }
void CreateShapeBox8Grid() { Forward([](AssetList &l) { l.CreateShapeBox8Grid(); }); }
void CreateShapeBox12Grid() { Forward([](AssetList &l) { l.CreateShapeBox12Grid(); }); }
void LoadAssetList()
{
    // The flag is cleared after the call because the list reads it during the load. A saver sets
    // 1, this load sees 1, and the next one sees 0 unless the flag is set again.
    Forward([](AssetList &l) { l.LoadAssetList(); });
    // A saver's request to reload the item shown last is for this call
    // alone, also when no list is plugged in to answer it.
    ReloadAtRememberedNode() = 0;
}

void RunAssetToolbarCommand(int index, const QString &caption)
{
    Forward([&](AssetList &l) { l.RunAssetToolbarCommand(index, caption); });
}

void OpenAssetRepair() { Forward([](AssetList &l) { l.OpenAssetRepair(); }); }
void OpenAssetTransfer() { Forward([](AssetList &l) { l.OpenAssetTransfer(); }); }
void OpenAssetForEdit() { Forward([](AssetList &l) { l.OpenAssetForEdit(); }); }
void OpenAssetLend() { Forward([](AssetList &l) { l.OpenAssetLend(); }); }
void OpenAssetDisposal() { Forward([](AssetList &l) { l.OpenAssetDisposal(); }); }
void OpenAssetCopy() { Forward([](AssetList &l) { l.OpenAssetCopy(); }); }
void GroupAssetList() { Forward([](AssetList &l) { l.GroupAssetList(); }); }
void PrintSelectedAssetCards(int size) { Forward([&](AssetList &l) { l.PrintSelectedAssetCards(size); }); }
void PrintAllAssetCards(int size) { Forward([&](AssetList &l) { l.PrintAllAssetCards(size); }); }

grid::FlexGrid *AssetListGrid() { return g_assetList ? g_assetList->ListGrid() : nullptr; }
grid::FlexGrid *AssetCardGrid() { return g_assetList ? g_assetList->CardGrid() : nullptr; }
// The box number is not checked here; the list decides which boxes have a grid.
grid::FlexGrid *AssetShapeBoxGrid(int box) { return g_assetList ? g_assetList->ShapeBoxGrid(box) : nullptr; }
