// The approver picker "选择审批人员或部门", driven by its controls' object
// names, on both backends.

#include "components/grid/flexgrid.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "documents/approverpickerwindow.h"
#include "services/dataaccess.h"
#include "tests/documents/stock/stocktesthelpers.h"
#include "tests/support/testdb.h"
#include "widgets/controlfill.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <vector>

using namespace stocktest;

namespace {

// The picker window runs for real here: tests find its widgets by object name and compare what it
// hands to its callback, recorded as one of these structs per call. PickerFixture seeds a test
// database, opens the global MainConnection on it and makes modal windows non-blocking, so Open
// returns while the window is still up. A test then ticks tree items and grid cells and either
// saves or closes. SettleDeletes has to run before the test checks that the window is gone. The
// connection and the modal style outlive a test, so the fixture's destructor resets both.
struct Picked {
    QString display;
    QString spec;
    int step;
};

// A database with units, positions and employees, MainConnection on it and
// modal windows that do not block.
class PickerFixture {
public:
    explicit PickerFixture(db::Dialect dialect) : t(dialect)
    {
        // On this early return m_open stays false, so ok() reports the failure; the tests assert
        // ok() straight after construction.
        if (!t.ok())
            return;
        db::Connection &c = t.connection();
        Exec(c, "INSERT INTO 公司信息 (编号, 名称) VALUES ('20001', '总公司')");
        Exec(c, "INSERT INTO 部门信息 (编号, 名称, 上级) VALUES ('30001', '采购部', '20001'), "
                "('30002', '销售部', '20001')");
        Exec(c, "INSERT INTO 职务信息 (编号, 名称) VALUES ('3001', '经理'), ('3002', '会计')");
        // The rows differ on purpose: 'admin', an employee in a department, one directly under the
        // company, and one with 离职 = 1. The row counts and codes expected below depend on exactly
        // this set.
        Exec(c, "INSERT INTO 员工信息 (编号, 名称, 工号, 上级, 职位, 离职, 生日) VALUES "
                "('1000001', 'admin', 'A0', '20001', NULL, 0, NULL), "
                "('1000002', '张三', 'A1', '30001', '经理', 0, '1990-01-01'), "
                "('1000003', '李四', 'A2', '20001', '会计', 0, NULL), "
                "('1000004', '王五', 'A3', '30002', NULL, 1, NULL)");
        // PickFlowStepApprover takes no connection, so the global one must point at the database
        // that was just seeded through t.
        m_open = MainConnection.OpenTarget(t.target());
        // Must be set before Open, which looks the window up right after the call and would
        // otherwise be held until the window closed.
        ui::SetModalStyle(ui::ModalStyle::NonBlocking);
    }
    ~PickerFixture()
    {
        // A failed ASSERT can leave the window loaded, so it is unloaded and its deferred delete
        // run while MainConnection is still open. Members are destroyed after this body, so t
        // outlives the connection to it.
        ui::UnloadWindow("ApproverPickerWindow");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::SetModalStyle(ui::ModalStyle::Blocking);
        MainConnection.Close();
    }
    bool ok() const { return t.ok() && m_open; }

    // Opens the picker for a step; its calls land in `picked`.
    QWidget *Open(int step)
    {
        // Calls are appended, so picked.size() shows a missing or doubled hand-over. The lambda
        // holds this, which is why the window must not outlive the fixture.
        PickFlowStepApprover([this](const QString &d, const QString &s, int n) { picked.push_back({d, s, n}); },
                             step);
        return ui::LoadedWindow("ApproverPickerWindow");
    }

    testsupport::TestDatabase t;
    std::vector<Picked> picked;

private:
    bool m_open = false;
};

// Compares the whole text of column 0 and returns the first match, so a label used twice would
// reach only the earlier item. A missing label is recorded as a test failure.
QTreeWidgetItem *TreeItem(QTreeWidget *tree, const QString &text)
{
    for (int i = 0; i < TreeItemCount(tree); ++i) {
        if (TreeItemAt(tree, i)->text(0) == text)
            return TreeItemAt(tree, i);
    }
    ADD_FAILURE() << "no tree item " << S(text);
    return nullptr;
}

// The data row of a grid whose column holds the text; 0 when none.
int GridRow(grid::FlexGrid *g, int col, const QString &text)
{
    // Row 0 is the header, which leaves 0 free to mean "not found".
    for (int r = 1; r < g->Rows(); ++r) {
        if (g->TextMatrix(r, col) == text)
            return r;
    }
    return 0;
}

// Qt carries out deleteLater when the DeferredDelete event is delivered. No event loop runs in
// these tests, so without this call a closed window would still exist and its QPointer would stay
// set.
void SettleDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

} // namespace

