/*
 * Runs a dialog that shows the company and department tree, a grid of employees and a form for one
 * person, and that can also hand a chosen employee or department back to a caller. A tree node,
 * the search box or a toolbar command picks a query, rebindList opens it into the grid, and a
 * click on a row loads that person into the form. Saving reads the form back into a plain
 * structure for the record functions; m_adding decides between adding and updating, and
 * m_currentNumber names the person being updated. After a write, showSaved refreshes just the one
 * row, and a change notice for the employee table makes the list run its last successful query
 * again.
 */
#include "basedata/employeewindow.h"

#include "basedata/employeepicker.h"
#include "basedata/employeerecords.h"
#include "basedata/listwindowparts.h"
#include "basedata/orgtree.h"
#include "basedata/permissionsettingswindow.h"
#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/ui/missingfield.h"
#include "components/ui/typedtext.h"
#include "components/ui/windowregistry.h"
#include "services/changenotifier.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "services/numbering.h"
#include "services/permissions.h"
#include "services/systemlog.h"
#include "services/texthelpers.h"
#include "widgets/controlfill.h"
#include "widgets/gridsetup.h"
#include "widgets/skinbutton.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace basedata {

namespace {

// The caption is also the command key: RunEmployeeToolbarCommand compares this text, and the
// constructor hides buttons by it. A caption changed here must change in both places as well.
const QStringList kToolbarCaptions = {
    QStringLiteral("添加部门"), QStringLiteral("修改部门"), QStringLiteral("删除部门"), QString(),
    QStringLiteral("添加员工"), QStringLiteral("修改资料"), QStringLiteral("删除资料"), QStringLiteral("离职员工"),
    QString(),                  QStringLiteral("设置公司"), QString(),                  QStringLiteral("退出")};

// The form's edit boxes: object name and label, in the form's order.
struct FormBox {
    const char *name;
    const char *label;
};
// The names are lookup keys for formBox, eventFilter, readForm and LoadEmployeeRecord, so renaming
// one breaks those uses. The order sets the place on screen, two boxes to a row: the fifth entry,
// Edit_职位, starts the third row.
const FormBox kFormBoxes[] = {
    {"Edit_工号", "工号："},     {"Edit_姓名", "姓名："},     {"Edit_英文名", "英文名："}, {"Edit_性别", "性  别："},
    {"Edit_职位", "职务："},     {"Edit_部门", "部门："},     {"Edit_卡号", "卡号："},     {"Edit_生日", "生日："},
    {"Edit_类型", "类  型："},   {"Edit_电话", "电话："},     {"Edit_身份证", "身份证："}, {"Edit_住址", "住址："},
    {"Edit_籍贯", "籍贯："},     {"Edit_经验", "经验："},     {"Edit_简介", "简介："},     {"Edit_基本工资", "基本工资："},
    {"Edit_福利", "福利："},     {"Edit_补助", "补助："},
};

// The tag of Edit_部门: the 编号 of the chosen company or department.
const char kTagProperty[] = "tag";

// A null box or a box without a tag gives an empty string, so the result of formBox can be passed
// straight in.
QString Tag(const QLineEdit *box) { return box ? box->property(kTagProperty).toString() : QString(); }

// The tag is kept apart from the box's text. Whoever changes the department must set both, because
// readForm takes the code from the tag and the name from the text.
void SetTag(QLineEdit *box, const QString &tag)
{
    if (box)
        box->setProperty(kTagProperty, tag);
}

SkinButton *NewToolButton(QWidget *parent, const QString &name, const QString &caption)
{
    return NewSkinButton(parent, name, caption, QSize(80, 26));
}

} // namespace

// A request goes to just one of the two picks: kPickDepartment to m_departmentPick, every other
// mode to m_employeePick. A null request leaves both at their defaults. The widgets are built
// before the loaders run, as these fill the tree, the grid and the combos.
EmployeeWindow::EmployeeWindow(const PickArgs *request, QWidget *parent)
    : QDialog(parent),
      m_employeePick(request && request->mode != kPickDepartment ? PickRequest(*request, parent) : PickRequest()),
      m_departmentPick(request && request->mode == kPickDepartment ? PickRequest(*request, parent) : PickRequest())
{
    setObjectName(EmployeeWindowClass());
    setWindowTitle(QStringLiteral("员工管理"));
    MakeSizableWindow(this);
    // The connection is set before LoadEmployeeList opens the record set for the first time.
    m_list.ActiveConnection(&MainConnection);
    buildWindow();
    if (isPicker())
        HideMaintenanceButtons(m_toolBar, {QStringLiteral("添加部门"), QStringLiteral("修改部门"),
                                           QStringLiteral("删除部门"), QStringLiteral("添加员工"),
                                           QStringLiteral("修改资料"), QStringLiteral("删除资料"),
                                           QStringLiteral("设置公司")});

    LoadCompanyDepartmentTree();
    LoadEmployeeList();
    FillComboFromTable(m_departments, QStringLiteral("部门信息"));
    FillComboFromTable(m_positions, QStringLiteral("职务信息"));
    m_search->setFocus();
    // Typed NUL characters never reach the database.
    ui::DropNulCharactersIn(this);
    // Notices about other tables are ignored here; the tree and the two combos keep what they were
    // filled with at the start.
    OnBaseDataChanged(this, [this](const QString &table) {
        if (table == QStringLiteral("员工信息"))
            reloadListKeepingPerson();
    });
}

