/*
 * Builds the shared document form in two stages: the constructor and the Add... methods create
 * widgets and collect them, then LayOutForm places them once and creates the line grids. After
 * that, SetLineRules tells a grid how its lines merge, recompute and accept edits, and wires its
 * events. Picked goods, typed cells, deletions and loaded source lines all end in the same amount
 * and total routines, which read columns by title rather than position. A cached line index with
 * running sums, stamped with the grid's revision numbers, spares a full rescan on each pick. Load
 * failures are noted in flags that ConfirmLoadComplete checks before an action may go on.
 */
#include "documents/documentform.h"

#include "basedata/employeepicker.h"
#include "basedata/goodspicker.h"
#include "basedata/partnerwindow.h"
#include "components/base/sourcetext.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/grid/numbercell.h"
#include "components/ui/messagebox.h"
#include "components/ui/missingfield.h"
#include "components/ui/numberformat.h"
#include "components/ui/typedtext.h"
#include "documents/entrysave.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "widgets/gridsetup.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using sourcetext::T;

// Header fields per row of the layout; each takes two layout columns, one for its label and one
// for the widget, so the grid is six columns wide.
constexpr int kFieldsPerRow = 3;

using namespace linetitles;

} // namespace

namespace {

// A cell's number by the to-number rule (no number counts 0).
base::Decimal CellNumber(const QString &text) { return base::Decimal::Read(text); }

} // namespace

// Creates the header widgets without placing them. Number, handler and date are queued first and
// so head the form; fields added by later calls follow in call order.
DocumentForm::DocumentForm(const QString &title, const QString &numberCaption, QWidget *parent) : QWidget(parent)
{
    // A widget with a parent would otherwise be embedded in it; this flag makes the form a
    // top-level window while the parent still owns it.
    setWindowFlag(Qt::Window);

    m_title = new QLabel(title, this);
    m_title->setObjectName(T("标签7"));
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_title->font();
    titleFont.setPointSize(titleFont.pointSize() + 8);
    titleFont.setBold(true);
    m_title->setFont(titleFont);

    m_number = NewEdit(T("Edit_单号"));
    AddHeaderField(numberCaption, m_number);
    m_handler = NewEdit(T("Edit_经手人"), true);
    AddHeaderField(T("经手人："), m_handler);
    m_date = new QDateEdit(QDate::currentDate(), this);
    m_date->setObjectName(T("Time_日期"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    AddHeaderField(T("日  期："), m_date);
    // Left out of the queued header fields on purpose of layout: LayOutForm gives the remark a
    // full-width row of its own below them.
    m_remark = NewEdit(T("Edit_备注"));

    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(8);
}

QLineEdit *DocumentForm::NewEdit(const QString &objectName, bool readOnly)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(objectName);
    e->setReadOnly(readOnly);
    ui::DropNulCharacters(e);
    return e;
}

QComboBox *DocumentForm::NewCombo(const QString &objectName)
{
    auto *c = new QComboBox(this);
    c->setObjectName(objectName);
    c->setMinimumWidth(150);
    return c;
}

// Only queues the field. LayOutForm reads the queue once, so a field added after it would get no
// label and no place in the layout.
void DocumentForm::AddHeaderField(const QString &caption, QWidget *field) { m_fields.emplace_back(caption, field); }

// Adds a read-only party field with a "..." button whose action depends on the kind of party. For
// None and SupplierCombo nothing is created, so m_party and the button stay null and the methods
// that use them have to test for that.
void DocumentForm::AddPartyField(PartyField field, const QString &objectName, const QString &caption)
{
    if (field == PartyField::None || field == PartyField::SupplierCombo)
        return;
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // Read-only because the name must stay paired with the code behind it; both are set together
    // by SetDocumentReceiver.
    m_party = NewEdit(objectName, true);
    row->addWidget(m_party, 1);
    m_choosePartyButton = new QPushButton(QStringLiteral("..."), this);
    m_choosePartyButton->setFixedWidth(28);
    row->addWidget(m_choosePartyButton);
    AddHeaderField(caption, box);
    switch (field) {
    case PartyField::SupplierPicker:
        m_choosePartyButton->setObjectName(T("Button_选择供应商"));
        connect(m_choosePartyButton, &QPushButton::clicked, this, [this] { PickSupplier(); });
        break;
    case PartyField::Requester:
        m_choosePartyButton->setObjectName(T("Button_选择人员"));
        connect(m_choosePartyButton, &QPushButton::clicked, this, [this] { PickRequester(); });
        break;
    // The remaining kinds take either an employee or a partner, so the button opens a menu first
    // and each menu entry opens its own picker.
    default: {
        m_choosePartyButton->setObjectName(T("Button_选择收货方"));
        m_receiverMenu = new QMenu(this);
        m_receiverMenu->setObjectName(T("Menu_收货方"));
        QAction *employee = m_receiverMenu->addAction(T("内部人员"));
        employee->setObjectName(T("内部人员"));
        QAction *partner = m_receiverMenu->addAction(T("合作伙伴"));
        partner->setObjectName(T("合作伙伴"));
        connect(m_choosePartyButton, &QPushButton::clicked, this, [this] { ChooseReceiver(); });
        connect(employee, &QAction::triggered, this, [this] { PickReceiverEmployee(); });
        connect(partner, &QAction::triggered, this, [this] { PickReceiverPartner(); });
        break;
    }
    }
}

// Opens the menu at the lower left corner of the party field, in screen coordinates as QMenu
// expects. Does nothing on a form without a receiver menu.
void DocumentForm::ChooseReceiver()
{
    if (m_receiverMenu && m_party)
        m_receiverMenu->popup(m_party->mapToGlobal(QPoint(0, m_party->height())));
}

// The pickers leave the party's field in view.
void DocumentForm::PickReceiverEmployee() { basedata::OpenEmployeePicker(partyOpener(), partyPick(ReceiverKind::Employee)); }

// A picker of its own: an open browse "合作伙伴资料" never takes the pick.
void DocumentForm::PickReceiverPartner() { basedata::OpenPartnerPicker(partyOpener(), partyPick(ReceiverKind::Partner)); }

void DocumentForm::PickSupplier() { basedata::OpenPartnerPicker(partyOpener(), partyPick(ReceiverKind::Partner)); }

void DocumentForm::PickRequester() { basedata::OpenEmployeePicker(partyOpener(), partyPick(ReceiverKind::Employee)); }

// The widget handed to the pickers as their opener: the party field, or the form itself when there
// is none.
QWidget *DocumentForm::partyOpener() { return m_party ? static_cast<QWidget *>(m_party) : this; }

// The same for line pickers: the grid that will take the lines, or the form when the index names
// no grid.
QWidget *DocumentForm::linePickOpener(int gridIndex)
{
    if (grid::FlexGrid *g = lineGrid(gridIndex))
        return g;
    return this;
}

// Builds the callback that a picker runs with the chosen texts: code first, name second. An empty
// list leaves the party unchanged, and a list without a name gives an empty one.
PickerCallback DocumentForm::partyPick(ReceiverKind kind)
{
    // The picker may outlive the form; the guarded pointer turns null when the form is destroyed,
    // so a late pick is dropped instead of reaching freed memory.
    QPointer<DocumentForm> self(this);
    return [self, kind](const QStringList &texts) {
        if (self && !texts.isEmpty())
            self->SetDocumentReceiver(kind, texts.value(0), texts.value(1));
    };
}

// Sets kind, code and shown name as one unit. The code goes both into the member and into the
// field's Tag property, so a change to one of these has to be made to the other.
void DocumentForm::SetDocumentReceiver(ReceiverKind kind, const QString &code, const QString &name)
{
    if (!m_party)
        return;
    m_receiverKind = kind;
    m_receiverCode = code;
    m_party->setProperty("Tag", code);
    m_party->setText(name);
}

// Adds the cash field and the read-only amount left on account, which is computed as line total
// minus cash. No recomputation is connected here; a form that lets the user type cash has to
// connect its edits itself.
void DocumentForm::AddCashFields(bool cashReadOnly)
{
    m_cash = NewEdit(T("Edit_现金付款"), cashReadOnly);
    ui::SetNumberField(m_cash, ui::NumberInput{T("现金付款"), base::NumberRule::NotNegative, true, QString()});
    AddHeaderField(T("现金付款："), m_cash);
    m_onAccount = NewEdit(T("Edit_记账"), true);
    AddHeaderField(T("记  账："), m_onAccount);
}

// Buttons appear from left to right in the order of the calls. The handler must not be empty,
// since a click calls it without a test.
QPushButton *DocumentForm::AddButton(const QString &objectName, const QString &caption, std::function<void()> handler)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(objectName);
    b->setMinimumWidth(80);
    connect(b, &QPushButton::clicked, this, [handler = std::move(handler)] { handler(); });
    m_buttons->addWidget(b);
    return b;
}

