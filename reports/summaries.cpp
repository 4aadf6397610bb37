/*
 * Turns ticked criteria into one grouped statement over stock document lines and shows the result
 * in a grid; a second, simpler window lists a statement it is given. In the first window the
 * pickers put keys into the edits' tags, 查询 collects the controls through currentCriteria,
 * DocumentSummaryQuery makes the SQL, and the recordset m_list feeds the grid. In both windows a
 * grid refresh triggers the same formatting, which also receives the status label. Controls are
 * found again by object name, so the names set in the constructor and those read later must agree.
 */
#include "reports/summaries.h"

#include "basedata/employeepicker.h"
#include "basedata/partnerwindow.h"
#include "components/base/sourcetext.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/windowregistry.h"
#include "documents/documentkinds.h"
#include "reports/documentbrowser.h"
#include "reports/reportwidgets.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "services/openers.h"
#include "services/systemlog.h"
#include "widgets/controlfill.h"
#include "widgets/gridsetup.h"
#include "widgets/skinbutton.h"
#include "widgets/treepickerwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>


namespace {

using sourcetext::T;

const char kDocumentSummaryClass[] = "DocumentSummaryWindow";
const char kGoodsSummaryClass[] = "GoodsSummaryWindow";

// The joins of both statements: left-deep from the document header, so that
// every backend reads them (a nested "JOIN ... JOIN ... ON ... ON" is refused
// by SQLite). The lines join on the header's warehouse too, so a transfer
// counts its sending lines.
const char kSummaryJoins[] =
    " FROM 库单信息 LEFT OUTER JOIN 库房明细 ON 库单信息.仓库编号 = 库房明细.仓库编号 AND 库单信息.编号 = 库房明细.单据编号"
    " LEFT OUTER JOIN 商品信息 ON 商品信息.编号 = 库房明细.商品编号"
    " LEFT OUTER JOIN 商品信息 AS 商品类别 ON 商品类别.编号 = 商品信息.上级"
    " LEFT OUTER JOIN 供应商信息 ON 供应商信息.编号 = 库单信息.供应商编号"
    " LEFT OUTER JOIN 员工信息 ON 库单信息.经手人 = 员工信息.编号"
    " LEFT OUTER JOIN 部门信息 ON 员工信息.上级 = 部门信息.编号"
    " LEFT OUTER JOIN 仓库信息 ON 库单信息.仓库编号 = 仓库信息.编号"
    " LEFT OUTER JOIN 单据类型 ON 库单信息.单据类型 = 单据类型.编号"
    " LEFT OUTER JOIN 仓库信息 AS 收货仓库 ON 库单信息.收货仓编号 = 收货仓库.编号";

// Fixes the grid's columns before the first query (it gives no rows).
QString SummaryLayoutQuery()
{
    return T("SELECT 库房明细.商品编号, 商品信息.名称 AS 商品名称, SUM(库房明细.数量) AS 数量, "
             "SUM(库房明细.单价 * 库房明细.数量) * 1.0 / SUM(库房明细.数量) AS 平均单价, "
             "SUM(库房明细.数量 * 库房明细.单价) AS 金额, 员工信息.名称 AS 经手人, 部门信息.名称 AS 部门, "
             "仓库信息.名称 AS 所属仓库, 商品类别.名称 AS 商品类别")
           + T(kSummaryJoins)
           + T(" WHERE (库单信息.状态 = 10) GROUP BY 库房明细.商品编号, 商品信息.名称, 员工信息.名称, 部门信息.名称, "
               "仓库信息.名称, 商品类别.名称");
}

// The placeholders work in pairs: _1 adds a column with its alias to the SELECT list, _2 adds what
// that column reads to GROUP BY. Both must be filled or both left empty, since strict SQL backends
// refuse a selected column that is neither grouped nor aggregated. The inserted texts bring their
// own leading comma.
QString SummaryTemplate()
{
    // 平均单价 is weighted by quantity: 2 pieces at 10 and 1 at 15 give 35 * 1.0 / 3, about 11.67. The
    // factor 1.0 keeps integer columns from being divided as integers, which would give 11. 商品编号
    // must stay the first column because OpenMovementFromSummary reads column 0.
    return T("SELECT 库房明细.商品编号, 商品信息.名称 AS 商品名称, SUM(ABS(库房明细.数量)) AS 数量, "
             "SUM(库房明细.单价 * ABS(库房明细.数量)) * 1.0 / SUM(ABS(库房明细.数量)) AS 平均单价, "
             "SUM(ABS(库房明细.数量) * 库房明细.单价) AS 金额{$经手人_1}{$部门_1}{$所属仓库_1}{$供应商_1}, "
             "商品类别.名称 AS 商品类别, 单据类型.名称 AS 单据类型")
           + T(kSummaryJoins)
           + T(" {$条件} GROUP BY 库房明细.商品编号, 商品信息.名称{$经手人_2}{$部门_2}{$所属仓库_2}{$供应商_2}, "
               "商品类别.名称, 单据类型.名称, 库单信息.单据类型");
}

// Shared by both windows, so a change here alters the formatting of both grids.
const AmountListLook kSummaryLook{{}, QStringLiteral("总金额:")};

} // namespace

