/*
 * Holds the process's connection settings and fills them into connection texts.
 * LoadConnectionSettings sets the global from the settings file; the builders without arguments
 * read that global at the time of the call, so loading has to come first. Both texts go through
 * one substitution function, which treats a local server differently from a named one.
 */
#include "services/connectionsettings.h"

#include "components/base/programfolder.h"
#include "services/clientdat.h"

ConnectionSettingsData ConnectionSettings;

void LoadConnectionSettings()
{
    const QStringList pieces =
        services::ReadClientDat(base::ProgramFile(QLatin1String(services::kClientDatFileName)));
    // The decoder does not check the number of pieces, so it is done here, before the first
    // assignment: the four settings change together or not at all.
    if (pieces.size() != 4)
        return;
    ConnectionSettings.server = pieces.at(0);
    ConnectionSettings.loginName = pieces.at(1);
    ConnectionSettings.password = pieces.at(2);
    ConnectionSettings.databaseName = pieces.at(3);
}

bool IsLocalServer(const QString &server)
{
    return server.isEmpty() || server == QLatin1String(".")
        || server.toLower() == QLatin1String("(local)");
}

namespace {

// The substitutions both connection texts share.
QString FillConnectionTemplate(QString text, const ConnectionSettingsData &settings)
{
    // An empty server name takes this branch too, so unloaded settings give a text for 127.0.0.1.
    if (IsLocalServer(settings.server)) {
        // The replacement brings its own leading semicolon because the marker directly follows the
        // last value; for a remote server it simply vanishes.
        text.replace(QStringLiteral("{$本地验证}"), QStringLiteral(";Integrated Security=SSPI"),
                     Qt::CaseSensitive);
        text.replace(QStringLiteral("{$服务器}"), QStringLiteral("127.0.0.1"), Qt::CaseSensitive);
    } else {
        text.replace(QStringLiteral("{$本地验证}"), QString(), Qt::CaseSensitive);
    }
    text.replace(QStringLiteral("{$服务器}"), settings.server, Qt::CaseSensitive);
    text.replace(QStringLiteral("{$登录名}"), settings.loginName, Qt::CaseSensitive);
    text.replace(QStringLiteral("{$密码}"), settings.password, Qt::CaseSensitive);
    text.replace(QStringLiteral("{$数据库名}"), settings.databaseName, Qt::CaseSensitive);
    return text;
}

} // namespace

QString BuildConnectionString(const ConnectionSettingsData &settings)
{
    return FillConnectionTemplate(
        QStringLiteral(
            "Provider=SQLOLEDB.1;Password={$密码};Persist Security Info=True;User ID={$登录名};"
            "Initial Catalog={$数据库名};Data Source={$服务器};Use Procedure for Prepare=1;"
            "Auto Translate=True;Packet Size=4096;Use Encryption for Data=False;"
            "Tag with column collation when possible=False{$本地验证}"),
        settings);
}

QString BuildMasterConnectionString(const ConnectionSettingsData &settings)
{
    // The catalogue is fixed in this template, so the database name of the settings finds no
    // marker and is ignored.
    return FillConnectionTemplate(
        QStringLiteral(
            "Provider=SQLOLEDB.1;Password={$密码};Persist Security Info=True;User ID={$登录名};"
            "Initial Catalog=master;Data Source={$服务器};Use Procedure for Prepare=1;"
            "Auto Translate=True;Packet Size=4096;Use Encryption for Data=False;"
            "Tag with column collation when possible=False{$本地验证}"),
        settings);
}

QString BuildMasterConnectionString()
{
    return BuildMasterConnectionString(ConnectionSettings);
}

QString BuildConnectionString()
{
    return BuildConnectionString(ConnectionSettings);
}
