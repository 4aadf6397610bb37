// "员工管理": the lists, the form and its save, deleting accounts, and the
// company and department actions, driven through the controls' names.

#include "basedata/basedatawindows.h"
#include "basedata/companylistwindow.h"
#include "basedata/employeepicker.h"
#include "basedata/employeerecords.h"
#include "basedata/employeewindow.h"
#include "basedata/namedialog.h"
#include "basedata/permissionsettingswindow.h"
#include "components/grid/flexgrid.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/missingfield.h"
#include "components/ui/windowregistry.h"
#include "services/password.h"
#include "services/permissions.h"
#include "shell/loginwindow.h"
#include "tests/basedata/org/orgtesthelpers.h"
#include "tests/support/controls.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace orgtest;
using basedata::EmployeeWindow;
using testsupport::Click;

namespace {

// Two companies; 仓储部 under the first with 二组 and 三组 below it, 销售部
// under the second; the signed-in user 张三 under the first company, 李四 in
// 仓储部, 张山 in 三组, 周森 departed, 王% in 销售部, and admin.
class WindowFixture {
public:
    // The permissions are numbers joined by "$" and belong to the signed-in user; a test passes a
    // shorter list to see an action refused. If the database does not open, the setup ends early
    // and ok() tells the test.
    explicit WindowFixture(db::Dialect dialect, const QString &permissions = QStringLiteral("39$40$41$42$43$44"))
        : d(dialect, permissions)
    {
        if (!d.ok())
            return;
        d.AddCompany(Q("20001"), Q("总公司"));
        d.AddCompany(Q("20002"), Q("分店"));
        d.AddDepartment(Q("30001"), Q("20001"), Q("仓储部"));
        d.AddDepartment(Q("30002"), Q("30001"), Q("二组"));
        d.AddDepartment(Q("30003"), Q("30002"), Q("三组"));
        // The only department outside the first company, so moving a person here has to change
        // 店面编号 as well.
        d.AddDepartment(Q("30005"), Q("20002"), Q("销售部"));
        d.AddPerson(Q("1000001"), Q("admin"), Q("20001"), false, Q("A1"));
        d.AddPerson(Q("1000010"), Q("李四"), Q("30001"), false, Q("G10"));
        d.AddPerson(Q("1000011"), Q("张山"), Q("30003"), false, Q("G11"));
        d.AddPerson(Q("1000012"), Q("周森"), Q("30001"), true, Q("G12"));
        // The "%" in this name separates a search for plain text from one that would take it as a
        // LIKE wildcard and find everybody.
        d.AddPerson(Q("1000013"), Q("王%"), Q("30005"), false, Q("G13"));
        basedata::RegisterBaseDataWindows();
        // The tests trigger an action and then fill in the dialog it opened, so the trigger has to
        // return while that dialog is still up. The setting holds for the whole process; the
        // destructor takes it back.
        ui::SetModalStyle(ui::ModalStyle::NonBlocking);
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << S(p); });
    }
    // Unloads the dialogs before the employee window that opens them, then flushes and checks the
    // recorder. A test that opens a window of a class not named here must unload it itself, as the
    // permission test does, or it stays loaded for the next fixture.
    ~WindowFixture()
    {
        for (const char *name : {"AddCompanyDepartmentWindow", "RenameDepartmentWindow", "RenameCompanyWindow",
                                 "AddCompanyWindow", "CompanyListWindow", "EmployeePickerWindow", "EmployeeWindow"})
            ui::UnloadWindow(Q(name));
        Flush();
        ui::SetModalStyle(ui::ModalStyle::Blocking);
        EXPECT_TRUE(boxes.Clean());
    }
    bool ok() const { return d.ok(); }

    // The browse window exists once, so a second call returns the window that is already open. The
    // cast gives null if none opened.
    EmployeeWindow *Open()
    {
        return qobject_cast<EmployeeWindow *>(ui::OpenWindow(basedata::EmployeeWindowClass()).window.data());
    }

    // Declared before the recorder and destroyed after it; the windows are already unloaded by
    // then.
    OrgDatabase d;
    ui::DialogRecorder boxes;
};

// The names in row order, without the title row and the hidden rows. Hidden rows have to be
// skipped because a deleted account's row can stay in the grid and only be hidden.
QStringList Names(EmployeeWindow *w)
{
    QStringList names;
    for (int r = 1; r < w->list()->Rows(); ++r)
        if (!w->list()->RowHidden(r))
            names << w->list()->TextMatrix(r, basedata::EmpColName);
    return names;
}

// Changing the current item is enough: the list and the form's company follow from the tree's own
// signal, with no further call.
void Select(EmployeeWindow *w, const QString &text)
{
    QTreeWidgetItem *item = TreeItem(w->tree(), text);
    ASSERT_NE(item, nullptr) << S(text);
    w->tree()->setCurrentItem(item);
}

// The ASSERT macros work only in functions returning void, so a wrong name is reported here and
// null still goes back to the caller.
QLineEdit *Box(EmployeeWindow *w, const char *name)
{
    auto *box = w->findChild<QLineEdit *>(Q(name));
    EXPECT_NE(box, nullptr) << name;
    return box;
}

// Toolbar actions are found by object name, "Button_" and the caption. Their triggers run the same
// path as the user's click, permission check included.
void Toolbar(EmployeeWindow *w, const char *caption)
{
    QAction *action = w->findChild<QAction *>(Q("Button_") + Q(caption));
    ASSERT_NE(action, nullptr) << caption;
    action->trigger();
}

// Chooses a department or company in 组合框1 as the user does.
void ChooseUnit(EmployeeWindow *w, const QString &name)
{
    // Showing fills the combo box and taking carries the chosen entry into the form, so both calls
    // are needed around the change. A name that is not offered gives index -1, which counts as no
    // choice and leaves the form's department as it was.
    w->ShowDepartmentChoice();
    auto *combo = w->findChild<QComboBox *>(Q("组合框1"));
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(combo->findText(name));
    w->TakeDepartmentChoice();
}

