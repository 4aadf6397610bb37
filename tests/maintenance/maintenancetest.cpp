#include "tests/maintenance/maintenancetest.h"

#include "core/xmlsettings.h"

#include <QDir>

namespace maintenancetest {

Fixture::Fixture(db::Dialect dialect) : m_database(dialect)
{
    if (!m_database.ok())
        return;
    const db::ConnectionTarget &t = m_database.target();
    if (dialect == db::Dialect::SQLite) {
        // The embedded file "vedarud.db" in the program folder.
        ConnectionSettings = {QString(), QString(), QString(), QStringLiteral("vedarud")};
    } else {
        ConnectionSettings = {t.host + QLatin1Char(',') + QString::number(t.port), t.user,
                              t.password, t.database};
    }
    m_open = MainConnection.Open(BuildConnectionString());
    if (!m_open)
        return;
    Exec(MainConnection,
         QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 职位, 允许登录, 权限) VALUES (?, ?, ?, 1, '')"),
         {QStringLiteral("1000001"), QStringLiteral("王小明"), QStringLiteral("系统管理员")});
    登录信息 = LoginRecord();
    登录信息.员工 = {QStringLiteral("1000001"), QStringLiteral("王小明")};
    登录信息.职位 = QStringLiteral("系统管理员");
    登录信息.公司 = {QStringLiteral("20001"), QStringLiteral("总公司")};
    登录信息.部门 = {QStringLiteral("30001"), QStringLiteral("信息部")};
}

Fixture::~Fixture()
{
    MainConnection.Close();
    登录信息 = LoginRecord();
    ConnectionSettings = ConnectionSettingsData();
}

std::string Fixture::error() const
{
    return S(m_database.ok() ? MainConnection.ErrorDescription() : m_database.error());
}

void Fixture::SetPermissions(const QStringList &codes)
{
    Exec(MainConnection, QStringLiteral("UPDATE 员工信息 SET 权限 = ? WHERE 编号 = '1000001'"),
         {codes.join(QLatin1Char('$'))});
}

void Fixture::WriteConfig(const QList<std::pair<QString, QString>> &settings)
{
    QFile::remove(core::ConfigFilePath());
    for (const auto &[key, value] : settings)
        WriteXmlSetting(core::ConfigFilePath(), QStringLiteral("Config"), key, value);
}

int Fixture::LogRows(const QString &event)
{
    return Count(MainConnection, QStringLiteral("SELECT ID FROM 系统日志 WHERE 操作事件 = ?"), {event});
}

} // namespace maintenancetest
