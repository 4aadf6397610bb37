#pragma once
// The asset a main-window action hands to the window it opens. The opener in
// the fixed-asset main window writes the target before it opens the window;
// the window copies it when it is created. A busy window keeps the asset it
// already shows: the opener then leaves the target as it was.
//
// The edit window's own two (EditedAssetNumber, AssetCopyMode) are declared
// with the edit window.

#include <QString>

namespace assets {

// One asset as the list shows it: 资产编号 (column 1) and 资产名称 (column 2).
struct AssetTarget {
    QString number;
    QString name;
    bool isEmpty() const { return number.isEmpty(); }
};

struct AssetActionTargets {
    QString repair;       // 资产编号 for AssetRepairWindow (维修)
    QString transfer;     // 资产编号 for AssetTransferWindow (调拨)
    QString lend;         // 资产编号 for AssetLendWindow (借出)
    AssetTarget disposal; // AssetDisposalWindow (清理)
    AssetTarget deletion; // AssetDeleteWindow (删除)
    QString loan;         // 借据编号 the loan list hands to the return form (归还)
};

// The one set of targets of this program.
AssetActionTargets &ActionTargets();

} // namespace assets