// Setting the current row and loading the record together stand for the user's click. Unlike
// Names(), this also finds a hidden row.
void ClickRow(EmployeeWindow *w, const QString &name)
{
    for (int r = 1; r < w->list()->Rows(); ++r)
        if (w->list()->TextMatrix(r, basedata::EmpColName) == name) {
            w->list()->Row(r);
            w->LoadEmployeeRecord(r);
            return;
        }
    ADD_FAILURE() << "no row " << S(name);
}

} // namespace

// ---- Lists

// admin is in none of the lists, the departed only under 离职员工; "zs",
// "ZS" and 张三 find alike; "%" and "_" are plain text; a tree item lists
// its direct members only.
TEST(EmployeeLists, WhoIsListedWhere)
{
    FOR_EACH_BACKEND(dialect)
    {
        WindowFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        EmployeeWindow *w = f.Open();
        ASSERT_NE(w, nullptr);
        // 张三 is the signed-in user who comes with OrgDatabase. The order is by number: 1000002,
        // 1000010, 1000011, 1000013; admin's 1000001 and the departed 1000012 are left out.
        EXPECT_EQ(Names(w), QStringList({Q("张三"), Q("李四"), Q("张山"), Q("王%")}));
        // A hidden column still holds its text, so the number, unit code and unit name of a row
        // can be read through TextMatrix.
        EXPECT_TRUE(w->list()->ColHidden(basedata::EmpColNumber));
        EXPECT_TRUE(w->list()->ColHidden(basedata::EmpColUnitCode));
        EXPECT_TRUE(w->list()->ColHidden(basedata::EmpColUnitName));

        Toolbar(w, "离职员工");
        EXPECT_EQ(Names(w), QStringList({Q("周森")}));

        // Names are matched by their initials, so 张三 and 张山 are both "zs", and typing one name in
        // full finds the other too. 周森 has the same initials but has departed and must not turn
        // up. The last, empty text brings the whole list back.
        const struct {
            const char *typed;
            QStringList names;
        } searches[] = {
            {"zs", {Q("张三"), Q("张山")}}, {"ZS", {Q("张三"), Q("张山")}}, {"张三", {Q("张三"), Q("张山")}}, {"admin", {}},
            {"%", {Q("王%")}},              {"_", {}},                      {"zhou", {}},
            {"", {Q("张三"), Q("李四"), Q("张山"), Q("王%")}},
        };
        for (const auto &s : searches) {
            SCOPED_TRACE(s.typed);
            // Setting the text runs the search at once. The first search starts from the list of
            // the departed, yet its result must hold only people still employed.
            w->searchBox()->setText(Q(s.typed));
            EXPECT_EQ(Names(w), s.names);
        }

        Select(w, Q("仓储部"));
        EXPECT_EQ(Names(w), QStringList({Q("李四")}));
        // The company is not the selected item itself but is reached from it: 30001 has 20001 as
        // its parent.
        EXPECT_EQ(w->formCompany(), Q("20001"));
        // 李四 belongs to a department of this company and admin directly to the company, yet only
        // 张三 is listed: the first is not a direct member, the second is never shown.
        Select(w, Q("总公司"));
        EXPECT_EQ(Names(w), QStringList({Q("张三")}));
        Select(w, Q("所有公司"));
        EXPECT_EQ(Names(w).size(), 4);
        // The list shows 性别 as words, the person under a company that company.
        Exec(f.d.connection(), Q("UPDATE 员工信息 SET 性别 = 1 WHERE 编号 = '1000002'"));
        // The sex was changed by SQL behind the window's back, so the list knows nothing of it
        // until it is loaded again.
        w->LoadEmployeeList();
        EXPECT_EQ(w->list()->TextMatrix(1, basedata::EmpColSex), Q("男"));
        EXPECT_EQ(w->list()->TextMatrix(1, basedata::EmpColUnitName), Q("总公司"));
    }
}

// ---- The form and its save

// A person added after the list was loaded gets a row that shows its
// texts whole (the columns widen), as the loaded rows do.
TEST(EmployeeSave, ANewRowShowsItsTextsWhole)
{
    WindowFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    EmployeeWindow *w = f.Open();
    ASSERT_NE(w, nullptr);
    Select(w, Q("三组"));
    Toolbar(w, "添加员工");
    Box(w, "Edit_姓名")->setText(Q("新人甲"));
    // Thirteen characters, against two or three in the fixture's own staff numbers, so a column
    // sized for the loaded rows is too narrow for this one.
    Box(w, "Edit_工号")->setText(Q("YL13000123456"));
    Box(w, "Edit_电话")->setText(Q("13012345678"));
    f.boxes.ExpectMessage(Q("添加完毕,新增账号没有权限将不能操作软件,是否立即分配权限？"), ui::Answer::No);
    Click(w, "Button_保存");
    grid::FlexGrid *g = w->list();
    // The row is searched for, so the test does not depend on where the new person is inserted.
    int row = -1;
    for (int r = 1; r < g->Rows(); ++r)
        if (g->TextMatrix(r, basedata::EmpColName) == Q("新人甲"))
            row = r;
    ASSERT_GT(row, 0);
    // ColWidth is divided by 15 to get pixels, the unit of horizontalAdvance: a text 80 pixels
    // wide needs a ColWidth of at least 1200. Hidden columns and empty cells are left out because
    // they have nothing to cut off.
    for (int col = 0; col < g->Cols(); ++col)
        if (!g->ColHidden(col) && !g->TextMatrix(row, col).isEmpty())
            EXPECT_GE(g->ColWidth(col) / 15, g->view()->fontMetrics().horizontalAdvance(g->TextMatrix(row, col)))
                << S(g->TextMatrix(0, col)) << " " << S(g->TextMatrix(row, col));
}

