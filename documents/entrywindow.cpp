/*
 * Builds one stock document entry window from an EntryKind description: buildWindow creates the
 * header fields, buttons and grid frames the kind asks for, and later code tests the member
 * pointers, which stay null for fields the kind lacks. Construction then sets up the grids, draws
 * a number and reads any prefilled lines, while the combo lists wait for the first show. What
 * fails to load is remembered in the empty number field, m_unfilledChoices and m_sourceQuery, so
 * that ReloadForm repeats just those parts. ReadDraft gathers the form into an EntryDraft, and
 * SaveDocument hands the window to SaveEntryDocument once the load is complete.
 */
#include "documents/entrywindow.h"

#include "basedata/employeepicker.h"

#include "basedata/goodspicker.h"
#include "basedata/partnerwindow.h"
#include "components/base/programfolder.h"
#include "components/base/sourcetext.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/ui/numberformat.h"
#include "components/ui/windowregistry.h"
#include "documents/printtemplate.h"
#include "services/changenotifier.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "services/numbering.h"
#include "services/showtime.h"
#include "widgets/controlfill.h"
#include "widgets/gridsetup.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using sourcetext::T;

using linetitles::kBatch;
using linetitles::kCode;

} // namespace

// The kind is held by reference, not copied, so the EntryKind passed in has to outlive the window.
// buildWindow comes before InitEntryWindow because the latter sets up the grids whose frames are
// laid out there.
EntryWindow::EntryWindow(const EntryKind &kind, const EntryArgs &args, QWidget *parent)
    : DocumentForm(kind.titleLabel, kind.numberCaption, parent), m_kind(kind)
{
    setObjectName(kind.windowClass);
    setWindowTitle(kind.caption);
    buildWindow();
    InitEntryWindow(args.sourceQuery);
}

EntryWindow::~EntryWindow() = default;

// The blocks run in the order in which the fields are handed to the header. A pointer left null
// here is the sign, for documentChoices, comboCode and ReadDraft, that the kind has no such field.
void EntryWindow::buildWindow()
{
    if (m_kind.hasWarehouse) {
        m_warehouse = NewCombo(T("CB_仓库"));
        AddHeaderField(m_kind.warehouseLabel, m_warehouse);
    }
    if (!m_kind.receivingWarehouseLabel.isEmpty()) {
        m_receivingWarehouse = NewCombo(T("CB_收货仓"));
        AddHeaderField(m_kind.receivingWarehouseLabel, m_receivingWarehouse);
    }
    // A supplier combo is one of the header's lists and is filled with them; the other party
    // fields are made by the base form and read back through partyEdit() and receiverCode().
    if (m_kind.party == PartyField::SupplierCombo) {
        m_supplier = NewCombo(m_kind.partyControl);
        AddHeaderField(m_kind.partyLabel, m_supplier);
    } else {
        AddPartyField(m_kind.party, m_kind.partyControl, m_kind.partyLabel);
    }
    if (m_kind.method == MethodField::Combo) {
        m_method = NewCombo(T("CB_方式"));
        AddHeaderField(T("方  式："), m_method);
    }
    if (m_kind.hasInvoice) {
        m_invoice = NewEdit(T("Edit_发票号"));
        AddHeaderField(T("发票号："), m_invoice);
    }
    if (m_kind.hasSourceNumber) {
        m_sourceNumber = NewEdit(T("Edit_原单号"));
        AddHeaderField(T("原单号："), m_sourceNumber);
        // Enter is what loads the source document. Typing a number without Enter leaves the lines
        // alone, yet ReadDraft still takes the text along.
        connect(m_sourceNumber, &QLineEdit::returnPressed, this, [this] { LoadSourceDocument(); });
    }
    if (m_kind.hasProductionDate) {
        m_productionDate = new QDateEdit(QDate::currentDate(), this);
        m_productionDate->setObjectName(T("Time_生产日期"));
        m_productionDate->setCalendarPopup(true);
        m_productionDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        AddHeaderField(T("生产日期："), m_productionDate);
    }
    if (m_kind.hasCash) {
        AddCashFields(false);
        // textChanged also fires when the text is set by code, so the on-account amount follows
        // the cash field however it changes.
        connect(m_cash, &QLineEdit::textChanged, this, [this] { RecalcOnAccountAmount(); });
    }

    QStringList frames;
    QStringList frameLabels;
    // The two lists are filled in grid order, so an index means the same grid in m_kind.grids, in
    // the frames and in lineGrid(). The lambdas copy g, because the loop variable is gone by the
    // time a button is pressed.
    for (int g = 0; g < int(m_kind.grids.size()); ++g) {
        const EntryGrid &lines = m_kind.grids.at(g);
        AddButton(lines.addButton, T("添加"), [this, g] { AddDocumentLines(g); });
        AddButton(lines.deleteButton, T("删除"), [this, g] { DeleteDocumentRow(g); });
        frames << lines.frame;
        frameLabels << lines.label;
    }
    AddButtonGap();
    AddButton(T("Button_保存"), T("保存"), [this] { SaveDocument(); });
    if (m_kind.print != PrintStyle::None)
        AddButton(T("Button_打印"), T("打印"), [this] { PrintDocumentLines(); });
    LayOutForm(frames, frameLabels, m_kind.totals);
}

