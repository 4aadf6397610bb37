#include "documents/entrywindow.h"

#include "basedata/employeepicker.h"

#include "basedata/goodspicker.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/ui/numberformat.h"
#include "components/ui/windowregistry.h"
#include "core/controlfill.h"
#include "core/dataaccess.h"
#include "core/gridsetup.h"
#include "core/loginrecord.h"
#include "core/numbering.h"
#include "core/showtime.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QString T(const char *utf8) { return QString::fromUtf8(utf8); }

const QString kQuantity = T("数量");
const QString kPrice = T("单价");
const QString kAmount = T("金额");
const QString kBatch = T("发票号");
const QString kLineRemark = T("摘要");
const QString kStock = T("库存数量");
const QString kCode = T("编号");
const QString kName = T("名称");
const QString kLineNumber = T("行号");

constexpr double kTolerance = 0.0000001;

} // namespace

QString EntryNumberText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    const double magnitude = std::fabs(value);
    const int integerDigits = magnitude < 1 ? 1 : int(std::floor(std::log10(magnitude))) + 1;
    QString text = QString::number(value, 'f', std::max(0, 15 - integerDigits));
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

EntryWindow::EntryWindow(const EntryKind &kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    setWindowFlag(Qt::Window);
    setObjectName(kind.windowClass);
    setWindowTitle(kind.caption);
    buildWindow();
    InitEntryWindow();
}

EntryWindow::~EntryWindow()
{
    // The prefill belongs to one window: the next one starts empty.
    if (m_kind.sourceQuery)
        m_kind.sourceQuery->clear();
}

