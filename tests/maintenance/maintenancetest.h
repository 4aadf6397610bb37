#pragma once
// Fixture of the maintenance tests: a fresh database, ConnectionSettings
// naming it (so that the program's own reconnect finds it again),
// MainConnection open on it, and a signed-in user whose permission codes a
// test sets.

#include "components/ui/dialogrecorder.h"
#include "services/connectionsettings.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "tests/database/dbtesthelpers.h"
#include "tests/support/testdb.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace maintenancetest {

using dbtest::Count;
using dbtest::Exec;
using dbtest::S;
using dbtest::Value;

class Fixture {
public:
    explicit Fixture(db::Dialect dialect = db::Dialect::SQLite);
    ~Fixture();

    bool ok() const { return m_database.ok() && m_open; }
    std::string error() const;
    testsupport::TestDatabase &database() { return m_database; }
    db::Dialect dialect() const { return m_database.dialect(); }
    QString folder() const { return m_database.folder(); }

    // The signed-in user's codes ("$"-separated in 员工信息.权限).
    void SetPermissions(const QStringList &codes);
    // Writes "config.dat" with Config/<key> elements.
    void WriteConfig(const QList<std::pair<QString, QString>> &settings);

    int LogRows(const QString &event);

    // Bakpath = `setting` in "config.dat"; the folder (relative to the
    // program folder) is created unless `create` is false. Returns the
    // absolute folder.
    QString SetBackupFolder(const QString &setting = QStringLiteral("backups"), bool create = true);
    // The backup days in 备份信息, in ID order.
    QStringList BackupDays();

private:
    testsupport::TestDatabase m_database;
    bool m_open = false;
};

// Today as the backup names it.
QString Today();

// Every row of a table as text ("a|b|NULL"), in the order of `orderBy`;
// numbers exactly as the database gives them.
QStringList TableRows(db::Connection &connection, const QString &table, const QString &orderBy);

// The files of a folder (names only, sorted).
QStringList FilesIn(const QString &folder);

// A recorder that fails the test on any box the script did not expect.
class Boxes : public ui::DialogRecorder {
public:
    Boxes()
    {
        SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
    }
};

} // namespace maintenancetest