QString DocumentSummaryDateCaption(const DocumentSummaryCriteria &c)
{
    if (!c.byDate)
        return QString();
    return c.start.toString(T("yyyy-MM-dd")) + T(" ~ ") + c.end.toString(T("yyyy-MM-dd"));
}

// Collects the conditions in `condition` and the optional columns in pairs of fragments, then
// fills the template with them. Category and document type need no fragments, as the template
// selects and groups by both in any case.
QString DocumentSummaryQuery(const DocumentSummaryCriteria &c, const QString &user)
{
    QString condition;
    auto add = [&condition](const QString &part) {
        if (!condition.isEmpty())
            condition += T(" and ");
        condition += part;
    };
    QString handler1, handler2, warehouse1, warehouse2, department1, department2, partner1, partner2;

    // The end gets a time of day because a bare date compares as midnight; a range ending on the
    // 31st thus still includes a document entered at 15:00 that day.
    if (c.byDate)
        add(T("库单信息.用户时间 between ") + db::SqlQuote(c.start.toString(T("yyyy-MM-dd"))) + T(" and ")
            + db::SqlQuote(c.end.toString(T("yyyy-MM-dd")) + T(" 23:59:59")));
    if (c.byDepartment) {
        department1 = T(", 部门信息.名称 AS 部门");
        department2 = T(", 部门信息.名称");
        // The criterion may hold several keys, which SqlQuoteKeyList prepares for IN. An empty
        // result adds no condition, since many SQL backends refuse "in ()".
        const QString keys = db::SqlQuoteKeyList(c.departmentKeys);
        if (!keys.isEmpty())
            add(T("部门信息.编号 in (") + keys + T(")"));
    }
    if (c.byCategory) {
        // Tests the direct parent of the goods, so goods in a subcategory count only when that
        // subcategory's own key is in the list.
        const QString keys = db::SqlQuoteKeyList(c.categoryKeys);
        if (!keys.isEmpty())
            add(T("商品信息.上级 in (") + keys + T(")"));
    }
    if (c.byHandler) {
        handler1 = T(", 员工信息.名称 AS 经手人");
        handler2 = T(", 员工信息.名称");
        if (!c.handler.isEmpty())
            add(T("库单信息.经手人 = ") + db::SqlQuote(c.handler));
    }
    if (c.byPartner) {
        partner1 = T(", 供应商信息.名称 as 供应商");
        partner2 = T(", 供应商信息.名称");
        if (!c.partner.isEmpty())
            add(T("库单信息.供应商编号 = ") + db::SqlQuote(c.partner));
    }
    // Zero counts as a type code; only a negative value, such as -1 for a combo box without a
    // selection, adds no condition.
    if (c.byType && c.documentType >= 0)
        add(T("库单信息.单据类型 =") + db::SqlNumber(double(c.documentType)));
    if (c.byWarehouse) {
        // A document with a receiving warehouse shows both names joined by a hyphen, for example
        // A-B for a transfer from A to B; others show the first name alone. GROUP BY needs both
        // names because the CASE reads both.
        warehouse1 = T(", CASE WHEN 收货仓库.名称 IS NULL THEN 仓库信息.名称 "
                       "ELSE 仓库信息.名称 || '-' || 收货仓库.名称 END AS 所属仓库");
        warehouse2 = T(",仓库信息.名称, 收货仓库.名称");
    }
    // A chosen warehouse matches as sender or as receiver, so key 5 also finds transfers into
    // warehouse 5. The other branch covers an unticked box, an empty key and "-1" alike and limits
    // the rows to the user's rights. One of the two branches is taken each time, so `condition` is
    // never empty when the WHERE clause is put together.
    if (c.byWarehouse && c.warehouse != T("-1") && !c.warehouse.isEmpty()) {
        const QString key = db::SqlQuote(c.warehouse);
        add(T("(库单信息.仓库编号 =") + key + T(" or 库单信息.收货仓编号 =") + key + T(")"));
    } else {
        add(T("(EXISTS (select 仓库编号 from 仓库查看权限 where 仓库编号=库单信息.仓库编号 and 员工编号=")
            + db::SqlQuote(user) + T("))"));
    }
    // The test on ABS(数量) drops lines of quantity 0 and, as NULL fails it, documents without
    // lines. It also keeps the divisor of 平均单价 above zero.
    const QString where = T(" where ") + condition + T(" and 库单信息.状态 = 1 and ABS(库房明细.数量) > 0");

    QString sql = SummaryTemplate();
    sql.replace(T("{$经手人_1}"), handler1);
    sql.replace(T("{$经手人_2}"), handler2);
    sql.replace(T("{$所属仓库_1}"), warehouse1);
    sql.replace(T("{$所属仓库_2}"), warehouse2);
    sql.replace(T("{$部门_1}"), department1);
    sql.replace(T("{$部门_2}"), department2);
    sql.replace(T("{$条件}"), where);
    sql.replace(T("{$供应商_1}"), partner1);
    sql.replace(T("{$供应商_2}"), partner2);
    return sql;
}