// A new person from the tree's 三组: five NULLs for the empty birthday, sex
// and numbers, 店面编号 of the company two levels up, the default password
// that the caption shows - the account signs in with it. 保存 again changes
// the same row; a move to another company's department moves 店面编号.
TEST(EmployeeSave, AddThenChangeTheSamePerson)
{
    FOR_EACH_BACKEND(dialect)
    {
        WindowFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        EmployeeWindow *w = f.Open();
        ASSERT_NE(w, nullptr);
        Select(w, Q("三组"));
        Toolbar(w, "添加员工");
        EXPECT_EQ(Box(w, "Edit_部门")->text(), Q("三组"));
        // The name tests two things at once: the ideographic space at its end must be gone in the
        // stored value, and the apostrophe must reach the database as part of the text.
        Box(w, "Edit_姓名")->setText(Q("O'Brien　"));
        Box(w, "Edit_工号")->setText(Q("G20"));
        Box(w, "Edit_电话")->setText(Q("123"));
        auto *mayLogIn = w->findChild<QCheckBox *>(Q("Chk_允许登录"));
        ASSERT_NE(mayLogIn, nullptr);
        EXPECT_TRUE(mayLogIn->text().contains(basedata::DefaultEmployeePassword()));
        mayLogIn->setChecked(true);
        f.boxes.ExpectMessage(Q("添加完毕,新增账号没有权限将不能操作软件,是否立即分配权限？"), ui::Answer::No);
        Click(w, "Button_保存");
        // Fatal, because the rest of the test works with the number of the saved person.
        ASSERT_FALSE(w->adding());
        // Only the caption changes after the first save. The button keeps its object name, so the
        // later clicks on Button_保存 change this person instead of adding another.
        EXPECT_EQ(w->findChild<QAbstractButton *>(Q("Button_保存"))->text(), Q("修改"));
        const QString number = w->currentNumber();
        EXPECT_TRUE(number.startsWith(Q("1")) && number.size() == 7) << S(number);

        const QString row = Q("SELECT 名称, 上级, 店面编号, 性别, 生日, 基本工资, 福利, 补助, 密码, 级别 FROM 员工信息 "
                              "WHERE 编号 = ?");
        EXPECT_EQ(Value(f.d.connection(), row, {number}).toString(), Q("O'Brien"));
        // Reached by climbing the parents: 30003 -> 30002 -> 30001 -> 20001, the first code on the
        // way that is a company.
        EXPECT_EQ(Value(f.d.connection(), Q("SELECT 店面编号 FROM 员工信息 WHERE 编号 = ?"), {number}).toString(),
                  Q("20001"));
        // Empty boxes must be stored as NULL, not as 0 or an empty text. "= NULL" matches nothing
        // in SQL, hence IS NULL for each column and a count of rows.
        EXPECT_EQ(Count(f.d.connection(),
                        Q("SELECT 1 FROM 员工信息 WHERE 编号 = ? AND 性别 IS NULL AND 生日 IS NULL AND 基本工资 IS NULL "
                          "AND 福利 IS NULL AND 补助 IS NULL AND 上级 = '30003' AND 级别 = 1"),
                        {number}),
                  1);
        EXPECT_EQ(Value(f.d.connection(), Q("SELECT 密码 FROM 员工信息 WHERE 编号 = ?"), {number}).toString(),
                  PasswordDigest(basedata::DefaultEmployeePassword()));
        // Signing in goes through the same check as the login window, so it proves that the stored
        // digest fits the password shown in the caption.
        QString password = basedata::DefaultEmployeePassword();
        QString signedIn;
        EXPECT_TRUE(VerifyLogin(Q("O'Brien"), password, &signedIn, true));
        EXPECT_EQ(signedIn, number);
        // The list row equals a reload, 部门 included.
        ASSERT_TRUE(Names(w).contains(Q("O'Brien")));
        // Looks the row up by name, then compares the hidden columns, which the picker and the
        // delete depend on as well.
        int gridRow = -1;
        for (int r = 1; r < w->list()->Rows(); ++r)
            if (w->list()->TextMatrix(r, basedata::EmpColName) == Q("O'Brien"))
                gridRow = r;
        ASSERT_GT(gridRow, 0);
        EXPECT_EQ(w->list()->TextMatrix(gridRow, basedata::EmpColUnitName), Q("三组"));
        EXPECT_EQ(w->list()->TextMatrix(gridRow, basedata::EmpColNumber), number);

        Box(w, "Edit_电话")->setText(Q("456"));
        // 销售部 hangs under 20002, so one choice has to change two columns: 上级 to 30005 and 店面编号 to
        // 20002.
        ChooseUnit(w, Q("销售部"));
        f.boxes.ExpectMessage(Q("员工信息修改完毕！"), ui::Answer::OK);
        Click(w, "Button_保存");
        // Exactly one row of that name shows that the second save updated the person instead of
        // inserting a new one. The doubled quote is the SQL way to write the apostrophe.
        EXPECT_EQ(Count(f.d.connection(), Q("SELECT 1 FROM 员工信息 WHERE 名称 = 'O''Brien'")), 1);
        EXPECT_EQ(Value(f.d.connection(), Q("SELECT 电话 FROM 员工信息 WHERE 编号 = ?"), {number}).toString(), Q("456"));
        EXPECT_EQ(Value(f.d.connection(), Q("SELECT 店面编号 FROM 员工信息 WHERE 编号 = ?"), {number}).toString(),
                  Q("20002"));
        EXPECT_EQ(Value(f.d.connection(), Q("SELECT 上级 FROM 员工信息 WHERE 编号 = ?"), {number}).toString(),
                  Q("30005"));

        // Departed: the person leaves the list at once.
        w->findChild<QCheckBox *>(Q("Chk_离职"))->setChecked(true);
        // The same message as for any other change; the list drops the person during this save,
        // without a reload by the test.
        f.boxes.ExpectMessage(Q("员工信息修改完毕！"), ui::Answer::OK);
        Click(w, "Button_保存");
        EXPECT_FALSE(Names(w).contains(Q("O'Brien")));
    }
}

