#pragma once
// Fixture of the base-list tests: a fresh database with MainConnection open
// on it, a signed-in user with chosen permission codes, the message-box
// recorder, modal windows that do not block, and helpers to drive the
// base-data window and its name dialogs.

#include "basedata/basedatawindow.h"
#include "basedata/basedatawindows.h"
#include "basedata/namedialog.h"
#include "components/grid/flexgrid.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "services/dataaccess.h"
#include "services/gbk.h"
#include "services/loginrecord.h"
#include "services/openers.h"
#include "tests/database/dbtesthelpers.h"
#include "tests/support/testdb.h"
#include "tests/support/text.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace baseliststest {

using dbtest::Count;
using dbtest::Exec;
using dbtest::S;
using dbtest::Value;

using testsupport::Q;

// Every permission code of the base lists, and 91 (warehouse grants).
inline QString AllListCodes() { return Q("1$2$3$5$6$7$8$9$10$91"); }

class ListFixture {
public:
    explicit ListFixture(db::Dialect dialect, const QString &permissions = AllListCodes()) : m_database(dialect)
    {
        if (!m_database.ok())
            return;
        m_open = MainConnection.OpenTarget(m_database.target());
        登录信息 = LoginRecord();
        登录信息.员工 = {Q("1000002"), Q("张三")};
        登录信息.部门 = {Q("30001"), Q("仓储部")};
        登录信息.公司 = {Q("20001"), Q("总公司")};
        Exec(c(), Q("INSERT INTO 员工信息 (编号, 名称, 离职, 允许登录, 权限) VALUES (?, ?, 0, 1, ?)"),
             {登录信息.员工.编号, 登录信息.员工.名称, permissions});
        basedata::RegisterBaseDataWindows();
        ui::SetModalStyle(ui::ModalStyle::NonBlocking);
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << S(p); });
    }
    ~ListFixture()
    {
        CloseAll();
        ui::SetModalStyle(ui::ModalStyle::Blocking);
        MainConnection.Close();
        登录信息 = LoginRecord();
    }
    ListFixture(const ListFixture &) = delete;
    ListFixture &operator=(const ListFixture &) = delete;

    bool ok() const { return m_database.ok() && m_open; }
    std::string error() const { return S(m_database.ok() ? MainConnection.ErrorDescription() : m_database.error()); }
    db::Connection &c() { return m_database.connection(); }
    testsupport::TestDatabase &database() { return m_database; }

    // Closes every window the tests open and lets the deletions run.
    static void CloseAll()
    {
        for (const char *name : {"BaseDataWindow", "CompanyDepartmentPickerWindow", "PartnerWindow",
                                 "PartnerPickerWindow", "PartnerEditWindow", "StockOutWindow"})
            ui::UnloadWindow(QString::fromUtf8(name));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The 系统日志 events in order.
    QStringList LogLines()
    {
        QSqlQuery q;
        QStringList lines;
        if (c().ExecNative(Q("SELECT 操作事件 FROM 系统日志 ORDER BY ID"), {}, &q))
            while (q.next())
                lines << q.value(0).toString();
        return lines;
    }

    // A column of a table, in ID order.
    QStringList Column(const QString &sql)
    {
        QSqlQuery q;
        QStringList values;
        if (!c().ExecNative(sql, {}, &q)) {
            ADD_FAILURE() << S(sql) << "\n" << S(c().ErrorDescription());
            return values;
        }
        while (q.next())
            values << q.value(0).toString();
        return values;
    }

    // A new browse window on `item` (its BaseDataArgs).
    basedata::BaseDataWindow *OpenList(int item);

    ui::DialogRecorder boxes;

private:
    testsupport::TestDatabase m_database;
    bool m_open = false;
};

inline basedata::BaseDataWindow *ListFixture::OpenList(int item)
{
    const ui::OpenResult r = ui::OpenWindow(basedata::BaseDataWindowClass(), ui::OpenMode::Modeless, nullptr,
                                            basedata::BaseDataArgs{item});
    auto *w = qobject_cast<basedata::BaseDataWindow *>(r.window.data());
    EXPECT_NE(w, nullptr) << "BaseDataWindow did not open";
    return w;
}

// The name dialog of that class name, opened last and still open (null when
// none is).
inline basedata::NameDialog *OpenDialog(const QString &className)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *dialog = qobject_cast<basedata::NameDialog *>(ui::LoadedWindow(className));
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// The rows of a grid as "cell|cell|..." texts (data rows only).
inline QStringList GridRows(grid::FlexGrid *g, int firstCol = 1)
{
    QStringList rows;
    for (int r = 1; r < g->Rows(); ++r) {
        QStringList cells;
        for (int col = firstCol; col < g->Cols(); ++col)
            if (!g->ColHidden(col))
                cells << g->TextMatrix(r, col);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The first data row whose column `col` reads `text`; 0 when none does.
inline int RowOf(grid::FlexGrid *g, const QString &text, int col = 2)
{
    for (int r = 1; r < g->Rows(); ++r)
        if (g->TextMatrix(r, col) == text)
            return r;
    return 0;
}

// Copies the test grant module beside the program as "Cksq.dll".
inline void InstallGrantModule(const QString &folder)
{
    const QString path = folder + Q("/Cksq.dll");
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(QString::fromUtf8(GRANT_MODULE), path));
}

// The calls the grant module saw, "编号|名称" each (its GBK bytes read
// back as text).
inline QStringList GrantCalls(const QString &folder)
{
    QFile file(folder + Q("/grant-calls.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return services::FromGbk(file.readAll()).replace(QLatin1Char('\t'), QLatin1Char('|')).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace baseliststest
