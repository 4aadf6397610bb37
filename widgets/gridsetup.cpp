/*
 * Creates grids over placeholder widgets, gives them their shared look, and turns a finished grid
 * into a printed or exported report. Set-up runs first: SetUpGrid creates and styles the grid, and
 * the check-list and pick-list variants then override parts of that style. For a report,
 * BuildGridReport wraps the grid in a FlexGridReportSource, resets the shared report around it and
 * defines one column per reported grid column. The report and its source are shared state, so a
 * second build replaces the first, and the source has to be released once the output is done.
 */
#include "widgets/gridsetup.h"

#include "components/base/programfolder.h"
#include "components/grid/flexgrid.h"
#include "components/report/report.h"
#include "components/ui/numberformat.h"
#include "services/loginrecord.h"

#include <QDate>

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace {

// Keeps a grid on its placeholder's rectangle through layout changes.
class PlaceholderFollower : public QObject {
public:
    // The follower is a QObject child of the grid and is deleted with it. Both pointers are
    // guarded because the grid and the placeholder can be destroyed in either order.
    PlaceholderFollower(grid::FlexGrid &grid, QWidget *placeholder, bool inside)
        : QObject(&grid), m_grid(&grid), m_placeholder(placeholder), m_inside(inside)
    {
        placeholder->installEventFilter(this);
    }

    void place()
    {
        if (!m_grid || !m_placeholder)
            return;
        // A grid inside the placeholder uses the placeholder's own coordinates, so its corner is
        // 0, 0. Hiding needs no handling here, as Qt hides children with their parent.
        if (m_inside) {
            m_grid->Move(0, 0, m_placeholder->width(), m_placeholder->height());
            return;
        }
        QWidget *parent = m_grid->parentWidget();
        // geometry() is relative to the placeholder's direct parent. When the placeholder lies
        // deeper in the grid's parent, the corner has to be mapped: at (10, 20) in a frame at
        // (100, 50) it becomes (110, 70).
        QRect r = m_placeholder->geometry();
        if (parent && m_placeholder->parentWidget() != parent && parent->isAncestorOf(m_placeholder))
            r.moveTopLeft(m_placeholder->mapTo(parent, QPoint(0, 0)));
        m_grid->Move(r.x(), r.y(), r.width(), r.height());
        // A placeholder the window hides takes its grid along.
        const bool hidden = m_placeholder->testAttribute(Qt::WA_WState_ExplicitShowHide)
            && m_placeholder->testAttribute(Qt::WA_WState_Hidden);
        // Both attributes are tested because Qt also marks a widget that was just not shown yet as
        // hidden; only an explicit hide of the placeholder may hide the grid.
        if (hidden && !m_grid->isHidden()) {
            m_grid->hide();
            // Remembers that the follower did the hiding, so that a grid hidden by other code is
            // not shown again when the placeholder is visible.
            m_hiddenHere = true;
        } else if (!hidden && m_hiddenHere) {
            m_grid->show();
            m_hiddenHere = false;
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_placeholder) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                // Qt sends these events after the widget's state has changed, so place() reads the
                // new geometry and visibility. The event is not consumed and still reaches the
                // placeholder.
                place();
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<grid::FlexGrid> m_grid;
    QPointer<QWidget> m_placeholder;
    bool m_inside;
    bool m_hiddenHere = false;
};

} // namespace

// Without a placeholder nothing happens at all, not even the styling. When creation fails, the
// look below is still set, but no follower is made.
void SetUpGrid(QWidget *parent, grid::FlexGrid &grid, QWidget *placeholder, int fixedCols)
{
    if (!placeholder)
        return;
    const bool inside = parent == placeholder;
    bool created;
    if (inside) {
        created = grid.Create(placeholder, 0, 0, placeholder->width(), placeholder->height(), 0);
    } else {
        QRect r = placeholder->geometry();
        if (parent && placeholder->parentWidget() != parent && parent->isAncestorOf(placeholder))
            r.moveTopLeft(placeholder->mapTo(parent, QPoint(0, 0)));
        created = grid.Create(parent, r.x(), r.y(), r.width(), r.height(), 0);
    }
    if (created) {
        grid.raise();
        // Needs no delete: the grid owns the follower. The first place() call matters for a
        // placeholder that is already hidden, since no event would report that.
        auto *follower = new PlaceholderFollower(grid, placeholder, inside);
        follower->place();
    }

    grid.SelectionMode(grid::SelectionByRow);
    grid.ForeColorSel(0);
    grid.GridLinesFixed(14);
    grid.RowHeight(0, 360);
    grid.RowHeightMin(340);
    grid.GridLines(2);
    // The same colour value as 0x00ACFFFF in SetUpPickListGrid, written in decimal: red is the
    // lowest byte, giving RGB(255,255,172).
    grid.BackColorSel(11337727);
    grid.ExplorerBar(grid::ExplorerSortShow);
    grid.AutoSizeMode(0);
    grid.Appearance(2);
    grid.BackColorAlternate(16772829);
    grid.ScrollTrack(true);
    grid.FixedCols(fixedCols);
    grid.AllowUserResizing(1);
    // Leaves the title row alone and no columns, so callers must define their columns after this
    // call; columns set up earlier would be lost.
    grid.Rows(1);
    grid.Cols(0);

    placeholder->setFocus();
}

void SetUpCheckGrid(grid::FlexGrid &grid, QWidget *placeholder)
{
    // Passing the placeholder as the parent selects the inside case. The settings below have to
    // follow this call, because it sets several of the same properties and would overwrite them.
    SetUpGrid(placeholder, grid, placeholder, 0);
    grid.BackColorAlternate(16644855);
    grid.ExtendLastCol(true);
    grid.BackColorFixed(16313827);
    grid.GridLines(8);
    grid.Editable(int(grid::EditKeyboardMouse));
}

void SetUpPickListGrid(grid::FlexGrid &grid, QWidget *placeholder)
{
    SetUpGrid(placeholder, grid, placeholder, 0);
    // Replaces the row selection mode set by SetUpGrid, which is what lets several rows be
    // selected here.
    grid.SelectionMode(grid::SelectionListBox);
    grid.ForeColorSel(0);
    grid.BackColorSel(0x00ACFFFF);       // RGB(255,255,172)
    grid.BackColorAlternate(0x00FDFAF7); // RGB(247,250,253)
    grid.RowHeight(0, 360);
    grid.RowHeightMin(340);
    grid.ExplorerBar(grid::ExplorerSortShowMove);
    grid.FixedCols(0);
    grid.AllowUserResizing(1);
    grid.ExtendLastCol(true);
}

// useDecimals is tested first, so decimals has no influence when it is false. Otherwise 2 gives
// "0#.##", 0 gives "0#.", and negative values other than -1 count as 0.
QString PriceFormat(int decimals, bool useDecimals)
{
    if (!useDecimals)
        return QStringLiteral("0#.##");
    if (decimals == -1)
        return QString();
    return QStringLiteral("0#.") + QString(qMax(0, decimals), QLatin1Char('#'));
}

// Columns are recognised by their exact title in row 0, so the titles must be in place before the
// call.
void FormatPriceColumns(grid::FlexGrid &grid, int decimals, bool useDecimals)
{
    const QString format = PriceFormat(decimals, useDecimals);
    for (int c = 0; c < grid.Cols(); ++c) {
        const QString title = grid.TextMatrix(0, c);
        if (title == QStringLiteral("单价") || title == QStringLiteral("金额") || title == QStringLiteral("平均单价")) {
            // The format goes first because it changes the displayed texts that AutoSize then
            // measures.
            grid.ColFormat(c, format);
            grid.AutoSize(c);
        }
    }
}

void RenumberGridRows(grid::FlexGrid &grid)
{
    for (int r = 1; r < grid.Rows(); ++r)
        grid.TextMatrix(r, 0, QString::number(r));
}

// ---------------------------------------------------------------- grid report

FlexGridReportSource::FlexGridReportSource(const grid::FlexGrid *grid, const QStringList &printedTitles)
    : m_grid(grid), m_printedTitles(printedTitles)
{
}

// Every reader checks the guarded pointer, so a report that outlives its grid sees zero rows and
// columns instead of a dangling object.
int FlexGridReportSource::Rows() const { return m_grid ? m_grid->Rows() : 0; }
int FlexGridReportSource::Cols() const { return m_grid ? m_grid->Cols() : 0; }
int FlexGridReportSource::FixedCols() const { return m_grid ? m_grid->FixedCols() : 0; }
bool FlexGridReportSource::ColHidden(int col) const
{
    if (!m_grid)
        return true;
    // A hidden column counts as visible to the report when its title is among the printed titles.
    return m_grid->ColHidden(col) && !m_printedTitles.contains(m_grid->TextMatrix(0, col));
}
int FlexGridReportSource::ColWidth(int col) const { return m_grid ? m_grid->NaturalColWidth(col) : 0; }

QString FlexGridReportSource::TextMatrix(int row, int col) const
{
    if (!m_grid)
        return QString();
    if (row == 0)
        return m_grid->TextMatrix(0, col);
    if (row < 1 || row >= m_grid->Rows() || col < 0 || col >= m_grid->Cols())
        return QString();
    // Row 0 of the grid is the title row, which the model does not count: grid row 1 is model row
    // 0.
    return m_grid->model()->displayText(row - 1, col);
}

bool FlexGridReportSource::RowHidden(int row) const { return !m_grid || m_grid->RowHidden(row); }
int FlexGridReportSource::SelectedRows() const { return m_grid ? m_grid->SelectedRows() : 0; }
int FlexGridReportSource::SelectedRow(int index) const { return m_grid ? m_grid->SelectedRow(index) : -1; }

// Both kinds of slash are replaced so that a title cannot point into another folder: "A/B" gives
// "A_B.xlsx".
QString GridExportFileName(const QString &title)
{
    QString name = title;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (name.isEmpty())
        name = QStringLiteral("_");
    return base::ProgramFolder() + QLatin1Char('/') + name + QStringLiteral(".xlsx");
}

// The data type decides first; a column of another type still counts as numeric when its display
// format is a number format.
bool GridColumnHoldsNumbers(const grid::FlexGrid &grid, int col)
{
    switch (grid.ColDataType(col)) {
    case grid::DataShort:
    case grid::DataLong:
    case grid::DataSingle:
    case grid::DataDouble:
    case grid::DataCurrency:
        return true;
    default:
        return ui::IsNumberFormat(grid.ColFormat(col));
    }
}

// The returned reference is to the shared report, which the caller does not own and which the next
// build resets.
report::Report &BuildGridReport(grid::FlexGrid &grid, const GridReportHeading &heading, bool selectedRowsOnly)
{
    // The grid as the shared state reads it, kept until the next grid
    // report (it reads as empty once the grid is gone).
    static std::unique_ptr<FlexGridReportSource> current;
    // The new source is kept apart from the old one until the shared report has been reset to it.
    // Assigning it to current earlier would destroy the old source while the shared state could
    // still refer to it. The source reference stays valid after the move, since only the ownership
    // changes.
    auto next = std::make_unique<FlexGridReportSource>(&grid);
    const FlexGridReportSource &source = *next;
    // A new report in the shared state; it feeds the grid's rows on FetchRecord.
    report::Report &r = report::ResetSharedGridReport(source, selectedRowsOnly);
    current = std::move(next);
    r.SetTitle(heading.title);
    r.Printer().SetPaperOrientation(1);

    report::DetailGrid &detail = r.DetailGrid();
    detail.SetBorderStyles(7);
    detail.Font().size = 10;
    detail.ColumnTitle().SetRepeatStyle(2);

    report::BandModel &header = r.ReportHeader();
    header.SetRepeatOnPage(true);
    constexpr int kCentred = report::AlignCenter | report::AlignMiddle; // 34
    const QString first = heading.heading.isEmpty() ? heading.title : heading.heading;
    const QString author = QStringLiteral("制表人:") + 登录信息.员工.名称;
    const QString date = QStringLiteral("制作日期:") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (heading.stacked) {
        header.AddTextLine(first, 16.0, 18, true).align = kCentred;
        for (const QString &line : {author, heading.headerText, date})
            header.AddTextLine(line, 16.0, 10);
    } else {
        header.SetHeight(1.59);
        header.AddCentredTextBox(first, 0, 5.0, 1.2, 18, true, kCentred);
        header.AddTextBox(author, 0, 1.01, 5.0, 0.61, 10, false);
        header.AddCentredTextBox(heading.headerText, 1.01, 5.0, 0.61, 10, false, kCentred);
        header.AddTextBox(date, 12.41, 1.01, 3.6, 0.61, 10, false, report::AlignLeft);
    }

    // One field and one column per visible column after the fixed ones; a
    // title met again gets a field of its own ("title#2").
    const std::vector<int> columns = report::ReportedColumns(source);
    // names runs parallel to columns: names[i] belongs to grid column columns[i], so the two must
    // be indexed with the same i and not with the grid column.
    const QStringList names = report::ReportedFieldNames(source);
    for (size_t i = 0; i < columns.size(); ++i) {
        const int col = columns[i];
        const QString &name = names[qsizetype(i)];
        detail.Recordset().AddField(name, GridColumnHoldsNumbers(grid, col) ? report::FieldNumber : report::FieldText);
        // Printed as wide as on the screen, the last column without the
        // stretch over the window's free width (it would squeeze the others).
        report::ColumnModel *column = detail.Columns().Add(name, grid.TextMatrix(0, col), name,
                                                           report::PixelsToUnit(grid.NaturalColWidth(col) / 15.0));
        if (!column)
            continue;
        column->TitleCell().SetTextAlign(kCentred);
        column->TitleCell().SetBackColor(12632256);
        column->ContentCell().SetTextAlign(kCentred);
        column->ContentCell().SetCanGrow(true);
        column->ContentCell().SetCanShrink(true);
    }
    detail.SetPrintAdaptFitText(true);
    return r;
}

void ExportGridReport(grid::FlexGrid &grid, const QString &title, const QString &headerText,
                      bool selectedRowsOnly, bool preview)
{
    // The heading is left empty, so the title also serves as the first line of the page header.
    report::Report &r = BuildGridReport(grid, {title, QString(), headerText, false}, selectedRowsOnly);
    if (preview)
        r.PrintPreview(true);
    else
        r.ExportDirect(1, GridExportFileName(title), false, true);
    // The preview was modal and the export is written: the grid may go away.
    report::ReleaseSharedGridSource();
}

