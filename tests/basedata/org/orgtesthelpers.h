/*
 * The constructor opens the global MainConnection on the fixture's own database, so rows the
 * helpers write through connection() and code that goes through MainConnection meet in one place.
 * It also fills the global 登录信息, and the destructor clears both, so two of these objects must not
 * live at the same time. A test checks ok() before it adds rows; TreeOutline and TreeItem then
 * read a tree widget back for comparison.
 */
#pragma once
// Fixture of the organisation tests: a fresh database with MainConnection
// open on it, a signed-in user, and helpers to write companies, departments
// and people.

#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "tests/database/dbtesthelpers.h"
#include "tests/support/testdb.h"
#include "tests/support/text.h"
#include "widgets/controlfill.h"

#include <QCoreApplication>
#include <QTreeWidget>
#include <QVariant>

namespace orgtest {

using dbtest::Count;
using dbtest::Exec;
using dbtest::S;
using dbtest::Value;

using testsupport::Q;
inline QVariant Null() { return QVariant(); }

// Deletes the windows that were closed (deleteLater).
inline void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class OrgDatabase {
public:
    // The signed-in user 1000002 张三 of company 20001, with `permissions`
    // ("$"-separated codes).
    explicit OrgDatabase(db::Dialect dialect, const QString &permissions = QStringLiteral("39$40$41$42$43$44"))
        : m_database(dialect)
    {
        // Skipped when the database could not be made; m_open then stays false and ok() reports
        // the failure.
        if (m_database.ok())
            m_open = MainConnection.OpenTarget(m_database.target());
        // Reset first, so that no field set by an earlier test survives next to the two set here.
        登录信息 = LoginRecord();
        登录信息.员工 = {Q("1000002"), Q("张三")};
        登录信息.公司 = {Q("20001"), Q("总公司")};
        if (ok())
            Exec(connection(),
                 Q("INSERT INTO 员工信息 (编号, 名称, 工号, 级别, 上级, 店面编号, 离职, 允许登录, 权限) "
                   "VALUES ('1000002', '张三', 'S2', 1, '20001', '20001', 0, 1, ?)"),
                 {permissions});
    }
    ~OrgDatabase()
    {
        // Runs before m_database is destroyed, so the global connection lets go while the database
        // still exists.
        MainConnection.Close();
        登录信息 = LoginRecord();
    }
    // A copy's destructor would close MainConnection and sign the user out under the original.
    OrgDatabase(const OrgDatabase &) = delete;
    OrgDatabase &operator=(const OrgDatabase &) = delete;

    bool ok() const { return m_database.ok() && m_open; }
    std::string error() const
    {
        // The earlier stage comes first: without a database MainConnection was not opened and has
        // nothing to tell.
        return S(m_database.ok() ? MainConnection.ErrorDescription() : m_database.error());
    }
    db::Connection &connection() { return m_database.connection(); }
    db::Dialect dialect() const { return m_database.dialect(); }
    testsupport::TestDatabase &database() { return m_database; }

    void AddCompany(const QString &code, const QString &name)
    {
        Exec(connection(), Q("INSERT INTO 公司信息 (编号, 名称) VALUES (?, ?)"), {code, name});
    }
    void AddDepartment(const QString &code, const QVariant &parent, const QString &name)
    {
        Exec(connection(), Q("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES (?, ?, ?)"), {code, name, parent});
    }
    // A person (级别 1) hanging on `parent`.
    void AddPerson(const QString &code, const QString &name, const QVariant &parent, bool departed = false,
                   const QVariant &staffNumber = QVariant())
    {
        // `parent` goes into both 上级 and 部门.
        Exec(connection(),
             Q("INSERT INTO 员工信息 (编号, 名称, 工号, 级别, 上级, 部门, 离职, 允许登录) "
               "VALUES (?, ?, ?, 1, ?, ?, ?, 1)"),
             {code, name, staffNumber, parent, parent, departed ? 1 : 0});
    }
    int Rows(const QString &sql, const QVariantList &values = {}) { return Count(connection(), sql, values); }

private:
    testsupport::TestDatabase m_database;
    bool m_open = false;
};

// The tree's items in pre-order as "text/data" with two spaces per level.
inline QStringList TreeOutline(QTreeWidget *tree)
{
    QStringList lines;
    const int count = TreeItemCount(tree);
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *item = TreeItemAt(tree, i);
        int depth = 0;
        // Counts ancestors: a top-level item has depth 0, its grandchild 2 and so four spaces.
        for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
            ++depth;
        // An item without data prints as 0.
        lines << QString(depth * 2, QLatin1Char(' ')) + item->text(0) + QLatin1Char('/')
                     + QString::number(item->data(0, kItemDataRole).toInt());
    }
    return lines;
}

// The first match in tree order, so of two items with the same text the later one is not
// reachable; nullptr when none matches.
inline QTreeWidgetItem *TreeItem(QTreeWidget *tree, const QString &text)
{
    const int count = TreeItemCount(tree);
    for (int i = 0; i < count; ++i)
        if (TreeItemAt(tree, i)->text(0) == text)
            return TreeItemAt(tree, i);
    return nullptr;
}

} // namespace orgtest
