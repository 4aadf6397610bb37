// The employee window as picker of people and departments.

#include "basedata/basedatawindows.h"
#include "basedata/employeepicker.h"
#include "basedata/employeerecords.h"
#include "basedata/employeewindow.h"
#include "components/grid/flexgrid.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "tests/basedata/org/orgtesthelpers.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace orgtest;
using basedata::EmployeeWindow;

namespace {

// Two companies, a department below the first and one whose parent is
// gone; people in the department, directly under the second company, and
// one departed.
class PickerFixture {
public:
    // A constructor cannot use the ASSERT macros, so a database that did not open only ends the
    // setup early; each test asserts ok() before it goes on.
    explicit PickerFixture(db::Dialect dialect) : d(dialect)
    {
        if (!d.ok())
            return;
        d.AddCompany(Q("20001"), Q("总公司"));
        d.AddCompany(Q("20002"), Q("分店"));
        d.AddDepartment(Q("30001"), Q("20001"), Q("仓储部"));
        d.AddDepartment(Q("30009"), Q("39999"), Q("撤销部"));
        d.AddPerson(Q("1000010"), Q("李四"), Q("30001"));
        d.AddPerson(Q("1000011"), Q("王五"), Q("20002"));
        d.AddPerson(Q("1000012"), Q("赵六"), Q("30001"), true);
        basedata::RegisterBaseDataWindows();
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << S(p); });
    }
    // The windows go first, then the recorder is checked, and only after this body are the members
    // destroyed. No window outlives the database or the recorder it works with.
    ~PickerFixture()
    {
        ui::UnloadWindow(basedata::EmployeePickerWindowClass());
        ui::UnloadWindow(basedata::EmployeeWindowClass());
        Flush();
        EXPECT_TRUE(boxes.Clean());
    }
    bool ok() const { return d.ok(); }

    // The callback keeps the bare pointer, so the vector must live as long as the picker can still
    // hand over a pick. A window of another type, or none, comes back as null for the caller to
    // assert.
    EmployeeWindow *OpenEmployees(QWidget *opener, std::vector<QStringList> *into)
    {
        return qobject_cast<EmployeeWindow *>(
            basedata::OpenEmployeePicker(opener, [into](const QStringList &t) { into->push_back(t); }).data());
    }
    EmployeeWindow *OpenDepartments(QWidget *opener, std::vector<QStringList> *into)
    {
        return qobject_cast<EmployeeWindow *>(
            basedata::OpenDepartmentPicker(opener, [into](const QStringList &t) { into->push_back(t); }).data());
    }

    // Declared before the recorder and therefore destroyed after it.
    OrgDatabase d;
    ui::DialogRecorder boxes;
};

// Starts at 1 because row 0 holds the titles, and returns the first exact match. -1 means the name
// is not listed, which is why callers compare with 0 before they click.
int RowOf(grid::FlexGrid *g, const QString &name)
{
    for (int r = 1; r < g->Rows(); ++r)
        if (g->TextMatrix(r, basedata::EmpColName) == name)
            return r;
    return -1;
}

// The grid counts its title row and the model does not, so grid row 2 is model row 1; the column
// number is the same in both. For the -1 of RowOf the model index is invalid and its rectangle
// too, so the assertion stops the helper before it clicks. The rectangle is in viewport
// coordinates, so the event goes to the viewport.
void DoubleClickRow(EmployeeWindow *w, int row)
{
    QTableView *view = w->list()->view();
    const QRect cell = view->visualRect(view->model()->index(row - 1, basedata::EmpColName));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

// Aims five pixels into the name column's title. sectionPosition() leaves horizontal scrolling out
// of account, so the point is right while the list stands at its left edge.
void DoubleClickTitle(EmployeeWindow *w)
{
    QHeaderView *header = w->list()->view()->horizontalHeader();
    const int col = basedata::EmpColName;
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(col) + 5, 5));
}

} // namespace