void EntryWindow::buildWindow()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 6);
    body->setSpacing(6);

    m_title = new QLabel(m_kind.titleLabel, this);
    m_title->setObjectName(T("标签7"));
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_title->font();
    titleFont.setPointSize(titleFont.pointSize() + 8);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    body->addWidget(m_title);

    const auto edit = [this](const QString &name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    const auto combo = [this](const QString &name) {
        auto *c = new QComboBox(this);
        c->setObjectName(name);
        c->setMinimumWidth(150);
        return c;
    };

    std::vector<std::pair<QString, QWidget *>> fields;
    m_number = edit(T("Edit_单号"));
    fields.emplace_back(T("单据号："), m_number);
    m_handler = edit(T("Edit_经手人"));
    m_handler->setReadOnly(true);
    fields.emplace_back(T("经手人："), m_handler);
    m_date = new QDateEdit(QDate::currentDate(), this);
    m_date->setObjectName(T("Time_日期"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    fields.emplace_back(T("日  期："), m_date);

    if (m_kind.hasWarehouse) {
        m_warehouse = combo(T("CB_仓库"));
        fields.emplace_back(m_kind.warehouseLabel, m_warehouse);
    }
    if (!m_kind.receivingWarehouseLabel.isEmpty()) {
        m_receivingWarehouse = combo(T("CB_收货仓"));
        fields.emplace_back(m_kind.receivingWarehouseLabel, m_receivingWarehouse);
    }
    if (m_kind.party == PartyField::SupplierCombo) {
        m_supplier = combo(m_kind.partyControl);
        fields.emplace_back(m_kind.partyLabel, m_supplier);
    } else if (m_kind.party == PartyField::Receiver) {
        auto *box = new QWidget(this);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        m_receiver = edit(m_kind.partyControl);
        m_receiver->setReadOnly(true);
        row->addWidget(m_receiver, 1);
        m_chooseReceiver = new QPushButton(QStringLiteral("..."), this);
        m_chooseReceiver->setObjectName(T("Button_选择收货方"));
        m_chooseReceiver->setFixedWidth(28);
        row->addWidget(m_chooseReceiver);
        fields.emplace_back(m_kind.partyLabel, box);

        m_receiverMenu = new QMenu(this);
        m_receiverMenu->setObjectName(T("Menu_收货方"));
        QAction *employee = m_receiverMenu->addAction(T("内部人员"));
        employee->setObjectName(T("内部人员"));
        QAction *partner = m_receiverMenu->addAction(T("合作伙伴"));
        partner->setObjectName(T("合作伙伴"));
        connect(m_chooseReceiver, &QPushButton::clicked, this, [this] { ChooseReceiver(); });
        connect(employee, &QAction::triggered, this, [this] { PickReceiverEmployee(); });
        connect(partner, &QAction::triggered, this, [this] { PickReceiverPartner(); });
    }
    if (m_kind.method == MethodField::Combo) {
        m_method = combo(T("CB_方式"));
        fields.emplace_back(T("方  式："), m_method);
    }
    if (m_kind.hasInvoice) {
        m_invoice = edit(T("Edit_发票号"));
        fields.emplace_back(T("发票号："), m_invoice);
    }
    if (m_kind.hasCash) {
        m_cash = edit(T("Edit_现金付款"));
        fields.emplace_back(T("现金付款："), m_cash);
        m_onAccount = edit(T("Edit_记账"));
        m_onAccount->setReadOnly(true);
        fields.emplace_back(T("记  账："), m_onAccount);
        connect(m_cash, &QLineEdit::textChanged, this, [this] { RecalcOnAccountAmount(); });
    }

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(6);
    form->setVerticalSpacing(6);
    constexpr int kPerRow = 3;
    int index = 0;
    for (const auto &[caption, widget] : fields) {
        auto *label = new QLabel(caption, this);
        label->setObjectName(QStringLiteral("Label_") + widget->objectName());
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(widget);
        const int row = index / kPerRow;
        const int col = (index % kPerRow) * 2;
        form->addWidget(label, row, col);
        form->addWidget(widget, row, col + 1);
        ++index;
    }
    m_remark = edit(T("Edit_备注"));
    const int remarkRow = (index + kPerRow - 1) / kPerRow;
    auto *remarkLabel = new QLabel(T("备  注："), this);
    remarkLabel->setObjectName(T("Label_Edit_备注"));
    remarkLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addWidget(remarkLabel, remarkRow, 0);
    form->addWidget(m_remark, remarkRow, 1, 1, kPerRow * 2 - 1);
    for (int c = 0; c < kPerRow; ++c)
        form->setColumnStretch(c * 2 + 1, 1);
    body->addLayout(form);

    m_gridFrame = new QFrame(this);
    m_gridFrame->setObjectName(T("外形框1"));
    m_gridFrame->setFrameShape(QFrame::StyledPanel);
    m_gridFrame->setMinimumHeight(220);
    body->addWidget(m_gridFrame, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const auto button = [this, buttons](const QString &caption, auto handler) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QStringLiteral("Button_") + caption);
        b->setMinimumWidth(80);
        connect(b, &QPushButton::clicked, this, handler);
        buttons->addWidget(b);
        return b;
    };
    button(T("添加"), [this] { AddDocumentLines(); });
    button(T("删除"), [this] { DeleteDocumentRow(); });
    buttons->addStretch(1);
    button(T("保存"), [this] { SaveDocument(); });
    button(T("打印"), [this] { PrintDocumentGrid(); });
    body->addLayout(buttons);
    outer->addLayout(body, 1);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(T("状态条1"));
    m_statusBar->setSizeGripEnabled(false);
    for (int part = 0; part < 2; ++part) {
        m_statusParts[part] = new QLabel(this);
        m_statusParts[part]->setObjectName(T("状态条1_") + QString::number(part));
        m_statusParts[part]->setMinimumWidth(200);
        m_statusBar->addWidget(m_statusParts[part], part);
    }
    outer->addWidget(m_statusBar);

    resize(780, 540);
}

void EntryWindow::setUpGrid()
{
    m_grid = new grid::FlexGrid(m_gridFrame);
    m_grid->setObjectName(T("DocumentGrid"));
    SetUpGrid(m_gridFrame, *m_grid, m_gridFrame, 0);
    connect(m_grid, &grid::FlexGrid::BeforeEdit, this,
            [this](int row, int col, bool &cancel) { AllowDocumentCellEdit(row, col, cancel); }, Qt::DirectConnection);
    connect(m_grid, &grid::FlexGrid::AfterEdit, this,
            [this](int row, int col) {
                if (m_kind.limitToStock)
                    ClampLineToStock(row, col);
                else
                    RecalcDocumentLine(row, col);
            },
            Qt::DirectConnection);
    connect(m_grid, &grid::FlexGrid::AfterDataRefresh, this, [this] { FormatBoundDocumentGrid(); },
            Qt::DirectConnection);

    m_grid->ExtendLastCol(true);
    m_grid->Editable(int(grid::EditKeyboardMouse));
    m_grid->Clear();
    const LineLayout &layout = m_kind.grids.isEmpty() ? InboundLineLayout() : m_kind.grids.first();
    m_grid->FormatString(layout.titles.join(QLatin1Char('|')));
    for (int c = 0; c < layout.widths.size() && c < m_grid->Cols(); ++c) {
        m_grid->ColWidth(c, layout.widths.at(c) * 15);
        if (layout.widths.at(c) == 0)
            m_grid->ColHidden(c, true);
    }
    if (m_kind.priceFormat)
        FormatPriceColumns(*m_grid, 2, true);
}

void EntryWindow::InitEntryWindow()
{
    if (m_kind.restoreDate)
        RestoreDocumentDate(m_date);
    setUpGrid();
    RenewDocumentNumber();
    m_handler->setText(登录信息.员工.名称);
    if (m_kind.sourceQuery && !m_kind.sourceQuery->isEmpty())
        LoadSourceLines(*m_kind.sourceQuery);
    else
        RecalcGridTotals();
}

void EntryWindow::RenewDocumentNumber()
{
    const QString number = NextDocumentNumber(m_kind.counterName,
                                              m_kind.prefix + QDate::currentDate().toString(QStringLiteral("yyMMdd")),
                                              3, m_kind.numberTable, true, kCode);
    if (number.isEmpty())
        ShowNumberFailure(m_kind.counterName);
    m_number->setText(number);
}

void EntryWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_choicesLoaded)
        LoadDocumentChoices();
}

