/*
 * Fills a signed-in test database with fixed rows and gives tests short ways to read it back. The
 * constructor builds on the base class's sign-in, inserts the master data and then, if asked, the
 * assets, and sets the seeded flag last, so ok() holds only after a complete run. The read helpers
 * each open their own recordset on the shared MainConnection.
 */
#include "assetfixture.h"

#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "services/dataaccess.h"

namespace assettest {

AssetWorld::AssetWorld(db::Dialect dialect, bool withAssets)
    : SignedIn(dialect)
{
    // The base's check must be named here: this class's own ok() also needs m_seeded, which is
    // still false, so it would end every construction at this point.
    if (!SignedIn::ok())
        return;
    const QStringList rows = {
        "INSERT INTO 公司信息(编号,名称) VALUES ('20001','总公司')",
        "INSERT INTO 公司信息(编号,名称) VALUES ('20002','分公司')",
        "INSERT INTO 部门信息(编号,名称,上级) VALUES ('30001','财务部','20001')",
        "INSERT INTO 部门信息(编号,名称,上级) VALUES ('30002','行政部','20001')",
        "INSERT INTO 部门信息(编号,名称,上级) VALUES ('30003','行政一科','30002')",
        "INSERT INTO 部门信息(编号,名称,上级) VALUES ('30004','分公司办','20002')",
        "INSERT INTO 商品信息(编号,名称,级别,上级) VALUES ('10','办公设备',0,'0')",
        "INSERT INTO 商品信息(编号,名称,级别,上级) VALUES ('11','电脑',0,'10')",
        "INSERT INTO 商品信息(编号,名称,级别,上级) VALUES ('12','车辆',0,'0')",
        "INSERT INTO 商品信息(编号,名称,级别,上级,规格,单位,单价,产地) VALUES ('101','笔记本',1,'11','T14','台',5000,'联想')",
        "INSERT INTO 商品信息(编号,名称,级别,上级,规格,单位,单价,产地) VALUES ('102','打印机',1,'10','M1','台',1.5,'惠普')",
        "INSERT INTO 商品信息(编号,名称,级别,上级,规格,单位,单价) VALUES ('103','轿车',1,'12','A6','辆',300000)",
        "INSERT INTO 资产来源(编号,名称) VALUES ('1','购置')",
        "INSERT INTO 资产来源(编号,名称) VALUES ('2','调入')",
        "INSERT INTO 使用情况(编号,名称) VALUES ('1','在用')",
        "INSERT INTO 使用情况(编号,名称) VALUES ('2','闲置')",
        "INSERT INTO 仓库信息(编号,名称) VALUES ('1','一号库')",
        "INSERT INTO 仓库信息(编号,名称) VALUES ('2','二号库')",
        "INSERT INTO 员工信息(编号,名称,上级,店面编号,允许登录,权限) VALUES ('1000010','李四','30003','20001',0,'')",
        "INSERT INTO 资产查看权限(部门编号,员工编号) VALUES ('30001','1000009')",
        "INSERT INTO 资产查看权限(部门编号,员工编号) VALUES ('30002','1000009')",
        "INSERT INTO 资产查看权限(部门编号,员工编号) VALUES ('30003','1000009')",
        "INSERT INTO 资产查看权限(部门编号,员工编号) VALUES ('20002','1000009')",
    };
    // The first failing statement ends the seeding with m_seeded false; rows already inserted are
    // not undone here.
    for (const QString &sql : rows)
        if (!exec(sql))
            return;
    if (withAssets) {
        const QString insert = QStringLiteral(
            "INSERT INTO 固定资产(资产编号,使用部门编号,公司编号,状态,物品编号,资产来源,使用情况编号,存放地点编号,"
            "使用人编号,资产数量) VALUES ");
        // The list test counts on these numbers: A1, A2, A3, A4 and A7 give its "5/5.5", from 1 +
        // 2 + 0.5 + 1 + 1. A3's department 30004 has no view right of its own, but its company
        // 20002 has.
        const QStringList assets = {
            "('A1','30001','20001',1,'101','1','1','1','1000009',1)",
            "('A2','30003','20001',0,'102','2','2','1','1000010',2)",
            "('A3','30004','20002',1,'103','1','1','2',NULL,0.5)",
            "('A4',NULL,'20002',1,'101','1','2','2',NULL,1)",
            "('A5','30001','20001',2,'101','1','1','1',NULL,1)",
            "('A6','30002','20001',3,'101','1','1','1',NULL,1)",
            "('A7','20002','20002',1,'102','2','1','2',NULL,1)",
            "('A8','30099','20099',1,'101','1','1','1','1000009',1)",
        };
        for (const QString &a : assets)
            if (!exec(insert + a))
                return;
    }
    m_seeded = true;
}

bool AssetWorld::setTypeModelAndRemark(const QString &number, const QString &typeModel, const QString &remark)
{
    // One arg() call with all three values fills the places in a single pass, so a "%2" inside
    // typeModel stays plain text.
    return exec(QStringLiteral("UPDATE 固定资产 SET 资产规格 = %1, 备注 = %2 WHERE 资产编号 = %3")
                    .arg(db::SqlQuote(typeModel), db::SqlQuote(remark), db::SqlQuote(number)));
}

QString AssetWorld::value(const QString &sql)
{
    db::Recordset rs;
    // A failed query and an empty result both give a null string, which count() turns into 0.
    if (!rs.Open(sql, &MainConnection) || rs.Eof())
        return QString();
    return rs.Fields(0).ToText();
}

QStringList AssetWorld::column(const QString &sql)
{
    QStringList values;
    db::Recordset rs;
    // A failure comes back as a single entry with the error text, so it differs from an empty
    // result and shows up in a failed comparison.
    if (!rs.Open(sql, &MainConnection))
        return {QStringLiteral("<query failed: ") + MainConnection.ErrorDescription() + QLatin1Char('>')};
    for (; !rs.Eof(); rs.MoveNext())
        values << rs.Fields(0).ToText();
    return values;
}

} // namespace assettest
