/*
 * Builds a form from a description table, loads one asset or one loan into it, and hands control
 * to the kind's own save and voucher routines. Construction makes the controls and applies
 * starting values; the load fills the combos first and then the fields, once per window. Controls
 * are found by objectName throughout, so the names in the description tie the form, the loads and
 * the routines together. A text box shows a name and carries the matching code as its tag. The
 * queries pass through the shared QueryText and MainConnection, so QueryText must be set directly
 * before it is opened. The step runner at the top lets a save write several statements in one
 * transaction.
 */
#include "assets/assetoperationwindow.h"

#include "assets/assetactiontargets.h"
#include "assets/asseteditwindow.h"
#include "assets/assetrecord.h"
#include "basedata/employeepicker.h"
#include "components/base/programfolder.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/report/report.h"
#include "components/ui/numberfield.h"
#include "components/ui/typedtext.h"
#include "components/ui/windowregistry.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "services/loginrecord.h"
#include "widgets/controlfill.h"
#include "widgets/gridsetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QVBoxLayout>

namespace assets {

// ---- the transaction-step runner ---------------------------------------------

TransactionStep StatementStep(std::function<QString()> build, const QString &failureText, QString *sharedText,
                              qint64 mustChange)
{
    TransactionStep step;
    step.failureText = failureText;
    // The step keeps the bare pointer sharedText, so the string must still exist when the step
    // runs. The statement is built inside the lambda, not here, which lets it use values that
    // earlier steps found.
    step.run = [build = std::move(build), sharedText, mustChange](TransactionStep &) {
        *sharedText = build();
        QVariant affected;
        if (!MainConnection.Execute(*sharedText, &affected))
            return false;
        // A statement that ran without error can still fail the step. With mustChange 1 and no row
        // matched, affected is 0, the answer is false and the runner rolls everything back; with
        // -1 the count is ignored.
        return mustChange < 0 || affected.toLongLong() == mustChange;
    };
    return step;
}

std::optional<db::Outcome> RunTransactionSteps(std::vector<TransactionStep> steps, const QString &commitFailureText,
                                               const WriteAction &action)
{
    // A failure of the database carries its reason (the connection's error
    // is empty after a refusal of a step's own).
    const db::NamedAction named(MainConnection, action);
    // Without a transaction no step may run, since its writes could not be taken back together
    // with the others.
    if (!MainConnection.BeginTrans()) {
        ui::MsgBox(FailureText(commitFailureText, MainConnection), QString(), ui::Icon::Information);
        return std::nullopt;
    }
    // Taken by non-const reference because run receives its own step and may rewrite failureText
    // and icon, which are read after it returns.
    for (TransactionStep &step : steps) {
        if (!step.run(step)) {
            // The text is composed before the rollback, which goes through the same connection and
            // could replace the error that explains the failure.
            const QString failure = FailureText(step.failureText, MainConnection);
            // The rollback comes before the box, so the transaction does not stay open, holding
            // its locks, while the user reads the message.
            MainConnection.RollbackTrans();
            ui::MsgBox(failure, QString(), step.icon);
            return std::nullopt;
        }
    }
    // The failure's box tells of a restore met meanwhile; so does the box
    // of a commit found done in the restored database (the caller's).
    const db::Outcome committed = MainConnection.CommitTrans();
    // Here the reason comes from the outcome of the commit itself, where the earlier failures ask
    // the connection.
    if (!committed) {
        TakeRestoreNotice(committed);
        ui::MsgBox(FailureText(commitFailureText, committed), QString(), ui::Icon::Information);
        return std::nullopt;
    }
    return committed;
}

// ---- reading the asset --------------------------------------------------------

namespace {

// The skin of the operation windows' buttons.
constexpr qint64 kPen = 11839377;
// Passed to PaintButton one by one in this order, after the pen and text colours.
constexpr qint64 kShades[3] = {15198157, 13684893, 16644842};

QString TodayText() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// A date text of the database as "yyyy-MM-dd" ("" for none).
QString DateOf(const db::FieldValue &value)
{
    // Ten characters are the length of "yyyy-MM-dd", so a time part is cut off: "2024-03-05
    // 00:00:00" gives "2024-03-05". A shorter or empty text passes unchanged.
    const QString text = value.ToText();
    return text.left(10);
}

// Opens QueryText; false when it failed (shown) or found no row.
bool OpenOneRow(db::Recordset &rs)
{
    // The caller must have put its statement into QueryText just before. On true the recordset
    // stands on its first row; further rows are not looked at. A missing row is silent, so the
    // caller sees the same false as for a failed query.
    if (!rs.Open(QueryText, &MainConnection)) {
        ShowQueryFailure(MainConnection);
        return false;
    }
    return !rs.Eof();
}

// The list holds guarded pointers and owns no window. It is a local static, created at the first
// call.
std::vector<QPointer<AssetOperationWindow>> &OpenWindows()
{
    static std::vector<QPointer<AssetOperationWindow>> windows;
    return windows;
}

} // namespace

// Entries whose window is already destroyed read as null and are skipped. If several windows of a
// kind were open, the one created first would be returned.
AssetOperationWindow *OpenOperationWindow(AssetOperationKind kind)
{
    for (const QPointer<AssetOperationWindow> &w : OpenWindows())
        if (w && w->Description().kind == kind)
            return w;
    return nullptr;
}

// ---- the window ---------------------------------------------------------------------

AssetOperationWindow::AssetOperationWindow(const AssetOperationDescription &description, const AssetTarget &target,
                                           QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_description(description)
{
    setObjectName(QString::fromUtf8(description.registryName));
    setWindowTitle(QString::fromUtf8(description.caption));
    // Closing destroys the window, so nobody may keep a plain pointer to it past a close; the
    // picker callback guards itself for this reason.
    setAttribute(Qt::WA_DeleteOnClose);

    m_target = target.number;
    // Only the disposal and the deletion show the asset's name.
    if (description.kind == AssetOperationKind::Disposal || description.kind == AssetOperationKind::Delete)
        m_targetName = target.name;
    // For a return the target is a loan number, so the asset number stays empty until loadLoan
    // reads it from the loan's row.
    m_assetNumber = description.kind == AssetOperationKind::Return ? QString() : m_target;
    OpenWindows().emplace_back(this);

    // The controls must exist before the next calls, which look them up. The prepare routine runs
    // ahead of the load, so loaded values replace its starting values where both set the same
    // field.
    build();
    SkinFormButtons();
    // Typed NUL characters never reach the database.
    ui::DropNulCharactersIn(this);
    if (description.prepare)
        description.prepare(*this);
    // The close is queued so that the constructor and its caller finish first. A direct close()
    // would act on a window not yet shown, and a later show() could still bring it up.
    if (m_target.isEmpty()) {
        // Nothing to act on: the window goes at once.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // The repair and delete windows read their asset as they are created,
    // the others when they are first shown.
    if (description.load == AssetLoad::Brief)
        showEvent(nullptr);
}

AssetOperationWindow::~AssetOperationWindow()
{
    auto &windows = OpenWindows();
    // In this destructor the guarded pointer to this window is still set, so it is matched by
    // comparison; the null test clears out entries of windows that are already gone.
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [this](const QPointer<AssetOperationWindow> &w) { return !w || w == this; }),
                  windows.end());
}

void AssetOperationWindow::build()
{
    resize(680, m_description.accessoryPage ? 420 : 300);
    auto *layout = new QVBoxLayout(this);
    if (m_description.heading) {
        auto *heading = new QLabel(QString::fromUtf8(m_description.heading), this);
        heading->setObjectName(QStringLiteral("标签_标题"));
        layout->addWidget(heading);
    }
    if (m_description.accessoryPage) {
        m_pages = new QTabWidget(this);
        m_pages->setObjectName(QStringLiteral("资产信息夹"));
        // Made without a parent because addTab gives the page its parent.
        auto *main = new QWidget;
        main->setObjectName(QStringLiteral("主资产"));
        buildForm(main);
        m_pages->addTab(main, QStringLiteral("主资产"));
        buildAccessoryPage();
        layout->addWidget(m_pages, 1);
        // Connected after both pages are added, so the change of current page caused by adding the
        // first tab does not reach LoadAccessoryPage.
        connect(m_pages, &QTabWidget::currentChanged, this, [this] { LoadAccessoryPage(); });
    } else {
        auto *form = new QWidget(this);
        buildForm(form);
        layout->addWidget(form, 1);
    }

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("画板1"));
    auto *row = new QHBoxLayout(panel);
    row->addStretch(1);
    for (const char *name : m_description.buttons) {
        auto *b = new SkinButton(panel);
        b->setObjectName(QString::fromUtf8(name));
        b->setText(QString::fromUtf8(name).mid(7)); // "Button_保存" -> "保存"
        row->addWidget(b);
    }
    layout->addWidget(panel);