// What the form refuses, on add and on change, saving nothing.
TEST(EmployeeSave, RefusedForms)
{
    FOR_EACH_BACKEND(dialect)
    {
        WindowFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        EmployeeWindow *w = f.Open();
        ASSERT_NE(w, nullptr);
        // Shared by the four cases whose tag names no usable unit: the two reserved codes -1 and
        // 10000, the code 30009 that this fixture never creates, and an empty tag.
        const QString unitMissing = Q("请先选择员工所在的门店或部门！");
        const QString duplicate = Q("员工或工号已经存在，请不要重复添加。");
        // Each row spoils one thing and keeps the others valid, so the message has a single cause.
        // The two duplicates belong to people the list does not show, a departed one and admin, so
        // looking through the grid would not find them. The last salary has 13 digits before the
        // point where 11 are allowed.
        const struct {
            const char *name;
            const char *staffNumber;
            const char *unit; // tag of Edit_部门
            const char *salary;
            QString message;
            const char *marked; // the box the refusal points at ("": none)
        } cases[] = {
            {"新人", "N1", "-1", "", unitMissing, "Edit_部门"},
            {"新人", "N1", "10000", "", unitMissing, "Edit_部门"},
            {"新人", "N1", "30009", "", unitMissing, "Edit_部门"},
            {"新人", "N1", "", "", unitMissing, "Edit_部门"},
            {"周森", "N1", "30001", "", duplicate, ""},   // a departed person's name
            {"新人", "A1", "30001", "", duplicate, ""},   // admin's staff number
            {"  ", "N1", "30001", "", Q("请认真填写员工信息！"), "Edit_姓名"},
            {"新人", "", "30001", "", Q("请认真填写员工信息！"), "Edit_工号"},
            {"新人", "N1", "30001", "12元", Q("基本工资必须是不小于0的数字！"), "Edit_基本工资"},
            {"新人", "N1", "30001", "-5", Q("基本工资必须是不小于0的数字！"), "Edit_基本工资"},
            // Stored exactly or not at all: beyond what both databases hold.
            {"新人", "N1", "30001", "1234567890123.4567",
             Q("基本工资不能超过99999999999.9999（整数最多11位，小数最多4位）！"), "Edit_基本工资"},
        };
        // Compared again after all the refused adds, so a row saved by any of them would show.
        const int before = f.d.Rows(Q("SELECT 1 FROM 员工信息"));
        for (const auto &c : cases) {
            SCOPED_TRACE(c.unit + std::string(" ") + c.name + " " + c.staffNumber);
            // Every case starts from a fresh form, so nothing typed for the previous one can
            // decide this one.
            w->StartNewEmployee();
            Box(w, "Edit_姓名")->setText(Q(c.name));
            Box(w, "Edit_工号")->setText(Q(c.staffNumber));
            // The save goes by the tag, not by the visible department name. Setting it directly
            // allows codes that the chooser would not offer.
            Box(w, "Edit_部门")->setProperty("tag", Q(c.unit));
            Box(w, "Edit_基本工资")->setText(Q(c.salary));
            // Marks left from before are taken off, so a mark found after the click was set by
            // this refusal.
            for (const char *box : {"Edit_部门", "Edit_姓名", "Edit_工号", "Edit_基本工资"})
                ui::ClearMissingMark(Box(w, box));
            f.boxes.ExpectMessage(c.message, ui::Answer::OK);
            Click(w, "Button_保存");
            // A refused save must leave the form in adding mode; otherwise the next 保存 would be
            // taken as a change.
            EXPECT_TRUE(w->adding());
            // Checks all four boxes, not just the expected one: that box must be marked and the
            // other three not. An empty name equals none of them, so the duplicates must leave
            // every box unmarked.
            for (const char *box : {"Edit_部门", "Edit_姓名", "Edit_工号", "Edit_基本工资"})
                EXPECT_EQ(ui::IsMarkedMissing(Box(w, box)), std::string(box) == c.marked) << box;
            if (*c.marked)
                EXPECT_EQ(w->focusWidget(), Box(w, c.marked));
        }
        // A name or staff number that shows nothing is none.
        for (const QString &blank : testsupport::InvisibleNames()) {
            SCOPED_TRACE(blank.toStdString());
            // Each blank text is tried once as name and once as staff number with the other box
            // valid, so only the blank can cause the refusal.
            for (const bool inName : {true, false}) {
                w->StartNewEmployee();
                Box(w, "Edit_姓名")->setText(inName ? blank : Q("新人"));
                Box(w, "Edit_工号")->setText(inName ? Q("N1") : blank);
                Box(w, "Edit_部门")->setProperty("tag", Q("30001"));
                f.boxes.ExpectMessage(Q("请认真填写员工信息！"), ui::Answer::OK);
                Click(w, "Button_保存");
                EXPECT_TRUE(w->adding());
            }
        }
        EXPECT_EQ(f.d.Rows(Q("SELECT 1 FROM 员工信息")), before);

        // A rename to a taken name, admin's included, is refused too.
        ClickRow(w, Q("李四"));
        ASSERT_EQ(w->currentNumber(), Q("1000010"));
        EXPECT_EQ(Box(w, "Edit_部门")->text(), Q("仓储部"));
        // 李四 stays loaded in the form through both attempts, so these are changes and not adds;
        // the check must ignore his own row but find the others, listed or not.
        for (const char *taken : {"admin", "张山"}) {
            Box(w, "Edit_姓名")->setText(Q(taken));
            f.boxes.ExpectMessage(duplicate, ui::Answer::OK);
            Click(w, "Button_保存");
        }
        EXPECT_EQ(Value(f.d.connection(), Q("SELECT 名称 FROM 员工信息 WHERE 编号 = '1000010'")).toString(), Q("李四"));
    }
}