// Wipes each grid and gives it the rules and columns of its EntryGrid. It must not run once lines
// have been entered, since Clear would drop them.
void EntryWindow::setUpGrids()
{
    for (int gridIndex = 0; gridIndex < int(m_kind.grids.size()); ++gridIndex) {
        const EntryGrid &lines = m_kind.grids.at(gridIndex);
        grid::FlexGrid *g = lineGrid(gridIndex);
        LineRules rules;
        rules.editable = true;
        rules.editableTitles = m_kind.editableTitles;
        rules.stockBatches = lines.pick == PickSource::StockBatches;
        rules.mergeByBatch = lines.mergeByBatch;
        rules.mergeAddsQuantity = lines.mergeAddsQuantity;
        rules.remarkFromPick = lines.remarkFromPick;
        rules.limitToStock = lines.limitToStock;
        // The running totals belong to the first grid: in a kind with two grids, the second gets
        // totals = false even when m_kind.totals is set.
        rules.totals = m_kind.totals && gridIndex == 0;
        rules.totalsAfterDelete = m_kind.totalsAfterDelete;
        rules.autoSizePrices = m_kind.autoSizePrices;
        SetLineRules(rules, gridIndex);

        g->ExtendLastCol(true);
        g->Editable(int(grid::EditKeyboardMouse));
        g->Clear();
        g->FormatString(lines.layout.titles.join(QLatin1Char('|')));
        // The titles are set before this loop because it is bounded by Cols(). Surplus widths are
        // ignored, and columns without a width keep the one they have.
        for (int c = 0; c < lines.layout.widths.size() && c < g->Cols(); ++c) {
            // Layout widths are scaled by 15, so 80 becomes 1200. A width of 0 also hides the
            // column, whose cells can still be read by title, as printing does with the goods'
            // code.
            g->ColWidth(c, lines.layout.widths.at(c) * 15);
            if (lines.layout.widths.at(c) == 0)
                g->ColHidden(c, true);
        }
        if (m_kind.priceFormat)
            FormatPriceColumns(*g, 2, true);
    }
}

// The order matters: the grids are cleared and titled before any source lines go in, and the
// number is drawn before the user sees the form.
void EntryWindow::InitEntryWindow(const QString &sourceQuery)
{
    if (m_kind.restoreDate)
        RestoreDocumentDate(m_date);
    setUpGrids();
    RenewDocumentNumber();
    m_handler->setText(登录信息.员工.名称);
    // A requisition is the user's own until another requester is picked.
    if (m_kind.party == PartyField::Requester)
        SetDocumentReceiver(ReceiverKind::Employee, 登录信息.员工.编号, 登录信息.员工.名称);
    if (!sourceQuery.isEmpty()) {
        // The query is kept when it fails, so that ReloadForm can run it again. Without a source
        // query the totals are worked out once here, for a grid that has no lines yet.
        if (!LoadSourceLines(sourceQuery)) {
            m_sourceQuery = sourceQuery;
            NoteLoadFailure();
        }
    } else if (m_kind.totals)
        RecalcGridTotals();
}

void EntryWindow::RenewDocumentNumber()
{
    // The fixed part of the number is the kind's prefix followed by two digits each for year,
    // month and day of the current date, taken at the moment of drawing.
    const QString number = NextDocumentNumber(m_kind.counterName,
                                              m_kind.prefix + QDate::currentDate().toString(QStringLiteral("yyMMdd")),
                                              3, m_kind.numberTable, true, kCode);
    m_number->setText(number);
    // The empty number field doubles as the retry mark: ReloadForm draws again when it finds the
    // field empty.
    if (number.isEmpty()) {
        NoteLoadFailure();
        ShowNumberFailure(m_kind.counterName);
    }
}

