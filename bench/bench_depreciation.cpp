// Opening "固定资产折旧" and 查询 over the view 折旧查询 (the viewer fetches
// the records; pages are laid out only for preview, print or PDF) against
// Recordset::Open of the same query; the .xlsx export time. SQLite, and
// PostgreSQL when VEDARUD_TEST_PG is set. Run by hand:
//   build/bin/bench_depreciation [assets]      (default 100000)

#include "assets/depreciation.h"
#include "bench/benchsupport.h"
#include "components/base/programfolder.h"
#include "components/db/recordset.h"
#include "core/connectionsettings.h"
#include "core/dataaccess.h"
#include "core/loginrecord.h"
#include "database/procedures.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

// Adds the lookup rows first, then all the assets in one transaction. False means that a
// statement, the start of the transaction or the commit failed.
bool Fill(db::Connection &c, int assets)
{
    // The assets below use codes 1 and 2 of 使用情况, 资产来源 and 仓库信息, and goods 10 and 11 are the level
    // 0 parents of the goods made further down. New codes there need rows here.
    QStringList setup = {
        "INSERT INTO 员工信息(编号,名称,上级,店面编号,允许登录,权限) VALUES('1000009','张三','30001','20001',1,'')",
        "INSERT INTO 公司信息(编号,名称) VALUES ('20001','总公司'),('20002','分公司')",
        "INSERT INTO 使用情况(编号,名称) VALUES ('1','在用'),('2','闲置')",
        "INSERT INTO 资产来源(编号,名称) VALUES ('1','购置'),('2','调入')",
        "INSERT INTO 仓库信息(编号,名称) VALUES ('1','一号库'),('2','二号库')",
        "INSERT INTO 商品信息(编号,名称,级别,上级) VALUES ('10','办公设备',0,'0'),('11','车辆',0,'0')",
    };
    QStringList departments, rights, goods;
    // Departments 30001 to 30020 alternate between the two companies: i = 3 gives
    // ('30004','部门3','20002'). Each also gets a rights row for employee 1000009, whom main logs in
    // as.
    for (int i = 0; i < 20; ++i) {
        departments << QStringLiteral("('%1','部门%2','%3')").arg(30001 + i).arg(i).arg(i % 2 ? "20002" : "20001");
        rights << QStringLiteral("('%1','1000009')").arg(30001 + i);
    }
    // Goods 100 to 299, the same range that the assets pick from with 100 + i % 200. Even ones go
    // under parent 11, odd ones under 10.
    for (int i = 0; i < 200; ++i)
        goods << QStringLiteral("('%1','物品%2',1,'%3','台')").arg(100 + i).arg(i).arg(i % 2 ? "10" : "11");
    // The + binds tighter than <<, so each << appends one whole INSERT with all its rows.
    setup << QStringLiteral("INSERT INTO 部门信息(编号,名称,上级) VALUES ") + departments.join(',')
          << QStringLiteral("INSERT INTO 资产查看权限(部门编号,员工编号) VALUES ") + rights.join(',')
          << QStringLiteral("INSERT INTO 商品信息(编号,名称,级别,上级,单位) VALUES ") + goods.join(',');
    for (const QString &s : setup)
        if (!c.Execute(s))
            return false;
    // The transaction covers the assets only; the lookup rows above were executed before it and
    // stay if it is rolled back.
    if (!c.BeginTrans())
        return false;
    for (int start = 0; start < assets; start += 500) {
        // For i = 7 the row is GDZC2024000007 in department 30008 of company 20002, 状态 0, goods
        // 107, quantity 2 at 12.5 making 25, 预计使用年限 5 and 折旧方式 2. Since 20 is even, i % 20 and i %
        // 2 agree on odd or even, so an asset's company is always that of its department. Qt reads
        // %10 to %13 as two-digit markers, so the arg calls must keep this order.
        QStringList values;
        for (int i = start; i < qMin(assets, start + 500); ++i)
            values << QStringLiteral("('GDZC2024%1','%2','%3',%4,'%5','%6','%7','%8','1000009',%9,12.5,%10,'2024-01-02','备注%11',%12,%13,1,'2024-01-02 09:00:00')")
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
                          .arg(i)
                          .arg(3 + i % 5)
                          .arg(1 + i % 3);
        if (!c.Execute(QStringLiteral("INSERT INTO 固定资产(资产编号,使用部门编号,公司编号,状态,物品编号,资产来源,使用情况编号,"
                                      "存放地点编号,使用人编号,资产数量,资产单价,资产总价,入帐日期,备注,预计使用年限,折旧方式,净残值,登记日期) VALUES ")
                       + values.join(','))) {
            // A failed batch also undoes the batches before it, so the table is never left with
            // part of the assets.
            c.RollbackTrans();
            return false;
        }
    }
    // The commit decides the result, so a failed commit is reported by main as a failed fill.
    return c.CommitTrans();
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before QApplication, whose constructor loads the platform plugin.
    bench::OffscreenUnlessSet();
    QApplication app(argc, argv);
    bench::QuietPlatformNotes();
    RegisterDatabaseProcedures();
    const int assets = argc > 1 ? std::atoi(argv[1]) : 100000;
    // The report layout is expected in a Reports folder beside the executable.
    const QString delivered = QCoreApplication::applicationDirPath() + QStringLiteral("/Reports/Zhejiu.grf");
    for (db::Dialect d : testsupport::Backends()) {
        testsupport::TestDatabase t(d);
        if (!t.ok() || !MainConnection.OpenTarget(t.target())) {
            std::fprintf(stderr, "no database: %s\n", qPrintable(t.error()));
            return 1;
        }
        const db::ConnectionTarget &target = t.target();
        // The settings have to name the same database as MainConnection and be in place before the
        // window is built. SQLite needs only a database name here; otherwise host and port are
        // joined with a comma, so host db1 and port 5432 give "db1,5432".
        ConnectionSettings = d == db::Dialect::SQLite
                                 ? ConnectionSettingsData{QString(), QString(), QString(), QStringLiteral("vedarud")}
                                 : ConnectionSettingsData{target.host + QLatin1Char(',') + QString::number(target.port),
                                                          target.user, target.password, target.database};
        // QFile::copy does not create folders, so Reports has to exist before the layout is copied
        // into it.
        QDir(t.folder()).mkpath(QStringLiteral("Reports"));
        QFile::copy(delivered, t.folder() + QStringLiteral("/Reports/Zhejiu.grf"));
        登录信息.员工 = {QStringLiteral("1000009"), QStringLiteral("张三")};
        if (!Fill(MainConnection, assets)) {
            std::fprintf(stderr, "fill failed: %s\n", qPrintable(MainConnection.ErrorDescription()));
            return 1;
        }
        {
            // A default filter, and the same text is used for the Recordset side of the
            // comparison.
            const QString sql = assets::DepreciationQuery(assets::DepreciationFilter());
            // Started right before the constructor and read right after it, so the figure covers a
            // single opening and is not a median.
            QElapsedTimer open;
            open.start();
            assets::AssetDepreciationWindow window; // LoadDepreciationReport: Start
            const qint64 openMs = open.elapsed();
            const bench::Paired p = bench::RunPaired(
                5,
                [&] {
                    db::Recordset rs;
                    rs.Open(sql, &MainConnection);
                },
                [&] { window.QueryAssetDepreciation(); });
            // The export runs once, after the paired queries. Its time is read while the arguments
            // of printf are evaluated, so printing is not included.
            QElapsedTimer exportTimer;
            exportTimer.start();
            window.reportObject()->ExportDirect(1, base::ProgramFolder() + QStringLiteral("/固定资产折旧表细表.xls"));
            std::printf("%s: %d assets, window opened (viewer Start) in %lld ms, .xlsx export %lld ms\n",
                        testsupport::BackendName(d).c_str(), assets, static_cast<long long>(openMs),
                        static_cast<long long>(exportTimer.elapsed()));
            bench::PrintRatio("查询 (viewer Refresh) vs Recordset::Open of its query", p, "1.2");
        }
        // The window is already destroyed by the end of the block above. The settings are then
        // emptied so that nothing of this backend carries over to the next.
        ConnectionSettings = ConnectionSettingsData();
        MainConnection.Close();
    }
    return 0;
}
