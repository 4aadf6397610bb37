#pragma once
// Grid set-up shared by every window: the standard look of lists and line
// tables, the check-list look, price formats and row numbers.
//
// A window creates its grid over a placeholder control of its layout; the
// grid takes the placeholder's rectangle and keeps following it when the
// layout moves or resizes the placeholder.

#include "components/report/gridreport.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace grid {
class FlexGrid;
}

// Creates the grid and gives it the standard look. When `parent` is the
// placeholder itself the grid fills the placeholder; otherwise it lies in
// `parent` over the placeholder's rectangle. A null parent creates nothing.
void SetUpGrid(QWidget *parent, grid::FlexGrid &grid, QWidget *placeholder, int fixedCols);

// What the settings windows of a list ("VisibleColumnsWindow",
// "ColorSettingsWindow") are opened with: the list they set up; null when
// there is none (the settings are still kept in "config.dat" where they say
// so).
struct ListGridArgs {
    QPointer<grid::FlexGrid> list;
};

// SetUpGrid inside the placeholder without fixed columns, plus the
// check-list look (pale alternate rows, last column extended, editable).
void SetUpCheckGrid(grid::FlexGrid &grid, QWidget *placeholder);

// SetUpGrid inside the placeholder without fixed columns, plus the look of
// the lists that pick records (goods, people): whole rows, several
// selectable, black on pale yellow, pale blue alternate rows, a tall title
// row, titles that sort and move, resizable columns, the last one extended.
void SetUpPickListGrid(grid::FlexGrid &grid, QWidget *placeholder);

// The number format of the columns titled 单价, 金额 and 平均单价: "0#.##"
// when `useDecimals` is false, no format when `decimals` is -1, otherwise
// "0#." and `decimals` times "#". The columns are then sized to their texts.
QString PriceFormat(int decimals, bool useDecimals);
void FormatPriceColumns(grid::FlexGrid &grid, int decimals, bool useDecimals);

// Writes 1 .. Rows-1 into column 0 of the data rows.
void RenumberGridRows(grid::FlexGrid &grid);

// A grid as the report engine reads it: cells as the grid shows them (their
// formats applied), titles in row 0. A grid that goes away reads as empty.
class FlexGridReportSource : public report::GridSource {
public:
    // `printedTitles`: hidden columns of these titles reach the report all
    // the same (a document template prints what its window keeps out of
    // sight).
    explicit FlexGridReportSource(const grid::FlexGrid *grid, const QStringList &printedTitles = {});
    int Rows() const override;
    int Cols() const override;
    int FixedCols() const override;
    bool ColHidden(int col) const override;
    int ColWidth(int col) const override;
    QString TextMatrix(int row, int col) const override;
    bool RowHidden(int row) const override;
    int SelectedRows() const override;
    int SelectedRow(int index) const override;

private:
    QPointer<const grid::FlexGrid> m_grid;
    QStringList m_printedTitles;
};

// The file a grid export writes: program folder + "/" + title + ".xlsx"; a
// "/" or "\" in the title becomes "_", and so does an empty title.
QString GridExportFileName(const QString &title);

// A column the spreadsheet export writes as numbers: bound to a field of a
// number type (NUMERIC, INTEGER, REAL), or with a number format ("0#.##").
// Codes are text columns and stay text, leading zeros and all.
bool GridColumnHoldsNumbers(const grid::FlexGrid &grid, int col);

// Builds a report from the grid's visible columns (after the fixed ones) and
// its rows (or only the selected rows), with a header of the title, the
// header text, "制表人:" + the user and "制作日期:" + today, and shows the
// print preview or exports it as a spreadsheet beside the program (opened
// afterwards when a desktop is present; GridColumnHoldsNumbers columns as
// numbers). Uses the one shared grid report.
void ExportGridReport(grid::FlexGrid &grid, const QString &title, const QString &headerText = QString(),
                      bool selectedRowsOnly = false, bool preview = false);

// How a grid report heads its pages. By default one row under the heading:
// "制表人:" + the user, the header text centred, "制作日期:" + today. With
// `stacked` those three are lines one under another below the heading.
struct GridReportHeading {
    QString title;      // the report's title
    QString heading;    // the first line, 18 pt bold; empty: the title
    QString headerText; // the middle line
    bool stacked = false;
};

// The one grid report builder (ExportGridReport uses it): the shared grid
// report rebuilt for the grid with the heading, one field and column per
// visible column, ready to preview, export or generate. The caller calls
// report::ReleaseSharedGridSource when done.
report::Report &BuildGridReport(grid::FlexGrid &grid, const GridReportHeading &heading,
                                bool selectedRowsOnly = false);