void EntryWindow::showEvent(QShowEvent *event)
{
    // The lists are read at the first show. Later shows leave them and the user's choices alone,
    // and the flag may already be set if a source document needed the warehouses earlier.
    QWidget::showEvent(event);
    if (!m_choicesLoaded)
        LoadDocumentChoices();
}

std::vector<EntryWindow::DocumentChoice> EntryWindow::documentChoices() const
{
    // The list is put together anew on each call, so the queries carry the current user and kind.
    // Flag 1 goes with a SELECT statement, flag 0 with a bare table name.
    std::vector<DocumentChoice> choices;
    // The warehouses are limited to those the logged-in employee has a row for in 仓库查看权限. Both
    // tables are named, so a change of rights refills the list just as a renamed warehouse does;
    // the receiving warehouse below offers the whole table.
    if (m_warehouse)
        choices.push_back({m_warehouse,
                           T("SELECT 仓库信息.编号, 仓库信息.名称 FROM 仓库查看权限 INNER JOIN 仓库信息 ON "
                             "仓库查看权限.仓库编号 = 仓库信息.编号 WHERE (仓库查看权限.员工编号 =")
                               + db::SqlQuote(登录信息.员工.编号) + QLatin1Char(')'),
                           1, {T("仓库信息"), T("仓库查看权限")}});
    if (m_receivingWarehouse)
        choices.push_back({m_receivingWarehouse, T("仓库信息"), 0, {T("仓库信息")}});
    if (m_supplier)
        choices.push_back({m_supplier, T("供应商信息"), 0, {T("供应商信息")}});
    if (m_method)
        choices.push_back({m_method,
                           T("SELECT [编号],[名称] FROM [操作方式] where 类型=") + QString::number(m_kind.methodType)
                               + T(" order by ID"),
                           1, {T("操作方式")}});
    return choices;
}

void EntryWindow::LoadDocumentChoices()
{
    // Set even if a fill fails, because failed lists are retried by ReloadForm. Callers test this
    // flag first: a second run would register the change listener twice.
    m_choicesLoaded = true;
    for (const DocumentChoice &c : documentChoices())
        fillChoice(c);
    // A list changed in another window (a warehouse, a partner or a method
    // added or renamed, warehouse rights granted) shows here at once, with
    // the user's choice kept. A list that cannot be read again is empty.
    OnBaseDataChanged(this, [this](const QString &table) {
        for (const DocumentChoice &c : documentChoices()) {
            if (!c.tables.contains(table))
                continue;
            // Taken off before the attempt and put back on failure, so a combo stands in the list
            // at most once and a successful refill clears an earlier failure.
            m_unfilledChoices.removeAll(c.combo);
            if (!RefillComboFromTable(c.combo, c.source, c.sqlFlag)) {
                m_unfilledChoices.append(c.combo);
                NoteLoadFailure();
            }
        }
    });
}

void EntryWindow::fillChoice(const DocumentChoice &choice)
{
    // Clearing first keeps a repeated fill from adding the same items again. The selection is lost
    // here, which is why the change listener uses RefillComboFromTable instead.
    choice.combo->clear();
    m_unfilledChoices.removeAll(choice.combo);
    if (!FillComboFromTable(choice.combo, choice.source, choice.sqlFlag)) {
        m_unfilledChoices.append(choice.combo);
        NoteLoadFailure();
    }
}

void EntryWindow::ReloadForm()
{
    // Repeats what failed and nothing else, so a number already drawn and lists already chosen
    // from survive a reload.
    if (m_number->text().isEmpty())
        RenewDocumentNumber();
    for (const DocumentChoice &c : documentChoices())
        if (m_unfilledChoices.contains(c.combo))
            fillChoice(c);
    if (!m_sourceQuery.isEmpty()) {
        // The query is taken out before the attempt and put back only on failure. After a success
        // a later reload finds it empty and cannot add the same lines a second time.
        const QString query = std::exchange(m_sourceQuery, QString());
        if (!LoadSourceLines(query)) {
            m_sourceQuery = query;
            NoteLoadFailure();
        }
    }
}

QString EntryWindow::comboCode(const QComboBox *combo) const
{
    // Both a missing field and an empty selection give "-1", which callers have to test for.
    // Otherwise the item's integer comes back as plain decimal text, 7 as "7".
    if (!combo || combo->currentIndex() < 0)
        return QStringLiteral("-1");
    return QString::number(combo->currentData(kItemDataRole).toInt());
}

// ---------------------------------------------------------------- grid cells

// ---------------------------------------------------------------- lines

