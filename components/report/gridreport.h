#pragma once
// The grid report: any grid of the program printed or exported through the
// report engine.
//
// A grid is reached through GridSource (the grid library adapts its grid to
// it), so that the engine and the template prints need no grid of their own.
// One shared report state serves every grid print of the program: the report
// object, the grid being reported and the rows mode (every row or only the
// selected rows). ResetSharedGridReport rebuilds it for one print and binds
// the two handlers every grid print uses: Initialize sets PrintAdaptMethod 3,
// FetchRecord feeds the grid's rows.

#include "components/report/report.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace report {

class GridSource {
public:
    virtual ~GridSource() = default;
    virtual int Rows() const = 0;      // row 0 holds the column titles
    virtual int Cols() const = 0;
    virtual int FixedCols() const = 0; // leading columns that are never data
    virtual bool ColHidden(int col) const = 0;
    virtual int ColWidth(int col) const = 0; // twips
    // The cell as the grid displays it (its format applied); row 0: the title.
    virtual QString TextMatrix(int row, int col) const = 0;
    // Rows the grid hides (lines marked deleted) are never reported.
    virtual bool RowHidden(int row) const = 0;
    virtual int SelectedRows() const = 0;
    virtual int SelectedRow(int index) const = 0; // 0 .. SelectedRows()-1
};

// The columns a grid report sends: after the fixed columns, not hidden.
std::vector<int> ReportedColumns(const GridSource &grid);
// The field names of those columns: the title, and for a title that repeats
// "title#2", "title#3"... so that every column keeps its own value.
QStringList ReportedFieldNames(const GridSource &grid);

// Appends one record per reported row (every row, or the selected rows in
// selection order), the displayed texts of the reported columns set by
// field name. Fields the report does not have are skipped.
void FeedGridRecords(Report &report, const GridSource &grid, bool selectedRowsOnly);

struct GridReportState {
    std::unique_ptr<Report> report;
    const GridSource *grid = nullptr;
    bool selectedRowsOnly = false;
};

// The one shared state.
GridReportState &SharedGridReport();

// Replaces the shared report by a new, empty report object for `grid` in the
// given rows mode and binds Initialize (PrintAdaptMethod 3) and FetchRecord
// (FeedGridRecords from the state's grid and mode).
Report &ResetSharedGridReport(const GridSource &grid, bool selectedRowsOnly);
// Forgets the grid (a print is done; the grid may go away).
void ReleaseSharedGridSource();

} // namespace report
