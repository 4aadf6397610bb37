#pragma once
// A fresh program folder and database with the first account (admin/admin,
// company 20001 "总公司", department 30001 "综合部"), helpers to add
// employees and read rows, and "Client.dat" pointing at the database.

#include "components/ui/dialogrecorder.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

namespace startuptest {

struct Employee {
    QString 编号;
    QString 名称;
    QString password;
    int 允许登录 = 1;
    QString 上级 = QStringLiteral("30001");
    QString 店面编号 = QStringLiteral("20001");
    QString 职位;
    QString 权限;
};

// An employee in department 30001 of company 20001.
Employee Person(const QString &编号, const QString &名称, const QString &password, int 允许登录 = 1);

class SignInDatabase {
public:
    explicit SignInDatabase(db::Dialect dialect);
    ~SignInDatabase();

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    testsupport::TestDatabase &database() { return m_database; }
    QString folder() const { return m_database.folder(); }
    db::Dialect dialect() const { return m_database.dialect(); }

    // Opens MainConnection on the database (closed again by the destructor).
    bool OpenMainConnection();
    // Writes "Client.dat" into the program folder, naming this database.
    bool WriteClientDat();

    bool AddEmployee(const Employee &employee);
    // Runs our own SQL with ? values on the fixture's connection.
    bool Exec(const QString &sql, const QVariantList &values = {});
    // The first column of every row, as text.
    QStringList Column(const QString &sql, const QVariantList &values = {});
    int Count(const QString &table);

private:
    testsupport::TestDatabase m_database;
    bool m_ok = false;
    QString m_error;
};

// A temporary program folder (VEDARUD_HOME points at it while it lives),
// for tests that need no database; `name`: a folder of that name inside the
// temporary one.
class TempProgramFolder {
public:
    explicit TempProgramFolder(const QString &name = QString());
    ~TempProgramFolder();
    bool ok() const { return m_dir.isValid() && QFileInfo(m_path).isDir(); }
    QString path() const { return m_path; }
    QString file(const QString &name) const { return QDir(m_path).filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QByteArray m_oldHome;
    bool m_hadHome = false;
};

// A DialogRecorder that reports every unexpected box as a test failure.
std::unique_ptr<ui::DialogRecorder> StrictBoxes();

// The names of the files in a folder, sorted.
QStringList FolderEntries(const QString &folder);

// Writes bytes to a file; false when it cannot be written.
bool WriteFile(const QString &path, const QByteArray &bytes);
QByteArray ReadFile(const QString &path);

} // namespace startuptest
