// Opening a static recordset of 100,000 rows x 10 columns through the access
// layer, against the bare Qt SQL loop over the same query that keeps every
// value (the fair baseline: a recordset keeps its values too). SQLite, and
// PostgreSQL when VEDARUD_TEST_PG is set. Prints both times and their ratio.
// Run by hand:
//   build/bin/bench_recordset [rows]

#include "bench/benchsupport.h"
#include "components/db/connection.h"
#include "components/db/recordset.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <cstdio>
#include <vector>

// Builds one table per backend, fills it with generated rows, and times two ways of reading the
// same query from it over one connection. Each backend gets its own test database, which lives for
// one pass of the loop, so results never mix. The table must be filled and analyzed before the
// paired runs start, and the first backend that fails to set up ends the program with exit code 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::QuietPlatformNotes();
    // Text that is not a number reads as 0 and is raised to 1 row.
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const QString sql = QStringLiteral("SELECT ID, 单据编号, 店面编号, 仓库编号, 商品编号, 数量, 单价, 摘要, "
                                       "单据类型, 操作日期 FROM 库房明细");
    std::printf("Baseline: the bare Qt SQL loop over the same query, keeping every value.\n"
                "Measured: Recordset::Open. Medians of paired runs.\n");
    for (db::Dialect dialect : testsupport::Backends()) {
        const char *name = dialect == db::Dialect::SQLite ? "SQLite" : "PostgreSQL";
        testsupport::TestDatabase t(dialect, false);
        db::Connection &c = t.connection();
        // The expressions follow the column order of the CREATE TABLE below, since the INSERT
        // names no columns. Row i = 1000 gets 商品编号 '131000', 数量 30.5 and 单据类型 7.
        const QString values = QStringLiteral(
            "i, 'RKD241201' || (i % 1000), '20001', '80001', '13' || (i % 5000), (i % 97) + 0.5, 12.25, "
            "'摘要' || i, 1 + i % 14, '2024-12-01 10:00:00'");
        // The chain stops at the first failure, so no SQL runs on a database that did not open.
        const bool made = t.ok()
            && c.ExecNative(QStringLiteral("CREATE TABLE 库房明细 (ID INTEGER PRIMARY KEY, 单据编号 TEXT, 店面编号 TEXT, "
                                           "仓库编号 TEXT, 商品编号 TEXT, 数量 NUMERIC(19,4), 单价 NUMERIC(19,4), "
                                           "摘要 TEXT, 单据类型 INTEGER, 操作日期 TEXT)"))
            && c.ExecNative(dialect == db::Dialect::SQLite
                                ? QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                 "WHERE i < %1) INSERT INTO 库房明细 SELECT %2 FROM n")
                                      .arg(rows)
                                      .arg(values)
                                : QStringLiteral("INSERT INTO 库房明细 SELECT %2 FROM generate_series(1, %1) AS i")
                                      .arg(rows)
                                      .arg(values))
            && bench::AnalyzeTables(c);
        if (!made) {
            std::fprintf(stderr, "%s: cannot make the table: %s %s\n", name, qPrintable(t.error()),
                         qPrintable(c.ErrorDescription()));
            return 1;
        }
        const auto bare = [&] { bench::BareQuery(c, sql, 10); };
        // The recordset is destroyed inside the timed call, just as BareQuery frees its values
        // before returning, so both sides pay for the release.
        const auto layer = [&] {
            db::Recordset rs;
            rs.Open(sql, &c);
        };
        const bench::Paired p = bench::RunPaired(7, bare, layer);
        // The bar is only printed: 60 ms against 40 ms shows ratio 1.50, and the exit code ignores
        // it.
        bench::PrintRatio(qPrintable(QStringLiteral("%1, Recordset::Open %2 rows x 10 columns").arg(QLatin1String(name)).arg(rows)),
                          p, "<= 1.5");
    }
    return 0;
}
