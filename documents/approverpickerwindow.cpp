#include "documents/approverpickerwindow.h"

#include "components/approvers/approvers.h"
#include "components/grid/flexgrid.h"
#include "components/ui/windowregistry.h"
#include "services/dataaccess.h"
#include "widgets/controlfill.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>


namespace {

const char kWindowClass[] = "ApproverPickerWindow";

// The tree: companies at the top, their departments below.
const char kUnitQuery[] = "select 编号,名称,'0' AS 上级  FROM 公司信息 UNION ALL SELECT 编号, 名称, 上级 "
                          "FROM 部门信息 ORDER BY 上级";

// Employees who may approve: not the reserved account, not those who left.
const char kEmployeeQuery[] =
    "SELECT CAST(0 AS bit),员工信息.编号, 员工信息.工号, ISNULL(部门信息.名称, 公司信息.名称) AS 部门, "
    "员工信息.名称, 员工信息.性别, DATEDIFF(yyyy, 员工信息.生日, GETDATE()) AS 年龄, 员工信息.职位, "
    "ISNULL(部门信息.编号, 公司信息.编号) AS 部门编号 FROM 员工信息 LEFT OUTER JOIN 公司信息 ON "
    "员工信息.上级 = 公司信息.编号 LEFT OUTER JOIN 部门信息 ON 员工信息.上级 = 部门信息.编号 WHERE "
    "(离职=0) and (员工信息.名称 <> N'admin')";

const char kPositionQuery[] = "SELECT CAST(0 AS bit) ,编号, 名称,CAST(0 AS bit) as 部门 FROM 职务信息";

// Grid columns: the check box of a row, and the one other column whose
// cells accept edits (employees: 部门, whose edits change nothing that is
// handed over; positions: 部门, "only within the document's department").
constexpr int kCheckColumn = 0;
constexpr int kEditColumn = 3;
// Employee grid columns handed over.
constexpr int kEmployeeCode = 1;
constexpr int kEmployeeName = 4;
// Position grid columns.
constexpr int kPositionName = 2;
constexpr int kPositionInDepartment = 3;

// A check-box cell counts as checked when its value is -1, give or take.
bool IsChecked(const grid::FlexGrid *grid, int row, int col)
{
    return std::abs(grid->ValueMatrix(row, col) + 1.0) <= 0.0000001;
}

grid::FlexGrid *NewGrid(const QString &objectName, QFrame *placeholder)
{
    auto *g = new grid::FlexGrid(placeholder);
    g->setObjectName(objectName);
    auto *layout = new QVBoxLayout(placeholder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(g);
    g->Editable(grid::EditKeyboardMouse);
    g->SelectionMode(grid::SelectionByRow);
    g->ExtendLastCol(true);
    // One rule for both grids: only the check box and column 3 take edits.
    QObject::connect(g, &grid::FlexGrid::BeforeEdit, g, [](int, int col, bool &cancel) {
        cancel = col != kCheckColumn && col != kEditColumn;
    }, Qt::DirectConnection);
    return g;
}

} // namespace

void RegisterApproverPickerWindow()
{
    const QString name = QString::fromLatin1(kWindowClass);
    if (ui::IsWindowAvailable(name))
        return;
    ui::WindowOptions options;
    options.placement = ui::Placement::Beside;
    ui::RegisterWindow(
        name,
        [](QWidget *parent, const ui::WindowArgs &args) {
            return new ApproverPickerWindow(args.get<ApproverPickerRequestData>(), parent);
        },
        options);
}

void PickFlowStepApprover(ApproverPickerCallback callback, int step, QWidget *parent)
{
    RegisterApproverPickerWindow();
    ui::OpenWindow(QString::fromLatin1(kWindowClass), ui::OpenMode::Modal, parent,
                   ApproverPickerRequestData{std::move(callback), step});
}

ApproverPickerWindow::ApproverPickerWindow(const ApproverPickerRequestData &request, QWidget *parent)
    : QDialog(parent), m_request(request)
{
    setObjectName(QString::fromLatin1(kWindowClass));
    setWindowTitle(QStringLiteral("选择审批人员或部门"));
    resize(820, 560);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("树型框2"));
    m_tree->setHeaderHidden(true);

    auto *employeeFrame = new QFrame(this);
    employeeFrame->setObjectName(QStringLiteral("外形框1"));
    m_employees = NewGrid(QStringLiteral("Grid_员工"), employeeFrame);
    m_employees->RowHeightMin(340);
    m_employees->BackColorAlternate(0xFDFAF7);
    // Sorting by a title click (no column moves: the hand-over reads the
    // columns by position).
    m_employees->ExplorerBar(grid::ExplorerSortShow);
    m_employees->AllowUserResizing(1);
    connect(m_employees, &grid::FlexGrid::AfterDataRefresh, this, [this] {
        // The codes are handed over, not shown.
        for (int c = 0; c < m_employees->Cols(); ++c) {
            const QString title = m_employees->TextMatrix(0, c);
            m_employees->ColHidden(c, title == QStringLiteral("编号") || title == QStringLiteral("部门编号"));
        }
    }, Qt::DirectConnection);

