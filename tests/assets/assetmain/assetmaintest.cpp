/*
 * Puts the process-wide connection and the signed-in user into a known state for one test and
 * clears them again afterwards. The constructor works in a fixed order: it opens MainConnection,
 * fills 登录信息, then inserts the matching employee row through that connection. Since these are
 * globals, two SignedIn objects must not overlap: the first to end would close the connection of
 * the other.
 */
#include "assetmaintest.h"

#include "services/connectionsettings.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"

namespace assettest {

SignedIn::SignedIn(db::Dialect dialect)
    : m_db(dialect)
{
    if (!m_db.ok())
        return;
    if (!MainConnection.OpenTarget(m_db.target()))
        return;
    登录信息 = LoginRecord();
    登录信息.员工 = {QStringLiteral("1000009"), QStringLiteral("张三")};
    登录信息.职位 = QStringLiteral("会计");
    登录信息.公司 = {QStringLiteral("20001"), QStringLiteral("总公司")};
    登录信息.部门 = {QStringLiteral("30001"), QStringLiteral("财务部")};
    // The 编号 has to match 登录信息.员工, since setPermissions finds the row by it. 权限 starts empty, so
    // the user holds no code until a test sets some.
    m_ok = exec(QStringLiteral("INSERT INTO 员工信息(编号,名称,上级,店面编号,允许登录,权限) "
                               "VALUES('1000009','张三','30001','20001',1,'')"));
}

SignedIn::~SignedIn()
{
    // This body runs before m_db is destroyed, so the connection is closed while its database
    // still exists.
    ConnectionSettings = ConnectionSettingsData();
    MainConnection.Close();
    登录信息 = LoginRecord();
}

bool SignedIn::exec(const QString &sql)
{
    QString text = sql;
    return MainConnection.Execute(text, nullptr);
}

void SignedIn::setPermissions(const QString &codes)
{
    // The codes go both into the row and into the signed-in record, so code reading either one
    // sees the same rights.
    exec(QStringLiteral("UPDATE 员工信息 SET 权限='") + codes + QStringLiteral("' WHERE 编号='1000009'"));
    登录信息.权限 = codes;
}

void SignedIn::useReportConnection()
{
    const db::ConnectionTarget &t = m_db.target();
    if (t.dialect == db::Dialect::SQLite)
        ConnectionSettings = {QString(), QString(), QString(), QStringLiteral("vedarud")};
    else
        ConnectionSettings = {t.host + QLatin1Char(',') + QString::number(t.port), t.user, t.password, t.database};
}

// ---------------------------------------------------------------------------

QStringList AssetListTitles()
{
    return {QStringLiteral("资产编号"), QStringLiteral("资产名称"), QStringLiteral("规格型号"),
            QStringLiteral("使用部门"), QStringLiteral("使用人"),   QStringLiteral("资产类别"),
            QStringLiteral("生产厂家"), QStringLiteral("出厂日期"), QStringLiteral("计量单位"),
            QStringLiteral("资产数量"), QStringLiteral("资产单价"), QStringLiteral("资产总价"),
            QStringLiteral("使用情况"), QStringLiteral("存放地点"), QStringLiteral("资产来源"),
            QStringLiteral("入帐日期"), QStringLiteral("预计使用年限"), QStringLiteral("净残值"),
            QStringLiteral("登记日期"), QStringLiteral("登记人员"), QStringLiteral("备注"),
            QStringLiteral("状态")};
}

} // namespace assettest