void EntryWindow::LoadDocumentChoices()
{
    m_choicesLoaded = true;
    if (m_warehouse)
        FillComboFromTable(m_warehouse,
                           T("SELECT 仓库信息.编号, 仓库信息.名称 FROM 仓库查看权限 INNER JOIN 仓库信息 ON "
                             "仓库查看权限.仓库编号 = 仓库信息.编号 WHERE (仓库查看权限.员工编号 =")
                               + db::SqlQuote(登录信息.员工.编号) + QLatin1Char(')'),
                           1);
    if (m_receivingWarehouse)
        FillComboFromTable(m_receivingWarehouse, T("仓库信息"));
    if (m_supplier)
        FillComboFromTable(m_supplier, T("供应商信息"));
    if (m_method)
        FillComboFromTable(m_method,
                           T("SELECT [编号],[名称] FROM [操作方式] where 类型=") + QString::number(m_kind.methodType)
                               + T(" order by ID"),
                           1);
}

QString EntryWindow::comboCode(const QComboBox *combo) const
{
    if (!combo || combo->currentIndex() < 0)
        return QStringLiteral("-1");
    return QString::number(combo->currentData(kItemDataRole).toInt());
}

// ---------------------------------------------------------------- grid cells

int EntryWindow::ColumnByTitle(const QString &title) const
{
    if (!m_grid)
        return -1;
    for (int c = 0; c < m_grid->Cols(); ++c)
        if (m_grid->TextMatrix(0, c) == title)
            return c;
    return -1;
}

QString EntryWindow::cell(int row, const QString &title) const
{
    const int col = ColumnByTitle(title);
    return col < 0 ? QString() : m_grid->TextMatrix(row, col);
}

void EntryWindow::setCell(int row, const QString &title, const QString &text)
{
    const int col = ColumnByTitle(title);
    if (col >= 0)
        m_grid->TextMatrix(row, col, text);
}

void EntryWindow::autoSize(const QString &title)
{
    const int col = ColumnByTitle(title);
    if (col >= 0 && !m_grid->ColHidden(col))
        m_grid->AutoSize(col);
}

void EntryWindow::renumberRows()
{
    const int col = ColumnByTitle(kLineNumber);
    if (col == 0) {
        RenumberGridRows(*m_grid);
        return;
    }
    if (col > 0)
        for (int r = 1; r < m_grid->Rows(); ++r)
            m_grid->TextMatrix(r, col, QString::number(r));
}