// ---------------------------------------------------------------------------

DocumentSummaryWindow::DocumentSummaryWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(T(kDocumentSummaryClass));
    setWindowTitle(T("单据总汇"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(960, 600);

    auto *outer = new QVBoxLayout(this);
    auto *criteria = new QGridLayout;
    // The helpers below capture `row` by reference, so each ++row moves all of them to the next
    // line: check box in column 0, edit over columns 1 and 2, button in column 3.
    int row = 0;
    auto check = [&](const char *name, const char *caption) {
        auto *box = new QCheckBox(T(caption), this);
        box->setObjectName(T(name));
        criteria->addWidget(box, row, 0);
        return box;
    };
    auto pickEdit = [&](const char *name) {
        // Filled by the pickers only: a key must not stay behind a name
        // cleared by hand.
        auto *edit = new QLineEdit(this);
        edit->setObjectName(T(name));
        edit->setReadOnly(true);
        criteria->addWidget(edit, row, 1, 1, 2);
        return edit;
    };
    auto pickButton = [&](const char *name) {
        auto *button = new QPushButton(T("..."), this);
        button->setObjectName(T(name));
        button->setFixedWidth(28);
        criteria->addWidget(button, row, 3);
        return button;
    };

    check("Chk_单据日期", "单据日期");
    auto *start = new QDateEdit(this);
    start->setObjectName(T("Time_单据日期开始"));
    start->setCalendarPopup(true);
    start->setDisplayFormat(T("yyyy-MM-dd"));
    // The digits 01 are literal text in the format, so on the 17th this gives the first of the
    // same month.
    start->setDate(QDate::fromString(QDate::currentDate().toString(T("yyyy-MM-01")), T("yyyy-MM-dd")));
    auto *end = new QDateEdit(QDate::currentDate(), this);
    end->setObjectName(T("Time_单据日期结束"));
    end->setCalendarPopup(true);
    end->setDisplayFormat(T("yyyy-MM-dd"));
    criteria->addWidget(start, row, 1);
    criteria->addWidget(end, row, 2);
    ++row;

    check("Chk_提交部门", "提交部门");
    QLineEdit *department = pickEdit("Edit_提交部门");
    connect(pickButton("Button_选择部门"), &QPushButton::clicked, this, [this, department] { pickTree(2, department); });
    ++row;

    check("Chk_物品类别", "物品类别");
    QLineEdit *category = pickEdit("Edit_物品类别");
    connect(pickButton("Button_选择类别"), &QPushButton::clicked, this, [this, category] { pickTree(3, category); });
    ++row;

    check("Chk_经手人", "经手人");
    QLineEdit *handler = pickEdit("Edit_经手人");
    connect(pickButton("Button_选择类别1"), &QPushButton::clicked, this, [this, handler] {
        // The QPointers become null if the window or the edit is destroyed before the picker
        // answers, and the answer is then dropped. The texts must hold the key first and the name
        // second.
        QPointer<DocumentSummaryWindow> self(this);
        QPointer<QLineEdit> edit(handler);
        basedata::OpenEmployeePicker(this, [self, edit](const QStringList &texts) {
            if (self && edit && texts.size() >= 2)
                self->TakePick(edit, texts.at(0), texts.at(1));
        });
    });
    ++row;

    check("Chk_供应商", "供应商");
    QLineEdit *partner = pickEdit("Edit_供应商");
    connect(pickButton("Button_选择供应商"), &QPushButton::clicked, this, [this, partner] {
        QPointer<DocumentSummaryWindow> self(this);
        QPointer<QLineEdit> edit(partner);
        basedata::OpenPartnerPicker(this, [self, edit](const QStringList &texts) {
            if (self && edit && texts.size() >= 2)
                self->TakePick(edit, texts.at(0), texts.at(1));
        });
    });
    ++row;

    check("Chk_单据类型", "单据类型");
    auto *types = new QComboBox(this);
    types->setObjectName(T("CB_单据类型"));
    // The kinds the criteria offer, in their order.
    for (const KindListItem &kind : KindsOnList(KindList::Summary))
        types->addItem(kind.caption, kind.code);
    // Adding the first item to an empty combo box selects it; -1 undoes that, so a ticked type
    // without a choice adds no condition.
    types->setCurrentIndex(-1);
    criteria->addWidget(types, row, 1, 1, 2);
    ++row;

    check("Chk_仓库", "仓库");
    m_warehouses = new QComboBox(this);
    m_warehouses->setObjectName(T("CB_所属仓库"));
    criteria->addWidget(m_warehouses, row, 1, 1, 2);
    ++row;
    criteria->setColumnStretch(4, 1);
    outer->addLayout(criteria);

    m_gridFrame = new QFrame(this);
    m_gridFrame->setObjectName(T("外形框1"));
    outer->addWidget(m_gridFrame, 1);

    auto *buttons = new QHBoxLayout;
    SkinButton *help = NewSkinButton(this, T("Cbutton_帮助"), T("帮助"));
    SkinButton *query = NewSkinButton(this, T("Cbutton_查询"), T("查询"));
    SkinButton *print = NewSkinButton(this, T("Cbutton_打印"), T("打印"));
    SkinButton *exportButton = NewSkinButton(this, T("Cbutton_导出"), T("导出"));
    buttons->addWidget(help);
    buttons->addStretch(1);
    buttons->addWidget(query);
    buttons->addWidget(print);
    buttons->addWidget(exportButton);
    outer->addLayout(buttons);
    outer->addWidget(NewListStatusBar(this, m_status));

    connect(query, &QAbstractButton::clicked, this, [this] {
        WriteSystemLog(T("单据总汇查询"));
        BuildDocumentSummaryQuery();
    });
    connect(print, &QAbstractButton::clicked, this, [this] { PrintDocumentSummary(true); });
    connect(exportButton, &QAbstractButton::clicked, this, [this] { PrintDocumentSummary(false); });

    m_list.ActiveConnection(&MainConnection);
    m_grid = new grid::FlexGrid(m_gridFrame);
    m_grid->setObjectName(T("Grid_单据总汇"));
    SetUpListGrid(*m_grid, m_gridFrame);
    // Connected before the first DataSource call, so that a refresh caused by it is formatted as
    // well.
    connect(m_grid, &grid::FlexGrid::AfterDataRefresh, this,
            [this] { FormatAmountListGrid(*m_grid, m_status, kSummaryLook); }, Qt::DirectConnection);
    connect(m_grid, &grid::FlexGrid::DblClick, this, [this] { OpenMovementFromSummary(); });
    // Binds the empty result just for its columns. If opening fails, the grid stays unbound until
    // 查询 succeeds with its own statement.
    if (m_list.Open(SummaryLayoutQuery()))
        m_grid->DataSource(m_list);
}

DocumentSummaryWindow::~DocumentSummaryWindow() { m_list.Close(); }

QString DocumentSummaryWindow::statusText() const { return m_status->text(); }

// Fills the warehouse list at the first show only, so a later show keeps the user's choice. Until
// then the combo box is empty and currentCriteria leaves the default "-1".
void DocumentSummaryWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_warehousesFilled)
        return;
    m_warehousesFilled = true;
    FillComboFromTable(m_warehouses, UserWarehousesQuery(), 1);
    // Inserted after the fill to stand in front. The number -1 becomes the text "-1" in
    // currentCriteria, the value DocumentSummaryQuery takes for all warehouses.
    m_warehouses->insertItem(0, T("所有仓库"), -1);
    m_warehouses->setCurrentIndex(0);
}

