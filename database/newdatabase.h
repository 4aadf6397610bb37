#pragma once
// Creating a new database: an embedded SQLite file or a PostgreSQL database,
// with the schema, a first company, department and warehouse, and the
// administrator account "admin". Used by the tool vedarud-createdb, the run
// script (through the tool) and the tests.

#include "components/db/connection.h"

#include <QString>
#include <QStringList>

namespace database {

// What the first account and its organisation are made of.
struct FirstAccountOptions {
    QString companyName = QStringLiteral("总公司");
    QString departmentName = QStringLiteral("综合部");
    QString warehouseName = QStringLiteral("总仓库");
    // MD5 of the password's GBK bytes, 32 lower-case hex digits
    // (services::PasswordDigest). Required.
    QString passwordDigest;
};

struct NewDatabaseOptions {
    db::Dialect dialect = db::Dialect::SQLite;
    // SQLite: the program folder (made when missing) and the file name there;
    // ".db" is appended when the name has no suffix. An existing file is
    // never overwritten.
    // PostgreSQL: `name` is the database to create (case kept).
    QString folder;
    QString name;
    // PostgreSQL server and login.
    QString host;
    int port = 0; // 0 = 5432
    QString user;
    QString password;
    // The database the CREATE DATABASE statement runs in.
    QString maintenanceDatabase = QStringLiteral("postgres");

    FirstAccountOptions account;
};

// What was created.
struct NewDatabaseResult {
    db::ConnectionTarget target;   // how to open the new database
    QString clientDatabaseName;    // the database name for "Client.dat"
    QString companyCode;
    QString departmentCode;
    QString warehouseCode;
    QString administratorCode;     // 员工信息.编号 of "admin"
};

// The sign-in name of the administrator account (reserved and hidden by the
// program: "<> N'admin'").
inline constexpr const char *kAdministratorName = "admin";

// Every permission code that the system uses, ascending; the administrator holds all of them.
QStringList AdministratorPermissionCodes();

// The SQLite file a name stands for in a folder (".db" appended when the name
// has no suffix), and the database name "Client.dat" then holds for it.
QString EmbeddedDatabaseFile(const QString &folder, const QString &name);
QString EmbeddedClientDatabaseName(const QString &name);

// Adds the first company, department, warehouse, the preset in/out methods
// (采购入库, 生产入库, 退货入库, 其它入库, 领用出库, 销售出库, 退货出库,
// 其它出库 with 预置 1) and the administrator account to a database that has the schema and no such rows yet; sets the counters
// behind the numbers it used. Runs in the caller's transaction when one is
// open, else in its own.
bool SeedFirstAccount(db::Connection &connection, const FirstAccountOptions &options,
                      NewDatabaseResult *result, QString *error);

// Creates the database, its schema and the first account. On failure nothing
// is left behind (the file or database made here is removed again).
bool CreateNewDatabase(const NewDatabaseOptions &options, QString *error,
                       NewDatabaseResult *result = nullptr);

// Checks that an existing database (`options` as for CreateNewDatabase; the
// first account's options are not used) opens with the login and holds this
// program's schema, and fills `result`'s target and "Client.dat" name (its
// codes stay empty). Changes nothing. For a second workstation of a shared
// database.
bool UseExistingDatabase(const NewDatabaseOptions &options, QString *error,
                         NewDatabaseResult *result = nullptr);

} // namespace database