EmployeeWindow::~EmployeeWindow()
{
    m_list.Close();
}

// Lays out three columns below the toolbar: the tree, the search row over the grid, and the form.
// The middle column alone has a stretch factor, so it takes the extra width when the window grows.
void EmployeeWindow::buildWindow()
{
    QVBoxLayout *outer = NewWindowColumn(this);
    m_toolBar = NewCaptionToolBar(
        this, kToolbarCaptions, [this](const QString &caption) { RunEmployeeToolbarCommand(caption); }, {},
        &m_buttons);
    outer->addWidget(m_toolBar);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(4, 4, 4, 4);
    body->setSpacing(6);

    m_tree = NewCategoryTree(this, 180);
    // Selecting a node changes the list, while activating one answers a department request. The
    // two signals stay separate so that browsing the tree does not close a picker.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] { ListNodeEmployees(); });
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { ReturnPickedDepartment(item); });
    body->addWidget(m_tree);

    auto *middle = new QVBoxLayout;
    const SearchRow search = NewSearchRow(this, QStringLiteral("标签_搜索"), 160);
    m_search = search.box;
    connect(m_search, &QLineEdit::textChanged, this, [this] { SearchEmployees(); });
    middle->addLayout(search.row);

    auto *gridFrame = new QFrame(this);
    gridFrame->setObjectName(QStringLiteral("外形框1"));
    middle->addWidget(gridFrame, 1);
    body->addLayout(middle, 1);

    auto *formPanel = new QFrame(this);
    formPanel->setObjectName(QStringLiteral("外形框2"));
    formPanel->setFrameShape(QFrame::StyledPanel);
    buildForm(formPanel);
    body->addWidget(formPanel);
    outer->addLayout(body, 1);

    m_grid = new grid::FlexGrid(gridFrame);
    m_grid->setObjectName(QStringLiteral("Grid_员工"));
    SetUpPickListGrid(*m_grid, gridFrame);
    connect(m_grid, &grid::FlexGrid::Click, this, [this] {
        // Only a click on a data row counts, not one on the title row.
        if (m_grid->MouseRow() > 0 && m_grid->Row() > 0)
            LoadEmployeeRecord(m_grid->Row());
    });
    connect(m_grid, &grid::FlexGrid::DblClick, this, [this] { ReturnPickedEmployee(); });
    // The direct connection runs hideKeyColumns inside the signal, so the columns are hidden and
    // the current row is back at 0 before the code that raised it goes on.
    connect(m_grid, &grid::FlexGrid::AfterDataRefresh, this, [this] { hideKeyColumns(); }, Qt::DirectConnection);

    resize(1100, 640);
}