// Takes the keys from the edits' tags, as their texts hold names. A check box or edit that is not
// found reads as unticked or empty, whereas the date edits and the type combo box are used without
// a test and must exist under these names.
DocumentSummaryCriteria DocumentSummaryWindow::currentCriteria() const
{
    auto checked = [this](const char *name) {
        auto *box = findChild<QCheckBox *>(T(name));
        return box && box->isChecked();
    };
    auto tag = [this](const char *name) {
        auto *edit = findChild<QLineEdit *>(T(name));
        return edit ? edit->property("tag").toString() : QString();
    };
    DocumentSummaryCriteria c;
    c.byDate = checked("Chk_单据日期");
    c.start = findChild<QDateEdit *>(T("Time_单据日期开始"))->date();
    c.end = findChild<QDateEdit *>(T("Time_单据日期结束"))->date();
    c.byDepartment = checked("Chk_提交部门");
    c.departmentKeys = tag("Edit_提交部门");
    c.byCategory = checked("Chk_物品类别");
    c.categoryKeys = tag("Edit_物品类别");
    c.byHandler = checked("Chk_经手人");
    c.handler = tag("Edit_经手人");
    c.byPartner = checked("Chk_供应商");
    c.partner = tag("Edit_供应商");
    c.byType = checked("Chk_单据类型");
    auto *types = findChild<QComboBox *>(T("CB_单据类型"));
    c.documentType = types->currentIndex() >= 0 ? types->currentData().toInt() : -1;
    c.byWarehouse = checked("Chk_仓库");
    if (m_warehouses->currentIndex() >= 0)
        c.warehouse = m_warehouses->currentData().toString();
    return c;
}

