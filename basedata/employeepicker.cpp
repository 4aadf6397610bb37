/*
 * Both openers register the employee window classes first, then open the same picker class.
 */
#include "basedata/employeepicker.h"

#include "basedata/employeewindow.h"
#include "basedata/pickerwindow.h"

namespace basedata {

QString EmployeeWindowClass() { return QStringLiteral("EmployeeWindow"); }

QString EmployeePickerWindowClass() { return QStringLiteral("EmployeePickerWindow"); }

QPointer<QWidget> OpenEmployeePicker(QWidget *opener, PickerCallback callback)
{
    RegisterEmployeeWindows();
    return OpenPickerWindow(EmployeePickerWindowClass(), opener, PickArgs{std::move(callback)});
}

QPointer<QWidget> OpenDepartmentPicker(QWidget *opener, PickerCallback callback)
{
    RegisterEmployeeWindows();
    // Only the mode differs from the person picker: kPickDepartment makes the window answer with a
    // tree item, and without it a person is picked.
    return OpenPickerWindow(EmployeePickerWindowClass(), opener, PickArgs{std::move(callback), kPickDepartment});
}

} // namespace basedata