void EntryWindow::recalcLineAmount(int row)
{
    if (ColumnByTitle(kAmount) < 0)
        return;
    setCell(row, kAmount, EntryNumberText(db::ToNumber(cell(row, kPrice)) * db::ToNumber(cell(row, kQuantity))));
}

// ---------------------------------------------------------------- lines

void EntryWindow::AddDocumentLines()
{
    if (m_kind.pick == PickSource::StockBatches)
        PickStockForDocument();
    else
        PickGoodsForDocument();
}

void EntryWindow::PickGoodsForDocument()
{
    QPointer<EntryWindow> self(this);
    basedata::OpenGoodsPicker(this, [self](const QStringList &texts) {
        if (self)
            self->AddPickedGoodsRow(texts);
    });
}

void EntryWindow::PickStockForDocument()
{
    const QString warehouse = comboCode(m_warehouse);
    if (warehouse == QLatin1String("-1")) {
        ui::MsgBox(m_kind.texts.noWarehouse, QString(), ui::Icon::Information, ui::Buttons::OK, this);
        return;
    }
    QPointer<EntryWindow> self(this);
    basedata::OpenGoodsPicker(
        this,
        [self](const QStringList &texts) {
            if (self)
                self->AddPickedStockRow(texts);
        },
        warehouse);
}

void EntryWindow::AddPickedGoodsRow(const QStringList &texts) { addPickedRow(texts); }

void EntryWindow::AddPickedStockRow(const QStringList &texts) { addPickedRow(texts); }

void EntryWindow::addPickedRow(const QStringList &picked)
{
    QStringList texts = picked;
    while (texts.size() < basedata::kGoodsPickTexts)
        texts << QString();
    const QString code = texts.at(0).trimmed();
    const QString quantity = texts.at(7);
    const QString batch = texts.at(6);
    const bool batches = m_kind.pick == PickSource::StockBatches;

    for (int r = 1; r < m_grid->Rows(); ++r) {
        if (cell(r, kCode).trimmed() != code)
            continue;
        if (m_kind.mergeByBatch && cell(r, kBatch) != batch)
            continue;
        if (quantity.isEmpty() || !m_kind.mergeAddsQuantity)
            return;
        setCell(r, kQuantity, EntryNumberText(db::ToNumber(cell(r, kQuantity)) + db::ToNumber(quantity)));
        // The row keeps its own price: amount, totals and the saved 记账 agree.
        recalcLineAmount(r);
        RecalcGridTotals();
        return;
    }

    const int r = m_grid->Rows();
    m_grid->Rows(r + 1);
    setCell(r, kLineNumber, QString::number(r));
    setCell(r, kCode, texts.at(0));
    setCell(r, kName, texts.at(1));
    setCell(r, T("规格"), texts.at(2));
    setCell(r, T("单位"), texts.at(3));
    setCell(r, kQuantity, quantity);
    setCell(r, kPrice, texts.at(4));
    if (!quantity.isEmpty()) {
        recalcLineAmount(r);
        RecalcGridTotals();
    }
    if (batches) {
        setCell(r, kBatch, batch);
        const QString separator = basedata::StockRemarkSeparator();
        const QString stockText = texts.at(8);
        const int at = stockText.indexOf(separator);
        setCell(r, kStock, at < 0 ? stockText : stockText.left(at));
        if (at >= 0 && m_kind.remarkFromPick)
            setCell(r, kLineRemark, stockText.mid(at + separator.size()));
    } else if (m_kind.remarkFromPick) {
        setCell(r, kLineRemark, texts.at(8));
    }
    if (m_kind.autoSizePrices) {
        autoSize(kPrice);
        autoSize(kAmount);
    }
}

void EntryWindow::DeleteDocumentRow()
{
    // Only a data row: the title row cannot go.
    const int row = m_grid->Row();
    if (row < 1 || row >= m_grid->Rows())
        return;
    if (ui::MsgBox(T("是否要删除选中的项目"), QString(), ui::Icon::Question, ui::Buttons::YesNo, this) != ui::Answer::Yes)
        return;
    m_grid->RemoveItem(row);
    renumberRows();
    if (m_kind.totalsAfterDelete)
        RecalcGridTotals();
}

void EntryWindow::AllowDocumentCellEdit(int row, int col, bool &cancel)
{
    if (row < 1 || col < 0 || col >= m_grid->Cols() || !m_kind.editableTitles.contains(m_grid->TextMatrix(0, col)))
        cancel = true;
}

