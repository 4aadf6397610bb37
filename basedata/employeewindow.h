#pragma once
// EmployeeWindow ("员工管理"): companies, departments and the people in them.
//
// Left the company/department tree 树型框1, in the middle the people list
// with the search box Edit_搜索 above it, on the right the form of one
// person, and the toolbar 工具条1 on top. Selecting a tree item lists the
// people hanging directly on it; typing initials ("zs") or a name searches
// every company. Browse mode maintains; a window made for a pick request
// (employeepicker.h) hands the double-clicked person or the activated tree
// item to its requester and closes.

#include "basedata/pickerwindow.h"
#include "components/db/recordset.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class SkinButton;

namespace grid {
class FlexGrid;
}

namespace basedata {

struct EmployeeForm;

class EmployeeWindow : public QDialog {
    Q_OBJECT
public:
    // `request`: the pick request the window is made for (a person, or a
    // department with mode kPickDepartment); null for the browse window.
    EmployeeWindow(const PickArgs *request, QWidget *parent = nullptr);
    ~EmployeeWindow() override;

    bool isPicker() const { return m_employeePick.active() || m_departmentPick.active(); }

    QTreeWidget *tree() const { return m_tree; }
    grid::FlexGrid *list() const { return m_grid; }
    QLineEdit *searchBox() const { return m_search; }
    QToolBar *toolBar() const { return m_toolBar; }
    QAction *toolBarButton(const QString &caption) const;
    // A form box by its name ("Edit_姓名"); null when there is none.
    QLineEdit *formBox(const QString &name) const;

    // The person in the form (编号, 名称) and whether 保存 adds.
    QString currentNumber() const { return m_currentNumber; }
    QString currentName() const { return m_currentName; }
    bool adding() const { return m_adding; }
    // The company of the last selected tree item.
    QString formCompany() const { return m_formCompany; }

    // The tree and the lists.
    void LoadCompanyDepartmentTree();
    void LoadEmployeeList();
    void ListNodeEmployees();
    void SearchEmployees();
    void ListDepartedEmployees();
    void RunEmployeeToolbarCommand(const QString &caption);
    // The grid's double click and the tree's activation: picks when the
    // window was made for such a request.
    void ReturnPickedEmployee();
    void ReturnPickedDepartment(QTreeWidgetItem *item);

    // The form.
    void LoadEmployeeRecord(int row);
    void StartNewEmployee();
    void ShowDepartmentChoice();
    void TakeDepartmentChoice();
    void ShowPositionChoice();
    void TakePositionChoice();
    void ShowSexChoice();
    void TakeSexChoice();
    void ShowBirthdayPicker();
    void TakeBirthdayFromPicker();
    void AssignStaffNumber();
    void SaveEmployee();
    void OpenEmployeePermissions();
    void DeleteEmployeeAccounts();

    // Company and department actions of the toolbar.
    void AddOrgUnit();
    void RenameOrgUnit();
    void DeleteOrgUnit();
    void OpenCompanyList();

    QTreeWidgetItem *selectedItem() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void buildForm(QWidget *panel);
    void rebindList(const QString &sql, bool resize = true);
    // The list's query run again (people changed elsewhere), the person of
    // the current row still current wherever the new order puts him.
    void reloadListKeepingPerson();
    void hideKeyColumns();
    EmployeeForm readForm() const;
    void showSaved(const QString &number);
    void setSaveCaption(const QString &caption);
    void addEmployee();
    void updateEmployee();

    const PickRequest m_employeePick;
    const PickRequest m_departmentPick;
    QString m_currentNumber;
    QString m_currentName;
    bool m_adding = true;
    QString m_formCompany;
    bool m_birthdayChosen = false;

    QToolBar *m_toolBar = nullptr;
    std::vector<QAction *> m_buttons;
    QTreeWidget *m_tree = nullptr;
    QLineEdit *m_search = nullptr;
    grid::FlexGrid *m_grid = nullptr;
    db::Recordset m_list;
    QString m_listQuery; // what the list shows
    std::vector<QLineEdit *> m_boxes;
    QComboBox *m_departments = nullptr; // 组合框1
    QComboBox *m_positions = nullptr;   // 组合框2
    QComboBox *m_sexes = nullptr;       // 组合框3
    QDateEdit *m_birthdayPicker = nullptr; // 日期框1
    QCheckBox *m_departed = nullptr;
    QCheckBox *m_mayLogIn = nullptr;
    QLabel *m_photo = nullptr;
    SkinButton *m_permissions = nullptr;
    SkinButton *m_new = nullptr;
    SkinButton *m_save = nullptr;
};

// Makes the employee windows known to the registry: "EmployeeWindow" (the
// browse window, one instance), "EmployeePickerWindow" (one per request),
// "CompanyListWindow" and the organisation name dialogs. Idempotent.
void RegisterEmployeeWindows();

} // namespace basedata