TEST(ApproverPicker, SaveHandsOverUnitsPositionsEmployeesAndMarkersInOrder)
{
    FOR_EACH_BACKEND(dialect)
    {
        PickerFixture f(dialect);
        ASSERT_TRUE(f.ok()) << S(f.t.error()) << S(MainConnection.ErrorDescription());
        ui::DialogRecorder boxes;
        // A QPointer turns null when its widget is destroyed; the check after saving relies on
        // that.
        QPointer<QWidget> window = f.Open(4);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("选择审批人员或部门"));
        auto *tree = window->findChild<QTreeWidget *>("树型框2");
        auto *employees = window->findChild<grid::FlexGrid *>("Grid_员工");
        auto *positions = window->findChild<grid::FlexGrid *>("Grid_职位");
        auto *save = window->findChild<QPushButton *>("Button_保存设置");
        ASSERT_TRUE(tree && employees && positions && save);
        ASSERT_TRUE(window->findChild<QWidget *>("外形框1") && window->findChild<QWidget *>("外形框2"));

        // The root, a company (not its departments) and one department.
        ASSERT_EQ(TreeItemAt(tree, 0)->text(0), QStringLiteral("公司部门"));
        // The root is ticked as well, yet the expected display starts with [总公司]: the root adds no
        // entry of its own.
        TreeItemAt(tree, 0)->setCheckState(0, Qt::Checked);
        TreeItem(tree, "总公司")->setCheckState(0, Qt::Checked);
        TreeItem(tree, "销售部")->setCheckState(0, Qt::Checked);
        // 采购部 lies under the ticked company. If ticks spread downwards, {30001$} would turn up in
        // the spec.
        EXPECT_EQ(TreeItem(tree, "采购部")->checkState(0), Qt::Unchecked);

        // 经理 within the department, 会计 anywhere.
        const int manager = GridRow(positions, 2, "经理"), accountant = GridRow(positions, 2, "会计");
        // Also keeps row 0, GridRow's "not found", from being toggled below.
        ASSERT_TRUE(manager && accountant);
        EXPECT_TRUE(positions->ToggleCheck(manager, 0));
        // Column 3 narrows a position that is picked in column 0: 经理 becomes {经理#} and [部门经理],
        // while 会计, ticked in column 0 alone, becomes {会计$} and [会计].
        EXPECT_TRUE(positions->ToggleCheck(manager, 3));
        EXPECT_TRUE(positions->ToggleCheck(accountant, 0));

        // Both employees; the hand-over follows the grid's order.
        QString employeeDisplay, employeeSpec;
        // The expected text is built from the grid because its row order is not fixed. Column 4
        // holds the name and column 1 the code, so 张三 adds "[张三]" and "{1000002$}".
        for (int r = 1; r < employees->Rows(); ++r) {
            EXPECT_TRUE(employees->ToggleCheck(r, 0));
            employeeDisplay += "[" + employees->TextMatrix(r, 4) + "]";
            employeeSpec += "{" + employees->TextMatrix(r, 1) + "$}";
        }
        // The two boxes become the markers {1*} and {9*}, which close the spec.
        window->findChild<QCheckBox *>("Chk_可修改")->setChecked(true);
        window->findChild<QCheckBox *>("Chk_可修改销售单")->setChecked(true);

        save->click();
        SettleDeletes();
        ASSERT_EQ(f.picked.size(), 1u);
        EXPECT_EQ(f.picked[0].display, "[总公司][销售部][部门经理][会计]" + employeeDisplay
                                           + "[允许修改采购单][允许修改销售单]");
        EXPECT_EQ(f.picked[0].spec, "{20001$}{30002$}{经理#}{会计$}" + employeeSpec + "{1*}{9*}");
        // Ties the expectation to the seeded codes. It was read from the grid itself, so an empty
        // grid or a wrong code would otherwise agree with itself.
        EXPECT_TRUE(employeeSpec == "{1000002$}{1000003$}" || employeeSpec == "{1000003$}{1000002$}")
            << S(employeeSpec);
        EXPECT_EQ(f.picked[0].step, 4);
        EXPECT_FALSE(window);
        EXPECT_FALSE(ui::IsWindowLoaded("ApproverPickerWindow"));
        EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join('\n'));
    }
}