    const auto button = [this](const char *name) {
        return findChild<QAbstractButton *>(QString::fromUtf8(name));
    };
    // The description must list at least one button, because front() of an empty vector is
    // undefined. The save button is known by its place, the others by name.
    if (QAbstractButton *save = button(m_description.buttons.front()))
        connect(save, &QAbstractButton::clicked, this, [this] { Save(); });
    if (QAbstractButton *leave = button("Button_离开"))
        connect(leave, &QAbstractButton::clicked, this, [this] { close(); });
    // A voucher button whose kind has no voucher routine is still shown but gets no click handler.
    if (QAbstractButton *voucher = button("Button_打印凭证"); voucher && m_description.voucher)
        connect(voucher, &QAbstractButton::clicked, this, [this] { PrintVoucher(); });
    // The lambda refers to the row inside the description, not to a copy, so the description must
    // outlive the window.
    for (const PickerRow &p : m_description.pickers)
        if (QAbstractButton *b = button(p.button))
            connect(b, &QAbstractButton::clicked, this, [this, &p] { Pick(p); });
}

namespace {

// What a number field of the form takes, named by its caption.
ui::NumberInput NumberFieldInput(const OperationField &field)
{
    const QString caption = QString::fromUtf8(field.caption);
    // The caption becomes part of the refusal: a field captioned "借用数量" is refused with
    // "借用数量为0,请重新设定!". The other number fields may be left empty and may be 0.
    if (field.type == FieldType::Quantity)
        return {caption, base::NumberRule::AboveZero, false, caption + QStringLiteral("为0,请重新设定!")};
    return {caption, base::NumberRule::NotNegative, true, QString()};
}

} // namespace