void DocumentForm::AddButtonGap() { m_buttons->addStretch(1); }

// Both flags stick over several failures of one load, so a later, milder failure does not erase a
// lost session. Call this before any further database call, because the last outcome is what it
// reads.
void DocumentForm::NoteLoadFailure()
{
    m_loadFailed = true;
    // Noted after the failure's message box, the session it ended still
    // counts as lost (until another call opens a new one).
    m_loadCut = m_loadCut || MainConnection.LastOutcome().SessionEnded() || MainConnection.ConnectionLost();
}

// Nothing to reload by default; a form that loads a stored document overrides this.
void DocumentForm::ReloadForm() {}

QString DocumentForm::FormDocumentNumber() const { return m_number->text(); }

// Gate for actions that need a completely loaded document: true only when no load failure is
// noted. After a failure the answer is false even if the user agrees to reload and the reload
// succeeds, so the action must be started again on the fresh data.
bool DocumentForm::ConfirmLoadComplete()
{
    if (!m_loadFailed)
        return true;
    // The document by its number; a new one whose number was not drawn by
    // the window's title.
    const QString number = FormDocumentNumber().trimmed();
    const QString subject = number.isEmpty() ? m_title->text() : T("单据") + number;
    if (ui::MsgBox(IncompleteLoadText(subject, m_loadCut), QString(), ui::Icon::Question, ui::Buttons::YesNo, this)
        == ui::Answer::Yes) {
        // Cleared before the reload, so that a failure during it can set the flags again; clearing
        // them afterwards would hide that failure.
        m_loadFailed = false;
        m_loadCut = false;
        ReloadForm();
    }
    return false;
}

