#pragma once
// Helpers of the home panel, work tips, permission settings and tree picker
// tests: rows written straight into a fresh database.

#include "services/dataaccess.h"
#include "services/texthelpers.h"
#include "tests/services/servicetest.h"
#include "tests/support/waituntil.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QWidget>

#include <functional>

namespace worktipstest {

using dbtest::Count;
using dbtest::Exec;
using dbtest::S;
using dbtest::Value;
using servicetest::MainDatabase;

inline void AddCompany(db::Connection &c, const QString &code, const QString &name)
{
    Exec(c, QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES (?, ?)"), {code, name});
}

inline void AddDepartment(db::Connection &c, const QString &code, const QString &name, const QString &parent)
{
    Exec(c, QStringLiteral("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES (?, ?, ?)"), {code, name, parent});
}

inline void AddWarehouse(db::Connection &c, const QString &code, const QString &name)
{
    Exec(c, QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES (?, ?)"), {code, name});
}

// An employee; `birthday` null for none, `parent` his department or
// company (null for none).
inline void AddEmployee(db::Connection &c, const QString &code, const QString &name,
                        const QVariant &birthday = QVariant(), const QVariant &parent = QVariant(),
                        const QString &rights = QString())
{
    Exec(c,
         QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 生日, 上级, 权限) VALUES (?, ?, ?, ?, ?)"),
         {code, name, birthday.isValid() ? QVariant(birthday.toDate().toString(Qt::ISODate)) : QVariant(QMetaType(QMetaType::QString)),
          parent.isValid() ? parent : QVariant(QMetaType(QMetaType::QString)),
          rights.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(rights)});
}

// A goods category (级别 0) or goods (级别 1) with its stock limits.
inline void AddGoods(db::Connection &c, const QString &code, const QString &name, int level, const QString &parent,
                     double upper = 0, double lower = 0)
{
    Exec(c, QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 级别, 上级, 上限, 下限) VALUES (?, ?, ?, ?, ?, ?)"),
         {code, name, level, parent, upper, lower});
}

inline void AddStock(db::Connection &c, const QString &company, const QString &warehouse, const QString &goods,
                     double quantity)
{
    Exec(c, QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量) VALUES (?, ?, ?, '', ?)"),
         {company, warehouse, goods, quantity});
}

// A stock document waiting at the approver spec `flow` (状态 0 unless told).
inline void AddDocument(db::Connection &c, const QString &number, const QString &handler, const QString &flow,
                        int type = 1, int status = 0)
{
    Exec(c,
         QStringLiteral("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, 单据类型, 状态, 流程, 方式) "
                        "VALUES (?, ?, '80001', '2026-03-01 10:00:00', '2026-03-01', ?, ?, ?, '入库')"),
         {number, handler, type, status, flow});
}

inline void AddAsset(db::Connection &c, const QString &number)
{
    Exec(c, QStringLiteral("INSERT INTO 固定资产 (资产编号) VALUES (?)"), {number});
}

// The database server's date.
inline QDate ServerDate(db::Connection &c)
{
    return QDateTime::fromString(GetServerTime(c), QStringLiteral("yyyy-MM-dd HH:mm:ss")).date();
}

// Pumps events until `done`; the ceiling is a safety net only.
inline bool WaitFor(const std::function<bool()> &done, int ms = testsupport::kWaitCeilingMs)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Deletes the windows closed so far.
inline void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A raising trigger on a table for one kind of statement ("INSERT",
// "DELETE", "UPDATE OF 权限"), on either backend.
inline bool AddFailingTrigger(db::Connection &c, const QString &name, const QString &table, const QString &event)
{
    if (c.dialect() == db::Dialect::SQLite) {
        return c.ExecNative(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, 'blocked'); END")
                                .arg(name, event, table));
    }
    return c.ExecNative(QStringLiteral("CREATE FUNCTION %1_f() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'blocked'; "
                                       "END $$ LANGUAGE plpgsql")
                            .arg(name))
        && c.ExecNative(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH STATEMENT EXECUTE FUNCTION %1_f()")
                            .arg(name, event, table));
}

#ifdef VEDARUD_ACCESS_LIST
// The shipped "Access.list", copied beside the program of the test.
inline bool InstallShippedAccessList(const QString &folder)
{
    return QFile::copy(QStringLiteral(VEDARUD_ACCESS_LIST), folder + QStringLiteral("/Access.list"));
}
#endif

} // namespace worktipstest

namespace worktipstest {
// With VEDARUD_SCREENSHOT_DIR set, saves a picture of the widget there (for
// looking at the windows; nothing is checked).
inline void MaybeGrab(QWidget *widget, const QString &name)
{
    const QByteArray dir = qgetenv("VEDARUD_SCREENSHOT_DIR");
    if (!dir.isEmpty() && widget)
        widget->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
}
} // namespace worktipstest