QWidget *AssetOperationWindow::buildForm(QWidget *page)
{
    // Two fields share a grid row, and each takes three columns: label, control and an optional
    // picker button.
    auto *grid = new QGridLayout(page);
    // Finds the picker button that belongs beside a field. An employee row that fills both person
    // and department gets its button beside the person. The names are compared by content, since
    // equal literals need not share an address.
    const auto pickerButton = [this](const char *field) -> const char * {
        for (const PickerRow &p : m_description.pickers) {
            const char *owner = p.kind == PickKind::Employee ? p.person : p.department;
            if (owner && qstrcmp(owner, field) == 0)
                return p.button;
        }
        return nullptr;
    };
    int cell = 0;
    for (const OperationField &f : m_description.fields) {
        const QString name = QString::fromUtf8(f.name);
        QWidget *control = nullptr;
        // Each present FieldType assigns a control. A new type without a case here would leave the
        // pointer null and crash at setObjectName below.
        switch (f.type) {
        case FieldType::Shown:
        case FieldType::Typed:
        case FieldType::Number:
        case FieldType::Quantity:
        case FieldType::Picked: {
            auto *e = new QLineEdit(page);
            e->setReadOnly(f.type == FieldType::Shown || f.type == FieldType::Picked);
            if (f.type == FieldType::Number || f.type == FieldType::Quantity)
                ui::SetNumberField(e, NumberFieldInput(f));
            control = e;
            break;
        }
        case FieldType::DisplayCombo:
        case FieldType::ChoiceCombo:
        case FieldType::TypedCombo: {
            auto *c = new QComboBox(page);
            // The supplier combo shows a free text; the others their items.
            c->setEditable(f.type == FieldType::TypedCombo || (f.type == FieldType::DisplayCombo && !f.table));
            c->setEnabled(f.type != FieldType::DisplayCombo);
            control = c;
            break;
        }
        case FieldType::Date:
        case FieldType::FixedDate:
        case FieldType::DueDate: {
            auto *d = new QDateEdit(QDate::currentDate(), page);
            d->setCalendarPopup(true);
            d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            // A disabled picker still holds a date. The fixed date stays at today, and the due
            // date starts disabled to match its unticked check box.
            d->setEnabled(f.type == FieldType::Date);
            control = d;
            break;
        }
        }
        control->setObjectName(name);
        // The fourth field has cell 3, so it lands in row 1 with its label in column 3, its
        // control in column 4 and a picker button in column 5.
        const int r = cell / 2;
        const int c = (cell % 2) * 3;
        QWidget *label = nullptr;
        if (f.type == FieldType::DueDate) {
            // The box says whether there is a due date; every change, by
            // mouse or keyboard, enables the date with it.
            auto *box = new QCheckBox(QString::fromUtf8(f.caption), page);
            // The name is fixed, so a form should have at most one due date; CheckBox() would find
            // just one of several.
            box->setObjectName(QStringLiteral("选择框1"));
            auto *date = static_cast<QDateEdit *>(control);
            connect(box, &QCheckBox::toggled, date, &QWidget::setEnabled);
            label = box;
        } else {
            label = new QLabel(QString::fromUtf8(f.caption), page);
        }
        grid->addWidget(label, r, c);
        grid->addWidget(control, r, c + 1);
        if (const char *b = pickerButton(f.name)) {
            auto *pick = new QPushButton(QStringLiteral("..."), page);
            pick->setObjectName(QString::fromUtf8(b));
            pick->setFixedWidth(32);
            grid->addWidget(pick, r, c + 2);
        }
        ++cell;
    }
    // The stretch goes to an empty row below the last field, which keeps the fields at the top.
    // With five fields they fill rows 0 to 2 and row 3 stretches.
    grid->setRowStretch(cell / 2 + 1, 1);
    return page;
}