// The person pick hands (编号, 名称, 部门编号, 部门名称) - the company for a
// person directly under one - and closes the picker; a double click on the
// titles picks nothing.
TEST(EmployeePicker, HandsThePersonAndTheUnit)
{
    FOR_EACH_BACKEND(dialect)
    {
        PickerFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        QWidget opener;
        std::vector<QStringList> picked;
        // A QPointer turns null when the window is destroyed, which is how the test sees that the
        // picker is gone.
        QPointer<EmployeeWindow> w = f.OpenEmployees(&opener, &picked);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        EXPECT_EQ(w->windowTitle(), Q("员工管理"));
        EXPECT_EQ(w->parentWidget(), &opener);

        // The title is tried first, while the vector is still empty; the picker must also stay
        // open, since the next click uses it.
        DoubleClickTitle(w);
        EXPECT_TRUE(picked.empty());
        ASSERT_GT(RowOf(w->list(), Q("王五")), 0);
        DoubleClickRow(w, RowOf(w->list(), Q("王五")));
        ASSERT_EQ(picked.size(), 1u);
        EXPECT_EQ(picked[0], QStringList({Q("1000011"), Q("王五"), Q("20002"), Q("分店")}));
        // The closed picker is looked for only after Flush(), since a closed window may be deleted
        // later than the click that closed it.
        Flush();
        EXPECT_TRUE(w.isNull());

        picked.clear();
        // The same opener can ask again after a finished pick. 李四 sits in a department, so the
        // last two texts are now 30001 and its name instead of a company's.
        w = f.OpenEmployees(&opener, &picked);
        ASSERT_NE(w, nullptr);
        DoubleClickRow(w, RowOf(w->list(), Q("李四")));
        ASSERT_EQ(picked.size(), 1u);
        EXPECT_EQ(picked[0], QStringList({Q("1000010"), Q("李四"), Q("30001"), Q("仓储部")}));
    }
}

