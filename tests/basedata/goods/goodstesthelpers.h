/*
 * Ties two globals, MainConnection and 登录信息, to the lifetime of a GoodsDatabase, so that code
 * reading them finds a test database and a known user. The Add helpers write through connection(),
 * which belongs to the test database, and MainConnection is opened on that database's target. A
 * test checks ok() first, then writes its rows, and only then opens what reads them. TreeShape
 * flattens a tree into text, so one string comparison covers nesting, order and item data.
 */
#pragma once
// Fixture of the goods tests: a fresh database with MainConnection open on
// it, a signed-in user, and helpers to write goods rows and read trees.

#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "tests/database/dbtesthelpers.h"
#include "tests/support/testdb.h"
#include "tests/support/text.h"
#include "widgets/controlfill.h"

#include <QTreeWidget>
#include <QVariant>

#include <functional>

namespace goodstest {

using dbtest::Exec;
using dbtest::S;
using dbtest::Value;

using testsupport::Q;

// A NULL value for Exec.
inline QVariant Null() { return QVariant(); }

// Both globals are overwritten without saving their earlier values, so only one instance should
// live at a time.
class GoodsDatabase {
public:
    explicit GoodsDatabase(db::Dialect dialect) : m_database(dialect)
    {
        // When the database could not be set up, m_open stays false and ok() reports the failure.
        if (m_database.ok())
            m_open = MainConnection.OpenTarget(m_database.target());
        登录信息 = LoginRecord();
        // Only the login record is filled here; the matching 员工信息 row exists after AddUser.
        登录信息.员工 = {Q("1000002"), Q("张三")};
        登录信息.公司 = {Q("20001"), Q("总公司")};
    }
    ~GoodsDatabase()
    {
        // Runs before m_database is destroyed, so MainConnection lets go of the database first.
        MainConnection.Close();
        登录信息 = LoginRecord();
    }
    GoodsDatabase(const GoodsDatabase &) = delete;
    GoodsDatabase &operator=(const GoodsDatabase &) = delete;

    bool ok() const { return m_database.ok() && m_open; }
    std::string error() const
    {
        // Names the first stage that failed; meaningful only while ok() is false.
        return S(m_database.ok() ? MainConnection.ErrorDescription() : m_database.error());
    }
    db::Connection &connection() { return m_database.connection(); }
    db::Dialect dialect() const { return m_database.dialect(); }

    // The signed-in user's 员工信息 row.
    void AddUser(const QVariant &permissions, const QVariant &categoryRights, const QVariant &seesAll)
    {
        Exec(connection(),
             Q("INSERT INTO 员工信息 (编号, 名称, 离职, 允许登录, 权限, 商品权限, 可搜隐藏商品) "
               "VALUES (?, ?, 0, 1, ?, ?, ?)"),
             {登录信息.员工.编号, 登录信息.员工.名称, permissions, categoryRights, seesAll});
    }
    void SetUserRights(const QVariant &categoryRights, const QVariant &seesAll)
    {
        // Changes nothing unless AddUser has written the row; 权限 keeps its value.
        Exec(connection(), Q("UPDATE 员工信息 SET 商品权限 = ?, 可搜隐藏商品 = ? WHERE 编号 = ?"),
             {categoryRights, seesAll, 登录信息.员工.编号});
    }

    // A category (级别 0, 隐藏 NULL as the category dialogs write it).
    void AddCategory(const QString &code, const QVariant &parent, const QString &name,
                     const QVariant &prefix = QVariant())
    {
        // Values follow the column list, not the parameter list: name comes before parent, and
        // prefix lands in 规格.
        Exec(connection(), Q("INSERT INTO 商品信息 (编号, 名称, 级别, 上级, 规格) VALUES (?, ?, 0, ?, ?)"),
             {code, name, parent, prefix});
    }

    // Callers fill this by position, so reordering fields would shift their values. A QVariant
    // left out is stored as NULL.
    struct Goods {
        QString code;
        QString name;
        QVariant 规格;
        QVariant unit;
        QVariant price;
        QVariant origin;
        QVariant remark;
        QVariant parent;
        QVariant initials;
        // 1 is a plain item and 2 a package; 0 would make the row a category, as both share 商品信息.
        int level = 1;
        QVariant hidden = 0;
    };
    void AddGoods(const Goods &g)
    {
        Exec(connection(),
             Q("INSERT INTO 商品信息 (编号, 名称, 规格, 单位, 单价, 产地, 备注, 上级, 简称, 级别, 隐藏) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {g.code, g.name, g.规格, g.unit, g.price, g.origin, g.remark, g.parent, g.initials,
              g.level, g.hidden});
    }
    void AddMember(const QString &package, const QString &goods, double quantity)
    {
        Exec(connection(), Q("INSERT INTO 包裹信息 (包裹编号, 物品编号, 数量) VALUES (?, ?, ?)"),
             {package, goods, quantity});
    }
    // The price is the batch's own and may differ from the 单价 in 商品信息.
    void AddStock(const QString &company, const QString &warehouse, const QString &goods, const QString &batch,
                  double quantity, double price)
    {
        Exec(connection(),
             Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES (?, ?, ?, ?, ?, ?)"),
             {company, warehouse, goods, batch, quantity, price});
    }

private:
    testsupport::TestDatabase m_database;
    bool m_open = false;
};

// The tree as text, one line per item in pre-order: indent, text, item
// data and (with `images`) the image number.
inline QString TreeShape(QTreeWidget *tree, bool images = true)
{
    QString out;
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
        // At depth 1 this gives two spaces, then for example "饮料 13000001".
        out += QString(depth * 2, QLatin1Char(' ')) + item->text(0) + QLatin1Char(' ')
               + item->data(0, kItemDataRole).toString();
        if (images)
            out += QStringLiteral(" #") + item->data(0, kTreeImageRole).toString();
        out += QLatin1Char('\n');
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return out;
}

} // namespace goodstest