void AssetOperationWindow::buildAccessoryPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("附属资产"));
    auto *layout = new QVBoxLayout(page);
    auto *box5 = new QFrame(page);
    box5->setObjectName(QStringLiteral("外形框5"));
    box5->setMinimumHeight(200);
    layout->addWidget(box5, 1);
    auto *row = new QHBoxLayout;
    const char *captions[8] = {"增加", "清空", "修改", "打印", "删除", "增加", "保存", "打印"};
    for (int i = 0; i < 8; ++i) {
        auto *b = new QPushButton(QString::fromUtf8(captions[i]), page);
        // Numbered names 超级按钮1 to 超级按钮8 tell the buttons apart, since the captions 增加 and 打印 occur
        // twice.
        b->setObjectName(QStringLiteral("超级按钮%1").arg(i + 1));
        // The buttons are laid out but get no handlers here and stay disabled; the grid below is
        // likewise not editable.
        b->setEnabled(false);
        row->addWidget(b);
    }
    layout->addLayout(row);
    m_pages->addTab(page, QStringLiteral("附属资产"));

    m_accessoryGrid = new grid::FlexGrid;
    m_accessoryGrid->setObjectName(QStringLiteral("AccessoryGrid"));
    SetUpGrid(box5, *m_accessoryGrid, box5, 0);
    m_accessoryGrid->ExtendLastCol(true);
    m_accessoryGrid->Editable(false);
    // Connected before any data is loaded, so the first refresh already hides and reformats the
    // columns.
    connect(m_accessoryGrid, &grid::FlexGrid::AfterDataRefresh, this, [this] { FormatAccessoryColumns(); });
}