// The choosers: a department list left without a choice keeps the tag; the
// birthday picker closed unchanged leaves the box empty, a chosen date (today
// too) is kept; a double click on 工号 draws a new staff number.
TEST(EmployeeForm, Choosers)
{
    WindowFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    EmployeeWindow *w = f.Open();
    ASSERT_NE(w, nullptr);
    ClickRow(w, Q("李四"));
    w->ShowDepartmentChoice();
    auto *units = w->findChild<QComboBox *>(Q("组合框1"));
    // Index -1 is a list closed without a choice. Taking it must not overwrite the tag that was
    // loaded with 李四.
    units->setCurrentIndex(-1);
    w->TakeDepartmentChoice();
    EXPECT_EQ(Box(w, "Edit_部门")->property("tag").toString(), Q("30001"));

    // Opening and closing alone is no choice, even though the date box shows some date all the
    // time.
    w->ShowBirthdayPicker();
    w->TakeBirthdayFromPicker();
    EXPECT_EQ(Box(w, "Edit_生日")->text(), QString());
    w->ShowBirthdayPicker();
    auto *picker = w->findChild<QDateEdit *>(Q("日期框1"));
    // QDateEdit sends no change signal for a date it already holds. Going by way of yesterday
    // makes the second call a real change to today, whatever date the picker opened with.
    picker->setDate(QDate::currentDate().addDays(-1));
    picker->setDate(QDate::currentDate());
    w->TakeBirthdayFromPicker();
    EXPECT_EQ(Box(w, "Edit_生日")->text(), QDate::currentDate().toString(Q("yyyy-MM-dd")));

    w->ShowSexChoice();
    // Index 1 is the second entry, 女; the box shows the word and not a number.
    w->findChild<QComboBox *>(Q("组合框3"))->setCurrentIndex(1);
    w->TakeSexChoice();
    EXPECT_EQ(Box(w, "Edit_性别")->text(), Q("女"));

    // Two draws in a row have to differ, though the first number was never saved and so is not yet
    // taken by anyone in the table.
    w->AssignStaffNumber();
    const QString first = Box(w, "Edit_工号")->text();
    w->AssignStaffNumber();
    EXPECT_TRUE(first.startsWith(Q("1")) && first.size() == 7) << S(first);
    EXPECT_NE(Box(w, "Edit_工号")->text(), first);
}

// ---- Deleting accounts

// Without 41 nothing goes; the signed-in user, admin and a person named by a
// document stay with the reason shown; the others go with their grant rows.
TEST(EmployeeAccounts, DeleteRefusesAndKeepsGrantsTogether)
{
    FOR_EACH_BACKEND(dialect)
    {
        WindowFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        // Grants for two people who will go and for one, 1000010, who will stay, so the counts
        // below show whose rows were removed.
        Exec(f.d.connection(), Q("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80001', '1000011'), "
                                 "('80001', '1000013'), ('80001', '1000010')"));
        Exec(f.d.connection(), Q("INSERT INTO 资产查看权限 (部门编号, 员工编号) VALUES ('30001', '1000011')"));
        // One document names two of the five people: 1000002 as 经手人 and 1000010 as 申请人. The second
        // role alone is enough to keep a person.
        Exec(f.d.connection(), Q("INSERT INTO 库单信息 (编号, 经手人, 申请人, 仓库编号, 操作时间, 用户时间, 单据类型) "
                                 "VALUES ('CK1', '1000002', '1000010', '80001', '2024-01-01 10:00:00', '2024-01-01', 8)"));
        QStringList deleted;
        // Calls the function behind the window directly. A false ok does not mean that nothing was
        // deleted: each person is decided separately, and the list passed in tells which ones
        // went.
        basedata::EmployeeSaveResult r = basedata::DeleteEmployeeAccounts(
            {Q("1000002"), Q("1000001"), Q("1000010"), Q("1000011"), Q("1000013")}, &deleted);
        EXPECT_FALSE(r.ok);
        // One reason for each refused person, in the order the numbers were given, joined by line
        // breaks. 1000002 is also named in the document, but only the first reason, being signed
        // in, is reported for him.
        EXPECT_EQ(r.message, Q("不能删除当前登录的账号！\r\n不能删除系统管理员账号！\r\n"
                               "该员工已有业务记录,不能删除,可设为离职。"));
        EXPECT_EQ(deleted, QStringList({Q("1000011"), Q("1000013")}));
        // Six people at the start, the signed-in user, admin and the four others, less the two
        // deleted.
        EXPECT_EQ(f.d.Rows(Q("SELECT 编号 FROM 员工信息 ORDER BY 编号")), 4);
        // The remaining grant is that of 1000010, who was refused.
        EXPECT_EQ(f.d.Rows(Q("SELECT 1 FROM 仓库查看权限")), 1);
        EXPECT_EQ(f.d.Rows(Q("SELECT 1 FROM 资产查看权限")), 0);
    }
}