// Reads the criteria once, so caption and statement describe the same choice. Print and export
// later use the stored caption, not the dates then shown in the controls.
void DocumentSummaryWindow::BuildDocumentSummaryQuery()
{
    const DocumentSummaryCriteria c = currentCriteria();
    m_dateCaption = DocumentSummaryDateCaption(c);
    QueryText = DocumentSummaryQuery(c, 登录信息.员工.编号);
    if (!m_list.Open(QueryText)) {
        ShowQueryFailure(MainConnection);
        return;
    }
    // The set of columns changes with the ticked criteria, so the grid is cleared before it is
    // bound to the new result.
    m_grid->Clear();
    m_grid->DataSource(m_list);
}

void DocumentSummaryWindow::PrintDocumentSummary(bool preview)
{
    ExportGridReport(*m_grid, T("单据汇总"), m_dateCaption, false, preview);
}

// Reads the current row only after DataRowDoubleClicked has accepted the click; an empty code
// opens nothing.
void DocumentSummaryWindow::OpenMovementFromSummary()
{
    if (!DataRowDoubleClicked(*m_grid))
        return;
    const QString code = m_grid->TextMatrix(m_grid->Row(), 0);
    if (code.isEmpty())
        return;
    OpenFeatureWindow(QString(), T("GoodsMovementQueryWindow"), ui::OpenMode::Modal, this,
                      GoodsMovementArgs(code));
}

