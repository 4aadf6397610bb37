/*
 * Runs two editable grids, accessories and custom items, on a shared base that binds a recordset
 * and keeps a state mark in the row data of the data rows. Create comes first, since it makes the
 * grid and connects its signals; Load then opens the subclass's query and marks the rows
 * unchanged. An edit passes BeforeEdit, which refuses titles not listed as editable, then
 * KeepEdit, then MarkEdited. New rows enter through AppendRow with their mark, and a deleted
 * database row is only hidden, so that its mark is still there when the rows are saved.
 */
#include "assets/assetgrids.h"

#include "assets/assetrecord.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/grid/numbercell.h"
#include "services/dataaccess.h"
#include "services/numbering.h"
#include "widgets/gridsetup.h"

#include <QDateEdit>
#include <QFocusEvent>
#include <QSignalBlocker>
#include <QTableView>

namespace assets {


namespace {

// Hides a date box when it loses the focus to anything but its own calendar.
class HideOnFocusOut : public QObject {
public:
    explicit HideOnFocusOut(QWidget *box)
        : QObject(box)
    {
        // The box is also the parent, so the filter is destroyed with the box it watches.
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Opening the calendar takes the focus with PopupFocusReason; hiding the box then would
        // take the calendar away before a day is chosen.
        if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            static_cast<QWidget *>(watched)->hide();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// ---- AssetEditGrid -----------------------------------------------------------

AssetEditGrid::AssetEditGrid()
    : m_recordset(std::make_unique<db::Recordset>())
{
}

AssetEditGrid::~AssetEditGrid()
{
    // The grid may outlive this object by a moment (it goes with its
    // window): it must neither call back nor read the recordset.
    for (const QMetaObject::Connection &c : m_connections)
        QObject::disconnect(c);
    if (m_grid)
        m_grid->DataSource(nullptr);
}

void AssetEditGrid::Create(QWidget *parent, QWidget *placeholder, const QString &objectName)
{
    auto *g = new grid::FlexGrid;
    g->setObjectName(objectName);
    SetUpGrid(parent, *g, placeholder, 0);
    if (!g->parentWidget())
        g->setParent(parent);
    g->ExtendLastCol(true);
    g->Editable(grid::EditKeyboardMouse);
    for (const ui::NumberCell cell : NumberColumns())
        g->NumberColumn(ui::NumberCellInput(cell).name, ui::NumberCellInput(cell));
    m_grid = g;
    // Runs again after each refresh and goes by title, so the hiding does not depend on the column
    // order of the query. The connection is kept because the handler captures this object while
    // its context is the grid.
    m_connections.push_back(QObject::connect(g, &grid::FlexGrid::AfterDataRefresh, g, [this] {
        const QStringList hidden = HiddenTitles();
        for (int c = 0; c < m_grid->Cols(); ++c)
            if (hidden.contains(m_grid->TextMatrix(0, c)))
                m_grid->ColHidden(c, true);
    }));
    // The old text is stored only for an edit that goes ahead; AfterEdit passes it to KeepEdit,
    // which may put it back.
    m_connections.push_back(QObject::connect(g, &grid::FlexGrid::BeforeEdit, g, [this](int row, int col, bool &cancel) {
        if (!EditableTitles().contains(m_grid->TextMatrix(0, col)))
            cancel = true;
        else
            m_textBeforeEdit = m_grid->TextMatrix(row, col);
    }));
    m_connections.push_back(QObject::connect(g, &grid::FlexGrid::AfterEdit, g, [this](int row, int col) {
        if (KeepEdit(row, col, m_textBeforeEdit))
            MarkEdited(row);
    }));
}

bool AssetEditGrid::KeepEdit(int, int, const QString &) { return true; }

grid::FlexGrid *AssetEditGrid::Grid() const { return m_grid; }

bool AssetEditGrid::Load(const QString &asset)
{
    if (!m_grid)
        return false;
    QueryText = Query(asset);
    if (!m_recordset->Open(QueryText, &MainConnection)) {
        ShowQueryFailure(MainConnection);
        return false;
    }
    m_grid->DataSource(m_recordset.get());
    // Binding comes first, as the marks are set on the rows it brings; row 0 holds the titles.
    for (int r = 1; r < m_grid->Rows(); ++r)
        m_grid->RowData(r, int(RowUnchanged));
    // Leaves the title row current, so DeleteCurrent does nothing until a data row is chosen.
    m_grid->Row(0);
    m_loaded = true;
    return true;
}

void AssetEditGrid::Clear()
{
    m_loaded = false;
    if (m_grid)
        m_grid->Clear();
}

bool AssetEditGrid::HasChanges() const
{
    if (!m_grid)
        return false;
    for (int r = 1; r < m_grid->Rows(); ++r)
        if (RowState(*m_grid, r) != RowUnchanged)
            return true;
    return false;
}

void AssetEditGrid::ResetMarks()
{
    if (!m_grid)
        return;
    for (int r = 1; r < m_grid->Rows(); ++r)
        m_grid->RowData(r, int(RowUnchanged));
}

int AssetEditGrid::AppendRow(const QStringList &cells, int state)
{
    m_grid->AddItem(QString());
    const int row = m_grid->Rows() - 1;
    // Surplus cells are dropped and missing ones stay empty: three texts in a grid of four columns
    // fill columns 0 to 2.
    for (int c = 0; c < cells.size() && c < m_grid->Cols(); ++c)
        m_grid->TextMatrix(row, c, cells[c]);
    m_grid->RowData(row, state);
    return row;
}

// ---- AccessoryGrid -------------------------------------------------------------

AccessoryGrid::~AccessoryGrid() = default;

QString AccessoryGrid::Query(const QString &asset) const { return AccessoryQuery(asset); }

QStringList AccessoryGrid::HiddenTitles() const
{
    return {QStringLiteral("编号"), QStringLiteral("物品编号")};
}

QStringList AccessoryGrid::EditableTitles() const
{
    return {QStringLiteral("单价"), QStringLiteral("数量"), QStringLiteral("入帐日期"), QStringLiteral("过保日期"),
            QStringLiteral("备注")};
}

std::vector<ui::NumberCell> AccessoryGrid::NumberColumns() const
{
    return {ui::NumberCell::Price, ui::NumberCell::Quantity};
}

void AccessoryGrid::MarkEdited(int row)
{
    // An added row keeps RowAdded when edited, so the save still sees a new row and not a change
    // to a stored one.
    if (RowState(*m_grid, row) == RowUnchanged)
        m_grid->RowData(row, int(RowModified));
}

bool AccessoryGrid::KeepEdit(int row, int col, const QString &before)
{
    // An accessory has no amount of its own: each cell is checked alone.
    return grid::KeepTypedNumberCell(*m_grid, row, col, before, false, m_grid->window());
}

// Needs Create to have run: the row change and double click signals come from m_grid.
void AccessoryGrid::SetDateBox(QDateEdit *dateBox)
{
    m_dateBox = dateBox;
    if (!m_dateBox)
        return;
    m_dateBox->hide();
    // Every programmatic change is made under a blocker, so a change seen
    // here is the user's.
    m_connections.push_back(QObject::connect(m_dateBox, &QDateEdit::dateChanged, m_dateBox,
                                             [this](const QDate &d) { TakePickedDate(d); }));
    // The picked date is written into the current cell, so the box must not stay open over a cell
    // that has been left.
    m_connections.push_back(
        QObject::connect(m_grid, &grid::FlexGrid::AfterRowColChange, m_grid, [this] { HideDatePicker(); }));
    // A double click on a data row, not on the title row.
    m_connections.push_back(QObject::connect(m_grid, &grid::FlexGrid::DblClick, m_grid, [this] {
        if (m_grid->MouseRow() >= 1)
            ShowDatePicker();
    }));
    new HideOnFocusOut(m_dateBox);
}

bool AccessoryGrid::AddPicked(const QStringList &texts)
{
    if (!m_grid)
        return false;
    // A grid not yet laid out with the ten columns gets them here, with the titles that BeforeEdit
    // and isDateColumn look up.
    if (m_grid->Cols() < 10) {
        m_grid->FormatString(QStringLiteral("编号|物品编号|名称|规格|单位|单价|数量|入帐日期|过保日期|备注"));
        m_grid->ColHidden(0, true);
        m_grid->ColHidden(1, true);
    }
    // The number is drawn before the row is appended, so a failure leaves the grid's rows as they
    // were.
    const QString number = NextAccessoryNumber();
    if (number.isEmpty()) {
        ShowNumberFailure(QString::fromUtf8(kAccessoryNumberKind));
        return false;
    }
    // Counts from 1: t(1) is texts[0], and a missing text gives an empty cell. The sixth and
    // seventh texts are not used, the eighth fills 数量 and the ninth 备注; both dates start empty.
    const auto t = [&](int i) { return texts.value(i - 1); };
    AppendRow({number, t(1), t(2), t(3), t(4), t(5), t(8), QString(), QString(), t(9)}, RowAdded);
    return true;
}

void AccessoryGrid::DeleteCurrent()
{
    if (!m_grid || m_grid->Row() < 1)
        return;
    const int row = m_grid->Row();
    if (ui::MsgBox(QStringLiteral("将删除选中的配件,是否继续?"), QString(), ui::Icon::Question, ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return;
    m_grid->RowHidden(row, true);
    m_grid->RowData(row, int(RowDeleted));
}

bool AccessoryGrid::isDateColumn(int col) const
{
    const QString title = m_grid->TextMatrix(0, col);
    return title == QStringLiteral("入帐日期") || title == QStringLiteral("过保日期");
}

bool AccessoryGrid::ShowDatePicker()
{
    if (!m_grid || !m_dateBox || m_grid->Row() < 1 || !isDateColumn(m_grid->Col()))
        return false;
    QTableView *view = m_grid->view();
    // The view's model has no title row: grid row 1 is model row 0.
    const QRect cell = view->visualRect(view->model()->index(m_grid->Row() - 1, m_grid->Col()));
    QWidget *host = m_dateBox->parentWidget();
    // The box is placed in its parent's coordinates, while visualRect gives those of the viewport.
    const QPoint topLeft = view->viewport()->mapTo(host, cell.topLeft());
    {
        // The cell's date, today when it holds none.
        const QDate cellDate = QDate::fromString(m_grid->TextMatrix(m_grid->Row(), m_grid->Col()).left(10),
                                                 QStringLiteral("yyyy-MM-dd"));
        // Without the blocker setDate would emit dateChanged, and TakePickedDate would write the
        // date as if picked and hide the box.
        const QSignalBlocker block(m_dateBox);
        m_dateBox->setDate(cellDate.isValid() ? cellDate : QDate::currentDate());
    }
    // At least 100 by 22 pixels: a cell of 60 by 30 gives a box of 100 by 30.
    m_dateBox->setGeometry(QRect(topLeft, QSize(qMax(cell.width(), 100), qMax(cell.height(), 22))));
    m_dateBox->show();
    m_dateBox->raise();
    m_dateBox->setFocus();
    return true;
}

void AccessoryGrid::TakePickedDate(const QDate &date)
{
    if (!m_grid || !m_dateBox)
        return;
    const int row = m_grid->Row();
    const int col = m_grid->Col();
    if (row >= 1 && isDateColumn(col)) {
        const QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
        if (text != m_grid->TextMatrix(row, col)) {
            m_grid->TextMatrix(row, col, text);
            MarkEdited(row);
        }
        m_grid->ColWidth(col, 1080);
    }
    HideDatePicker();
}

void AccessoryGrid::HideDatePicker()
{
    if (m_dateBox)
        m_dateBox->hide();
}

// ---- CustomItemGrid --------------------------------------------------------------

QString CustomItemGrid::Query(const QString &asset) const { return CustomItemQuery(asset); }

QStringList CustomItemGrid::HiddenTitles() const
{
    return {QStringLiteral("项目编号"), QStringLiteral("重复编号")};
}

QStringList CustomItemGrid::EditableTitles() const { return {QStringLiteral("项目内容")}; }

void CustomItemGrid::MarkEdited(int row)
{
    // A row from the database counts its source rows in 重复编号; a row added
    // here keeps its mark.
    if (db::ToNumber(m_grid->TextMatrix(row, 3)) >= 1)
        m_grid->RowData(row, int(RowModified));
}

void CustomItemGrid::AddItem(const QStringList &texts)
{
    if (!m_grid)
        return;
    if (m_grid->Cols() < 4) {
        m_grid->FormatString(QStringLiteral("项目编号|项目名称|项目内容|重复编号"));
        m_grid->ColHidden(0, true);
        m_grid->ColHidden(3, true);
    }
    // Column 3 stays empty, which is how MarkEdited and DeleteCurrent tell this row from one of
    // the database.
    AppendRow({texts.value(0), texts.value(1), texts.value(2)}, RowAdded);
}

void CustomItemGrid::DeleteCurrent()
{
    if (!m_grid || m_grid->Row() < 1)
        return;
    const int row = m_grid->Row();
    if (ui::MsgBox(QStringLiteral("将删除选中项,是否继续?"), QString(), ui::Icon::Question, ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return;
    // A database row must stay, hidden and marked, for the save to delete it; an added one has no
    // source rows and goes at once.
    if (db::ToNumber(m_grid->TextMatrix(row, 3)) > 0) {
        m_grid->RowHidden(row, true);
        m_grid->RowData(row, int(RowDeleted));
    } else {
        m_grid->RemoveItem(row);
    }
}

} // namespace assets
