#include "basedata/employeepicker.h"

#include "basedata/employeewindow.h"
#include "basedata/pickerwindow.h"

namespace basedata {

PickerCallback EmployeePickerCallback;
PickerCallback DepartmentPickerCallback;

QString EmployeeWindowClass() { return QStringLiteral("EmployeeWindow"); }

QString EmployeePickerWindowClass() { return QStringLiteral("EmployeePickerWindow"); }

QPointer<QWidget> OpenEmployeePicker(QWidget *opener, PickerCallback callback)
{
    RegisterEmployeeWindows();
    return OpenPickerWindow(EmployeePickerWindowClass(), EmployeePickerCallback, opener, std::move(callback));
}

QPointer<QWidget> OpenDepartmentPicker(QWidget *opener, PickerCallback callback)
{
    RegisterEmployeeWindows();
    return OpenPickerWindow(EmployeePickerWindowClass(), DepartmentPickerCallback, opener, std::move(callback));
}

} // namespace basedata