void EntryWindow::AddDocumentLines(int gridIndex)
{
    // The two pick methods index m_kind.grids without a check of their own, so a bad index is
    // dropped here.
    if (gridIndex < 0 || gridIndex >= int(m_kind.grids.size()))
        return;
    if (m_kind.grids.at(gridIndex).pick == PickSource::StockBatches)
        PickStockForDocument(gridIndex);
    else
        PickGoodsForDocument(gridIndex);
}

void EntryWindow::PickGoodsForDocument(int gridIndex)
{
    // The picker reports through a callback that may come after this window is gone; the QPointer
    // is null then and the pick is dropped.
    QPointer<EntryWindow> self(this);
    basedata::OpenGoodsPicker(linePickOpener(gridIndex), [self, gridIndex](const QStringList &texts) {
        if (self)
            self->AddPickedGoodsRow(texts, gridIndex);
    });
}

void EntryWindow::PickStockForDocument(int gridIndex)
{
    // Batches exist per warehouse, so without one the picker does not open and the grid's own
    // message is shown. The warehouse is read once, at opening, and passed to the picker.
    const QString warehouse = comboCode(m_warehouse);
    if (warehouse == QLatin1String("-1")) {
        ui::MsgBox(m_kind.grids.at(gridIndex).noWarehouse, QString(), ui::Icon::Information, ui::Buttons::OK, this);
        return;
    }
    QPointer<EntryWindow> self(this);
    basedata::OpenGoodsPicker(
        linePickOpener(gridIndex),
        [self, gridIndex](const QStringList &texts) {
            if (self)
                self->AddPickedStockRow(texts, gridIndex);
        },
        warehouse);
}

// ---------------------------------------------------------------- totals

// ---------------------------------------------------------------- print

void EntryWindow::PrintDocumentLines()
{
    QString title;
    // The grid styles differ in their title and share the print call at the end; the template
    // style prints by itself and returns.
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
    case PrintStyle::Template: {
        DocumentTemplateTexts texts;
        texts.title = m_kind.printTitle;
        texts.parameter2 = m_number->text();
        texts.parameter3 = m_date->date().toString(QStringLiteral("yyyy-MM-dd"));
        // A form without a party edit leaves this parameter empty.
        texts.parameter4 = partyEdit() ? partyEdit()->text() : QString();
        texts.parameter5 = 登录信息.公司.名称;
        // The goods' 编号, kept out of sight in the entry grid, prints on
        // every line of the template.
        const FlexGridReportSource source(documentGrid(), {linetitles::kCode});
        PrintDocumentTemplate(source, base::ProgramFolder() + T("/Reports/") + m_kind.printTemplate, texts, true);
        return;
    }
    case PrintStyle::None:
        return;
    }
    PrintDocumentGrid(title);
}

// ---------------------------------------------------------------- source document

