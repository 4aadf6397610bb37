// Stocktaking at the size of a large catalogue, on SQLite and (when the
// test command names a server in VEDARUD_TEST_PG) PostgreSQL:
//  - a full count over N goods: the count query opened through the access
//    layer and bound to the count grid, against the bare Qt SQL loop over
//    the same translated statement;
//  - parking the N lines (multi-row INSERTs in one transaction);
//  - reloading them into the grid.
// Prints the times and the ratio of the full count to its bare query. Run by
// hand:  build/bin/bench_stocktake [goods]

#include "bench/benchsupport.h"
#include "components/db/recordset.h"
#include "components/grid/flexgrid.h"
#include "documents/stocktake.h"
#include "services/dataaccess.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

template <typename Fn>
qint64 Best(Fn fn, int runs = 3)
{
    qint64 best = -1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        const qint64 ns = t.nsecsElapsed();
        if (best < 0 || ns < best)
            best = ns;
    }
    return best;
}

bool Fill(db::Connection &c, int goods)
{
    // Multi-row INSERTs of 500 rows: goods, and stock for two of three goods.
    auto insert = [&c](const QString &head, int count, const std::function<QString(int)> &row) {
        for (int first = 0; first < count; first += 500) {
            QStringList rows;
            for (int i = first; i < std::min(count, first + 500); ++i)
                rows << row(i);
            if (!c.ExecNative(head + rows.join(QLatin1Char(','))))
                return false;
        }
        return true;
    };
    c.BeginTrans();
    const bool ok =
        insert(QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 规格, 单位, 级别, 上级) VALUES "), goods,
               [](int i) {
                   return QStringLiteral("('G%1', '商品%1', '规格', '个', 1, 'C1')").arg(i, 7, 10, QLatin1Char('0'));
               })
        && insert(QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "),
                  goods * 2 / 3, [](int i) {
                      return QStringLiteral("('20001', '80001', 'G%1', 'B%2', %3, 1.25)")
                          .arg(i * 3 / 2, 7, 10, QLatin1Char('0'))
                          .arg(i % 7)
                          .arg(1 + i % 50);
                  });
    c.CommitTrans();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenUnlessSet();
    bench::QuietPlatformNotes();
    QApplication app(argc, argv);
    const int goods = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    for (const db::Dialect dialect : testsupport::Backends()) {
        testsupport::TestDatabase t(dialect);
        if (!t.ok()) {
            std::fprintf(stderr, "%s: %s\n", testsupport::BackendName(dialect).c_str(), qPrintable(t.error()));
            continue;
        }
        if (!Fill(t.connection(), goods) || !MainConnection.OpenTarget(t.target())) {
            std::fprintf(stderr, "fill failed: %s\n", qPrintable(t.connection().ErrorDescription()));
            continue;
        }
        StocktakeQuery query;
        query.full = true;
        query.company = QStringLiteral("20001");
        query.warehouse = QStringLiteral("80001");
        const QString sql = StocktakeQuerySql(query);
        const QString native = MainConnection.Translate(sql);

        grid::FlexGrid grid;
        db::Recordset rs;
        const bench::Paired count = bench::RunPaired(
            9, [&] { bench::BareQuery(MainConnection, native, 9); },
            [&] {
                NewRecordset(rs);
                rs.Open(sql);
                grid.Rows(1);
                grid.DataSource(rs);
            });
        const bench::Paired open = bench::RunPaired(
            9, [&] { bench::BareQuery(MainConnection, native, 9); },
            [&] {
                NewRecordset(rs);
                rs.Open(sql);
            });
        const std::vector<StocktakeLine> lines = ReadStocktakeLines(grid);
        QElapsedTimer park;
        park.start();
        const bool parked = !WriteTemporaryStocktake(QStringLiteral("PDD000001"), QStringLiteral("20001"),
                                                     QStringLiteral("80001"), lines);
        const qint64 parkNs = park.nsecsElapsed();
        const qint64 reload = Best([&] {
            NewRecordset(rs);
            rs.Open(TemporaryStocktakeLinesSql(QStringLiteral("PDD000001")));
            grid.Rows(1);
            grid.DataSource(rs);
        });

        std::printf("%s: %d goods, %d count lines\n", testsupport::BackendName(dialect).c_str(), goods,
                    grid.Rows() - 1);
        bench::PrintRatio("  full count: query + bind vs bare query", count, "1.2");
        bench::PrintRatio("  (the recordset's open alone vs bare query)", open, "-");
        std::printf("  park %zu lines (multi-row INSERTs, one transaction): %.1f ms%s\n", lines.size(),
                    parkNs / 1e6, parked ? "" : " (FAILED)");
        std::printf("  reload + bind: %.1f ms\n", reload / 1e6);
        rs.Close();
        MainConnection.Close();
    }
    return 0;
}
