#pragma once
// The stock fixture of the "库存状况" benchmarks: 10 categories, 1,000 goods
// and `stockRows` stock rows (50 batches per goods and warehouse), the
// people and warehouses of benchdocuments.h, the program folder's template
// "Stock_I.grf" and the connection settings of the report engine.

#include "bench/benchdocuments.h"
#include "bench/benchsupport.h"
#include "services/connectionsettings.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace bench {

inline bool FillStock(db::Connection &c, int stockRows)
{
    constexpr int kCategories = 10;
    constexpr int kGoods = 1000;
    constexpr int kBatches = 50; // per goods and warehouse
    if (!FillPeopleAndWarehouses(c))
        return false;
    QStringList categories;
    for (int k = 0; k < kCategories; ++k)
        categories << QStringLiteral("('%1', '分类%1', 0, '0')").arg(20 + k);
    if (!Exec(c, QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 级别, 上级) VALUES ") + categories.join(',')))
        return false;
    QStringList goods;
    for (int g = 0; g < kGoods; ++g)
        goods << QStringLiteral("('14%1', '库存物品%2', 'kcwp%2', '盒', 1, '%3', 0)")
                     .arg(g, 6, 10, QLatin1Char('0'))
                     .arg(g)
                     .arg(20 + g % kCategories);
    if (!Exec(c, QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 简称, 单位, 级别, 上级, 隐藏) VALUES ")
                     + goods.join(',')))
        return false;
    const QString head =
        QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES ");
    const bool transaction = c.BeginTrans();
    QStringList rows;
    int made = 0;
    for (int g = 0; g < kGoods && made < stockRows; ++g)
        for (int w = 1; w <= 2 && made < stockRows; ++w)
            for (int b = 0; b < kBatches && made < stockRows; ++b, ++made) {
                rows << QStringLiteral("('20001', '8000%1', '14%2', 'B%3', %4, 2.5)")
                            .arg(w)
                            .arg(g, 6, 10, QLatin1Char('0'))
                            .arg(b)
                            .arg(1 + b % 7);
                if (rows.size() == 1000) {
                    if (!Exec(c, head + rows.join(',')))
                        return false;
                    rows.clear();
                }
            }
    if (!rows.isEmpty() && !Exec(c, head + rows.join(',')))
        return false;
    return (!transaction || c.CommitTrans()) && AnalyzeTables(c);
}

// The report engine's connection settings, the template beside the program
// and the signed-in user 1000001 张三 of 总公司.
inline void SetUpStockReports(testsupport::TestDatabase &t)
{
    const db::ConnectionTarget &target = t.target();
    if (target.dialect == db::Dialect::SQLite)
        ConnectionSettings = {QString(), QString(), QString(), QStringLiteral("vedarud")};
    else
        ConnectionSettings = {target.host + QLatin1Char(',') + QString::number(target.port), target.user,
                              target.password, target.database};
    QDir(t.folder()).mkpath(QStringLiteral("Reports"));
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Reports/Stock_I.grf"),
                t.folder() + QStringLiteral("/Reports/Stock_I.grf"));
    登录信息.员工 = {QStringLiteral("1000001"), QStringLiteral("张三")};
    登录信息.公司 = {QStringLiteral("20001"), QStringLiteral("总公司")};
}

// The stock fixture filled, MainConnection opened on it and the reports set
// up; false (with the reason on stderr) when any step failed.
inline bool OpenStockWorld(testsupport::TestDatabase &t, int stockRows)
{
    if (!t.ok() || !FillStock(t.connection(), stockRows) || !MainConnection.OpenTarget(t.target())) {
        std::fprintf(stderr, "%s: setup failed: %s\n", testsupport::BackendName(t.target().dialect).c_str(),
                     qPrintable(t.ok() ? t.connection().ErrorDescription() : t.error()));
        return false;
    }
    SetUpStockReports(t);
    return true;
}

} // namespace bench