// Translates a gap in the draft into the widget to mark, and where needed a second widget to take
// the focus. A widget that the form does not have stays null.
void DocumentForm::FocusDraftGap(const EntryKind &kind, const DraftGap &gap)
{
    // An empty name is answered with null here because findChild treats a null name as matching
    // any child, which would mark an unrelated widget.
    const auto named = [this](const QString &name) { return name.isEmpty() ? nullptr : findChild<QWidget *>(name); };
    QWidget *field = nullptr;
    QWidget *focus = nullptr;
    switch (gap.field) {
    case DraftGap::None:
        return;
    case DraftGap::Number:
        field = m_number;
        break;
    case DraftGap::Warehouse:
        field = named(T("CB_仓库"));
        break;
    case DraftGap::ReceivingWarehouse:
        field = named(T("CB_收货仓"));
        break;
    case DraftGap::Party:
        // A picked party is chosen with its button; a combo directly.
        field = m_choosePartyButton ? static_cast<QWidget *>(m_party) : named(kind.partyControl);
        // The party field itself is read-only, so the focus goes to the button that can fill it;
        // with a combo this is null.
        focus = m_choosePartyButton;
        break;
    case DraftGap::Method:
        field = named(T("CB_方式"));
        break;
    case DraftGap::Lines:
        // The grid's add button is what brings the lines.
        field = gap.grid < kind.grids.size() ? named(kind.grids.at(gap.grid).addButton) : nullptr;
        // A grid without a named or existing add button is marked itself.
        if (!field)
            field = lineGrid(gap.grid);
        break;
    }
    ui::MarkMissingField(field, focus);
}

// Brings the user to one cell of a line. Row 0 holds the titles and is refused like any row past
// the end; when the title has no column, the row is still selected and the grid still gets the
// focus.
void DocumentForm::FocusLineCell(int gridIndex, int row, const QString &title)
{
    grid::FlexGrid *g = lineGrid(gridIndex);
    if (!g || row < 1 || row >= g->Rows())
        return;
    const int col = ColumnByTitle(title, gridIndex);
    g->Row(row);
    if (col >= 0) {
        g->Col(col);
        g->ShowCell(row, col);
    }
    g->view()->setFocus(Qt::OtherFocusReason);
}

// Places everything queued so far and creates one grid per frame name. Call it once, after the
// header fields and before anything that works on lines, since no grid exists earlier.
void DocumentForm::LayOutForm(const QStringList &frames, const QStringList &frameLabels, bool totals)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 6);
    body->setSpacing(6);
    body->addWidget(m_title);

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(6);
    form->setVerticalSpacing(6);
    int index = 0;
    for (const auto &[caption, widget] : m_fields) {
        auto *label = new QLabel(caption, this);
        label->setObjectName(QStringLiteral("Label_") + widget->objectName());
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(widget);
        // With three fields per row, field 4 (counting from 0) lands in row 1 and layout columns 2
        // and 3: 4 / 3 = 1, and (4 % 3) * 2 = 2.
        const int row = index / kFieldsPerRow;
        const int col = (index % kFieldsPerRow) * 2;
        form->addWidget(label, row, col);
        form->addWidget(widget, row, col + 1);
        ++index;
    }
    // Rounds up to the first row without fields: five fields occupy rows 0 and 1, and (5 + 2) / 3
    // = 2; six fields also give (6 + 2) / 3 = 2.
    const int remarkRow = (index + kFieldsPerRow - 1) / kFieldsPerRow;
    auto *remarkLabel = new QLabel(T("备  注："), this);
    remarkLabel->setObjectName(T("Label_Edit_备注"));
    remarkLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    remarkLabel->setBuddy(m_remark);
    form->addWidget(remarkLabel, remarkRow, 0);
    // Spans the five layout columns that the label leaves of the six.
    form->addWidget(m_remark, remarkRow, 1, 1, kFieldsPerRow * 2 - 1);
    for (int c = 0; c < kFieldsPerRow; ++c)
        form->setColumnStretch(c * 2 + 1, 1);
    body->addLayout(form);

    for (const QString &name : frames) {
        // Captions are matched to frames by position. A shorter or empty caption list is fine, as
        // value() answers an empty string past its end and no label is made.
        const QString caption = frameLabels.value(frames.indexOf(name));
        if (!caption.isEmpty()) {
            auto *label = new QLabel(caption, this);
            label->setObjectName(QStringLiteral("Label_") + name);
            body->addWidget(label);
        }
        auto *frame = new QFrame(this);
        frame->setObjectName(name);
        frame->setFrameShape(QFrame::StyledPanel);
        // The frames share a minimum height of 220: two frames get 110 each. The division is
        // reached only inside the loop, so the frame count is never zero here.
        frame->setMinimumHeight(220 / int(frames.size()));
        body->addWidget(frame, 1);
        auto *g = new grid::FlexGrid(frame);
        // The first grid is named plainly and the later ones are numbered from 2: DocumentGrid,
        // DocumentGrid2, DocumentGrid3.
        g->setObjectName(m_grids.empty() ? T("DocumentGrid") : T("DocumentGrid") + QString::number(m_grids.size() + 1));
        SetUpGrid(frame, *g, frame, 0);
        for (const NumberCell cell : {NumberCell::Quantity, NumberCell::Price})
            g->NumberColumn(ui::NumberCellInput(cell).name, ui::NumberCellInput(cell));
        m_gridFrames.push_back(frame);
        m_grids.push_back(g);
    }

    body->addLayout(m_buttons);
    outer->addLayout(body, 1);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(T("状态条1"));
    m_statusBar->setSizeGripEnabled(false);
    for (int part = 0; part < 2; ++part) {
        m_statusParts[part] = new QLabel(this);
        m_statusParts[part]->setObjectName(T("状态条1_") + QString::number(part));
        m_statusParts[part]->setMinimumWidth(200);
        // The part number doubles as the stretch factor: part 0 keeps its own width and part 1
        // takes the remaining space.
        m_statusBar->addWidget(m_statusParts[part], part);
        // The labels exist even when totals are not wanted, so showTotals can write to them
        // without a test.
        m_statusParts[part]->setVisible(totals);
    }
    outer->addWidget(m_statusBar);

    resize(780, 540);
}