void AssetOperationWindow::SkinFormButtons()
{
    m_painter.Attach(this);
    for (const char *name : m_description.buttons)
        if (auto *b = findChild<SkinButton *>(QString::fromUtf8(name)))
            m_painter.PaintButton(b, b->text(), kPen, SkinButtonPainter::kTextColor, kShades[0], kShades[1],
                                  kShades[2]);
}

void AssetOperationWindow::showEvent(QShowEvent *event)
{
    // The constructor calls this with a null event to load the brief kinds early; the base class
    // may be given a real event only.
    if (event)
        QWidget::showEvent(event);
    // The load happens once. Showing the window again later must not overwrite what the user has
    // typed since.
    if (m_started || m_target.isEmpty())
        return;
    // Set before loading, because a failure box shown by the load runs an event loop in which
    // another show event could arrive.
    m_started = true;
    // The items must be in place first, as the load selects among them by code.
    fillCombos();
    m_loaded = LoadOperationAsset();
}

void AssetOperationWindow::fillCombos()
{
    for (const OperationField &f : m_description.fields) {
        if (!f.table)
            continue;
        // The result is used unchecked, so a field that names a table must be one of the combo
        // types.
        QComboBox *combo = Combo(QString::fromUtf8(f.name));
        FillComboFromTable(combo, QString::fromUtf8(f.table));
        // A combo that shows the asset shows nothing for an asset without
        // that value, even when the table has a single row.
        if (f.type == FieldType::DisplayCombo)
            combo->setCurrentIndex(-1);
    }
}

void AssetOperationWindow::selectByCode(const char *name, const QString &code)
{
    QComboBox *combo = Combo(QString::fromUtf8(name));
    // An empty code leaves the selection as fillCombos left it, which for a display combo means
    // nothing selected.
    if (!combo || code.isEmpty())
        return;
    SelectComboItemByData(combo, ItemDataOfCode(code));
}

bool AssetOperationWindow::LoadOperationAsset()
{
    switch (m_description.load) {
    case AssetLoad::Form: return loadForm();
    case AssetLoad::Brief: return loadBrief();
    case AssetLoad::Loan: return loadLoan();
    }
    return false;
}

bool AssetOperationWindow::loadForm()
{
    AssetForEdit a;
    bool failed = false;
    // Two kinds of false are told apart by the flag: a failed query is shown, an asset that does
    // not exist is silent and just leaves the form unloaded.
    if (!ReadAssetForEdit(m_target, &a, &failed)) {
        if (failed)
            ShowQueryFailure(MainConnection);
        return false;
    }
    // SetText ignores names the form does not have, so this one routine serves forms with
    // different sets of fields.
    SetText("Edit_资产编号", a.number);
    // The box shows the goods' name while the tag keeps the goods' code, which Tag() gives back
    // later.
    SetText("Edit_资产名称", a.goodsName, a.goods);
    SetText("Edit_规格", a.spec);
    SetText("Edit_单位", a.unit);
    SetText("Edit_数量", a.quantity);
    SetText("Edit_单价", a.unitPrice);
    SetText("Edit_资产总值", a.total);
    SetText("Edit_生产日期", a.madeDate);
    SetText("Edit_过保日期", a.warrantyDate);
    SetText("Edit_备注", a.remark);
    // The lending form names the asset's holder as the lender.
    const bool lend = m_description.kind == AssetOperationKind::Lend;
    SetText(lend ? "Edit_借出部门" : "Edit_使用部门", a.departmentName, a.department);
    SetText(lend ? "Edit_借出人员" : "Edit_使用人员", a.userName, a.user);
    if (QComboBox *supplier = Combo(QStringLiteral("CB_供应商")))
        supplier->setEditText(a.supplier);
    selectByCode("CB_存放地点", a.location);
    selectByCode("CB_使用情况", a.usage);
    return true;
}