// The department pick is the tree's activation: (data, text) of companies,
// departments and "未知分类", never the root; a person double click in a
// department picker picks nothing.
TEST(EmployeePicker, DepartmentPickIsTheTreeActivation)
{
    PickerFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    QWidget opener;
    std::vector<QStringList> picked;
    // An empty list of texts marks an item that must not be picked; the loop then takes its other
    // branch.
    const struct {
        const char *item;
        QStringList texts;
    } cases[] = {{"仓储部", {Q("30001"), Q("仓储部")}},
                 {"分店", {Q("20002"), Q("分店")}},
                 {"未知分类", {Q("10000"), Q("未知分类")}},
                 {"所有公司", {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        picked.clear();
        QPointer<EmployeeWindow> w = f.OpenDepartments(&opener, &picked);
        ASSERT_NE(w, nullptr);
        // Row 1 is the first person in the list. The click must leave the picker open as well,
        // since the tree is used next.
        DoubleClickRow(w, 1);
        EXPECT_TRUE(picked.empty());
        QTreeWidgetItem *item = TreeItem(w->tree(), Q(c.item));
        ASSERT_NE(item, nullptr);
        w->tree()->setCurrentItem(item);
        // The signal is emitted directly because the gesture that activates an item depends on the
        // platform's style.
        Q_EMIT w->tree()->itemActivated(item, 0);
        if (c.texts.isEmpty()) {
            EXPECT_TRUE(picked.empty());
            // Nothing was picked, so the picker is still open and is closed by hand; both branches
            // then meet the same check that it is gone.
            w->close();
        } else {
            ASSERT_EQ(picked.size(), 1u);
            EXPECT_EQ(picked[0], c.texts);
        }
        Flush();
        EXPECT_TRUE(w.isNull());
    }
}

// The browse window never picks, also while pickers are open; two pickers
// answer their own openers; a picker closed unused or gone with its opener
// calls nothing, and the next browse window finds no request.
TEST(EmployeePicker, BrowseWindowAndOpenersKeepApart)
{
    PickerFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    QPointer<EmployeeWindow> browse = qobject_cast<EmployeeWindow *>(ui::OpenWindow(basedata::EmployeeWindowClass()).window);
    ASSERT_NE(browse, nullptr);
    EXPECT_FALSE(browse->isPicker());

    QWidget openerA;
    // On the heap, so that the test can destroy this opener while its picker is still open.
    auto *openerB = new QWidget;
    std::vector<QStringList> pickedA;
    std::vector<QStringList> pickedB;
    QPointer<EmployeeWindow> a = f.OpenEmployees(&openerA, &pickedA);
    QPointer<EmployeeWindow> b = f.OpenEmployees(openerB, &pickedB);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Each request gets a picker of its own, while the browse window exists once: opening it again
    // returns the one already there.
    EXPECT_NE(a.data(), b.data());
    EXPECT_EQ(ui::OpenWindow(basedata::EmployeeWindowClass()).window.data(), browse.data());

    // Both picking gestures are tried in the browse window, the double click on a person and the
    // activation of a department.
    DoubleClickRow(browse, RowOf(browse->list(), Q("李四")));
    Q_EMIT browse->tree()->itemActivated(TreeItem(browse->tree(), Q("仓储部")), 0);
    EXPECT_TRUE(pickedA.empty());
    EXPECT_TRUE(pickedB.empty());
    EXPECT_FALSE(browse.isNull());

    DoubleClickRow(a, RowOf(a->list(), Q("李四")));
    ASSERT_EQ(pickedA.size(), 1u);
    EXPECT_EQ(pickedA[0].value(0), Q("1000010"));
    EXPECT_TRUE(pickedB.empty());

    // The picker is a child of its opener and dies inside this delete, so no Flush() is needed
    // before the check.
    delete openerB;
    EXPECT_TRUE(b.isNull());
    QPointer<EmployeeWindow> c = f.OpenEmployees(&openerA, &pickedA);
    ASSERT_NE(c, nullptr);
    c->close();
    Flush();
    // Still the one pick made through the first picker; closing the unused one added nothing.
    EXPECT_EQ(pickedA.size(), 1u);
    // The old browse window has to be gone first, or OpenWindow would return it and the check
    // below would say nothing about a new one.
    browse->close();
    Flush();
    browse = qobject_cast<EmployeeWindow *>(ui::OpenWindow(basedata::EmployeeWindowClass()).window);
    ASSERT_NE(browse, nullptr);
    EXPECT_FALSE(browse->isPicker());
}

// People deleted in 员工管理 leave an open picker at once; the person the
// user pointed at stays selected though the rows before him moved up.
TEST(EmployeePicker, FollowsChangesKeepingThePersonPointedAt)
{
    FOR_EACH_BACKEND(dialect)
    {
        PickerFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        QWidget opener;
        std::vector<QStringList> picked;
        QPointer<EmployeeWindow> picker = f.OpenEmployees(&opener, &picked);
        ASSERT_NE(picker, nullptr);
        grid::FlexGrid *list = picker->list();
        const int before = RowOf(list, Q("王五"));
        ASSERT_GT(RowOf(list, Q("李四")), 0);
        // 李四 must stand above 王五, otherwise deleting him would not move the row this test follows.
        ASSERT_GT(before, RowOf(list, Q("李四")));
        list->Row(before);

        QPointer<EmployeeWindow> browse =
            qobject_cast<EmployeeWindow *>(ui::OpenWindow(basedata::EmployeeWindowClass()).window);
        ASSERT_NE(browse, nullptr);
        // The delete works on the browse window's own selection, so the row is set there and not
        // in the picker.
        browse->list()->Row(RowOf(browse->list(), Q("李四")));
        f.boxes.ExpectMessage(Q("是否删除选中的1个账号信息？"), ui::Answer::Yes);
        browse->DeleteEmployeeAccounts();

        // Neither a reload nor a Flush() stands between the delete and this check, so the picker
        // has to follow within the call.
        EXPECT_EQ(RowOf(list, Q("李四")), -1);
        const int after = RowOf(list, Q("王五"));
        ASSERT_GT(after, 0);
        // One row above him has gone: from row 3, say, he moves to row 2, and the current row must
        // move with him instead of staying at 3.
        EXPECT_EQ(after, before - 1);
        EXPECT_EQ(list->Row(), after);
        // Refreshing the list and moving the selection must not count as a pick.
        EXPECT_TRUE(picked.empty());
    }
}