// ---------------------------------------------------------------- grid cells

int DocumentForm::ColumnByTitle(const QString &title, int gridIndex) const
{
    // An unknown grid answers -1 like an unknown title, so callers need only one test.
    if (gridIndex < 0 || size_t(gridIndex) >= m_grids.size())
        return -1;
    const grid::FlexGrid *g = m_grids[size_t(gridIndex)];
    if (m_columnIndexes.size() < m_grids.size())
        m_columnIndexes.resize(m_grids.size());
    ColumnIndex &index = m_columnIndexes[size_t(gridIndex)];
    // The title index is rebuilt only after the grid's layout revision has moved; otherwise the
    // lookup is a single hash access. This matters because cells are read by title inside loops
    // over all rows.
    if (index.layout != g->LayoutRevision()) {
        index.columns.clear();
        for (int c = g->Cols() - 1; c >= 0; --c)
            index.columns.insert(g->TextMatrix(0, c), c); // the first column with a title wins
        index.layout = g->LayoutRevision();
    }
    return index.columns.value(title, -1);
}

// A missing column reads as an empty text, which CellNumber in turn counts as 0.
QString DocumentForm::cell(int row, const QString &title, int gridIndex) const
{
    const int col = ColumnByTitle(title, gridIndex);
    return col < 0 ? QString() : m_grids[size_t(gridIndex)]->TextMatrix(row, col);
}

// A title without a column is skipped silently, which lets the same code fill grids with different
// sets of columns.
void DocumentForm::setCell(int row, const QString &title, const QString &text, int gridIndex)
{
    const int col = ColumnByTitle(title, gridIndex);
    if (col >= 0)
        m_grids[size_t(gridIndex)]->TextMatrix(row, col, text);
}

void DocumentForm::autoSize(const QString &title, int gridIndex)
{
    const int col = ColumnByTitle(title, gridIndex);
    if (col >= 0 && !m_grids[size_t(gridIndex)]->ColHidden(col))
        m_grids[size_t(gridIndex)]->AutoSize(col);
}

// ---------------------------------------------------------------- line index and running totals

const LineRules &DocumentForm::rules(int gridIndex) const
{
    // A grid without rules of its own gets default ones. The object is static because a reference
    // to it is returned.
    static const LineRules none;
    return gridIndex >= 0 && size_t(gridIndex) < m_lineRules.size() ? m_lineRules[size_t(gridIndex)] : none;
}

// Grows the list to the number of grids on first use. The returned reference stays valid as long
// as no grid is added, because the list is not resized again.
DocumentForm::LineState &DocumentForm::lineState(int gridIndex)
{
    if (m_lineStates.size() < m_grids.size())
        m_lineStates.resize(m_grids.size());
    return m_lineStates[size_t(gridIndex)];
}

// Two picks with the same key belong to one line. The control character keeps code and batch
// apart: without it, code A1 with batch 2 and code A with batch 12 would both read A12. The code
// is trimmed, the batch is not.
QString DocumentForm::lineKey(int gridIndex, const QString &code, const QString &batch) const
{
    return rules(gridIndex).mergeByBatch ? code.trimmed() + QChar(0x1F) + batch : code.trimmed();
}

// Brings row index and sums up to date with the grid. When both revisions match the stored ones it
// returns at once; otherwise it scans all data rows.
void DocumentForm::refreshLineState(int gridIndex)
{
    grid::FlexGrid *g = lineGrid(gridIndex);
    if (!g)
        return;
    LineState &current = lineState(gridIndex);
    if (current.content == g->ContentRevision() && current.layout == g->LayoutRevision())
        return;
    // Collected in a fresh object and moved over at the end, so sums of the former content cannot
    // leak into the new ones.
    LineState state;
    const int codeCol = ColumnByTitle(kCode, gridIndex);
    const int batchCol = ColumnByTitle(kBatch, gridIndex);
    const int quantityCol = ColumnByTitle(kQuantity, gridIndex);
    const int amountCol = ColumnByTitle(kAmount, gridIndex);
    for (int r = 1; r < g->Rows(); ++r) {
        if (codeCol >= 0) {
            const QString key =
                lineKey(gridIndex, g->TextMatrix(r, codeCol), batchCol >= 0 ? g->TextMatrix(r, batchCol) : QString());
            // When a key occurs in several rows the first one is kept, and later picks are merged
            // into that row.
            if (!state.rows.contains(key))
                state.rows.insert(key, r);
        }
        if (quantityCol >= 0)
            state.quantity += CellNumber(g->TextMatrix(r, quantityCol));
        if (amountCol >= 0)
            state.amount += CellNumber(g->TextMatrix(r, amountCol));
    }
    state.content = g->ContentRevision();
    state.layout = g->LayoutRevision();
    current = std::move(state);
}