bool AssetOperationWindow::loadBrief()
{
    // 使用部门编号 may hold the number of a department or of a company, so both tables are joined and
    // ISNULL falls back to the company. The outer joins keep the asset's row even when neither
    // matches. Style 120 cut to ten characters yields dates as "yyyy-MM-dd".
    QueryText = QStringLiteral(
                    "SELECT 固定资产.资产编号,固定资产.物品编号, 商品信息.名称 AS 资产名称, 固定资产.资产规格 AS 资产规格, "
                    "ISNULL(部门信息.名称, 公司信息.名称) AS 使用部门,ISNULL(部门信息.编号, 公司信息.编号) AS 使用部门编号,"
                    "CONVERT(varchar(10), 固定资产.入帐日期, 120) AS 入账日期, CONVERT(varchar(10), 固定资产.过保日期, 120) "
                    "AS 过保日期 FROM 固定资产 LEFT OUTER JOIN 部门信息 ON 固定资产.使用部门编号 = 部门信息.编号 "
                    "LEFT OUTER JOIN 公司信息 ON 固定资产.使用部门编号 = 公司信息.编号 LEFT OUTER JOIN 商品信息 ON "
                    "固定资产.物品编号 = 商品信息.编号 where 固定资产.资产编号=")
                + db::SqlQuote(m_target);
    db::Recordset rs;
    if (!OpenOneRow(rs))
        return false;
    const auto text = [&](const char *name) { return rs.Fields(QString::fromUtf8(name)).ToText(); };
    SetText("Edit_资产编号", text("资产编号"));
    SetText("Edit_资产名称", text("资产名称"));
    SetText("Edit_规格", text("资产规格"));
    SetText("Edit_使用部门", text("使用部门"), text("使用部门编号"));
    SetText("Edit_入账日期", DateOf(rs.Fields(QStringLiteral("入账日期"))));
    SetText("Edit_过期日期", DateOf(rs.Fields(QStringLiteral("过保日期"))));
    return true;
}

bool AssetOperationWindow::loadLoan()
{
    // The target is compared with the loan's own 编号, not with an asset number. The inner joins
    // mean that a loan whose asset or goods entry is missing gives no row, and the load answers
    // false.
    QueryText = QStringLiteral(
                    "SELECT 固定资产.资产编号, 商品信息.名称 AS 资产名称, 固定资产.资产规格, 商品信息.单位, 固定资产.资产数量, "
                    "固定资产.资产单价, 固定资产.资产总价, 固定资产.供应商, 固定资产.出厂日期, 固定资产.过保日期, "
                    "资产借还信息.借出人, 资产借还信息.借出部门, 资产借还信息.借出日期,  资产借还信息.借用数量, "
                    "资产借还信息.已还数量,资产借还信息.借出备注, 资产借还信息.拟还日期,资产借还信息.借用人 FROM  "
                    "资产借还信息 INNER JOIN 固定资产 ON 资产借还信息.资产编号 = 固定资产.资产编号 INNER JOIN 商品信息 ON "
                    "固定资产.物品编号 = 商品信息.编号 where 资产借还信息.编号=")
                + db::SqlQuote(m_target);
    db::Recordset rs;
    if (!OpenOneRow(rs))
        return false;
    const auto text = [&](const char *name) { return rs.Fields(QString::fromUtf8(name)).ToText(); };
    const auto number = [&](const char *name) { return db::TrimDecimalText(text(name)); };
    // Kept for the accessory page, whose query needs the asset and not the loan.
    m_assetNumber = text("资产编号");
    SetText("Edit_资产编号", m_assetNumber);
    SetText("Edit_资产名称", text("资产名称"));
    SetText("Edit_规格", text("资产规格"));
    SetText("Edit_单位", text("单位"));
    SetText("Edit_数量", number("资产数量"));
    SetText("Edit_单价", number("资产单价"));
    SetText("Edit_资产总值", number("资产总价"));
    if (QComboBox *supplier = Combo(QStringLiteral("CB_供应商")))
        supplier->setEditText(text("供应商"));
    SetText("Edit_生产日期", DateOf(rs.Fields(QStringLiteral("出厂日期"))));
    SetText("Edit_过保日期", DateOf(rs.Fields(QStringLiteral("过保日期"))));
    SetText("Edit_拟还日期", DateOf(rs.Fields(QStringLiteral("拟还日期"))));
    SetText("Edit_借出人员", text("借出人"));
    // The loan's people and departments are set without a tag, so Tag() has no code for them; a
    // pick supplies one.
    SetText("Edit_借出部门", text("借出部门"));
    SetText("Edit_借用数量", number("借用数量"));
    SetText("Edit_已还数量", number("已还数量"));
    SetText("Edit_备注", text("借出备注"));
    // The returner is the borrower, the acceptor the operator, until picked.
    SetText("Edit_归还人员", text("借用人"));
    SetText("Edit_验收人员", 登录信息.员工.名称);
    // The quantities are taken from the recordset, not from the text boxes, so their display form
    // has no influence. A null 借用数量 stays distinct from 0.
    const db::FieldValue lent = rs.Fields(QStringLiteral("借用数量"));
    m_loanQuantity = lent.IsNull() ? std::nullopt : std::optional(lent.ToDecimal());
    m_returnedQuantity = rs.Fields(QStringLiteral("已还数量")).ToDecimal();
    return true;
}

