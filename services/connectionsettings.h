#pragma once
// The connection settings and the connection string.

#include <QString>

// The four connection settings, in the order of "Client.dat".
struct ConnectionSettingsData {
    QString server;       // "{$服务器}"
    QString loginName;    // "{$登录名}"
    QString password;     // "{$密码}"
    QString databaseName; // "{$数据库名}"
};

// The settings of this process; empty at start.
extern ConnectionSettingsData ConnectionSettings;

// Reads "Client.dat" from the program folder. With exactly four pieces they
// become ConnectionSettings; otherwise (also for a missing or invalid file)
// the settings stay as they were.
void LoadConnectionSettings();

// The SQLOLEDB connection text of the settings, exactly as the program builds
// it. The overload without arguments uses ConnectionSettings.
QString BuildConnectionString();
QString BuildConnectionString(const ConnectionSettingsData &settings);

// The same text for the server's maintenance database: "Initial Catalog=master"
// in place of the database name (on PostgreSQL the access layer reads the
// catalogue "master" as the server's "postgres" database). Used by the
// restore, which cannot work on the database it replaces.
QString BuildMasterConnectionString();
QString BuildMasterConnectionString(const ConnectionSettingsData &settings);

// The local-server rule: "", "." or "(local)" in any case.
bool IsLocalServer(const QString &server);
