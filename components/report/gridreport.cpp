/*
 * Turns the displayed cells of a grid into report records, and keeps one process-wide report that
 * pulls those records when it fetches. Field names are built from the same column list that
 * feeding walks, so position i means the same column in both. The shared state holds a bare
 * pointer to the grid, which must stay alive until it is released or replaced.
 */
#include "components/report/gridreport.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

namespace report {

std::vector<int> ReportedColumns(const GridSource &grid)
{
    std::vector<int> columns;
    for (int c = std::max(0, grid.FixedCols()); c < grid.Cols(); ++c) {
        if (!grid.ColHidden(c))
            columns.push_back(c);
    }
    return columns;
}

QStringList ReportedFieldNames(const GridSource &grid)
{
    QStringList names;
    QHash<QString, int> seen;
    QSet<QString> used;
    for (int c : ReportedColumns(grid)) {
        const QString title = grid.Rows() > 0 ? grid.TextMatrix(0, c) : QString();
        // Titles "数量", "数量#2", "数量" give "数量", "数量#2", "数量#3": the third starts at n = 2, finds
        // that name used and counts on.
        int n = ++seen[title];
        QString name = n == 1 ? title : title + QLatin1Char('#') + QString::number(n);
        // A title that itself reads "数量#2" must not take the field of a repeat.
        while (used.contains(name)) {
            n = ++seen[title];
            name = title + QLatin1Char('#') + QString::number(n);
        }
        used.insert(name);
        names.append(name);
    }
    return names;
}

void FeedGridRecords(Report &report, const GridSource &grid, bool selectedRowsOnly)
{
    const std::vector<int> columns = ReportedColumns(grid);
    const QStringList names = ReportedFieldNames(grid);
    ReportRecordset &rs = report.DetailGrid().Recordset();
    std::vector<Field> fields;
    for (const QString &name : names)
        fields.push_back(rs.Fields().Item(name));

    auto feedRow = [&](int row) {
        // Both modes pass through here, so the title row, hidden rows and out-of-range selected
        // indexes add no record.
        if (row < 1 || row >= grid.Rows() || grid.RowHidden(row))
            return;
        rs.Append();
        // Field handles are looked up once; they write into the pending record.
        for (size_t i = 0; i < columns.size(); ++i)
            fields[i].SetAsString(grid.TextMatrix(row, columns[i]));
        rs.Post();
    };
    if (selectedRowsOnly) {
        for (int i = 0; i < grid.SelectedRows(); ++i)
            feedRow(grid.SelectedRow(i));
    } else {
        for (int row = 1; row < grid.Rows(); ++row)
            feedRow(row);
    }
}

GridReportState &SharedGridReport()
{
    static GridReportState state;
    // Runs once, on the first call, so the application object must exist by then for the cleanup
    // to be registered.
    static const bool cleanupAdded = [] {
        // The report (its preview window, its connection) goes while the
        // application still exists.
        if (QCoreApplication::instance())
            qAddPostRoutine([] {
                SharedGridReport().report.reset();
                SharedGridReport().grid = nullptr;
            });
        return true;
    }();
    Q_UNUSED(cleanupAdded);
    return state;
}

Report &ResetSharedGridReport(const GridSource &grid, bool selectedRowsOnly)
{
    GridReportState &state = SharedGridReport();
    // Destroys the previous report, so references returned by earlier calls become invalid.
    state.report = std::make_unique<Report>();
    state.grid = &grid;
    state.selectedRowsOnly = selectedRowsOnly;
    Report *report = state.report.get();
    // The report is also the context object, so the handlers end with it and the captured pointer
    // cannot outlive it.
    QObject::connect(report, &Report::Initialize, report,
                     [report] { report->DetailGrid().SetPrintAdaptMethod(3); });
    QObject::connect(report, &Report::FetchRecord, report, [report] {
        const GridReportState &s = SharedGridReport();
        // After the grid is released, or once another report is current, a fetch adds no rows.
        if (s.grid && s.report.get() == report)
            FeedGridRecords(*report, *s.grid, s.selectedRowsOnly);
    });
    return *report;
}

void ReleaseSharedGridSource() { SharedGridReport().grid = nullptr; }

} // namespace report