// ---- controls -------------------------------------------------------------------------

void AssetOperationWindow::Save()
{
    std::optional<ui::NumberFields> numbers = ui::ReadNumberFields(this);
    if (!numbers)
        return;
    // Replaced only after a successful read, so a refused save leaves the values of the previous
    // one in place.
    m_numbers = std::move(*numbers);
    // Called without a null test, unlike the voucher routine, so each description must supply a
    // save.
    m_description.save(*this);
}

std::optional<base::Decimal> AssetOperationWindow::Number(const char *name) const
{
    return m_numbers.Value(QString::fromUtf8(name));
}

// These lookups search all descendants, including the tab pages, and give null when the form lacks
// such a control of that type. Callers that serve several kinds must allow for null.
QLineEdit *AssetOperationWindow::Edit(const QString &name) const { return findChild<QLineEdit *>(name); }
QComboBox *AssetOperationWindow::Combo(const QString &name) const { return findChild<QComboBox *>(name); }
QDateEdit *AssetOperationWindow::DateBox(const QString &name) const { return findChild<QDateEdit *>(name); }
QCheckBox *AssetOperationWindow::CheckBox(const QString &name) const { return findChild<QCheckBox *>(name); }

QString AssetOperationWindow::Text(const char *name) const
{
    const QString n = QString::fromUtf8(name);
    // With a null name findChild returns some line edit whatever it is called; comparing the name
    // rejects that match.
    if (QLineEdit *e = Edit(n); e && e->objectName() == n)
        return e->text();
    if (QComboBox *c = Combo(n))
        return c->currentText();
    return QString();
}

void AssetOperationWindow::SetText(const char *name, const QString &text, const QString &tag)
{
    // Reaches line edits only; a combo of that name is left alone. The tag is overwritten on each
    // call, so leaving the argument out clears the earlier code along with the old text.
    if (QLineEdit *e = Edit(QString::fromUtf8(name))) {
        e->setText(text);
        AssetEditWindow::SetTag(e, tag);
    }
}

QString AssetOperationWindow::Tag(const QLineEdit *edit) { return AssetEditWindow::Tag(edit); }

QString AssetOperationWindow::DateText(const char *name) const
{
    QDateEdit *d = DateBox(QString::fromUtf8(name));
    // The picker's enabled state is not considered: a due date comes back even when its box is
    // unticked, so the caller has to ask the check box. A form without this picker yields today.
    return d ? d->date().toString(QStringLiteral("yyyy-MM-dd")) : TodayText();
}

QString AssetOperationWindow::ComboCode(const char *name) const
{
    QComboBox *c = Combo(QString::fromUtf8(name));
    // The item data passes through an integer, so 7 becomes "7"; data that cannot be read as a
    // number would become "0", not an empty text.
    return !c || c->currentIndex() < 0 ? QString() : QString::number(c->currentData(kItemDataRole).toInt());
}

// ---- the accessory page -------------------------------------------------------------------

