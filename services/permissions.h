#pragma once
// Permission checks. A user's granted codes are stored "$"-separated in
// 员工信息.权限 ("29$30$36"); every check reads them afresh, so a change made
// in the permission settings counts at the very next check.

#include <QString>

// The refusal every guarded route shows (information icon).
QString PermissionDeniedText(); // "权限不足,如工作需要,请联系管理员进行分配！"

// What a check whose list could not be read shows instead of the refusal:
// "读取数据库失败，无法检查权限：\r\n" + the database's reason.
QString PermissionReadFailureText(const QString &reason);

// True when one "$"-separated piece of the employee's 员工信息.权限 equals
// `code` exactly (no trimming, no numeric comparison). An unknown employee,
// an empty list, an empty code or a failed query give false; nothing is
// shown. `readFailure` (when given) receives the database's reason when the
// list could not be read, and is empty otherwise.
bool HasPermission(const QString &employeeNumber, const QString &code, QString *readFailure = nullptr);

// HasPermission for the signed-in user (登录信息.员工.编号); on false shows
// the refusal, or PermissionReadFailureText when the list could not be read,
// and returns false.
bool RequirePermission(const QString &code);