void EntryWindow::RecalcDocumentLine(int row, int col)
{
    if (row < 1 || row >= m_grid->Rows() || col < 0 || col >= m_grid->Cols())
        return;
    const QString title = m_grid->TextMatrix(0, col);
    if (title != kQuantity && title != kPrice)
        return;
    recalcLineAmount(row);
    RecalcGridTotals();
    autoSize(kAmount);
}

void EntryWindow::ClampLineToStock(int row, int col)
{
    if (row < 1 || row >= m_grid->Rows() || col < 0 || col >= m_grid->Cols())
        return;
    const QString title = m_grid->TextMatrix(0, col);
    if (title != kQuantity && title != kPrice)
        return;
    if (ColumnByTitle(kStock) >= 0
        && db::ToNumber(cell(row, kQuantity)) - db::ToNumber(cell(row, kStock)) > kTolerance) {
        ui::MsgBox(T("现有库存不足,系统将自动设置成现有数量!"), QString(), ui::Icon::Warning, ui::Buttons::OK, this);
        setCell(row, kQuantity, cell(row, kStock));
    }
    recalcLineAmount(row);
    RecalcGridTotals();
    autoSize(kAmount);
}

void EntryWindow::FormatBoundDocumentGrid()
{
    for (int c = 0; c < m_grid->Cols(); ++c) {
        if (m_grid->TextMatrix(0, c) == kStock)
            m_grid->ColHidden(c, true);
        QString format = m_grid->ColFormat(c);
        format.remove(QLatin1Char('$'));
        format.remove(QStringLiteral("Currency"));
        m_grid->ColFormat(c, format);
    }
}

void EntryWindow::LoadSourceLines(const QString &sql)
{
    db::Recordset lines;
    NewRecordset(lines);
    QueryText = sql;
    if (!lines.Open(sql)) {
        ShowQueryFailure(MainConnection);
        return;
    }
    const int cols = std::min(lines.FieldCount(), m_grid->Cols());
    for (lines.MoveFirst(); !lines.Eof(); lines.MoveNext()) {
        const int r = m_grid->Rows();
        m_grid->Rows(r + 1);
        for (int c = 0; c < cols; ++c)
            m_grid->TextMatrix(r, c, lines.Fields(c).ToText());
    }
    lines.Close();
    FormatBoundDocumentGrid();
    renumberRows();
    RecalcGridTotals();
}

// ---------------------------------------------------------------- totals

GridTotals EntryWindow::SumDocumentGrid() const
{
    GridTotals totals;
    const int quantityCol = ColumnByTitle(kQuantity);
    const int amountCol = ColumnByTitle(kAmount);
    for (int r = 1; r < m_grid->Rows(); ++r) {
        if (quantityCol >= 0)
            totals.quantity += db::ToNumber(m_grid->TextMatrix(r, quantityCol));
        if (amountCol >= 0)
            totals.amount += db::ToNumber(m_grid->TextMatrix(r, amountCol));
    }
    return totals;
}

void EntryWindow::RecalcGridTotals()
{
    const GridTotals totals = SumDocumentGrid();
    if (m_onAccount)
        m_onAccount->setText(EntryNumberText(totals.amount - db::ToNumber(m_cash->text())));
    m_statusParts[0]->setText(T("数量：") + EntryNumberText(totals.quantity));
    m_statusParts[1]->setText(T("金额：") + ui::FormatNumber(EntryNumberText(totals.amount), QStringLiteral("0#.##")));
}

void EntryWindow::RecalcOnAccountAmount()
{
    if (!m_cash || !m_onAccount)
        return;
    const GridTotals totals = SumDocumentGrid();
    const double cash = db::ToNumber(m_cash->text());
    if ((cash < -kTolerance || std::fabs(totals.amount) <= kTolerance) && m_cash->text() != QLatin1String("0")) {
        m_cash->setText(QStringLiteral("0")); // comes back here with "0"
        return;
    }
    m_onAccount->setText(EntryNumberText(totals.amount - db::ToNumber(m_cash->text())));
}

