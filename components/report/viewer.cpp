/*
 * Shows a report's records in a sortable table, with the laid-out report header above it. Records
 * pass from the report's record set through a table model and a sorting proxy to the view, so a
 * view row must be mapped back before it can address a record. Start() and QuickRefresh() bring
 * the report up to date and then call rebuild(), which reloads the model, columns, sort order and
 * header. Selecting a row moves the report's running record set to that record. Column widths,
 * order and visibility changed by the user stay in the view until PostColumnLayout() writes them
 * into the report's model.
 */
#include "components/report/viewer.h"

#include "components/report/render.h"
#include "components/report/report.h"
#include "components/ui/wincolor.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListWidget>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

// One hook shared by all viewers, built on first use. The reference lets
// SetColumnVisibleDialogHook replace it in place.
ColumnVisibleHook &VisibleHook()
{
    static ColumnVisibleHook hook;
    return hook;
}

QStringList FieldNames(const Report &report)
{
    QStringList names;
    // The cast is there to call DetailGrid() on a const report; only field names are read through
    // it.
    const ReportRecordset &rs = const_cast<Report &>(report).DetailGrid().Recordset();
    for (int i = 0; i < rs.FieldCount(); ++i)
        names.append(rs.FieldName(i));
    return names;
}

} // namespace

// Hands back the previous hook so the caller can restore it later. Setting an empty hook brings
// the built-in dialog back.
ColumnVisibleHook SetColumnVisibleDialogHook(ColumnVisibleHook hook)
{
    ColumnVisibleHook previous = std::move(VisibleHook());
    VisibleHook() = std::move(hook);
    return previous;
}

// A table whose columns fit their texts at a fraction of the cost: Qt's own
// fitting asks the delegate for the size of every row it reads (the rows on
// screen, then those around them, up to the header's precision); these
// rows are read here too, but only the row with the widest text is sized
// through the delegate. The rows of a column share font and options, so
// that row's size is the widest.
class FitTextTableView : public QTableView {
public:
    using QTableView::QTableView;

    int sizeHintForColumn(int column) const override
    {
        const QAbstractItemModel *rows = model();
        if (!rows || column < 0 || column >= rows->columnCount(rootIndex()))
            return -1;
        // The style may still change the font before the first show; measuring earlier could use
        // the wrong one.
        ensurePolished();
        const QHeaderView *side = verticalHeader();
        // The number of rows to read. The count of rows read never equals -1, so that setting
        // reads them all.
        const int limit = horizontalHeader()->resizeContentsPrecision();
        const int last = rows->rowCount(rootIndex()) - 1;
        const int top = std::max(0, side->visualIndexAt(0));
        // Gives -1 when the rows end above the lower edge of the viewport. A view not yet shown
        // has no meaningful height either, so both cases run on to the last row.
        int bottom = side->visualIndexAt(viewport()->height());
        if (!isVisible() || bottom == -1)
            bottom = last;

        const QFontMetrics metrics(font());
        QModelIndex widest;
        // Starts below 0 so that a column of empty texts still yields a row for the delegate to
        // size.
        int widestAdvance = -1;
        int read = 0;
        // Reads one row and remembers it if it is the widest so far. Hidden rows return false and
        // do not count against the limit, so the callers go on to the next one.
        const auto consider = [&](int visual) {
            const int logical = side->logicalIndex(visual);
            if (side->isSectionHidden(logical))
                return false;
            const QModelIndex index = rows->index(logical, column, rootIndex());
            int advance = 0;
            // A text of several lines is as wide as its longest line: "ab\nabcd" counts as "abcd".
            for (const QString &line : index.data(Qt::DisplayRole).toString().split(QLatin1Char('\n')))
                advance = std::max(advance, metrics.horizontalAdvance(line));
            if (advance > widestAdvance) {
                widestAdvance = advance;
                widest = index;
            }
            ++read;
            return true;
        };
        // The same rows, in the same order, as Qt's fitting reads.
        int visual = top;
        for (; visual <= bottom; ++visual) {
            if (consider(visual) && read == limit)
                break;
        }
        int above = top;
        // After a full pass `visual` stands one past `bottom` and is pulled back. After a break
        // the limit is already reached and the loop below does not run.
        int below = std::min(visual, bottom);
        // Takes rows below and above in turn until the limit or both ends are reached. With rows
        // 10 to 19 on screen, 100 rows and a limit of 13, it reads row 20, then 9, then 21. The
        // inner loops step over hidden rows.
        while (read != limit && (above > 0 || below < last)) {
            if ((read % 2 && above > 0) || below >= last) {
                while (above > 0 && !consider(--above)) {
                }
            } else {
                while (below < last && !consider(++below)) {
                }
            }
        }
        int hint = 0;
        if (widest.isValid()) {
            // The delegate adds its margins and the effect of the style, which the plain text
            // width lacks.
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            hint = itemDelegateForIndex(widest)->sizeHint(option, widest).width();
        }
        // One more pixel for the grid line, which is drawn inside the column's section.
        return showGrid() ? hint + 1 : hint;
    }
};