void EntryWindow::LoadSourceDocument()
{
    if (!m_sourceNumber)
        return;
    // The quoted number serves both the header query and the line query below.
    const QString source = db::SqlQuote(m_sourceNumber->text());
    db::Recordset header;
    NewRecordset(header);
    QueryText = T("SELECT 员工信息.编号 AS 员工编号, 员工信息.名称 AS 员工名称, 供应商信息.编号 AS 企业编号, "
                  "供应商信息.名称 AS 企业名称, 库单信息.仓库编号 FROM 库单信息 LEFT OUTER JOIN 员工信息 ON "
                  "库单信息.申请人 = 员工信息.编号 LEFT OUTER JOIN 供应商信息 ON 库单信息.供应商编号 = 供应商信息.编号 "
                  "WHERE (库单信息.编号 = ")
        + source + QLatin1Char(')');
    if (!header.Open(QueryText)) {
        ShowQueryFailure(MainConnection);
        return;
    }
    if (header.Eof()) {
        header.Close(); // no such document: the form stays as it is
        return;
    }
    const auto text = [&header](const char *column) { return header.Fields(T(column)).ToText(); };
    const QString employee = text("员工编号");
    // The left joins leave the columns of an unmatched party empty. An employee found through 申请人
    // wins over the supplier, and with neither the receiver becomes a partner with empty code and
    // name.
    const bool byEmployee = !employee.isEmpty();
    const QString partyCode = byEmployee ? employee : text("企业编号");
    const QString partyName = byEmployee ? text("员工名称") : text("企业名称");
    const QString warehouse = text("仓库编号");
    header.Close();

    // The lines in the kind's layout; an outbound line brings its batch and
    // that batch's stock in the line's warehouse.
    const bool outbound = ColumnByTitle(kBatch) >= 0;
    // ABS turns stored outbound quantities around: -5 at a price of 2 gives quantity 5 and amount
    // 10. In the stock join a NULL batch and an empty one count as equal, and a batch without a
    // stock row shows 0.
    const QString lines = outbound
        ? QString(T("SELECT 1 as 行号, 库房明细.商品编号 AS 编号, 商品信息.名称, 商品信息.规格, 商品信息.单位, ABS(库房明细.数量) as "
            "数量, 库房明细.单价, ABS(库房明细.数量) * 库房明细.单价 AS 金额,库房明细.发票号, 库房明细.摘要, "
            "COALESCE(库存信息.数量, 0) AS 库存数量 FROM 库房明细 INNER JOIN 商品信息 ON 库房明细.商品编号 = 商品信息.编号 "
            "LEFT OUTER JOIN 库存信息 ON 库存信息.公司编号 = ")
            + db::SqlQuote(登录信息.公司.编号)
            + T(" AND 库存信息.仓库编号 = 库房明细.仓库编号 AND 库存信息.商品编号 = 库房明细.商品编号 AND "
                "COALESCE(库存信息.发票号, '') = COALESCE(库房明细.发票号, '') WHERE (库房明细.单据编号 = ")
            + source + T(") ORDER BY 库房明细.ID"))
        : QString(T("SELECT 1 as 行号,库房明细.商品编号 AS 编号, 商品信息.名称, 商品信息.规格, 商品信息.单位, ABS(库房明细.数量) AS "
            "数量, 库房明细.单价, ABS(库房明细.数量 * 库房明细.单价) AS 金额, 库房明细.摘要 FROM  库房明细 INNER JOIN "
            "商品信息 ON 库房明细.商品编号 = 商品信息.编号 WHERE (库房明细.单据编号 = ")
            + source + T(") ORDER BY 库房明细.ID"));
    // One row leaves just the titles, so the source's lines replace the present ones. This happens
    // after the header was found, which keeps the form untouched for an unknown number.
    documentGrid()->Rows(1);
    LoadSourceLines(lines);

    SetDocumentReceiver(byEmployee ? ReceiverKind::Employee : ReceiverKind::Partner, partyCode, partyName);
    if (m_warehouse) {
        // A warehouse the user may not see stays unselected: the save asks
        // for one instead of storing the return elsewhere.
        if (!m_choicesLoaded)
            LoadDocumentChoices();
        // findData gives -1 for a warehouse that is not in the list, and index -1 clears the
        // selection, which comboCode then reports as "-1".
        m_warehouse->setCurrentIndex(m_warehouse->findData(ItemDataOfCode(warehouse), kItemDataRole));
    }
}

// ---------------------------------------------------------------- save

EntryDraft EntryWindow::ReadDraft() const
{
    // Fields the kind lacks keep the defaults of EntryDraft. The handler is the logged-in
    // employee's code, not the name shown in the form.
    EntryDraft d;
    d.number = m_number->text();
    d.handler = 登录信息.员工.编号;
    if (m_warehouse)
        d.warehouse = comboCode(m_warehouse);
    if (m_receivingWarehouse)
        d.receivingWarehouse = comboCode(m_receivingWarehouse);
    if (m_supplier)
        d.partner = comboCode(m_supplier);
    // The receiver's kind decides the target: an employee goes to employeeReceiver, anyone else to
    // partner, the same place a supplier combo writes to.
    if (partyEdit()) {
        if (receiverKind() == ReceiverKind::Employee)
            d.employeeReceiver = receiverCode();
        else
            d.partner = receiverCode();
    }
    if (m_method) {
        d.methodCode = comboCode(m_method);
        d.methodName = m_method->currentText();
    }
    d.remark = m_remark->text();
    d.date = m_date->date();
    if (m_cash) {
        d.cash = CashAmount();
        // Worked out from the lines instead of read from the form: lines of 100 with 30 in cash
        // leave 70. Cash above the total gives a negative amount.
        d.onAccount = SumDocumentGrid().amount - d.cash;
    }
    if (m_invoice)
        d.invoice = m_invoice->text();
    if (m_sourceNumber)
        d.sourceNumber = m_sourceNumber->text();
    if (m_productionDate)
        d.productionDate = m_productionDate->date().toString(QStringLiteral("yyyy-MM-dd"));

    ReadDraftLines(m_kind, d);
    return d;
}

bool EntryWindow::SaveDocument()
{
    // A window that could not read all it shows is loaded again first: what
    // it lacks is not the user's to fill in.
    if (!ConfirmLoadComplete())
        return false;
    return SaveEntryDocument(*this);
}