// Through the toolbar: without 41 refused; three selected rows go in one
// transaction and are hidden; a failing grant delete keeps all three.
TEST(EmployeeAccounts, DeleteFromTheList)
{
    {
        // Only 39 is granted. The refusal replaces the question, so a single message is expected
        // and no confirmation.
        WindowFixture f(db::Dialect::SQLite, Q("39"));
        ASSERT_TRUE(f.ok()) << f.d.error();
        EmployeeWindow *w = f.Open();
        w->list()->Row(2);
        f.boxes.ExpectMessage(PermissionDeniedText(), ui::Answer::OK);
        Toolbar(w, "删除资料");
    }
    for (bool failing : {true, false}) {
        SCOPED_TRACE(failing ? "failing" : "succeeding");
        WindowFixture f(db::Dialect::SQLite);
        ASSERT_TRUE(f.ok()) << f.d.error();
        // The trigger below fires for each row deleted, so without a grant row the failing case
        // would not fail. This grant belongs to the last of the three selected people.
        Exec(f.d.connection(), Q("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80001', '1000013')"));
        // RAISE(ABORT) makes the delete fail inside SQLite. It is SQLite's own syntax, which is
        // why this test does not run on the other backends.
        if (failing)
            Exec(f.d.connection(), Q("CREATE TRIGGER 不许删 BEFORE DELETE ON 仓库查看权限 "
                                     "BEGIN SELECT RAISE(ABORT, 'locked'); END"));
        EmployeeWindow *w = f.Open();
        ASSERT_EQ(Names(w), QStringList({Q("张三"), Q("李四"), Q("张山"), Q("王%")}));
        w->list()->Row(2);
        QTableView *view = w->list()->view();
        // Model rows 1 to 3 are grid rows 2 to 4, since the model has no title row: 李四, 张山 and 王%.
        // ClearAndSelect replaces the selection that Row(2) left.
        view->selectionModel()->select(QItemSelection(view->model()->index(1, 0), view->model()->index(3, 0)),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ASSERT_EQ(w->list()->SelectedRows(), 3);
        f.boxes.ExpectMessage(Q("是否删除选中的3个账号信息？"), ui::Answer::Yes);
        // Expected without its text, as the end of the message comes from the database; its
        // beginning is compared after the click.
        if (failing)
            f.boxes.ExpectMessage(ui::Answer::OK);
        Toolbar(w, "删除资料");
        if (failing) {
            EXPECT_TRUE(f.boxes.MessageTexts().last().startsWith(Q("账号删除失败！")));
            // All six rows are still there, so the whole delete was rolled back and not only the
            // step that failed.
            EXPECT_EQ(f.d.Rows(Q("SELECT 1 FROM 员工信息")), 6);
            EXPECT_EQ(Names(w).size(), 4);
        } else {
            // admin, 张三 and 周森 remain in the table, but only 张三 belongs in the list.
            EXPECT_EQ(f.d.Rows(Q("SELECT 1 FROM 员工信息")), 3);
            EXPECT_EQ(f.d.Rows(Q("SELECT 1 FROM 仓库查看权限")), 0);
            EXPECT_EQ(Names(w), QStringList({Q("张三")}));
        }
    }
}

// ---- Companies and departments

// 添加部门 adds a company with the root selected ("2…") and a department
// under a selected item ("3…"); renaming a department logs old -> new and
// refuses an empty name.
TEST(Organisation, AddAndRenameUnits)
{
    FOR_EACH_BACKEND(dialect)
    {
        WindowFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        EmployeeWindow *w = f.Open();
        ASSERT_NE(w, nullptr);
        // Gives null when no window of that class is loaded or when it is no NameDialog. It is
        // called again for every dialog, because a pointer from an earlier one says nothing about
        // the next.
        const auto dialog = [](const char *name) {
            return qobject_cast<basedata::NameDialog *>(ui::LoadedWindow(Q(name)));
        };

        Select(w, Q("所有公司"));
        Toolbar(w, "添加部门");
        basedata::NameDialog *add = dialog("AddCompanyDepartmentWindow");
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->windowTitle(), Q("添加公司部门"));
        // The spaces around the name must not be stored; the query below compares with the bare
        // text.
        add->setName(Q(" 新店 "));
        add->Confirm();
        const QString company = Value(f.d.connection(), Q("SELECT 编号 FROM 公司信息 WHERE 名称 = '新店'")).toString();
        EXPECT_TRUE(company.startsWith(Q("2")) && company.size() == 5) << S(company);
        ASSERT_NE(TreeItem(w->tree(), Q("新店")), nullptr);
        // A new item wears the picture of its kind, as the loaded ones do.
        const auto picture = [w](const char *text) {
            // QIcon has no comparison operator, so both icons are drawn at the same size and
            // compared as images.
            return TreeItem(w->tree(), Q(text))->icon(0).pixmap(16).toImage();
        };
        // Checked first because two null images are equal, and the comparison below would then
        // pass without any picture.
        EXPECT_FALSE(picture("新店").isNull());
        EXPECT_EQ(picture("新店"), picture("总公司"));

        Select(w, Q("新店"));
        Toolbar(w, "添加部门");
        add = dialog("AddCompanyDepartmentWindow");
        ASSERT_NE(add, nullptr);
        add->setName(Q("O'Brien 部"));
        add->Confirm();
        // The parent is part of the condition: the department must hang under the company just
        // created. The space inside the name is kept, unlike those at the ends.
        const QString department =
            Value(f.d.connection(), Q("SELECT 编号 FROM 部门信息 WHERE 名称 = 'O''Brien 部' AND 上级 = ?"), {company})
                .toString();
        EXPECT_TRUE(department.startsWith(Q("3")) && department.size() == 5) << S(department);
        EXPECT_EQ(TreeItem(w->tree(), Q("O'Brien 部"))->parent(), TreeItem(w->tree(), Q("新店")));
        EXPECT_EQ(picture("O'Brien 部"), picture("仓储部"));
        // Companies and departments have different pictures, so a new department must not have
        // taken its parent's.
        EXPECT_NE(picture("O'Brien 部"), picture("新店"));

        Select(w, Q("O'Brien 部"));
        Toolbar(w, "修改部门");
        basedata::NameDialog *rename = dialog("RenameDepartmentWindow");
        ASSERT_NE(rename, nullptr);
        EXPECT_EQ(rename->name(), Q("O'Brien 部"));
        // The dialog has to stay open with each refusal, as the loop goes on using the same
        // pointer and the valid rename below does too.
        for (const QString &blank : testsupport::InvisibleNames()) {
            rename->setName(blank);
            f.boxes.ExpectMessage(Q("名称不能为空！"), ui::Answer::OK);
            rename->Confirm();
        }
        EXPECT_EQ(Value(f.d.connection(), Q("SELECT 名称 FROM 部门信息 WHERE 编号 = ?"), {department}).toString(),
                  Q("O'Brien 部"));
        // A typed NUL is dropped from the name box.
        rename->nameBox()->setText(Q("采购") + QChar(0) + Q("部"));
        rename->Confirm();
        EXPECT_EQ(Value(f.d.connection(), Q("SELECT 名称 FROM 部门信息 WHERE 编号 = ?"), {department}).toString(),
                  Q("采购部"));
        // One log row only: the refused names above must leave no trace in the log.
        EXPECT_EQ(f.d.Rows(Q("SELECT 1 FROM 系统日志 WHERE 操作事件 = ?"), {Q("修改部门信息O'Brien 部->采购部")}), 1);
        EXPECT_NE(TreeItem(w->tree(), Q("采购部")), nullptr);
    }
}