// The records of the report's last run, one column per grid column.
class ReportTableModel : public QAbstractTableModel {
public:
    explicit ReportTableModel(QObject *parent) : QAbstractTableModel(parent) {}

    // Loads the columns of a report, or empties the model when given null. It must follow each new
    // run, because the views learn of changed records only through the reset signals.
    void reset(Report *report)
    {
        beginResetModel();
        m_report = report;
        m_columns.clear();
        m_fields.clear();
        if (report) {
            m_columns = EffectiveColumns(report->Model(), FieldNames(*report));
            const ReportRecordset &rs = report->DetailGrid().Recordset();
            // Field positions are looked up once per reset, in step with m_columns, so that data()
            // need not search by name for each cell.
            for (const ColumnModel &c : m_columns)
                m_fields.push_back(rs.FieldIndex(c.field));
        }
        endResetModel();
    }

    const std::vector<ColumnModel> &columns() const { return m_columns; }

    int rowCount(const QModelIndex &parent) const override
    {
        // A table has no rows below a cell, so a valid parent counts as empty. Without a report
        // the model is empty too.
        if (parent.isValid() || !m_report)
            return 0;
        return m_report->DetailGrid().Recordset().RecordCount();
    }

    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!m_report || !index.isValid())
            return QVariant();
        const ColumnModel &c = m_columns[size_t(index.column())];
        const ReportRecordset &rs = m_report->DetailGrid().Recordset();
        switch (role) {
        case Qt::DisplayRole:
            return FormatValue(rs.Value(index.row(), m_fields[size_t(index.column())]),
                               c.contentCell.format);
        // The raw value, without the column's number format. ReportSortModel sorts by this role,
        // so a format cannot change the order.
        case Qt::UserRole:
            return rs.Value(index.row(), m_fields[size_t(index.column())]);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(ToQtAlignment(c.contentCell.align));
        // A cell without a colour is painted white outright; otherwise the view's background
        // colour from applyLook() would show through.
        case Qt::BackgroundRole:
            return QColor(c.contentCell.backColor == kNoColor
                              ? QColor(Qt::white)
                              : ui::FromWinColor(c.contentCell.backColor));
        case Qt::ForegroundRole:
            return ui::FromWinColor(c.contentCell.foreColor);
        default:
            return QVariant();
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Row headers and sections out of range go to the base class, which keeps the index into
        // m_columns valid below.
        if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
            return QAbstractTableModel::headerData(section, orientation, role);
        const ColumnModel &c = m_columns[size_t(section)];
        if (role == Qt::DisplayRole)
            return c.title;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(ToQtAlignment(c.titleCell.align));
        return QVariant();
    }

private:
    // Not owned. DisplayViewer resets the model when the report is destroyed, so this pointer does
    // not outlive it.
    Report *m_report = nullptr;
    std::vector<ColumnModel> m_columns;
    std::vector<int> m_fields;
};