TEST(ApproverPicker, ListsOnlyActiveEmployeesAndTakesEditsInColumnsZeroAndThree)
{
    FOR_EACH_BACKEND(dialect)
    {
        PickerFixture f(dialect);
        ASSERT_TRUE(f.ok()) << S(f.t.error()) << S(MainConnection.ErrorDescription());
        ui::DialogRecorder boxes;
        QWidget *window = f.Open(1);
        ASSERT_TRUE(window);
        auto *employees = window->findChild<grid::FlexGrid *>("Grid_员工");
        auto *positions = window->findChild<grid::FlexGrid *>("Grid_职位");
        ASSERT_TRUE(employees && positions);

        // "admin" and those who left are not offered.
        ASSERT_EQ(employees->Cols(), 9);
        // The header plus two of the four seeded employees.
        ASSERT_EQ(employees->Rows(), 3);
        QStringList names{employees->TextMatrix(1, 4), employees->TextMatrix(2, 4)};
        // Sorting removes the dependence on row order. It goes by code unit, which puts 张 (U+5F20)
        // before 李 (U+674E).
        names.sort();
        EXPECT_EQ(names, (QStringList{"张三", "李四"}));
        const int zhang = GridRow(employees, 4, "张三");
        EXPECT_EQ(employees->TextMatrix(zhang, 3), QStringLiteral("采购部"));
        EXPECT_EQ(employees->TextMatrix(zhang, 8), QStringLiteral("30001"));
        // 李四 hangs directly under the company, so the unit name has to be found for companies as
        // well as departments.
        EXPECT_EQ(employees->TextMatrix(GridRow(employees, 4, "李四"), 3), QStringLiteral("总公司"));
        // The codes are hidden.
        for (int c = 0; c < employees->Cols(); ++c)
            EXPECT_EQ(employees->ColHidden(c), c == 1 || c == 8) << "column " << c;

        // Only the check box and column 3 accept edits, in both grids.
        for (grid::FlexGrid *g : {employees, positions}) {
            for (int c = 0; c < g->Cols(); ++c) {
                SCOPED_TRACE(S(g->objectName()) + " column " + std::to_string(c));
                // Taken before the attempt, so that a refused edit can be shown to have left the
                // cell alone.
                const QString before = g->TextMatrix(1, c);
                // Column 3 is a check box in the positions grid but text in the employees grid, so
                // it needs ToggleCheck in one and EditCell in the other. Both must succeed; column
                // 4, for example, must refuse "x".
                const bool edited = c == 0 || (c == 3 && g == positions) ? g->ToggleCheck(1, c)
                                                                         : g->EditCell(1, c, "x");
                EXPECT_EQ(edited, c == 0 || c == 3);
                if (!edited)
                    EXPECT_EQ(g->TextMatrix(1, c), before);
            }
        }
        EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join('\n'));
    }
}

// Opens the window twice on one fixture. The first visit must leave picked empty, so the single
// entry at the end can only come from the second.
TEST(ApproverPicker, ClosingCallsNothingAndSavingNothingEmptiesTheStep)
{
    PickerFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << S(f.t.error()) << S(MainConnection.ErrorDescription());
    ui::DialogRecorder boxes;

    // Closed without saving: no call.
    QPointer<QWidget> window = f.Open(2);
    ASSERT_TRUE(window);
    auto *tree = window->findChild<QTreeWidget *>("树型框2");
    TreeItem(tree, "采购部")->setCheckState(0, Qt::Checked);
    window->close();
    SettleDeletes();
    EXPECT_FALSE(window);
    EXPECT_TRUE(f.picked.empty());

    // Reopened: nothing is checked. Only the 部门 box of a position, and
    // the root, give nothing: the step is emptied.
    window = f.Open(5);
    ASSERT_TRUE(window);
    tree = window->findChild<QTreeWidget *>("树型框2");
    // The tick set on 采购部 during the first visit must not carry over.
    for (int i = 0; i < TreeItemCount(tree); ++i)
        EXPECT_EQ(TreeItemAt(tree, i)->checkState(0), Qt::Unchecked);
    TreeItemAt(tree, 0)->setCheckState(0, Qt::Checked);
    auto *positions = window->findChild<grid::FlexGrid *>("Grid_职位");
    // Column 3 only qualifies a position; without column 0 the position is not picked.
    EXPECT_TRUE(positions->ToggleCheck(1, 3));
    window->findChild<QPushButton *>("Button_保存设置")->click();
    SettleDeletes();
    ASSERT_EQ(f.picked.size(), 1u);
    // Saving with nothing picked still makes the call, with two empty strings and the step number.
    // That is how the caller can tell it from closing the window.
    EXPECT_EQ(f.picked[0].display, QString());
    EXPECT_EQ(f.picked[0].spec, QString());
    EXPECT_EQ(f.picked[0].step, 5);
    EXPECT_FALSE(window);
    EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join('\n'));
}