    auto *positionFrame = new QFrame(this);
    positionFrame->setObjectName(QStringLiteral("外形框2"));
    m_positions = NewGrid(QStringLiteral("Grid_职位"), positionFrame);

    m_mayEditPurchase = new QCheckBox(QStringLiteral("允许审批人修改采购单"), this);
    m_mayEditPurchase->setObjectName(QStringLiteral("Chk_可修改"));
    m_mayEditSales = new QCheckBox(QStringLiteral("允许审批人修改销售单"), this);
    m_mayEditSales->setObjectName(QStringLiteral("Chk_可修改销售单"));
    m_save = new QPushButton(QStringLiteral("保存设置"), this);
    m_save->setObjectName(QStringLiteral("Button_保存设置"));

    auto *right = new QVBoxLayout;
    right->addWidget(employeeFrame, 3);
    right->addWidget(positionFrame, 2);
    auto *top = new QHBoxLayout;
    top->addWidget(m_tree, 2);
    top->addLayout(right, 5);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_mayEditPurchase);
    bottom->addWidget(m_mayEditSales);
    bottom->addStretch(1);
    bottom->addWidget(m_save);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);

    connect(m_save, &QPushButton::clicked, this, &ApproverPickerWindow::composeApproverSpec);
    loadApproverChoices();
}

ApproverPickerWindow::~ApproverPickerWindow()
{
    m_employees->DataSource(nullptr);
    m_positions->DataSource(nullptr);
    m_employeeRecords.Close();
    m_positionRecords.Close();
}

void ApproverPickerWindow::loadApproverChoices()
{
    m_employeeRecords.ActiveConnection(&MainConnection);
    m_positionRecords.ActiveConnection(&MainConnection);
    if (!m_employeeRecords.Open(QString::fromUtf8(kEmployeeQuery)))
        ShowQueryFailure(MainConnection);
    m_employees->DataSource(m_employeeRecords);
    m_employees->setFocus();
    if (!m_positionRecords.Open(QString::fromUtf8(kPositionQuery)))
        ShowQueryFailure(MainConnection);
    m_positions->DataSource(m_positionRecords);
}

void ApproverPickerWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_treeFilled)
        return;
    m_treeFilled = true;
    // The node of departments whose parent is missing gets item data 0: it
    // is no unit, so checking it names nobody (its departments do).
    FillTreeFromQuery(QStringLiteral("公司部门"), m_tree, QString::fromUtf8(kUnitQuery), 0, 19, 9, 10);
    const int count = TreeItemCount(m_tree);
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *item = TreeItemAt(m_tree, i);
        // Plain check boxes: checking a company checks none of its departments.
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
        item->setCheckState(0, Qt::Unchecked);
    }
    for (int index : {2, 1, 0}) {
        if (QTreeWidgetItem *item = TreeItemAt(m_tree, index))
            item->setExpanded(true);
    }
}

void ApproverPickerWindow::composeApproverSpec()
{
    approvers::SpecComposer composer;

    // Units in tree order; the root (index 0) names nobody.
    const int count = TreeItemCount(m_tree);
    for (int i = 1; i < count; ++i) {
        const QTreeWidgetItem *item = TreeItemAt(m_tree, i);
        const int data = item->data(0, kItemDataRole).toInt();
        if (data >= 1 && item->checkState(0) == Qt::Checked)
            composer.AddUnit(QString::number(data), item->text(0));
    }
    for (int row = 1; row < m_positions->Rows(); ++row) {
        if (IsChecked(m_positions, row, kCheckColumn))
            composer.AddPosition(m_positions->TextMatrix(row, kPositionName),
                                 IsChecked(m_positions, row, kPositionInDepartment));
    }
    for (int row = 1; row < m_employees->Rows(); ++row) {
        if (IsChecked(m_employees, row, kCheckColumn))
            composer.AddEmployee(m_employees->TextMatrix(row, kEmployeeCode),
                                 m_employees->TextMatrix(row, kEmployeeName));
    }
    composer.SetMayEditPurchase(m_mayEditPurchase->isChecked());
    composer.SetMayEditSales(m_mayEditSales->isChecked());

    // The routine may end the editor, and this picker with it.
    QPointer<ApproverPickerWindow> self(this);
    const ApproverPickerCallback callback = m_request.callback;
    if (callback)
        callback(composer.Display(), composer.Spec(), m_request.step);
    if (self)
        close();
}