// Declares the index and sums current without a scan. Call it only after they were adjusted for
// every cell written since the last refresh; otherwise refreshLineState would take outdated sums
// as valid.
void DocumentForm::keepLineState(int gridIndex)
{
    if (grid::FlexGrid *g = lineGrid(gridIndex)) {
        LineState &state = lineState(gridIndex);
        state.content = g->ContentRevision();
        state.layout = g->LayoutRevision();
    }
}

// Totals of the first grid from the cached sums, or zeros when the form has no grid yet.
GridTotals DocumentForm::lineTotals()
{
    if (!documentGrid())
        return {};
    refreshLineState(0);
    const LineState &state = lineState(0);
    return {state.quantity, state.amount};
}

// Adds up a grid by a full scan without touching the cache, which is why it can be const. A
// missing quantity or amount column contributes 0.
GridTotals DocumentForm::SumDocumentGrid(int gridIndex) const
{
    GridTotals totals;
    const grid::FlexGrid *g = lineGrid(gridIndex);
    if (!g)
        return totals;
    const int quantityCol = ColumnByTitle(kQuantity, gridIndex);
    const int amountCol = ColumnByTitle(kAmount, gridIndex);
    for (int r = 1; r < g->Rows(); ++r) {
        if (quantityCol >= 0)
            totals.quantity += CellNumber(g->TextMatrix(r, quantityCol));
        if (amountCol >= 0)
            totals.amount += CellNumber(g->TextMatrix(r, amountCol));
    }
    return totals;
}

// Shows the totals of the first grid, whichever grid's change led here.
void DocumentForm::RecalcGridTotals() { showTotals(lineTotals()); }

// Writes quantity and amount to the status bar and, on forms with cash fields, the amount left on
// account: lines of 1250.5 with 200 in cash leave 1050.5.
void DocumentForm::showTotals(const GridTotals &totals)
{
    if (m_onAccount && m_cash)
        m_onAccount->setText((totals.amount - CellNumber(m_cash->text())).ToText());
    m_statusParts[0]->setText(T("数量：") + totals.quantity.ToText());
    m_statusParts[1]->setText(T("金额：") + ui::FormatNumber(totals.amount.ToText(), QStringLiteral("0#.##")));
}

QString DocumentForm::statusText(int panel) const
{
    return panel >= 0 && panel < 2 && m_statusParts[panel] ? m_statusParts[panel]->text() : QString();
}

// Recomputes the amount on account from the lines and the typed cash. Negative cash, or any cash
// while the lines add up to zero, is reset to "0".
void DocumentForm::RecalcOnAccountAmount()
{
    if (!m_cash || !m_onAccount)
        return;
    const GridTotals totals = SumDocumentGrid();
    const base::Decimal cash = CellNumber(m_cash->text());
    // The comparison with "0" ends the recursion: for cash of 50 and lines of 0 the first pass
    // writes "0", and the pass caused by that write skips this branch and sets the account amount.
    if ((cash.IsNegative() || totals.amount.IsZero()) && m_cash->text() != QLatin1String("0")) {
        m_cash->setText(QStringLiteral("0")); // comes back here with "0"
        return;
    }
    m_onAccount->setText((totals.amount - cash).ToText());
}

bool DocumentForm::NumberFieldsAccepted() { return ui::ReadNumberFields(this, this).has_value(); }

// Zero both when the form has no cash field and when the field's reading yields no number.
base::Decimal DocumentForm::CashAmount() const
{
    return m_cash ? ui::NumberFieldReading(m_cash).value.value_or(base::Decimal()) : base::Decimal();
}

