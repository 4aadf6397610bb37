#pragma once
// The display viewer: a report shown live in a window, as a table over the
// records of its last run (only the visible rows are painted), with the
// report header above it when ShowHeader is on.
//
// Column titles sort when Resortable is on; ShowColumnVisibleDlg lets the
// user tick the columns to show; PostColumnLayout writes what the screen
// shows (visibility, order, widths) into the report, so printing and
// SaveToFile follow the screen. The report's RunningDetailGrid record set
// stands on the viewer's current row, also after a sort.

#include "components/report/reportmodel.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QTableView;

namespace report {

class Report;
class HeaderBandView;
class ReportTableModel;
class ReportSortModel;

class DisplayViewer : public QWidget {
    Q_OBJECT
public:
    explicit DisplayViewer(QWidget *parent = nullptr);
    ~DisplayViewer() override;

    void SetReport(report::Report *report);
    report::Report *Report() const { return m_report.data(); }

    // Runs the report and shows it.
    void Start();
    // Runs it again (after the query changed).
    void Refresh();
    // Shows it again after a column change, without running the query.
    void QuickRefresh();
    // Every column as wide as its title and the texts of the first
    // kFitTextRows rows need.
    void ResizeColumnToFitText();
    static constexpr int kFitTextRows = 200;
    // The modal list of column titles to tick; true when confirmed.
    bool ShowColumnVisibleDlg();
    void PostColumnLayout();

    bool ShowHeader() const { return m_showHeader; }
    void SetShowHeader(bool on);
    int BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(int style);
    bool GridTitle3D() const { return m_gridTitle3D; }
    void SetGridTitle3D(bool on);
    bool GridCenterView() const { return m_gridCenterView; }
    void SetGridCenterView(bool on);
    qint64 BackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(qint64 color);
    qint64 SelectionBackColor() const { return m_selectionBackColor; }
    void SetSelectionBackColor(qint64 color);
    qint64 SelectionForeColor() const { return m_selectionForeColor; }
    void SetSelectionForeColor(qint64 color);
    bool Resortable() const { return m_resortable; }
    void SetResortable(bool on);
    bool ColumnMove() const { return m_columnMove; }
    void SetColumnMove(bool on);

    // The table (tests click and sort on it).
    QTableView *TableView() const { return m_table; }

Q_SIGNALS:
    // A content cell was double-clicked; the report's running record set
    // stands on its row.
    void ContentCellDblClick();

private:
    void rebuild();
    void applyLook();
    void onCurrentRowChanged();
    std::vector<ColumnModel> columns() const;

    QPointer<report::Report> m_report;
    HeaderBandView *m_header = nullptr;
    QTableView *m_table = nullptr;
    ReportTableModel *m_model = nullptr;
    ReportSortModel *m_sort = nullptr;
    bool m_showHeader = true;
    int m_borderStyle = 1;
    bool m_gridTitle3D = true;
    bool m_gridCenterView = false;
    qint64 m_backgroundColor = 0xFFFFFF;
    qint64 m_selectionBackColor = 0xFF9933; // a light blue
    qint64 m_selectionForeColor = 0xFFFFFF;
    bool m_resortable = false;
    bool m_columnMove = true;
};

// Tests answer the column dialog through a hook: it gets the titles and the
// current visibility, changes the visibility and returns true to confirm.
using ColumnVisibleHook = std::function<bool(const QStringList &titles, QList<bool> &visible)>;
ColumnVisibleHook SetColumnVisibleDialogHook(ColumnVisibleHook hook);

} // namespace report