// Makes the label and box pairs from kFormBoxes, then lays the four choosers over their boxes. The
// boxes must be in m_boxes and in the layout first, since the overlay step finds them there.
void EmployeeWindow::buildForm(QWidget *panel)
{
    auto *layout = new QVBoxLayout(panel);
    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(4);
    fields->setVerticalSpacing(4);

    m_photo = new QLabel(panel);
    m_photo->setObjectName(QStringLiteral("Image_相片"));
    m_photo->setFixedSize(96, 120);
    m_photo->setFrameShape(QFrame::Box);
    m_photo->setAlignment(Qt::AlignCenter);

    int row = 0;
    int col = 0;
    for (const FormBox &box : kFormBoxes) {
        auto *label = new QLabel(QString::fromUtf8(box.label), panel);
        auto *edit = new QLineEdit(panel);
        edit->setObjectName(QString::fromUtf8(box.name));
        edit->setFixedWidth(120);
        // Only the three money boxes get a number rule; readForm later reads them through that
        // rule rather than as plain text.
        for (const char *number : {"基本工资", "福利", "补助"})
            if (edit->objectName() == QStringLiteral("Edit_") + QString::fromUtf8(number))
                ui::SetNumberField(edit, EmployeeNumberInput(QString::fromUtf8(number)));
        label->setBuddy(edit);
        // Each pair fills two grid columns, the label in col * 2 and the box next to it. The
        // fourth pair, for example, has row 1 and col 1 and so takes columns 2 and 3.
        fields->addWidget(label, row, col * 2);
        fields->addWidget(edit, row, col * 2 + 1);
        m_boxes.push_back(edit);
        if (++col == 2) {
            col = 0;
            ++row;
        }
    }
    // The choosers lie over their boxes and show while the user chooses.
    const auto overlay = [&](QWidget *chooser, const QString &boxName) {
        QLineEdit *box = formBox(boxName);
        // The chooser goes into the very cell of its box, so hiding one and showing the other
        // swaps them in place. boxName must be a name from kFormBoxes, because the box is used
        // without a null test.
        const int index = fields->indexOf(box);
        int r = 0, c = 0, rs = 0, cs = 0;
        fields->getItemPosition(index, &r, &c, &rs, &cs);
        fields->addWidget(chooser, r, c);
        chooser->setFixedWidth(120);
        chooser->hide();
        // Both widgets are watched: the box for the click that opens the chooser, the chooser for
        // the loss of focus that closes it.
        chooser->installEventFilter(this);
        box->installEventFilter(this);
    };
    m_departments = new QComboBox(panel);
    m_departments->setObjectName(QStringLiteral("组合框1"));
    overlay(m_departments, QStringLiteral("Edit_部门"));
    m_positions = new QComboBox(panel);
    m_positions->setObjectName(QStringLiteral("组合框2"));
    // An editable list lets the user type a position that is not in it, which is why
    // TakePositionChoice copies the text and does not test the index.
    m_positions->setEditable(true);
    overlay(m_positions, QStringLiteral("Edit_职位"));
    m_sexes = new QComboBox(panel);
    m_sexes->setObjectName(QStringLiteral("组合框3"));
    m_sexes->addItems({QStringLiteral("男"), QStringLiteral("女")});
    // Adding items to an empty combo selects the first one. Clearing that keeps 男 from being taken
    // for a choice the user never made.
    m_sexes->setCurrentIndex(-1);
    overlay(m_sexes, QStringLiteral("Edit_性别"));
    m_birthdayPicker = new QDateEdit(panel);
    m_birthdayPicker->setObjectName(QStringLiteral("日期框1"));
    m_birthdayPicker->setCalendarPopup(true);
    m_birthdayPicker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    overlay(m_birthdayPicker, QStringLiteral("Edit_生日"));
    // This box has no chooser and so was not covered by the overlay step; it needs the filter for
    // its double click.
    formBox(QStringLiteral("Edit_工号"))->installEventFilter(this);

    // The activated signal comes from the user's choice and not from setting the index in code, so
    // preselecting an item while a chooser opens does not close it again.
    connect(m_departments, &QComboBox::activated, this, [this] { TakeDepartmentChoice(); });
    connect(m_positions, &QComboBox::activated, this, [this] { TakePositionChoice(); });
    connect(m_sexes, &QComboBox::activated, this, [this] { TakeSexChoice(); });
    // A change of date only raises the flag. The date may change several times while it is typed
    // or stepped, so the box is filled later, when the picker loses focus.
    connect(m_birthdayPicker, &QDateEdit::dateChanged, this, [this] { m_birthdayChosen = true; });

    auto *top = new QHBoxLayout;
    top->addLayout(fields);
    top->addWidget(m_photo, 0, Qt::AlignTop);
    layout->addLayout(top);

    m_departed = new QCheckBox(QStringLiteral("离职"), panel);
    m_departed->setObjectName(QStringLiteral("Chk_离职"));
    m_mayLogIn = new QCheckBox(QStringLiteral("允许登录系统(默认密码") + DefaultEmployeePassword()
                                   + QStringLiteral(")"),
                               panel);
    m_mayLogIn->setObjectName(QStringLiteral("Chk_允许登录"));
    auto *checks = new QHBoxLayout;
    checks->addWidget(m_departed);
    checks->addWidget(m_mayLogIn);
    checks->addStretch(1);
    layout->addLayout(checks);

    auto *buttonPanel = new QWidget(panel);
    buttonPanel->setObjectName(QStringLiteral("画板1"));
    auto *buttons = new QHBoxLayout(buttonPanel);
    buttons->setContentsMargins(0, 4, 0, 4);
    m_permissions = NewToolButton(buttonPanel, QStringLiteral("Button_权限设置"), QStringLiteral("权限设置"));
    m_new = NewToolButton(buttonPanel, QStringLiteral("Button_新增"), QStringLiteral("新增"));
    m_save = NewToolButton(buttonPanel, QStringLiteral("Button_保存"), QStringLiteral("保存"));
    buttons->addStretch(1);
    buttons->addWidget(m_permissions);
    buttons->addWidget(m_new);
    buttons->addWidget(m_save);
    layout->addWidget(buttonPanel);
    layout->addStretch(1);
    connect(m_permissions, &QAbstractButton::clicked, this, [this] { OpenEmployeePermissions(); });
    connect(m_new, &QAbstractButton::clicked, this, [this] { StartNewEmployee(); });
    connect(m_save, &QAbstractButton::clicked, this, [this] { SaveEmployee(); });
}

// Opens a chooser on a left press on its box, assigns a staff number on a double click in Edit_工号,
// and closes a chooser when the focus leaves it. Other events go on to the base class unchanged.
bool EmployeeWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested first because the cast to QMouseEvent is valid only for mouse events.
    if (event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        const QString name = watched->objectName();
        if (name == QStringLiteral("Edit_部门"))
            ShowDepartmentChoice();
        else if (name == QStringLiteral("Edit_职位"))
            ShowPositionChoice();
        else if (name == QStringLiteral("Edit_性别"))
            ShowSexChoice();
        else if (name == QStringLiteral("Edit_生日"))
            ShowBirthdayPicker();
    } else if (event->type() == QEvent::MouseButtonDblClick && watched->objectName() == QStringLiteral("Edit_工号")) {
        AssignStaffNumber();
        // Returning true stops the event here, so the box does not also handle the double click as
        // a word selection.
        return true;
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving a chooser takes what it shows (a combo's own pop-up keeps it).
        if (watched == m_departments && m_departments->isVisible() && !m_departments->view()->isVisible())
            TakeDepartmentChoice();
        else if (watched == m_positions && m_positions->isVisible() && !m_positions->view()->isVisible())
            TakePositionChoice();
        else if (watched == m_sexes && m_sexes->isVisible() && !m_sexes->view()->isVisible())
            TakeSexChoice();
        else if (watched == m_birthdayPicker && m_birthdayPicker->isVisible()
                 && !m_birthdayPicker->calendarWidget()->isVisible())
            TakeBirthdayFromPicker();
    }
    return QDialog::eventFilter(watched, event);
}

