#pragma once
// Small pieces the query and summary windows of this folder share.

#include "widgets/skinbutton.h"

#include <QString>

class QLabel;
class QStatusBar;
class QWidget;

namespace grid {
class FlexGrid;
}

// The status bar 状态条1 with its panel 1 (a label named "状态条1_1").
QStatusBar *NewListStatusBar(QWidget *owner, QLabel *&panel);

// The standard list grid over the placeholder: automatic size mode 0, the
// last column extended, not editable.
void SetUpListGrid(grid::FlexGrid &grid, QWidget *placeholder);

// A double click that counts: on a data row (not on the title row) with a
// current data row.
bool DataRowDoubleClicked(const grid::FlexGrid &grid);
