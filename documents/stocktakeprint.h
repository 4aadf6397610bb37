#pragma once
// The stocktake print-outs, laid out in code (no template): the counting
// sheet of the count grid, the summary of the differences, and a saved
// stocktake document. PrintStocktakeHistory is also the viewer of
// stocktake documents elsewhere (SetStocktakeViewer).

#include <QString>

#include <functional>

namespace grid {
class FlexGrid;
}
namespace report {
class Report;
}

// The grid prints: title "盘点表", the heading, then "制表人:", "盘点仓库:" +
// `warehouse` and "制作日期:" lines; one field and column per grid column.
// Build leaves the report ready to generate (the caller releases the grid
// with report::ReleaseSharedGridSource); Print previews it.
report::Report &BuildStocktakeGridReport(grid::FlexGrid &grid, const QString &heading, const QString &warehouse);
void PrintStocktakeGrid(grid::FlexGrid &grid, const QString &heading, const QString &warehouse);

// A saved stocktake ("历史盘点表", heading "库存盘点一览表（历史）"): the
// engine runs the query of its stored lines; "盘点仓库:[#仓库名称#]" is
// filled from the lines. Shows no message; a number without lines prints
// an empty list.
report::Report &BuildStocktakeHistoryReport(const QString &number);
void PrintStocktakeHistory(const QString &number);

// The viewer of stocktake documents (type 6) for the document lists: set at
// start (RegisterDocumentWindows) to PrintStocktakeHistory.
using StocktakeViewer = std::function<void(const QString &number)>;
void SetStocktakeViewer(StocktakeViewer viewer);
// Shows the stocktake through the viewer; false when none is set.
bool ViewStocktake(const QString &number);