// Appends the lines of all grids of the kind to the draft. The form must have a grid for each of
// them, and the draft's invoice, source number and production date must be filled beforehand,
// because lines may copy their batch from there.
void DocumentForm::ReadDraftLines(const EntryKind &kind, EntryDraft &draft) const
{
    for (int gridIndex = 0; gridIndex < int(kind.grids.size()); ++gridIndex) {
        const grid::FlexGrid *g = lineGrid(gridIndex);
        // The title row is not counted.
        draft.gridRows.push_back(g->Rows() - 1);
        for (int r = 1; r < g->Rows(); ++r) {
            EntryLine line;
            line.grid = gridIndex;
            // Grid and row are kept as shown on the form, so that a line of the draft can be
            // traced back to its cell, for instance with FocusLineCell.
            line.row = r;
            line.goods = cell(r, kCode, gridIndex);
            line.name = cell(r, kName, gridIndex).trimmed();
            line.quantity = cell(r, kQuantity, gridIndex);
            line.price = cell(r, kPrice, gridIndex);
            line.remark = cell(r, kLineRemark, gridIndex);
            // The kind decides where a line's batch comes from: one header value shared by all
            // lines, the line's own column, or nothing, which leaves it empty.
            switch (kind.grids.at(gridIndex).batch) {
            case LineBatch::HeaderInvoice:
                line.batch = draft.invoice;
                break;
            case LineBatch::LineColumn:
                line.batch = cell(r, kBatch, gridIndex);
                break;
            case LineBatch::SourceNumber:
                line.batch = draft.sourceNumber;
                break;
            case LineBatch::ProductionDate:
                line.batch = draft.productionDate;
                break;
            case LineBatch::None:
                break;
            }
            draft.lines.push_back(line);
        }
    }
}

// ---------------------------------------------------------------- print

void DocumentForm::PrintDocumentGrid(const QString &title)
{
    if (grid::FlexGrid *g = documentGrid())
        ExportGridReport(*g, title, QString(), false, true);
}

// ---------------------------------------------------------------- lines

void DocumentForm::SetLineRules(const LineRules &rules, int gridIndex)
{
    // May be called again to change a grid's rules: the handlers look the rules up at each event,
    // so new ones take effect without reconnecting.
    grid::FlexGrid *g = lineGrid(gridIndex);
    if (!g)
        return;
    if (m_lineRules.size() < m_grids.size())
        m_lineRules.resize(m_grids.size());
    m_lineRules[size_t(gridIndex)] = rules;
    lineState(gridIndex) = LineState(); // its keys follow the rules
    // A grid that is not editable gets none of the handlers below, including the formatting after
    // a data refresh.
    if (!rules.editable)
        return;
    if (m_lineEventsWired.size() < m_grids.size())
        m_lineEventsWired.resize(m_grids.size());
    // Connecting twice would run each handler twice per event, so a stock warning could appear a
    // second time. The connections are direct because BeforeEdit expects its cancel flag to be set
    // before the signal returns.
    if (m_lineEventsWired[size_t(gridIndex)])
        return;
    m_lineEventsWired[size_t(gridIndex)] = true;
    // Each grid's events carry their grid.
    connect(g, &grid::FlexGrid::BeforeEdit, this,
            [this, gridIndex](int row, int col, bool &cancel) { AllowDocumentCellEdit(row, col, cancel, gridIndex); },
            Qt::DirectConnection);
    connect(g, &grid::FlexGrid::AfterEdit, this,
            [this, gridIndex](int row, int col) {
                // The number check comes first; when it answers false, amount and totals are not
                // recomputed for this edit.
                if (!KeepTypedNumber(row, col, gridIndex))
                    return;
                if (this->rules(gridIndex).limitToStock)
                    ClampLineToStock(row, col, gridIndex);
                else
                    RecalcDocumentLine(row, col, gridIndex);
            },
            Qt::DirectConnection);
    connect(g, &grid::FlexGrid::AfterDataRefresh, this, [this, gridIndex] { FormatBoundDocumentGrid(gridIndex); },
            Qt::DirectConnection);
}

bool DocumentForm::isDataCell(int row, int col, int gridIndex) const
{
    const grid::FlexGrid *g = lineGrid(gridIndex);
    return g && row >= 1 && row < g->Rows() && col >= 0 && col < g->Cols();
}

// Rewrites the line numbers from 1 upward. Without a line number column, or without a grid, the
// column is -1 and nothing happens.
void DocumentForm::renumberRows(int gridIndex)
{
    grid::FlexGrid *g = lineGrid(gridIndex);
    const int col = ColumnByTitle(kLineNumber, gridIndex);
    if (col == 0) {
        RenumberGridRows(*g);
        return;
    }
    if (col > 0)
        for (int r = 1; r < g->Rows(); ++r)
            g->TextMatrix(r, col, QString::number(r));
}

// Amount is price times quantity, so 2.5 times 4 gives 10; an empty or unreadable cell counts as
// 0. Totals are left to the caller.
void DocumentForm::recalcLineAmount(int row, int gridIndex)
{
    if (ColumnByTitle(kAmount, gridIndex) < 0)
        return;
    setCell(row, kAmount,
            (CellNumber(cell(row, kPrice, gridIndex)) * CellNumber(cell(row, kQuantity, gridIndex))).ToText(),
            gridIndex);
}

void DocumentForm::AddPickedGoodsRow(const QStringList &texts, int gridIndex) { addPickedRow(texts, gridIndex); }

void DocumentForm::AddPickedStockRow(const QStringList &texts, int gridIndex) { addPickedRow(texts, gridIndex); }

