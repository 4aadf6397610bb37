// "查询全部" of the loan list "借出记录" over many loans (the list's query,
// the grid, its format handler) against opening the same SELECT through
// Recordset::Open. SQLite, and PostgreSQL when VEDARUD_TEST_PG is set. Run
// by hand:
//   build/bin/bench_loanlist [loans]      (default 100000)

#include "assets/assetloanrecords.h"
#include "bench/benchsupport.h"
#include "components/db/recordset.h"
#include "components/grid/flexgrid.h"
#include "database/procedures.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "tests/support/testdb.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Inserts the fixed rows first, then the loans in batches. It returns false at the first statement
// that fails, and main then prints the connection's error text.
bool Fill(db::Connection &c, int loans)
{
    // The loans below refer to assets A1 and A2 only, and these refer to goods 101 and 102.
    // Employee 1000009 is the one main logs in as, so the two places must keep the same number.
    const QStringList setup = {
        "INSERT INTO 员工信息(编号,名称,上级,店面编号,允许登录,权限) VALUES('1000009','张三','30001','20001',1,'')",
        "INSERT INTO 商品信息(编号,名称,级别,上级,单位) VALUES ('101','笔记本',1,'0','台'),('102','打印机',1,'0','台')",
        "INSERT INTO 固定资产(资产编号,物品编号,资产数量) VALUES ('A1','101',100000),('A2','102',100000)",
    };
    for (const QString &s : setup)
        if (!c.Execute(s))
            return false;
    return bench::InsertRowsInBatches(
        c, loans,
        QStringLiteral("INSERT INTO 资产借还信息(编号,资产编号,借出日期,借用部门,借用人,借用数量,是否归还,拟还日期) VALUES "),
        [](int i) -> QString {
            // For i = 7 the row is loan ZCJY20260301000007 of asset A2 by 部门7 and 借用人7, with 是否归还
            // 0. For i = 6 the asset is A1 and 是否归还 is 1, as it is for every third loan.
            return QStringLiteral("('ZCJY20260301%1','A%2','2026-03-01','部门%3','借用人%4',1,%5,'2026-04-01')")
                .arg(i, 6, 10, QLatin1Char('0'))
                .arg(1 + i % 2)
                .arg(i % 20)
                .arg(i % 50)
                .arg(i % 3 ? 0 : 1);
        });
}

} // namespace

int main(int argc, char **argv)
{
    // The platform has to be chosen before QApplication is constructed, because Qt loads its
    // platform plugin there.
    bench::OffscreenUnlessSet();
    QApplication app(argc, argv);
    bench::QuietPlatformNotes();
    RegisterDatabaseProcedures();
    const int loans = argc > 1 ? std::atoi(argv[1]) : 100000;
    for (db::Dialect d : testsupport::Backends()) {
        testsupport::TestDatabase t(d);
        // Each backend gets its own test database for one pass of the loop. A backend that cannot
        // be opened or filled ends the program with 1, so later backends are not measured.
        if (!t.ok() || !MainConnection.OpenTarget(t.target())) {
            std::fprintf(stderr, "no database: %s\n", qPrintable(t.error()));
            return 1;
        }
        登录信息.员工 = {QStringLiteral("1000009"), QStringLiteral("张三")};
        if (!Fill(MainConnection, loans)) {
            std::fprintf(stderr, "fill failed: %s\n", qPrintable(MainConnection.ErrorDescription()));
            return 1;
        }
        {
            // The inner block destroys the window before MainConnection is closed below.
            assets::AssetLoanRecordsWindow window;
            const QString sql = assets::LoanListQuery() + QStringLiteral(" ORDER BY 资产借还信息.编号");
            const bench::Paired p = bench::RunPaired(
                5,
                [&] {
                    // A new recordset for each run, so the time includes freeing the rows, while
                    // the other side lists again in one window that stays open.
                    db::Recordset rs;
                    rs.Open(sql, &MainConnection);
                },
                [&] { window.ListAllLoans(); });
            // One row is taken off the grid's count for the heading, which leaves the number of
            // loans listed.
            std::printf("%s: %d loans listed\n", testsupport::BackendName(d).c_str(), window.LoanGrid()->Rows() - 1);
            bench::PrintRatio("查询全部 vs Recordset::Open of its SELECT", p, "1.2");
        }
        MainConnection.Close();
    }
    return 0;
}
