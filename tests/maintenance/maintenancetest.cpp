/*
 * Gives the maintenance tests a database that the program itself can find again, and reads back
 * what the program left there. The constructor points the global ConnectionSettings at the test
 * database, opens MainConnection from them, adds one user and fills 登录信息 to match; the destructor
 * closes the connection and resets both globals for the next test. The fixture's queries go
 * through MainConnection, so after a restore they see whichever database the program has
 * reconnected to.
 */
#include "tests/maintenance/maintenancetest.h"

#include "services/xmlsettings.h"

#include <QDate>
#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>

namespace maintenancetest {

Fixture::Fixture(db::Dialect dialect) : m_database(dialect)
{
    // On either early return m_open is still false, so ok() is false; tests have to check it
    // before anything else.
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
    // The user starts without any permission code; a test grants them through SetPermissions.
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
    // Replaces the earlier codes: 50 and 51 are stored as "50$51".
    Exec(MainConnection, QStringLiteral("UPDATE 员工信息 SET 权限 = ? WHERE 编号 = '1000001'"),
         {codes.join(QLatin1Char('$'))});
}

void Fixture::WriteConfig(const QList<std::pair<QString, QString>> &settings)
{
    // Removing the file first keeps settings of an earlier call from surviving.
    QFile::remove(services::ConfigFilePath());
    for (const auto &[key, value] : settings)
        WriteXmlSetting(services::ConfigFilePath(), QStringLiteral("Config"), key, value);
}

int Fixture::LogRows(const QString &event)
{
    return Count(MainConnection, QStringLiteral("SELECT ID FROM 系统日志 WHERE 操作事件 = ?"), {event});
}

QString Fixture::SetBackupFolder(const QString &setting, bool create)
{
    // The setting is written as given; just the returned path is trimmed, gets forward slashes and
    // is made absolute, so " a\b " gives "a/b" under the program folder.
    WriteConfig({{QStringLiteral("Bakpath"), setting}});
    QString folder = setting.trimmed();
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(folder))
        folder = QDir(this->folder()).filePath(folder);
    if (create)
        QDir().mkpath(folder);
    return folder;
}

QStringList Fixture::BackupDays()
{
    QStringList days;
    QSqlQuery q;
    if (MainConnection.ExecNative(QStringLiteral("SELECT 备份记录 FROM 备份信息 ORDER BY ID"), {}, &q))
        while (q.next())
            days << q.value(0).toString();
    return days;
}

QString Today() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }

QStringList TableRows(db::Connection &connection, const QString &table, const QString &orderBy)
{
    QStringList rows;
    QSqlQuery q;
    if (!connection.ExecNative(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, orderBy), {}, &q)) {
        ADD_FAILURE() << S(connection.ErrorDescription());
        return rows;
    }
    while (q.next()) {
        QStringList fields;
        // NULL is spelled out so that it differs from an empty text: "a||NULL" has an empty second
        // field.
        for (int i = 0; i < q.record().count(); ++i)
            fields << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace maintenancetest
