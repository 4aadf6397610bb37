/*
 * Answers whether an employee holds a permission code by querying the stored list and comparing
 * its pieces. RequirePermission adds the message box, and picks its text by whether HasPermission
 * handed back a failure reason.
 */
#include "services/permissions.h"

#include "components/db/sqlvalues.h"
#include "components/ui/messagebox.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"

QString PermissionDeniedText()
{
    return QStringLiteral("权限不足,如工作需要,请联系管理员进行分配！");
}

QString PermissionReadFailureText(const QString &reason)
{
    return QStringLiteral("读取数据库失败，无法检查权限：\r\n") + reason;
}

bool HasPermission(const QString &employeeNumber, const QString &code, QString *readFailure)
{
    // Cleared before the first return, so a text left from an earlier call cannot pass for a
    // failure of this one.
    if (readFailure)
        readFailure->clear();
    // An empty code would match the empty piece of an empty list.
    if (code.isEmpty())
        return false;
    db::Recordset rs;
    NewRecordset(rs);
    if (!rs.Open("SELECT 权限 FROM 员工信息 WHERE 编号=" + db::SqlQuote(employeeNumber))) {
        if (readFailure)
            *readFailure = MainConnection.ErrorDescription();
        return false;
    }
    const QString granted = rs.Eof() ? QString() : rs.Fields(QStringLiteral("权限")).ToText();
    rs.Close();
    // Whole pieces are compared: in "29$30$36" the code "30" matches and "3" does not. An empty
    // list splits into one empty piece.
    const QStringList pieces = granted.split(QLatin1Char('$'));
    for (const QString &piece : pieces) {
        if (piece == code)
            return true;
    }
    return false;
}

bool RequirePermission(const QString &code)
{
    QString readFailure;
    if (HasPermission(登录信息.员工.编号, code, &readFailure))
        return true;
    // A list that could not be read says nothing about the user's rights.
    ui::MsgBox(readFailure.isEmpty() ? PermissionDeniedText() : PermissionReadFailureText(readFailure), QString(),
               ui::Icon::Information);
    return false;
}
