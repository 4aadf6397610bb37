#pragma once
// Picking a person or a department through the employee window "员工管理".
//
// Every request gets an employee window of its own, parented to the opener
// (pickerwindow.h); the browse window of the menus never picks. The
// routine is called once, with
//   OpenEmployeePicker:   (编号, 名称, 部门编号, 部门名称) of the double-clicked
//                         person - 部门 being the company for a person who
//                         hangs directly on a company;
//   OpenDepartmentPicker: (编号 as item data, 名称) of the activated tree item
//                         (double click or Enter): a company, a department,
//                         or "未知分类" ("10000"); never the root.
// The picker closes after the pick. A picker closed without a pick, or
// whose opener has gone, calls nothing. The texts belong to the picker; the
// routine copies what it keeps.

#include "widgets/picker.h"

#include <QPointer>
#include <QString>

class QWidget;

namespace basedata {

inline constexpr int kEmployeePickTexts = 4;
inline constexpr int kDepartmentPickTexts = 2;

// The mode of a pick request (PickArgs) that asks the employee window for a
// department.
inline constexpr int kPickDepartment = 1;

// Registry names: the one browse window and the picker windows.
QString EmployeeWindowClass();       // "EmployeeWindow"
QString EmployeePickerWindowClass(); // "EmployeePickerWindow"

// Opens a picker (modeless) for `opener`; returns it while it is open.
QPointer<QWidget> OpenEmployeePicker(QWidget *opener, PickerCallback callback);
QPointer<QWidget> OpenDepartmentPicker(QWidget *opener, PickerCallback callback);

} // namespace basedata
