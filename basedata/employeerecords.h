#pragma once
// The people of the organisation (员工信息): the list and form queries, the
// form's values, and adding, changing and deleting accounts. Every row is at
// the same time a user account: 名称 is the sign-in name.

#include "components/ui/numberfield.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace basedata {

// The lists of the employee window. Every list leaves out the reserved
// account admin.
enum class EmployeeList {
    Active,     // every active person
    OfUnit,     // the active people hanging directly on one company or department (argument: its 编号)
    Departed,   // 离职 people
    NameSearch, // active 级别 1 people whose name's initials hold the argument (any case; no pattern)
    Person,     // one active person (argument: 编号)
};

// The list query: 编号, 工号, 名称, 性别 ("男", "女" or ""), 年龄, 身份证, 电话,
// 职位, 部门编号, 部门名称 - the department, or the company for a person
// hanging on a company. Arguments go in through the quoting helper.
QString EmployeeListQuery(EmployeeList list, const QString &argument = QString());

enum EmployeeListColumn : int {
    EmpColNumber = 0,
    EmpColStaffNumber = 1,
    EmpColName = 2,
    EmpColSex = 3,
    EmpColAge = 4,
    EmpColIdCard = 5,
    EmpColPhone = 6,
    EmpColPosition = 7,
    EmpColUnitCode = 8,
    EmpColUnitName = 9,
};

// The form query of one person: 工号, 离职, 名称, 部门, 职位, 性别, 卡号, 生日,
// 电话, 住址, 籍贯, 经验, 简介, 福利, 补助, 相片, 英文名, 身份证, 基本工资,
// 允许登录, 部门编号.
QString EmployeeRecordQuery(const QString &number);

// A stored flag (离职, 允许登录, 性别): true for any non-zero number.
bool StoredFlagIsSet(const QString &text);

// The password a new account signs in with (three digits); the caption of
// the form's "may sign in" box announces it.
QString DefaultEmployeePassword();

// The company a person hanging on `unitCode` belongs to: the company itself,
// or the company above a department through 部门信息.上级 (a chain that
// loops or ends nowhere names no company). "" when the code names no
// company or department.
QString CompanyOfUnit(const QString &unitCode);

// What the number boxes 基本工资, 福利 and 补助 take (`name`): a number of 0
// or more within the limit, or nothing (NULL).
ui::NumberInput EmployeeNumberInput(const QString &name);

// What the form holds: texts as typed, numbers as the number door read them.
struct EmployeeForm {
    QString staffNumber; // 工号
    QString name;        // 姓名
    QString englishName;
    QString sex;         // "男", "女" or anything else (no sex)
    QString position;
    QString unitCode;    // tag of Edit_部门
    QString unitName;    // content of Edit_部门
    QString cardNumber;
    QString birthday;    // "yyyy-MM-dd" or empty
    QString idCard;
    QString phone;
    QString address;
    QString nativePlace;
    QString experience;
    QString profile;
    std::optional<base::Decimal> salary; // none: empty (NULL)
    std::optional<base::Decimal> welfare;
    std::optional<base::Decimal> allowance;
    // A number field the door refused: its message and objectName (the
    // numbers above are then not all read). The saves refuse the form with
    // it at the place the form's numbers are checked.
    QString numberRefusal;
    QString numberField;
    bool departed = false;
    bool mayLogIn = false;
};

// The outcome of a save or delete: "" and the key on success, else the
// message to show (and whether it is a warning rather than advice).
struct EmployeeSaveResult {
    bool ok = false;
    QString message;
    bool warning = false;
    QString number; // the person's 编号
    QString field;  // a refused form: the form box the refusal points at
};

// Adds the person: checks the unit, the name and staff number, the numbers
// and duplicates (departed people and admin included), draws the 编号 and
// inserts the row in one transaction with 店面编号 of its company and the
// digest of the default password.
EmployeeSaveResult AddEmployeeRecord(const EmployeeForm &form);
// Changes person `number` the same way (duplicates among the other rows;
// 店面编号 follows the unit; the password stays).
EmployeeSaveResult UpdateEmployeeRecord(const QString &number, const EmployeeForm &form);

// Deletes the accounts `numbers` with their grant rows in one transaction.
// The signed-in user, admin and people named by documents (handler,
// receiver or approver), assets or approval flow steps are refused and stay
// (checked again inside the delete's transaction); `deleted` receives the
// numbers that went. A refusal or failure gives its message; a failure
// keeps every row.
EmployeeSaveResult DeleteEmployeeAccounts(const QStringList &numbers, QStringList *deleted);

} // namespace basedata