// 删除部门 refuses a department with people (departed too), one with
// sub-departments, a company item and "未知分类"; an empty one goes.
TEST(Organisation, DeleteDepartment)
{
    FOR_EACH_BACKEND(dialect)
    {
        WindowFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        // 二组 now has a person of its own as well as the sub-department 三组. Both would keep it, and
        // the table below expects the reason about people to come first.
        Exec(f.d.connection(), Q("UPDATE 员工信息 SET 上级 = '30002' WHERE 编号 = '1000011'"));
        EmployeeWindow *w = f.Open();
        // Each message tells the user what to do next, so the reasons must not be mixed up. A
        // company is sent to its own window, and the root is refused outright.
        const struct {
            const char *item;
            QString message;
        } refusals[] = {
            {"仓储部", Q("该分类下仍有员人不允许删除！请重新选择。")},
            {"二组", Q("该分类下仍有员人不允许删除！请重新选择。")},
            {"总公司", Q("请在设置公司中删除公司。")},
            {"所有公司", Q("该分类不能删除！请重新选择。")},
        };
        for (const auto &r : refusals) {
            SCOPED_TRACE(r.item);
            Select(w, Q(r.item));
            f.boxes.ExpectMessage(r.message, ui::Answer::OK);
            Toolbar(w, "删除部门");
        }
        // With the person back in 三组, 二组 has only its sub-department left, and the second reason
        // shows. The window is open and not reloaded, so the check has to read the database.
        Exec(f.d.connection(), Q("UPDATE 员工信息 SET 上级 = '30003' WHERE 编号 = '1000011'"));
        Select(w, Q("二组"));
        f.boxes.ExpectMessage(Q("该分类下仍有下级部门或资产不允许删除！请重新选择。"), ui::Answer::OK);
        Toolbar(w, "删除部门");
        // Emptied of people and without sub-departments, 三组 can go; two boxes follow, the question
        // and then the result.
        Exec(f.d.connection(), Q("UPDATE 员工信息 SET 上级 = '30005' WHERE 编号 = '1000011'"));
        Select(w, Q("三组"));
        f.boxes.ExpectMessage(Q("即将删除三组分类，请确认。"), ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("分类删除成功。"), ui::Answer::OK);
        Toolbar(w, "删除部门");
        EXPECT_EQ(TreeItem(w->tree(), Q("三组")), nullptr);
        // The fixture's four departments less 三组.
        EXPECT_EQ(f.d.Rows(Q("SELECT 1 FROM 部门信息")), 3);
    }
}

// The approval data keeps what it names: a person who approved a document
// or stands in a flow step, and a department a flow is bound to, are
// refused through the window with their use named; every row stays.
TEST(Organisation, ApprovalDataKeepsThePeopleAndDepartmentsItNames)
{
    // Each setup leaves just one reason to refuse. In the first the 经手人 is admin, so 张山 counts
    // only as 审核人. In the second he is the second entry of the step, so looking at the first is
    // not enough. In the third he is moved out of 三组, or the message about people would come
    // instead.
    const struct {
        const char *name;
        QStringList setup;
        const char *target; // the person's name, or the department
        bool department;
        QString message;
    } cases[] = {
        {"a person who approved a document",
         {Q("INSERT INTO 库单信息 (编号, 经手人, 审核人, 仓库编号, 操作时间, 用户时间, 单据类型, 状态) VALUES "
            "('RK1', '1000001', '1000011', '80001', '2024-01-01 10:00:00', '2024-01-01', 1, 1)")},
         "张山", false, Q("该员工已审批过单据,不能删除,可设为离职。")},
        {"a person named in a flow step",
         {Q("INSERT INTO 流程控制 (编号, 名称, 审批员名称, 审批员编号, 新流程类型) VALUES "
            "('LCKZ20240101001', '采购', '[审批]周森,张山', '{1000012$}{1000011$}', '20240101001')")},
         "张山", false, Q("该员工是审批流程中的审批人员,不能删除,请先修改审批流程。")},
        {"a department a flow is bound to",
         {Q("UPDATE 员工信息 SET 上级 = '30001' WHERE 编号 = '1000011'"),
          Q("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES ('20240101001', '30003', 1)")},
         "三组", true, Q("该部门已绑定审批流程不允许删除！请先修改流程设置。")},
    };
    FOR_EACH_BACKEND(dialect)
    {
        for (const auto &k : cases) {
            SCOPED_TRACE(k.name);
            WindowFixture f(dialect);
            ASSERT_TRUE(f.ok()) << f.d.error();
            // A grant for 张山 that must survive the refusal; the last count of the loop looks for
            // it.
            Exec(f.d.connection(), Q("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80001', '1000011')"));
            for (const QString &sql : k.setup)
                Exec(f.d.connection(), sql);
            EmployeeWindow *w = f.Open();
            ASSERT_NE(w, nullptr);
            // A department is refused at once, while a person is refused only after the user has
            // confirmed the question, hence the second expected box below.
            if (k.department) {
                Select(w, Q(k.target));
                f.boxes.ExpectMessage(k.message, ui::Answer::OK);
                Toolbar(w, "删除部门");
                EXPECT_NE(TreeItem(w->tree(), Q(k.target)), nullptr);
            } else {
                ClickRow(w, Q(k.target));
                f.boxes.ExpectMessage(Q("是否删除选中的1个账号信息？"), ui::Answer::Yes);
                f.boxes.ExpectMessage(k.message, ui::Answer::OK);
                Toolbar(w, "删除资料");
                EXPECT_TRUE(Names(w).contains(Q(k.target)));
            }
            // Counted in every case, whichever kind was the target, so a refusal that removed
            // something else would show.
            EXPECT_EQ(f.d.Rows(Q("SELECT 1 FROM 员工信息")), 6);
            EXPECT_EQ(f.d.Rows(Q("SELECT 1 FROM 部门信息")), 4);
            EXPECT_EQ(f.d.Rows(Q("SELECT 1 FROM 仓库查看权限 WHERE 员工编号 = '1000011'")), 1);
        }
    }
}