// Finds an action by its exact caption; null means that no button has it.
QAction *EmployeeWindow::toolBarButton(const QString &caption) const
{
    for (QAction *action : m_buttons)
        if (action->text() == caption)
            return action;
    return nullptr;
}

// Looks a box up by its object name, for example Edit_电话. An unknown name gives null, and many
// callers use the result without a test, so the names in the code must match kFormBoxes.
QLineEdit *EmployeeWindow::formBox(const QString &name) const
{
    for (QLineEdit *box : m_boxes)
        if (box->objectName() == name)
            return box;
    return nullptr;
}

QTreeWidgetItem *EmployeeWindow::selectedItem() const
{
    const QList<QTreeWidgetItem *> items = m_tree->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

// ---- Tree and lists

void EmployeeWindow::LoadCompanyDepartmentTree()
{
    // Without the blocker, selection changes during filling would reach ListNodeEmployees and run
    // list queries for a half-built tree.
    const QSignalBlocker blocker(m_tree);
    // The namespace must be written out: inside the class the bare name finds this member, which
    // takes no arguments.
    basedata::LoadCompanyDepartmentTree(m_tree);
}

void EmployeeWindow::LoadEmployeeList() { rebindList(EmployeeListQuery(EmployeeList::Active)); }

// Every change of list passes through here. m_listQuery is set only after a successful Open, so a
// later reload repeats the query whose rows are really in the grid, whereas QueryText takes the
// new text even when Open fails.
void EmployeeWindow::rebindList(const QString &sql, bool resize)
{
    QueryText = sql;
    if (!m_list.Open(sql))
        return; // the list shows what it held
    m_listQuery = sql;
    m_grid->DataSource(m_list);
    // Row 0 is the title row, so this leaves no person current. The click, pick and delete
    // handlers all test for a row above 0.
    m_grid->Row(0);
    // The search passes false here, so the column widths do not change with each typed character.
    if (resize)
        m_grid->AutoResize(true);
}

// Runs the last list query again and finds the current person by number, because the row may have
// moved: someone in row 5 is found in row 6 if a new person now comes before them. The form is
// left alone, so unsaved typing survives.
void EmployeeWindow::reloadListKeepingPerson()
{
    const int current = m_grid->Row();
    const QString person = current > 0 ? m_grid->TextMatrix(current, EmpColNumber) : QString();
    if (m_listQuery.isEmpty() || !m_list.Open(m_listQuery))
        return;
    m_grid->DataSource(m_list);
    // Row 0 doubles as "not found", and the loop ends at the first match. Someone who has dropped
    // out of the list therefore leaves no row current.
    int row = 0;
    for (int r = 1; r < m_grid->Rows() && !person.isEmpty() && row == 0; ++r)
        if (m_grid->TextMatrix(r, EmpColNumber) == person)
            row = r;
    // The row is set after the grid is bound, because hideKeyColumns puts it back to 0 on a data
    // refresh.
    m_grid->Row(row);
    if (row > 0)
        m_grid->ShowCell(row, EmpColName);
}

// Finds the columns by their titles in row 0. They are hidden and not removed, so the EmpCol
// positions used elsewhere stay right.
void EmployeeWindow::hideKeyColumns()
{
    for (int c = 0; c < m_grid->Cols(); ++c) {
        const QString title = m_grid->TextMatrix(0, c);
        if (title == QStringLiteral("编号") || title == QStringLiteral("部门编号") || title == QStringLiteral("部门名称"))
            m_grid->ColHidden(c, true);
    }
    m_grid->Row(0);
}

// The root lists all active employees; any other node lists those of its unit by the number kept
// in the item. m_formCompany follows the chosen unit and keeps its value when the root is chosen.
void EmployeeWindow::ListNodeEmployees()
{
    QTreeWidgetItem *item = selectedItem();
    if (!item)
        return;
    if (item == OrgTreeRoot(m_tree)) {
        LoadEmployeeList();
        return;
    }
    m_formCompany = FindNodeCompany(item);
    rebindList(EmployeeListQuery(EmployeeList::OfUnit, QString::number(item->data(0, kItemDataRole).toInt())));
}

// Runs on every change of the search text. The query is given only the initials, so the selected
// tree node does not narrow the result.
void EmployeeWindow::SearchEmployees()
{
    // Initials compared without regard to case; the text is no pattern.
    const QString initials = ToPinyinInitials(m_search->text()).toLower();
    // An emptied box returns to the list of active employees, whichever list was shown before the
    // search.
    if (initials.isEmpty()) {
        LoadEmployeeList();
        return;
    }
    rebindList(EmployeeListQuery(EmployeeList::NameSearch, initials), false);
}

void EmployeeWindow::ListDepartedEmployees() { rebindList(EmployeeListQuery(EmployeeList::Departed)); }

// Picks the command by comparing captions; a caption without a branch does nothing.
void EmployeeWindow::RunEmployeeToolbarCommand(const QString &caption)
{
    if (caption == QStringLiteral("添加部门"))
        AddOrgUnit();
    else if (caption == QStringLiteral("修改部门"))
        RenameOrgUnit();
    else if (caption == QStringLiteral("删除部门"))
        DeleteOrgUnit();
    else if (caption == QStringLiteral("添加员工")) {
        // A new person needs a unit, which StartNewEmployee copies from the selected node, so the
        // toolbar command asks for a node other than the root first.
        QTreeWidgetItem *item = selectedItem();
        if (item && item != OrgTreeRoot(m_tree))
            StartNewEmployee();
        else
            ui::MsgBox(QStringLiteral("请选择公司!"), QString(), ui::Icon::Information, ui::Buttons::OK, this);
    } else if (caption == QStringLiteral("删除资料"))
        DeleteEmployeeAccounts();
    else if (caption == QStringLiteral("离职员工"))
        ListDepartedEmployees();
    else if (caption == QStringLiteral("设置公司"))
        OpenCompanyList();
    else if (caption == QStringLiteral("退出"))
        close();
    // 修改资料: a person is changed by choosing the row and pressing 保存.
}

// Answers an employee request. The caller receives number, name, unit code and unit name in this
// order, so the order must not change without changing the receivers. A false result from Hand
// keeps the window open for another choice.
void EmployeeWindow::ReturnPickedEmployee()
{
    // Only a double click on a data row counts, not one on the title row.
    const int row = m_grid->Row();
    if (m_grid->MouseRow() <= 0 || row <= 0 || !m_employeePick.answerable())
        return;
    const QStringList texts = {m_grid->TextMatrix(row, EmpColNumber), m_grid->TextMatrix(row, EmpColName),
                               m_grid->TextMatrix(row, EmpColUnitCode), m_grid->TextMatrix(row, EmpColUnitName)};
    if (m_employeePick.Hand(this, texts))
        close();
}

// Answers a department request with code and name, in that order. The root stands for no single
// unit and is not handed back.
void EmployeeWindow::ReturnPickedDepartment(QTreeWidgetItem *item)
{
    if (!item || item == OrgTreeRoot(m_tree) || !m_departmentPick.answerable())
        return;
    const QStringList texts = {QString::number(item->data(0, kItemDataRole).toInt()), item->text(0)};
    if (m_departmentPick.Hand(this, texts))
        close();
}

// ---- The form

void EmployeeWindow::setSaveCaption(const QString &caption)
{
    // The caption is also passed to the painter, so the button's picture changes along with its
    // text. It is only for show: m_adding, not the caption, decides what saving does.
    m_save->setText(caption);
    SkinButtonPainter painter;
    painter.PaintButton(m_save, caption);
}

// Loads a row's person into the form and switches it to updating. The person is remembered by
// number and not by row, so later reloads or a new order of the list do not change whom the form
// refers to. Row 0 and rows past the end are ignored.
void EmployeeWindow::LoadEmployeeRecord(int row)
{
    if (row <= 0 || row >= m_grid->Rows())
        return;
    m_currentNumber = m_grid->TextMatrix(row, EmpColNumber);
    m_currentName = m_grid->TextMatrix(row, EmpColName);
    m_adding = false;
    setSaveCaption(QStringLiteral("修改"));

    db::Recordset rs;
    NewRecordset(rs);
    if (!rs.Open(EmployeeRecordQuery(m_currentNumber))) {
        ShowQueryFailure(MainConnection);
        return;
    }
    if (rs.Eof())
        return;
    const auto text = [&rs](const char *field) { return rs.Fields(QString::fromUtf8(field)).ToText(); };
    const auto set = [this](const char *box, const QString &value) {
        if (QLineEdit *edit = formBox(QString::fromUtf8(box)))
            edit->setText(value);
    };
    // These columns share their name with their box, so 电话 fills Edit_电话. The name is set
    // separately because its column is 名称, and department, sex and birthday because they need a
    // tag or a conversion.
    for (const char *field : {"工号", "补助", "福利", "简介", "经验", "住址", "籍贯", "电话", "卡号", "职位", "身份证",
                              "英文名", "基本工资"})
        set((std::string("Edit_") + field).c_str(), text(field));
    set("Edit_姓名", text("名称"));
    set("Edit_部门", text("部门"));
    SetTag(formBox(QStringLiteral("Edit_部门")), text("部门编号"));
    // Sex is stored as a flag: set shows 男, not set shows 女. An empty value is tested first, as it
    // would otherwise show as 女.
    const QString sex = text("性别");
    set("Edit_性别", sex.isEmpty() ? QString() : StoredFlagIsSet(sex) ? QStringLiteral("男") : QStringLiteral("女"));
    // The first ten characters are the date without a time: 1990-05-01 00:00:00 becomes
    // 1990-05-01, the form ShowBirthdayPicker can read. A null date leaves the box empty.
    const QVariant birthday = rs.Fields(QStringLiteral("生日")).Value();
    set("Edit_生日", birthday.isNull() ? QString() : text("生日").left(10));
    m_mayLogIn->setChecked(StoredFlagIsSet(text("允许登录")));
    m_departed->setChecked(StoredFlagIsSet(text("离职")));
    QPixmap photo;
    const QByteArray bytes = rs.Fields(QStringLiteral("相片")).Value().toByteArray();
    // A picture is scaled to fit the label with its proportions kept, so 300 by 300 becomes 96 by
    // 96. Missing or unreadable bytes clear the label, or the previous person's photo would stay.
    if (!bytes.isEmpty() && photo.loadFromData(bytes))
        m_photo->setPixmap(photo.scaled(m_photo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        m_photo->clear();
    rs.Close();
}

void EmployeeWindow::StartNewEmployee()
{
    for (QLineEdit *box : m_boxes)
        box->clear();
    // Clearing a box empties its text but not its tag. Without this line the new person would be
    // saved under the previous person's department code.
    SetTag(formBox(QStringLiteral("Edit_部门")), QString());
    m_adding = true;
    setSaveCaption(QStringLiteral("保存"));
    QTreeWidgetItem *item = selectedItem();
    // With a unit selected in the tree, its name and code are filled in together; otherwise the
    // department stays empty for the user to choose.
    if (item && item != OrgTreeRoot(m_tree)) {
        QLineEdit *unit = formBox(QStringLiteral("Edit_部门"));
        unit->setText(item->text(0));
        SetTag(unit, QString::number(item->data(0, kItemDataRole).toInt()));
    }
}

// Swaps the box for the list and preselects the unit named by the tag. The list takes the focus
// because losing it is what closes the list when the user chooses nothing.
void EmployeeWindow::ShowDepartmentChoice()
{
    QLineEdit *unit = formBox(QStringLiteral("Edit_部门"));
    unit->hide();
    unit->setEnabled(false);
    m_departments->show();
    m_departments->setFocus();
    SelectComboItemByData(m_departments, ItemDataOfCode(Tag(unit)));
}

// Called both for a choice and for a loss of focus, and puts the box back in either case. Text,
// tag and m_formCompany change together, so that they describe the same unit.
void EmployeeWindow::TakeDepartmentChoice()
{
    QLineEdit *unit = formBox(QStringLiteral("Edit_部门"));
    // When the list is already hidden and the box is back, a second call has nothing to take.
    if (!m_departments->isVisible() && unit->isVisible())
        return;
    unit->show();
    unit->setEnabled(true);
    m_departments->hide();
    // Leaving the list without a choice keeps what the box held.
    if (m_departments->currentIndex() < 0)
        return;
    unit->setText(m_departments->currentText());
    // The tag is the item's number as text, so data 12 gives "12"; the same text then finds the
    // unit in the tree and, through it, the company.
    const QString tag = QString::number(m_departments->currentData(kItemDataRole).toInt());
    SetTag(unit, tag);
    m_formCompany = FindNodeCompany(FindOrgItemByCode(m_tree, tag));
}

void EmployeeWindow::ShowPositionChoice()
{
    QLineEdit *box = formBox(QStringLiteral("Edit_职位"));
    box->hide();
    box->setEnabled(false);
    m_positions->show();
    m_positions->setFocus();
    m_positions->setEditText(box->text());
}

void EmployeeWindow::TakePositionChoice()
{
    QLineEdit *box = formBox(QStringLiteral("Edit_职位"));
    box->show();
    box->setEnabled(true);
    m_positions->hide();
    // The text is copied without a test, so an emptied list also empties the box.
    box->setText(m_positions->currentText());
}

void EmployeeWindow::ShowSexChoice()
{
    QLineEdit *box = formBox(QStringLiteral("Edit_性别"));
    box->hide();
    box->setEnabled(false);
    m_sexes->show();
    m_sexes->setFocus();
    SelectComboItemByText(m_sexes, box->text());
}

void EmployeeWindow::TakeSexChoice()
{
    QLineEdit *box = formBox(QStringLiteral("Edit_性别"));
    box->show();
    box->setEnabled(true);
    m_sexes->hide();
    // No choice means index -1, and the box then keeps what it held.
    if (m_sexes->currentIndex() >= 0)
        box->setText(m_sexes->currentText());
}

// Opens the picker at the date in the box, or at today when the box is empty or holds no valid
// date. Today is only a starting point and reaches the box only if the user changes the date.
void EmployeeWindow::ShowBirthdayPicker()
{
    QLineEdit *box = formBox(QStringLiteral("Edit_生日"));
    box->hide();
    box->setEnabled(false);
    const QDate typed = QDate::fromString(box->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
    {
        // Setting the date here would otherwise raise m_birthdayChosen and make the starting date
        // look like the user's choice.
        const QSignalBlocker blocker(m_birthdayPicker);
        m_birthdayPicker->setDate(typed.isValid() ? typed : QDate::currentDate());
    }
    m_birthdayChosen = false;
    m_birthdayPicker->show();
    m_birthdayPicker->setFocus();
}

// Closes the picker and copies its date only when m_birthdayChosen is set, then lowers the flag
// for the next opening.
void EmployeeWindow::TakeBirthdayFromPicker()
{
    QLineEdit *box = formBox(QStringLiteral("Edit_生日"));
    box->show();
    box->setEnabled(true);
    m_birthdayPicker->hide();
    // A date the user chose is kept, today included; the picker closed
    // unchanged leaves the box as it was.
    if (m_birthdayChosen)
        box->setText(m_birthdayPicker->date().toString(QStringLiteral("yyyy-MM-dd")));
    m_birthdayChosen = false;
}

// Fills the box with the next number, replacing what was there. An empty number means failure: the
// user is told and the box stays as it was. The form still has to be saved afterwards.
void EmployeeWindow::AssignStaffNumber()
{
    const QString number = NextDocumentNumber(QStringLiteral("员工工号"), QStringLiteral("1"), 6,
                                              QStringLiteral("员工信息"), true, QStringLiteral("工号"));
    if (number.isEmpty()) {
        ShowNumberFailure(QStringLiteral("工号"));
        return;
    }
    formBox(QStringLiteral("Edit_工号"))->setText(number);
}

// Copies the form into a structure without showing messages. A refused number does not stop the
// reading; it travels in numberRefusal and numberField so that the save can report it.
EmployeeForm EmployeeWindow::readForm() const
{
    const auto text = [this](const char *name) { return formBox(QString::fromUtf8(name))->text(); };
    EmployeeForm form;
    form.staffNumber = text("Edit_工号");
    form.name = text("Edit_姓名");
    form.englishName = text("Edit_英文名");
    form.sex = text("Edit_性别");
    form.position = text("Edit_职位");
    form.unitCode = Tag(formBox(QStringLiteral("Edit_部门")));
    form.unitName = text("Edit_部门");
    form.cardNumber = text("Edit_卡号");
    form.birthday = text("Edit_生日");
    form.idCard = text("Edit_身份证");
    form.phone = text("Edit_电话");
    form.address = text("Edit_住址");
    form.nativePlace = text("Edit_籍贯");
    form.experience = text("Edit_经验");
    form.profile = text("Edit_简介");
    // Every number field of the window, each by its own rule; the save
    // refuses the first one refused in its own order.
    const ui::NumberFieldsReading numbers(this);
    // The three amounts are taken together or not at all: one refused field leaves all three unset
    // in the structure.
    if (numbers.Accepted()) {
        form.salary = numbers.values.Value(QStringLiteral("Edit_基本工资"));
        form.welfare = numbers.values.Value(QStringLiteral("Edit_福利"));
        form.allowance = numbers.values.Value(QStringLiteral("Edit_补助"));
    } else {
        form.numberRefusal = numbers.refusal.refusal;
        form.numberField = numbers.refused->objectName();
    }
    form.departed = m_departed->isChecked();
    form.mayLogIn = m_mayLogIn->isChecked();
    return form;
}

void EmployeeWindow::SaveEmployee()
{
    if (m_adding)
        addEmployee();
    else
        updateEmployee();
}

// The saved person's list row as a reload shows it: the current row when it
// is that person's, else a new one; a departed person leaves the list.
void EmployeeWindow::showSaved(const QString &number)
{
    // Tries the current row first and searches the grid only when that row belongs to someone
    // else. The value -1 marks a person who is not in the list yet.
    int row = m_grid->Row();
    if (row <= 0 || row >= m_grid->Rows() || m_grid->TextMatrix(row, EmpColNumber) != number) {
        row = -1;
        for (int r = 1; r < m_grid->Rows(); ++r)
            if (m_grid->TextMatrix(r, EmpColNumber) == number)
                row = r;
    }
    db::Recordset rs;
    NewRecordset(rs);
    // A failed query leaves the row as it is; the record itself has already been saved by then.
    if (!rs.Open(EmployeeListQuery(EmployeeList::Person, number)))
        return;
    if (rs.Eof()) {
        // No result means the person no longer belongs in the list, so an existing row goes;
        // someone who had no row needs nothing done.
        if (row > 0)
            m_grid->RemoveItem(row);
        return;
    }
    if (row < 0) {
        // Row numbers start at 0 with the title, so the new last row is the count less one: a grid
        // of 8 rows grows to 9 and the person goes into row 8.
        m_grid->Rows(m_grid->Rows() + 1);
        row = m_grid->Rows() - 1;
    }
    // Values are matched by position, so the query for one person must return its columns in the
    // same order as the list queries.
    for (int c = 0; c < m_grid->Cols() && c < rs.FieldCount(); ++c)
        m_grid->TextMatrix(row, c, rs.Fields(c).ToText());
    rs.Close();
    m_grid->WidenColumnsToFit(row);
}

// Checks the permission before reading the form, and logs and notifies only after the record was
// added. On a refusal the form stays as typed, still in adding mode, so the user can correct it
// and save again.
void EmployeeWindow::addEmployee()
{
    if (!RequirePermission(QStringLiteral("40")))
        return;
    const EmployeeForm form = readForm();
    const EmployeeSaveResult result = AddEmployeeRecord(form);
    if (!result.ok) {
        ui::MsgBox(result.message, QString(), result.warning ? ui::Icon::Warning : ui::Icon::Information,
                   ui::Buttons::OK, this);
        // The field is empty when the refusal concerns no single box; then only the message is
        // shown.
        if (!result.field.isEmpty())
            ui::MarkMissingField(formBox(result.field));
        return;
    }
    showSaved(result.number);
    // The window now edits the person just added, so pressing save again updates that record and
    // does not add a second one.
    m_currentNumber = result.number;
    m_currentName = TrimSpaces(form.name);
    m_adding = false;
    setSaveCaption(QStringLiteral("修改"));
    WriteSystemLog(QStringLiteral("添加了新账号:") + m_currentName);
    NotifyBaseDataChanged(QStringLiteral("员工信息"), this);

    // A user who may assign permissions is offered the settings window for the new person at once;
    // anyone else is told to ask the administrator.
    if (HasPermission(登录信息.员工.编号, QStringLiteral("42"))) {
        if (ui::MsgBox(QStringLiteral("添加完毕,新增账号没有权限将不能操作软件,是否立即分配权限？"),
                       QStringLiteral("提示"), ui::Icon::Question, ui::Buttons::YesNo, this)
            == ui::Answer::Yes) {
            ui::OpenWindow(QStringLiteral("PermissionSettingsWindow"), ui::OpenMode::Modal, this,
                           PermissionSettingsArgs{{m_currentNumber, m_currentName}});
        }
    } else {
        ui::MsgBox(QStringLiteral("添加完毕,请通知管理员给新增账户分配权限！"), QStringLiteral("提示"),
                   ui::Icon::Information, ui::Buttons::OK, this);
    }
}

// Follows the same steps as addEmployee for an existing person. The record is addressed by
// m_currentNumber and not by the staff number in the form, so editing that box does not change who
// is updated.
void EmployeeWindow::updateEmployee()
{
    if (!RequirePermission(QStringLiteral("41")))
        return;
    const EmployeeForm form = readForm();
    const EmployeeSaveResult result = UpdateEmployeeRecord(m_currentNumber, form);
    if (!result.ok) {
        ui::MsgBox(result.message, QString(), result.warning ? ui::Icon::Warning : ui::Icon::Information,
                   ui::Buttons::OK, this);
        if (!result.field.isEmpty())
            ui::MarkMissingField(formBox(result.field));
        return;
    }
    showSaved(m_currentNumber);
    m_currentName = TrimSpaces(form.name);
    WriteSystemLog(QStringLiteral("修改了账号信息:") + m_currentName);
    NotifyBaseDataChanged(QStringLiteral("员工信息"), this);
    ui::MsgBox(QStringLiteral("员工信息修改完毕！"), QString(), ui::Icon::Information, ui::Buttons::OK, this);
}

void EmployeeWindow::OpenEmployeePermissions()
{
    if (!RequirePermission(QStringLiteral("42")))
        return;
    // Until a person has been loaded or added there is no one to assign permissions to, and the
    // command does nothing.
    if (m_currentNumber.isEmpty())
        return;
    ui::OpenWindow(QStringLiteral("PermissionSettingsWindow"), ui::OpenMode::Modal, this,
                   PermissionSettingsArgs{{m_currentNumber, m_currentName}});
}

// Deletes the selected people after one question that states how many there are. numbers and rows
// run in parallel, entry i of both meaning the same person, so they must be filled together.
void EmployeeWindow::DeleteEmployeeAccounts()
{
    if (!RequirePermission(QStringLiteral("41")))
        return;
    if (m_grid->Row() <= 0) {
        ui::MsgBox(QStringLiteral("请先选择员工！"), QString(), ui::Icon::Information, ui::Buttons::OK, this);
        return;
    }
    QStringList numbers;
    std::vector<int> rows;
    for (int i = 0; i < m_grid->SelectedRows(); ++i) {
        const int row = m_grid->SelectedRow(i);
        // Rows deleted earlier are only hidden and may still lie inside a selection; skipping them
        // keeps those people out of the count and the deletion.
        if (row > 0 && !m_grid->RowHidden(row)) {
            numbers << m_grid->TextMatrix(row, EmpColNumber);
            rows.push_back(row);
        }
    }
    // Without a usable selection the current row is taken, which was checked above to be a data
    // row.
    if (numbers.isEmpty()) {
        numbers << m_grid->TextMatrix(m_grid->Row(), EmpColNumber);
        rows.push_back(m_grid->Row());
    }
    if (ui::MsgBox(QStringLiteral("是否删除选中的") + QString::number(numbers.size()) + QStringLiteral("个账号信息？"),
                   QString(), ui::Icon::Question, ui::Buttons::YesNo, this)
        != ui::Answer::Yes)
        return;
    QStringList deleted;
    const EmployeeSaveResult result = basedata::DeleteEmployeeAccounts(numbers, &deleted);
    // Only people reported as deleted lose their row: if two of three were deleted, the third
    // stays visible. Rows are hidden because removing one would shift those below it, and the
    // remaining entries of rows would point at the wrong people.
    for (size_t i = 0; i < rows.size(); ++i)
        if (deleted.contains(numbers[int(i)]))
            m_grid->RowHidden(rows[i], true);
    // The notice depends on what was deleted and not on the overall result, so a partly completed
    // deletion is announced too.
    if (!deleted.isEmpty())
        NotifyBaseDataChanged(QStringLiteral("员工信息"), this);
    if (!result.message.isEmpty())
        ui::MsgBox(result.message, QString(), result.warning ? ui::Icon::Warning : ui::Icon::Information,
                   ui::Buttons::OK, this);
}

} // namespace basedata