void DocumentSummaryWindow::TakePick(QLineEdit *edit, const QString &key, const QString &name)
{
    if (!edit)
        return;
    edit->setProperty("tag", key);
    edit->setText(name);
}

// Mode 2 is used for departments and 3 for categories. The picker may return several keys in one
// string, for example '30001','30002', which goes into the tag unchanged and reaches
// SqlQuoteKeyList in that form.
void DocumentSummaryWindow::pickTree(int mode, QLineEdit *edit)
{
    QPointer<DocumentSummaryWindow> self(this);
    QPointer<QLineEdit> target(edit);
    // Without the cast the two branches of the conditional would be unrelated pointer types and
    // would not compile.
    OpenTreePicker(edit ? static_cast<QWidget *>(edit) : this,
                   TreePickArgs{mode, false, [self, target](const QString &keys, const QString &names) {
                                    if (self && target)
                                        self->TakePick(target, keys, names);
                                }});
}

// ---------------------------------------------------------------------------

GoodsSummaryWindow::GoodsSummaryWindow(const GoodsSummaryArgs &args, QWidget *parent) : QDialog(parent)
{
    setObjectName(T(kGoodsSummaryClass));
    setWindowTitle(T("物品汇总"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(760, 480);

    auto *outer = new QVBoxLayout(this);
    auto *frame = new QFrame(this);
    frame->setObjectName(T("外形框1"));
    outer->addWidget(frame, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    SkinButton *exportButton = NewSkinButton(this, T("Cbutton_导出"), T("导出"));
    SkinButton *help = NewSkinButton(this, T("Cbutton_帮助"), T("帮助"));
    buttons->addWidget(exportButton);
    buttons->addWidget(help);
    buttons->addSpacing(10);
    outer->addLayout(buttons);
    outer->addWidget(NewListStatusBar(this, m_status));
    connect(exportButton, &QAbstractButton::clicked, this, [this] { ExportGoodsSummary(); });

    m_list.ActiveConnection(&MainConnection);
    m_grid = new grid::FlexGrid(frame);
    m_grid->setObjectName(T("Grid_物品汇总"));
    SetUpListGrid(*m_grid, frame);
    connect(m_grid, &grid::FlexGrid::AfterDataRefresh, this,
            [this] { FormatAmountListGrid(*m_grid, m_status, kSummaryLook); }, Qt::DirectConnection);
    m_grid->Clear();
    if (args.query.isEmpty())
        return;
    if (!m_list.Open(args.query)) {
        ShowQueryFailure(MainConnection);
        return;
    }
    m_grid->DataSource(m_list);
}

GoodsSummaryWindow::~GoodsSummaryWindow() { m_list.Close(); }

QString GoodsSummaryWindow::statusText() const { return m_status->text(); }

void GoodsSummaryWindow::ExportGoodsSummary() { ExportGridReport(*m_grid, T("单据物品汇总")); }

void RegisterSummaryWindows()
{
    ui::RegisterWindow(T(kDocumentSummaryClass), [](QWidget *parent) { return new DocumentSummaryWindow(parent); });
    // This factory takes the window arguments because the statement is needed at construction;
    // DocumentSummaryWindow builds its own and needs only the parent.
    ui::RegisterWindow(T(kGoodsSummaryClass), [](QWidget *parent, const ui::WindowArgs &args) {
        return new GoodsSummaryWindow(args.get<GoodsSummaryArgs>(), parent);
    });
}