// Sorting by a title click: numbers as numbers, other texts as texts.
class ReportSortModel : public QSortFilterProxyModel {
public:
    explicit ReportSortModel(QObject *parent) : QSortFilterProxyModel(parent)
    {
        setSortRole(Qt::UserRole);
    }

protected:
    // Gives the ascending order; the proxy reverses it for descending. The values "10", "abc", "9"
    // and an empty one sort as 9, 10, empty, abc: an empty text is no number and so goes with the
    // texts.
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        const QString a = left.data(Qt::UserRole).toString().trimmed();
        const QString b = right.data(Qt::UserRole).toString().trimmed();
        bool okA = false, okB = false;
        const double x = a.toDouble(&okA);
        const double y = b.toDouble(&okB);
        if (okA && okB)
            return x < y;
        if (okA != okB)
            return okA; // numbers before texts
        return a.localeAwareCompare(b) < 0;
    }
};

// The report header band above the table.
class HeaderBandView : public QWidget {
public:
    explicit HeaderBandView(QWidget *parent) : QWidget(parent) {}

    // Keeps a shifted copy of the report header's items, so painting does not need the report.
    // Null, or a page without such items, folds the band to height 0.
    void setPage(const Report *report)
    {
        m_page = LaidOutPage();
        double height = 0;
        const LaidOutPage first = report ? report->HeaderPage() : LaidOutPage();
        if (report && !first.items.empty()) {
            const ReportModel &m = report->Model();
            // The report header starts below the top margin and the page header, and this much is
            // taken off. With a margin of 1.5 and a page header of 1.0, an item at 2.7 cm moves to
            // 2.7 - 2.5 + 0.1 = 0.3 cm.
            const double top = m.page.topMargin + m.pageHeader.height;
            for (PageItem item : first.items) {
                if (item.band != QLatin1String("reportHeader"))
                    continue;
                item.rect.translate(-m.page.leftMargin + 0.2, -top + 0.1);
                m_page.items.push_back(item);
            }
            // Room for the offsets above: 0.1 cm over and under the band, and 0.2 cm on each side
            // of the width.
            height = m.reportHeader.height + 0.2;
            m_page.width = m.PrintableWidth() + 0.4;
        }
        m_page.height = height;
        // Rounded up so the last pixel row is not cut: 1.4 cm is 52.9 pixels and becomes 53.
        setFixedHeight(m_page.items.empty() ? 0 : int(std::ceil(UnitToPixels(height))));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // The last argument is the scale in pixels per centimetre, about 37.8 at 96 dpi.
        PaintPage(painter, m_page, logicalDpiX() / 2.54);
    }

private:
    LaidOutPage m_page;
};

DisplayViewer::DisplayViewer(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new HeaderBandView(this);
    m_table = new FitTextTableView(this);
    m_model = new ReportTableModel(this);
    m_sort = new ReportSortModel(this);
    m_sort->setSourceModel(m_model);
    m_table->setModel(m_sort);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setDefaultSectionSize(22);
    // No sort column at first, so the records show in the order of the run.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Fitting the columns to their texts reads the first rows only (more
    // than a screen shows): measuring a thousand rows per column cost more
    // than filling the table.
    m_table->horizontalHeader()->setResizeContentsPrecision(kFitTextRows);
    layout->addWidget(m_header);
    layout->addWidget(m_table, 1);
    m_header->setFixedHeight(0);

    // Has to come after setModel(), which gives the view a new selection model; a connection made
    // before would watch the old one.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { onCurrentRowChanged(); });
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        // The record set is moved before the signal goes out, so a handler finds the clicked
        // record. The direct call is needed because a row that is already current raises no
        // change.
        m_table->setCurrentIndex(index);
        onCurrentRowChanged();
        Q_EMIT ContentCellDblClick();
    });
    applyLook();
}

DisplayViewer::~DisplayViewer() = default;

// Leaves the viewer empty until Start() or QuickRefresh() is called. The report is not owned.
void DisplayViewer::SetReport(report::Report *report)
{
    // Without this the old report's destruction would later empty a viewer that shows another one.
    if (m_report)
        disconnect(m_report.data(), nullptr, this, nullptr);
    m_report = report;
    m_model->reset(nullptr);
    m_header->setPage(nullptr);
    // A report that goes before its viewer leaves an empty viewer behind.
    if (report)
        connect(report, &QObject::destroyed, this, [this] {
            // The table model holds a plain pointer to the report and must let go of it before the
            // next repaint asks for data.
            m_model->reset(nullptr);
            m_header->setPage(nullptr);
        });
}