QString EntryWindow::statusText(int panel) const
{
    return panel >= 0 && panel < 2 ? m_statusParts[panel]->text() : QString();
}

// ---------------------------------------------------------------- print

void EntryWindow::PrintDocumentGrid()
{
    QString title;
    switch (m_kind.print) {
    case PrintStyle::GridByMethod:
        title = m_method ? m_method->currentText() : QString();
        break;
    case PrintStyle::GridByTitleLabel:
        title = m_title->text();
        break;
    case PrintStyle::GridFixedTitle:
        title = m_kind.printTitle;
        break;
    case PrintStyle::Template:
    case PrintStyle::None:
        return;
    }
    ExportGridReport(*m_grid, title, QString(), false, true);
}

// ---------------------------------------------------------------- receiver

void EntryWindow::ChooseReceiver()
{
    if (m_receiverMenu && m_receiver)
        m_receiverMenu->popup(m_receiver->mapToGlobal(QPoint(0, m_receiver->height())));
}

void EntryWindow::PickReceiverEmployee()
{
    basedata::OpenEmployeePicker(this, receiverPick(ReceiverKind::Employee));
}

void EntryWindow::PickReceiverPartner() { openReceiverPicker(QStringLiteral("PartnerWindow"), ReceiverKind::Partner); }

PickerCallback EntryWindow::receiverPick(ReceiverKind kind)
{
    // The kind travels with the pick: a picker closed without a pick
    // changes nothing, and a pick after this window went is dropped.
    QPointer<EntryWindow> self(this);
    return [self, kind](const QStringList &texts) {
        if (self && !texts.isEmpty())
            self->SetDocumentReceiver(kind, texts.value(0), texts.value(1));
    };
}

void EntryWindow::openReceiverPicker(const QString &className, ReceiverKind kind)
{
    const PickerCallback callback = receiverPick(kind);
    ui::OpenWindow(className, ui::OpenMode::Modeless, this, [callback](QWidget *picker) {
        picker->setProperty(kPickerCallbackProperty, QVariant::fromValue(callback));
    });
}

void EntryWindow::SetDocumentReceiver(ReceiverKind kind, const QString &code, const QString &name)
{
    if (!m_receiver)
        return;
    m_receiverKind = kind;
    m_receiverCode = code;
    m_receiver->setProperty("Tag", code);
    m_receiver->setText(name);
}

// ---------------------------------------------------------------- save

EntryDraft EntryWindow::ReadDraft() const
{
    EntryDraft d;
    d.number = m_number->text();
    d.handler = 登录信息.员工.编号;
    if (m_warehouse)
        d.warehouse = comboCode(m_warehouse);
    if (m_receivingWarehouse)
        d.receivingWarehouse = comboCode(m_receivingWarehouse);
    if (m_supplier)
        d.partner = comboCode(m_supplier);
    if (m_receiver) {
        if (m_receiverKind == ReceiverKind::Employee)
            d.employeeReceiver = m_receiverCode;
        else
            d.partner = m_receiverCode;
    }
    if (m_method) {
        d.methodCode = comboCode(m_method);
        d.methodName = m_method->currentText();
    }
    d.remark = m_remark->text();
    d.date = m_date->date();
    if (m_cash) {
        d.cash = db::ToNumber(m_cash->text());
        d.onAccount = SumDocumentGrid().amount - d.cash;
    }
    if (m_invoice)
        d.invoice = m_invoice->text();

    d.lineCount = m_grid->Rows() - 1;
    for (int r = 1; r < m_grid->Rows(); ++r) {
        EntryLine line;
        line.row = r;
        line.goods = cell(r, kCode);
        line.name = cell(r, kName).trimmed();
        line.quantity = cell(r, kQuantity);
        line.price = cell(r, kPrice);
        line.remark = cell(r, kLineRemark);
        switch (m_kind.lineBatch) {
        case LineBatch::HeaderInvoice:
            line.batch = d.invoice;
            break;
        case LineBatch::LineColumn:
            line.batch = cell(r, kBatch);
            break;
        case LineBatch::SourceNumber:
            line.batch = d.sourceNumber;
            break;
        case LineBatch::None:
            break;
        }
        d.lines.push_back(line);
    }
    return d;
}

bool EntryWindow::SaveDocument() { return SaveEntryDocument(*this); }
