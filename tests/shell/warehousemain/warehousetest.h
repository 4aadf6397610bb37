#pragma once
// Fixture of the warehouse main window's tests: a fresh database with a
// signed-in user whose permission codes a test sets, MainConnection open on
// it, and recording windows registered under the class names the openers use.

#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "services/openers.h"
#include "tests/database/dbtesthelpers.h"
#include "tests/support/recordingwindows.h"
#include "tests/support/testdb.h"

#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

namespace warehousetest {

using dbtest::Count;
using dbtest::Exec;
using dbtest::S;

// What a recording window saw when it was opened.
using Opening = testsupport::OpenedWindow;

class Fixture {
public:
    explicit Fixture(db::Dialect dialect = db::Dialect::SQLite) : m_database(dialect)
    {
        if (m_database.ok())
            m_open = MainConnection.OpenTarget(m_database.target());
        if (m_open)
            Exec(MainConnection,
                 QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 职位, 允许登录, 权限) VALUES (?, ?, ?, 1, '')"),
                 {QStringLiteral("1000001"), QStringLiteral("王小明"), QStringLiteral("仓库主管")});
        登录信息 = LoginRecord();
        登录信息.员工 = {QStringLiteral("1000001"), QStringLiteral("王小明")};
        登录信息.职位 = QStringLiteral("仓库主管");
        登录信息.公司 = {QStringLiteral("20001"), QStringLiteral("总公司")};
        登录信息.部门 = {QStringLiteral("30001"), QStringLiteral("仓储部")};
        ui::SetModalStyle(ui::ModalStyle::NonBlocking);
    }
    ~Fixture()
    {
        MainConnection.Close();
        登录信息 = LoginRecord();
    }

    bool ok() const { return m_database.ok() && m_open; }
    std::string error() const
    {
        return S(m_database.ok() ? MainConnection.ErrorDescription() : m_database.error());
    }
    testsupport::TestDatabase &database() { return m_database; }

    // The signed-in user's codes ("$"-separated in 员工信息.权限).
    void SetPermissions(const QStringList &codes)
    {
        Exec(MainConnection, QStringLiteral("UPDATE 员工信息 SET 权限 = ? WHERE 编号 = '1000001'"),
             {codes.join(QLatin1Char('$'))});
    }

    // Registers a recording window under each class name.
    void Record(const QStringList &classNames) { m_windows.Record(classNames); }
    void UnloadRecorded() { m_windows.Unload(); }

    std::vector<Opening> &openings() { return m_windows.Opened(); }
    QStringList OpenedClasses() const { return m_windows.OpenedNames(); }
    int LogRows(const QString &event)
    {
        return Count(MainConnection, QStringLiteral("SELECT ID FROM 系统日志 WHERE 操作事件 = ?"), {event});
    }
    int AllLogRows() { return Count(MainConnection, QStringLiteral("SELECT ID FROM 系统日志")); }

private:
    testsupport::TestDatabase m_database;
    bool m_open = false;
    testsupport::RecordingWindows m_windows;
};

// Every permission code a route of the main windows asks for.
inline QStringList AllRouteCodes()
{
    return {QStringLiteral("27"), QStringLiteral("29"), QStringLiteral("30"), QStringLiteral("31"),
            QStringLiteral("32"), QStringLiteral("33"), QStringLiteral("34"), QStringLiteral("36"),
            QStringLiteral("37"), QStringLiteral("38"), QStringLiteral("39"), QStringLiteral("43"),
            QStringLiteral("48"), QStringLiteral("49"), QStringLiteral("52"), QStringLiteral("53"),
            QStringLiteral("54"), QStringLiteral("55"), QStringLiteral("56"), QStringLiteral("57"),
            QStringLiteral("58"), QStringLiteral("59"), QStringLiteral("96")};
}

inline QStringList AllCodesExcept(const QString &code)
{
    QStringList codes = AllRouteCodes();
    codes.removeAll(code);
    return codes;
}

} // namespace warehousetest