std::vector<ColumnModel> DisplayViewer::columns() const { return m_model->columns(); }

void DisplayViewer::Start()
{
    if (!m_report)
        return;
    m_report->Generate();
    rebuild();
}

void DisplayViewer::Refresh() { Start(); }

void DisplayViewer::QuickRefresh()
{
    if (!m_report)
        return;
    // Generate() is not called here, unlike in Start(); this serves changes to the layout.
    m_report->Relayout();
    rebuild();
}

void DisplayViewer::rebuild()
{
    m_model->reset(m_report.data());
    const std::vector<ColumnModel> &cols = m_model->columns();
    QHeaderView *header = m_table->horizontalHeader();
    for (int i = 0; i < int(cols.size()); ++i) {
        m_table->setColumnHidden(i, !cols[size_t(i)].visible);
        // Centimetres to whole pixels, at least 8 so that a very narrow column can still be
        // grabbed: 2.0 cm is 75.6 pixels and becomes 76.
        header->resizeSection(i, std::max(8, int(std::lround(UnitToPixels(cols[size_t(i)].width)))));
    }
    // The user's sort order is applied again to the new records; -1 means no title was clicked.
    if (m_sort->sortColumn() >= 0)
        m_sort->sort(m_sort->sortColumn(), m_sort->sortOrder());
    m_header->setPage(m_showHeader ? m_report.data() : nullptr);
    // Selects the first row as sorted, which need not be the first record.
    if (m_sort->rowCount() > 0)
        m_table->setCurrentIndex(m_sort->index(0, 0));
    // Called directly as well, because an empty table raises no row change and the record set
    // still has to be positioned.
    onCurrentRowChanged();
}

void DisplayViewer::onCurrentRowChanged()
{
    if (!m_report)
        return;
    const QModelIndex current = m_table->currentIndex();
    // The view counts sorted rows. Row 0 may be record 7, and it is 7 that the record set needs.
    const QModelIndex source = current.isValid() ? m_sort->mapToSource(current) : QModelIndex();
    m_report->RunningDetailGrid().Recordset().MoveTo(source.isValid() ? source.row() : 0);
}

// Uses sizeHintForColumn() above, so a long text beyond the rows it reads may stay cut off. The
// report's own widths do not change.
void DisplayViewer::ResizeColumnToFitText() { m_table->resizeColumnsToContents(); }

