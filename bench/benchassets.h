/*
 * Fills the lookup tables one statement at a time and then adds the assets in batches. Each asset
 * derives its codes from its index modulo the size of the lookup table, so it refers only to rows
 * inserted before it. The first failure ends the fill with false, and the tables are analyzed only
 * once all assets are in.
 */
#pragma once
// The asset register the fixed-asset benchmarks run over: a user with view
// rights on 20 departments of two companies, 200 goods in two categories and
// `assets` assets spread over them. With `depreciation` every asset also
// carries its useful life, method, salvage rate and registration time.

#include "bench/benchsupport.h"
#include "components/db/connection.h"

#include <QString>
#include <QStringList>

namespace bench {

inline bool FillAssetRegister(db::Connection &c, int assets, bool depreciation)
{
    QStringList setup = {
        "INSERT INTO 员工信息(编号,名称,上级,店面编号,允许登录,权限) VALUES('1000009','张三','30001','20001',1,'')",
        "INSERT INTO 公司信息(编号,名称) VALUES ('20001','总公司'),('20002','分公司')",
        "INSERT INTO 使用情况(编号,名称) VALUES ('1','在用'),('2','闲置')",
        "INSERT INTO 资产来源(编号,名称) VALUES ('1','购置'),('2','调入')",
        "INSERT INTO 仓库信息(编号,名称) VALUES ('1','一号库'),('2','二号库')",
        "INSERT INTO 商品信息(编号,名称,级别,上级) VALUES ('10','办公设备',0,'0'),('11','车辆',0,'0')",
    };
    QStringList departments, rights, goods;
    for (int i = 0; i < 20; ++i) {
        // Even departments belong to company 20001 and odd ones to 20002. The assets below follow
        // the same parity.
        departments << QStringLiteral("('%1','部门%2','%3')").arg(30001 + i).arg(i).arg(i % 2 ? "20002" : "20001");
        rights << QStringLiteral("('%1','1000009')").arg(30001 + i);
    }
    // Goods codes run from 100 to 299, odd indexes in category 10 and even ones in 11.
    for (int i = 0; i < 200; ++i)
        goods << QStringLiteral("('%1','物品%2',1,'%3','台')").arg(100 + i).arg(i).arg(i % 2 ? "10" : "11");
    setup << QStringLiteral("INSERT INTO 部门信息(编号,名称,上级) VALUES ") + departments.join(',')
          << QStringLiteral("INSERT INTO 资产查看权限(部门编号,员工编号) VALUES ") + rights.join(',')
          << QStringLiteral("INSERT INTO 商品信息(编号,名称,级别,上级,单位) VALUES ") + goods.join(',');
    for (const QString &s : setup)
        if (!c.Execute(s))
            return false;
    // The column list stays open here and is closed by the next statement. The row lambda tests
    // the same flag, which keeps the number of columns and values equal.
    QString head = QStringLiteral("INSERT INTO 固定资产(资产编号,使用部门编号,公司编号,状态,物品编号,资产来源,使用情况编号,"
                                  "存放地点编号,使用人编号,资产数量,资产单价,资产总价,入帐日期,备注");
    head += depreciation ? QStringLiteral(",预计使用年限,折旧方式,净残值,登记日期) VALUES ") : QStringLiteral(") VALUES ");
    const bool filled = InsertRowsInBatches(c, assets, head, [depreciation](int i) -> QString {
        // Asset 7 becomes GDZC2024000007 in department 30008 of company 20002, with state 0, goods
        // 107, quantity 2 and total 25. As 20 is even, i % 20 keeps the parity of i, so the
        // asset's company is also its department's.
        const QString row = QStringLiteral("('GDZC2024%1','%2','%3',%4,'%5','%6','%7','%8','1000009',%9,12.5,%10,'2024-01-02','备注%11'")
                                .arg(i, 6, 10, QLatin1Char('0'))
                                .arg(30001 + i % 20)
                                .arg(i % 2 ? "20002" : "20001")
                                .arg(i % 7 ? 1 : 0)
                                .arg(100 + i % 200)
                                .arg(1 + i % 2)
                                .arg(1 + i % 2)
                                .arg(1 + i % 2)
                                .arg(1 + i % 3)
                                .arg(12.5 * (1 + i % 3))
                                .arg(i);
        if (!depreciation)
            return row + QLatin1Char(')');
        // Useful life runs from 3 to 7 and the method from 1 to 3, both by index.
        return row + QStringLiteral(",%1,%2,1,'2024-01-02 09:00:00')").arg(3 + i % 5).arg(1 + i % 3);
    });
    return filled && AnalyzeTables(c);
}

} // namespace bench