void AssetOperationWindow::LoadAccessoryPage()
{
    if (!m_pages || !m_accessoryGrid)
        return;
    // Row 0 is the heading, so more than one row means the accessories are already there. An asset
    // without any is queried again at each visit to the page.
    if (m_pages->tabText(m_pages->currentIndex()) != QStringLiteral("附属资产") || m_accessoryGrid->Rows() > 1)
        return;
    // The recordset is a member because the grid is handed a bare pointer to it and must be able
    // to use it after this method returns.
    if (!m_accessories)
        m_accessories = std::make_unique<db::Recordset>();
    NewRecordset(*m_accessories);
    QueryText = AccessoryQuery(m_assetNumber);
    if (!m_accessories->Open(QueryText, &MainConnection)) {
        ShowQueryFailure(MainConnection);
        return;
    }
    m_accessoryGrid->DataSource(m_accessories.get());
    // Moves the current row to the heading, so no accessory starts out as the current one.
    m_accessoryGrid->Row(0);
}

void AssetOperationWindow::FormatAccessoryColumns()
{
    grid::FlexGrid &g = *m_accessoryGrid;
    for (int c = 0; c < g.Cols(); ++c) {
        const QString title = g.TextMatrix(0, c);
        // Columns are recognised by title, not position, so the query may reorder them; renaming
        // one of these titles there would make its column visible.
        if (title == QStringLiteral("编号") || title == QStringLiteral("物品编号"))
            g.ColHidden(c, true);
        QString format = g.ColFormat(c);
        // Strips the currency sign but keeps the rest: "$#,##0.00" becomes "#,##0.00", and
        // "Currency" becomes an empty format.
        format.remove(QLatin1Char('$')).remove(QStringLiteral("Currency"));
        g.ColFormat(c, format);
    }
}

// ---- pickers -----------------------------------------------------------------------------------

void AssetOperationWindow::Pick(const PickerRow &row)
{
    // The picker may answer after this window has been closed and destroyed; the guarded pointer
    // then reads null and the pick is dropped.
    QPointer<AssetOperationWindow> self(this);
    const PickerRow *r = &row; // rows live in the static descriptions
    const auto receive = [self, r](const QStringList &texts) {
        if (self)
            self->ReceivePick(*r, texts);
    };
    if (row.kind == PickKind::Employee)
        basedata::OpenEmployeePicker(this, receive);
    else
        basedata::OpenDepartmentPicker(this, receive);
}

void AssetOperationWindow::ReceivePick(const PickerRow &row, const QStringList &texts)
{
    // An employee pick delivers employee code, name, department code and department name, in that
    // order. value() gives an empty text for a missing entry, so a short list clears the fields
    // instead of reading out of range.
    if (row.kind == PickKind::Employee) {
        SetText(row.person, texts.value(1), texts.value(0));
        if (row.department)
            SetText(row.department, texts.value(3), texts.value(2));
        return;
    }
    // Must come before the department is set, since it compares with the old tag. If "03" is held
    // and "05" is picked, the person and its code are cleared, as they belonged to the other
    // department; picking "03" again keeps them.
    if (row.person && texts.value(0) != Tag(row.department))
        SetText(row.person, QString());
    SetText(row.department, texts.value(1), texts.value(0));
}

// ---- vouchers ------------------------------------------------------------------------------------

report::Report &AssetOperationWindow::Voucher()
{
    if (!m_voucher) {
        m_voucher = std::make_unique<report::Report>();
        // Connected once, when the report is created. The handler looks up m_voucherFill each time
        // it runs, so a fill set later replaces the earlier one without a new connection.
        connect(m_voucher.get(), &report::Report::FetchRecord, this, [this] {
            if (m_voucherFill)
                m_voucherFill(*m_voucher);
        });
    }
    return *m_voucher;
}

void AssetOperationWindow::PrintVoucher()
{
    if (!m_description.voucher)
        return;
    // The routine runs first because the preview works on the same report object and needs it
    // prepared, with its fill in place.
    m_description.voucher(*this);
    Voucher().PrintPreview(true);
}

} // namespace assets
