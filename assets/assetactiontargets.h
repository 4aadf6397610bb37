#pragma once
// The asset a main-window action opens a window on: the operation windows
// (repair, transfer, lending, disposal, deletion) are opened with it as
// their argument struct, the return form with the loan's 借据编号 as its
// number. A busy window keeps the asset it already shows: the opener then
// only brings it forward.
//
// The edit window takes its own arguments (AssetEditArgs).

#include <QString>

namespace assets {

// One asset as the list shows it: 资产编号 (column 1) and 资产名称 (column 2).
struct AssetTarget {
    QString number;
    QString name;
    bool isEmpty() const { return number.isEmpty(); }
};

} // namespace assets