// 设置公司: add, rename from the list, and delete the ticked companies - a
// company in use keeps every ticked row.
TEST(Organisation, CompanyList)
{
    FOR_EACH_BACKEND(dialect)
    {
        WindowFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        // Added before the window opens, so the list loads it. Nothing hangs under 20003, so it
        // may be deleted later.
        f.d.AddCompany(Q("20003"), Q("空店"));
        EmployeeWindow *w = f.Open();
        Toolbar(w, "设置公司");
        auto *list = qobject_cast<basedata::CompanyListWindow *>(ui::LoadedWindow(Q("CompanyListWindow")));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->windowTitle(), Q("设置公司"));
        // This pointer is used to the end of the test: adding, renaming and deleting must show in
        // the same tree without opening the list again.
        QTreeWidget *rows = list->list();
        ASSERT_EQ(rows->topLevelItemCount(), 3);

        Click(list, "Button_增加");
        auto *add = qobject_cast<basedata::NameDialog *>(ui::LoadedWindow(Q("AddCompanyWindow")));
        ASSERT_NE(add, nullptr);
        add->setName(Q("新店"));
        add->Confirm();
        ASSERT_EQ(rows->topLevelItemCount(), 4);
        // Column 0 is the running number and column 1 the name, so the fourth row reads 4 and 新店.
        EXPECT_EQ(rows->topLevelItem(3)->text(0), Q("4"));
        EXPECT_EQ(rows->topLevelItem(3)->text(1), Q("新店"));

        // Row 2 counted from 0 is 20003, and the rename has to reach both the row and the table.
        rows->setCurrentItem(rows->topLevelItem(2));
        Click(list, "Button_修改");
        auto *rename = qobject_cast<basedata::NameDialog *>(ui::LoadedWindow(Q("RenameCompanyWindow")));
        ASSERT_NE(rename, nullptr);
        EXPECT_EQ(rename->name(), Q("空店"));
        rename->setName(Q("闲店"));
        rename->Confirm();
        EXPECT_EQ(rows->topLevelItem(2)->text(1), Q("闲店"));
        EXPECT_EQ(Value(f.d.connection(), Q("SELECT 名称 FROM 公司信息 WHERE 编号 = '20003'")).toString(), Q("闲店"));

        // Ticks 分店, 闲店 and 新店. Only 分店 is in use, through 销售部, but the delete is all or nothing,
        // so all four companies stay.
        for (int i : {1, 2, 3})
            rows->topLevelItem(i)->setCheckState(0, Qt::Checked);
        f.boxes.ExpectMessage(Q("确定要删除被勾选的公司吗？"), ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("该公司仍在使用，不允许删除！"), ui::Answer::OK);
        Click(list, "Button_删除");
        EXPECT_EQ(rows->topLevelItemCount(), 4);
        EXPECT_EQ(f.d.Rows(Q("SELECT 1 FROM 公司信息")), 4);

        // The refusal left the ticks in place. Taking off the one at 分店 is enough, and the second
        // delete takes the two unused companies.
        rows->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        f.boxes.ExpectMessage(Q("确定要删除被勾选的公司吗？"), ui::Answer::Yes);
        Click(list, "Button_删除");
        ASSERT_EQ(rows->topLevelItemCount(), 2);
        EXPECT_EQ(rows->topLevelItem(1)->text(0), Q("2"));
        EXPECT_EQ(f.d.Rows(Q("SELECT 1 FROM 公司信息")), 2);
    }
}

// 添加员工 needs a company or department; 权限设置 hands the person in the
// form to the permission settings (42 required), and without 42 a new
// account is reported for the administrator instead.
TEST(EmployeeForm, PermissionsOfThePerson)
{
    // This window has a registration of its own, apart from the one the fixture calls for the base
    // data windows.
    RegisterPermissionSettingsWindow();
    {
        WindowFixture f(db::Dialect::SQLite);
        ASSERT_TRUE(f.ok()) << f.d.error();
        EmployeeWindow *w = f.Open();
        Select(w, Q("所有公司"));
        // The root is neither a company nor a department, so a new person would have no unit; the
        // action stops with this message.
        f.boxes.ExpectMessage(Q("请选择公司!"), ui::Answer::OK);
        Toolbar(w, "添加员工");
        ClickRow(w, Q("李四"));
        Click(w, "Button_权限设置");
        auto *rights = qobject_cast<PermissionSettingsWindow *>(ui::LoadedWindow(Q("PermissionSettingsWindow")));
        ASSERT_NE(rights, nullptr);
        // The settings window must receive the person loaded in the form, not the signed-in user.
        EXPECT_EQ(rights->employee().编号, Q("1000010"));
        EXPECT_EQ(rights->employee().名称, Q("李四"));
        // Unloaded here because the fixture's destructor does not name this class.
        ui::UnloadWindow(Q("PermissionSettingsWindow"));
    }
    {
        // The same list without 42, which is still enough to add a person.
        WindowFixture f(db::Dialect::SQLite, Q("39$40$41"));
        ASSERT_TRUE(f.ok()) << f.d.error();
        EmployeeWindow *w = f.Open();
        ClickRow(w, Q("李四"));
        f.boxes.ExpectMessage(PermissionDeniedText(), ui::Answer::OK);
        Click(w, "Button_权限设置");
        Select(w, Q("仓储部"));
        Toolbar(w, "添加员工");
        Box(w, "Edit_姓名")->setText(Q("孙八"));
        Box(w, "Edit_工号")->setText(Q("S8"));
        // A plain notice instead of the usual question, since this user could not assign the
        // permissions anyway.
        f.boxes.ExpectMessage(Q("添加完毕,请通知管理员给新增账户分配权限！"), ui::Answer::OK);
        Click(w, "Button_保存");
        // The account is saved all the same; lacking 42 changes only what follows the save.
        EXPECT_EQ(f.d.Rows(Q("SELECT 1 FROM 员工信息 WHERE 名称 = '孙八' AND 店面编号 = '20001'")), 1);
    }
}