// Takes one pick into the grid, either by raising the quantity of the row with the same key or by
// appending a row. The texts are positional: 0 code, 1 name, 2 specification, 3 unit, 4 price, 6
// batch, 7 quantity, 8 remark or stock text.
void DocumentForm::addPickedRow(const QStringList &picked, int gridIndex)
{
    grid::FlexGrid *g = lineGrid(gridIndex);
    if (!g)
        return;
    const LineRules &lineRules = rules(gridIndex);
    // Padded with empty texts so that the fixed positions below can be read from a shorter pick
    // too.
    QStringList texts = picked;
    while (texts.size() < basedata::kGoodsPickTexts)
        texts << QString();
    const QString code = texts.at(0).trimmed();
    const QString quantity = texts.at(7);
    const QString batch = texts.at(6);
    const auto cellOf = [this, gridIndex](int row, const QString &title) { return cell(row, title, gridIndex); };
    const auto setCellOf = [this, gridIndex](int row, const QString &title, const QString &text) {
        setCell(row, title, text, gridIndex);
    };
    const auto quantityAndAmount = [&cellOf](int row) {
        return std::pair{CellNumber(cellOf(row, kQuantity)), CellNumber(cellOf(row, kAmount))};
    };

    // Must run before the first write: the changes below are added to these sums as differences,
    // which is only right if they match the grid at this point.
    refreshLineState(gridIndex);
    LineState &state = lineState(gridIndex);
    const QString key = lineKey(gridIndex, code, batch);
    if (const auto found = state.rows.constFind(key); found != state.rows.constEnd()) {
        const int r = *found;
        // The goods are already listed; without a quantity to add, or under rules that do not add,
        // the pick changes nothing.
        if (quantity.isEmpty() || !lineRules.mergeAddsQuantity)
            return;
        // Sums are moved by the difference of the row: at price 3, raising the quantity from 2 to
        // 5 lifts the amount from 6 to 15, so the sums grow by 3 and 9.
        const auto [quantityBefore, amountBefore] = quantityAndAmount(r);
        setCellOf(r, kQuantity, (CellNumber(cellOf(r, kQuantity)) + CellNumber(quantity)).ToText());
        // The row keeps its own price: amount, totals and the saved 记账 agree.
        recalcLineAmount(r, gridIndex);
        const auto [quantityAfter, amountAfter] = quantityAndAmount(r);
        state.quantity += quantityAfter - quantityBefore;
        state.amount += amountAfter - amountBefore;
        // Stamped before the totals are shown, since they start with a refresh that would
        // otherwise scan the whole grid again.
        keepLineState(gridIndex);
        if (lineRules.totals)
            RecalcGridTotals();
        return;
    }

    // The old row count is both the index and the line number of the new row, because row 0 holds
    // the titles: with two lines the count is 3, and the new line is number 3.
    const int r = g->Rows();
    g->Rows(r + 1);
    setCellOf(r, kLineNumber, QString::number(r));
    setCellOf(r, kCode, texts.at(0));
    setCellOf(r, kName, texts.at(1));
    setCellOf(r, T("规格"), texts.at(2));
    setCellOf(r, T("单位"), texts.at(3));
    setCellOf(r, kQuantity, quantity);
    setCellOf(r, kPrice, texts.at(4));
    if (!quantity.isEmpty())
        recalcLineAmount(r, gridIndex);
    if (lineRules.stockBatches) {
        setCellOf(r, kBatch, batch);
        const QString separator = basedata::StockRemarkSeparator();
        const QString stockText = texts.at(8);
        // Stock picks carry the stock and an optional remark in one text. If 12 stands before the
        // separator and "blue" after it, the stock cell gets 12 and the remark "blue"; without a
        // separator the whole text is the stock.
        const int at = stockText.indexOf(separator);
        setCellOf(r, kStock, at < 0 ? stockText : stockText.left(at));
        if (at >= 0 && lineRules.remarkFromPick)
            setCellOf(r, kLineRemark, stockText.mid(at + separator.size()));
    } else if (lineRules.remarkFromPick) {
        setCellOf(r, kLineRemark, texts.at(8));
    }
    // The new row goes into the index and the sums.
    if (ColumnByTitle(kCode, gridIndex) >= 0)
        state.rows.insert(lineKey(gridIndex, cellOf(r, kCode), cellOf(r, kBatch)), r);
    // Read back from the grid rather than taken from the pick, so the sums equal what a full scan
    // would find.
    const auto [quantityAdded, amountAdded] = quantityAndAmount(r);
    state.quantity += quantityAdded;
    state.amount += amountAdded;
    keepLineState(gridIndex);
    if (!quantity.isEmpty() && lineRules.totals)
        RecalcGridTotals();
    if (lineRules.autoSizePrices) {
        // The first row fits the columns to their titles and itself; later
        // rows only widen them where their texts are longer.
        for (const QString &title : {kPrice, kAmount}) {
            const int col = ColumnByTitle(title, gridIndex);
            if (col < 0 || g->ColHidden(col))
                continue;
            if (r == 1)
                g->AutoSize(col);
            else
                g->WidenToFit(col, r);
        }
    }
}

void DocumentForm::DeleteDocumentRow(int gridIndex)
{
    grid::FlexGrid *g = lineGrid(gridIndex);
    // Only a data row: the title row cannot go.
    if (!g || g->Row() < 1 || g->Row() >= g->Rows())
        return;
    // Remembered before the question is asked, so the row removed is the one that was selected
    // when deletion was requested.
    const int row = g->Row();
    if (rules(gridIndex).askBeforeDelete
        && ui::MsgBox(T("是否要删除选中的项目"), QString(), ui::Icon::Question, ui::Buttons::YesNo, this) != ui::Answer::Yes)
        return;
    g->RemoveItem(row);
    // Follows the removal so that the numbers close the gap; the row index and sums are not
    // adjusted here and are left to the next refresh.
    renumberRows(gridIndex);
    if (rules(gridIndex).totals && rules(gridIndex).totalsAfterDelete)
        RecalcGridTotals();
}