// Returns false and changes nothing when cancelled. An accepted choice affects the view alone
// until PostColumnLayout().
bool DisplayViewer::ShowColumnVisibleDlg()
{
    const std::vector<ColumnModel> &cols = m_model->columns();
    QStringList titles;
    QList<bool> visible;
    for (int i = 0; i < int(cols.size()); ++i) {
        titles.append(cols[size_t(i)].title);
        // Taken from the view and not from the model, so that earlier choices not yet posted
        // appear as they are on screen.
        visible.append(!m_table->isColumnHidden(i));
    }
    bool accepted = false;
    if (VisibleHook()) {
        // A set hook answers in place of the dialog, so no modal loop is started.
        accepted = VisibleHook()(titles, visible);
    } else {
        QDialog dialog(this);
        dialog.setWindowTitle(QStringLiteral("设置显示列"));
        auto *layout = new QVBoxLayout(&dialog);
        auto *list = new QListWidget(&dialog);
        for (int i = 0; i < titles.size(); ++i) {
            auto *item = new QListWidgetItem(titles.at(i), list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(visible.at(i) ? Qt::Checked : Qt::Unchecked);
        }
        auto *buttons =
            new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(list);
        layout->addWidget(buttons);
        accepted = dialog.exec() == QDialog::Accepted;
        // Read while the dialog still exists, since the list is its child. After a cancel the
        // values are dropped by the check below.
        for (int i = 0; i < titles.size(); ++i)
            visible[i] = list->item(i)->checkState() == Qt::Checked;
    }
    if (!accepted)
        return false;
    // Bounded by both lists, as a hook may hand back one of another length.
    for (int i = 0; i < visible.size() && i < int(cols.size()); ++i) {
        const bool wasHidden = m_table->isColumnHidden(i);
        m_table->setColumnHidden(i, !visible.at(i));
        // A column shown again comes back at its report width.
        if (wasHidden && visible.at(i) && m_table->columnWidth(i) == 0)
            m_table->setColumnWidth(i, int(std::lround(UnitToPixels(cols[size_t(i)].width))));
    }
    return true;
}

void DisplayViewer::PostColumnLayout()
{
    if (!m_report)
        return;
    const std::vector<ColumnModel> &cols = m_model->columns();
    QHeaderView *header = m_table->horizontalHeader();
    std::vector<ColumnModel> posted;
    // Walks the columns as they stand on screen, so a moved column is posted at its new place:
    // with A, B, C and C dragged to the front, the result is C, A, B.
    for (int v = 0; v < int(cols.size()); ++v) {
        const int logical = header->logicalIndex(v);
        if (logical < 0 || logical >= int(cols.size()))
            continue;
        ColumnModel c = cols[size_t(logical)];
        c.visible = !header->isSectionHidden(logical);
        // A hidden column has a section size of 0 and keeps its old width. Shown ones take whole
        // pixels, so 2.0 cm at 76 pixels is posted as about 2.01 cm.
        if (c.visible && header->sectionSize(logical) > 0)
            c.width = PixelsToUnit(header->sectionSize(logical));
        posted.push_back(c);
    }
    // The new list is finished before this point because rebuild() replaces the one that `cols`
    // refers to.
    m_report->Model().grid.columns = posted;
    m_report->Relayout();
    rebuild();
}

void DisplayViewer::SetShowHeader(bool on)
{
    // Kept for later rebuilds and also applied at once, without a new run or layout.
    m_showHeader = on;
    m_header->setPage(on ? m_report.data() : nullptr);
}

void DisplayViewer::SetBorderStyle(int style)
{
    m_borderStyle = style;
    applyLook();
}

void DisplayViewer::SetGridTitle3D(bool on)
{
    m_gridTitle3D = on;
    applyLook();
}

void DisplayViewer::SetGridCenterView(bool on) { m_gridCenterView = on; }

void DisplayViewer::SetBackgroundColor(qint64 color)
{
    m_backgroundColor = color;
    applyLook();
}

void DisplayViewer::SetSelectionBackColor(qint64 color)
{
    m_selectionBackColor = color;
    applyLook();
}

void DisplayViewer::SetSelectionForeColor(qint64 color)
{
    m_selectionForeColor = color;
    applyLook();
}

void DisplayViewer::SetResortable(bool on)
{
    m_resortable = on;
    applyLook();
}

void DisplayViewer::SetColumnMove(bool on)
{
    m_columnMove = on;
    applyLook();
}

// Applies the stored look settings to the table; the setters call it after each change, so it must
// be harmless to repeat.
void DisplayViewer::applyLook()
{
    m_table->setFrameShape(m_borderStyle == 0 ? QFrame::NoFrame : QFrame::StyledPanel);
    // Starts from the table's present palette so that the roles not set here stay as they are.
    QPalette palette = m_table->palette();
    // The area around the rows shows the background colour; the cells paint
    // their own.
    palette.setColor(QPalette::Base, ui::FromWinColor(m_backgroundColor));
    palette.setColor(QPalette::Highlight, ui::FromWinColor(m_selectionBackColor));
    palette.setColor(QPalette::HighlightedText, ui::FromWinColor(m_selectionForeColor));
    m_table->setPalette(palette);
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionsMovable(m_columnMove);
    header->setHighlightSections(m_gridTitle3D);
    header->setSectionsClickable(m_resortable);
    header->setSortIndicatorShown(m_resortable);
    // Only on a real change: switching sorting on sorts at once by the header's indicator. The
    // indicator is therefore cleared first, which leaves the records in their run order until a
    // title is clicked.
    if (m_resortable != m_table->isSortingEnabled()) {
        if (m_resortable)
            header->setSortIndicator(-1, Qt::AscendingOrder);
        m_table->setSortingEnabled(m_resortable);
    }
}

} // namespace report
