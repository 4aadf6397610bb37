#pragma once
// The cell check of every grid a user types numbers into (the document
// lines, the asset accessories, the members of a package, the counted
// stock): the grid's number columns (FlexGrid::NumberColumn) read what is
// typed through the one door of components/ui/numberfield.h.

#include <QString>

class QWidget;

namespace grid {

class FlexGrid;

// After the edit of (row, col) whose cell held `before`: a cell of a number
// column keeps the typed text when its column takes it and, with
// `lineAmount`, when the line's 数量 × 单价 stays within the limit
// (ui::AmountRefusal). A refused text is answered with its message
// (parented to `parent`) and the cell gets `before` back: false. A kept text
// with more decimals than the column keeps shows what is stored. Other
// cells: true.
bool KeepTypedNumberCell(FlexGrid &grid, int row, int col, const QString &before, bool lineAmount, QWidget *parent);

} // namespace grid