// Permits edits only in data cells under the titles the rules list. It sets the cancel flag but
// never clears it, so a refusal by another handler stands. For a permitted cell the present text
// is stored for KeepTypedNumber.
void DocumentForm::AllowDocumentCellEdit(int row, int col, bool &cancel, int gridIndex)
{
    if (!isDataCell(row, col, gridIndex)
        || !rules(gridIndex).editableTitles.contains(lineGrid(gridIndex)->TextMatrix(0, col)))
        cancel = true;
    else
        m_textBeforeEdit = lineGrid(gridIndex)->TextMatrix(row, col);
}

// Hands the cell and its text from before the edit to the number check. Cells outside the data
// count as accepted, as the recalculation routines test for them again.
bool DocumentForm::KeepTypedNumber(int row, int col, int gridIndex)
{
    if (!isDataCell(row, col, gridIndex))
        return true;
    return grid::KeepTypedNumberCell(*lineGrid(gridIndex), row, col, m_textBeforeEdit, true, this);
}

// Only quantity and price influence the amount, so edits under other titles end here.
void DocumentForm::RecalcDocumentLine(int row, int col, int gridIndex)
{
    if (!isDataCell(row, col, gridIndex))
        return;
    const QString title = lineGrid(gridIndex)->TextMatrix(0, col);
    if (title != kQuantity && title != kPrice)
        return;
    recalcLineAmount(row, gridIndex);
    if (rules(gridIndex).totals)
        RecalcGridTotals();
    if (rules(gridIndex).autoSizePrices)
        autoSize(kAmount, gridIndex);
}

// Counterpart of RecalcDocumentLine for lines that may not exceed the stock. A price edit checks
// the quantity as well, so a line that was already too high is lowered then.
void DocumentForm::ClampLineToStock(int row, int col, int gridIndex)
{
    if (!isDataCell(row, col, gridIndex))
        return;
    const QString title = lineGrid(gridIndex)->TextMatrix(0, col);
    if (title != kQuantity && title != kPrice)
        return;
    // With a stock of 12, a typed 15 brings the message and becomes 12, while exactly 12 passes. A
    // grid without a stock column is not limited.
    if (ColumnByTitle(kStock, gridIndex) >= 0
        && CellNumber(cell(row, kQuantity, gridIndex)) > CellNumber(cell(row, kStock, gridIndex))) {
        ui::MsgBox(T("现有库存不足,系统将自动设置成现有数量!"), QString(), ui::Icon::Warning, ui::Buttons::OK, this);
        setCell(row, kQuantity, cell(row, kStock, gridIndex), gridIndex);
    }
    // Computed after the limit was applied, so the amount belongs to the quantity that remains in
    // the row.
    recalcLineAmount(row, gridIndex);
    if (rules(gridIndex).totals)
        RecalcGridTotals();
    if (rules(gridIndex).autoSizePrices)
        autoSize(kAmount, gridIndex);
}

// Hides the stock column, which stays readable by title for ClampLineToStock, and strips currency
// marks from the column formats.
void DocumentForm::FormatBoundDocumentGrid(int gridIndex)
{
    grid::FlexGrid *g = lineGrid(gridIndex);
    if (!g)
        return;
    for (int c = 0; c < g->Cols(); ++c) {
        if (g->TextMatrix(0, c) == kStock)
            g->ColHidden(c, true);
        QString format = g->ColFormat(c);
        format.remove(QLatin1Char('$'));
        format.remove(QStringLiteral("Currency"));
        g->ColFormat(c, format);
    }
}

// Appends the query's rows below the lines already in the grid. Fields are matched to columns by
// position, so the query must select them in the grid's column order. False means the query
// failed, after the user was told and with the grid unchanged.
bool DocumentForm::LoadSourceLines(const QString &sql, int gridIndex)
{
    grid::FlexGrid *g = lineGrid(gridIndex);
    if (!g)
        return true;
    db::Recordset lines;
    NewRecordset(lines);
    QueryText = sql;
    if (!lines.Open(sql)) {
        ShowQueryFailure(MainConnection);
        return false;
    }
    // Surplus fields or columns are ignored: eight fields in a grid of six columns fill six cells
    // per row.
    const int cols = std::min(lines.FieldCount(), g->Cols());
    for (lines.MoveFirst(); !lines.Eof(); lines.MoveNext()) {
        const int r = g->Rows();
        g->Rows(r + 1);
        for (int c = 0; c < cols; ++c)
            g->TextMatrix(r, c, lines.Fields(c).ToText());
    }
    lines.Close();
    FormatBoundDocumentGrid(gridIndex);
    // Comes after the copying, so that the numbers run on from the existing lines whatever the
    // query delivered in that column.
    renumberRows(gridIndex);
    if (rules(gridIndex).totals)
        RecalcGridTotals();
    return true;
}
