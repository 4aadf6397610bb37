// Opening a static recordset of 100,000 rows x 10 columns through the access
// layer, against the bare Qt SQL loop over the same query, on SQLite.
// Prints both times and their ratio. Run by hand:
//   build/bin/bench_recordset [rows]

#include "components/db/connection.h"
#include "components/db/recordset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    // Declared before the connection, so the connection is destroyed first and the folder with the
    // database file is removed after it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    // SQLite accepts a file of zero length as an empty database.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.close();

    db::Connection c;
    db::ConnectionTarget target;
    target.database = path;
    if (!c.OpenTarget(target)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(c.ErrorDescription()));
        return 1;
    }
    c.ExecNative(QStringLiteral("CREATE TABLE 库房明细 (ID INTEGER PRIMARY KEY, 单据编号 TEXT, 店面编号 TEXT, "
                                "仓库编号 TEXT, 商品编号 TEXT, 数量 NUMERIC(19,4), 单价 NUMERIC(19,4), "
                                "摘要 TEXT, 单据类型 INTEGER, 操作日期 TEXT)"));
    // Without a surrounding transaction SQLite commits each insert on its own, which would make
    // the fill very slow.
    c.BeginTrans();
    for (int i = 0; i < rows; ++i) {
        // Row 1234 gets document RKD241201234, goods 13001234, quantity 70.5 and type 3.
        c.ExecNative(QStringLiteral("INSERT INTO 库房明细 VALUES (?,?,?,?,?,?,?,?,?,?)"),
                     {i, QStringLiteral("RKD241201%1").arg(i % 1000, 3, 10, QLatin1Char('0')),
                      QStringLiteral("20001"), QStringLiteral("80001"),
                      QStringLiteral("13%1").arg(i % 5000, 6, 10, QLatin1Char('0')), (i % 97) + 0.5,
                      12.25, QStringLiteral("摘要%1").arg(i), 1 + i % 14,
                      QStringLiteral("2024-12-01 10:00:00")});
    }
    c.CommitTrans();

    const QString sql = QStringLiteral("SELECT ID, 单据编号, 店面编号, 仓库编号, 商品编号, 数量, 单价, 摘要, "
                                       "单据类型, 操作日期 FROM 库房明细");
    // Forward-only mode spares Qt's own row cache. The cells are stored so that the loop, like a
    // static recordset, ends up holding the whole result.
    auto bare = [&] {
        QSqlQuery q(c.database());
        q.setForwardOnly(true);
        q.exec(sql);
        std::vector<QVariant> cells;
        while (q.next())
            for (int col = 0; col < 10; ++col)
                cells.push_back(q.value(col));
        return cells.size();
    };
    // Returns rows times columns, the same cell count as the bare loop.
    auto layer = [&] {
        db::Recordset rs;
        rs.Open(sql, &c);
        return size_t(rs.RecordCount()) * size_t(rs.FieldCount());
    };
    // Takes the shortest of five runs. A run without cells gives -1 at once, so a query that
    // returned nothing does not pass for a fast one. The cast keeps both return types equal, as
    // the deduced return type requires.
    auto best = [](auto fn) {
        qint64 best = -1;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            const size_t n = fn();
            const qint64 ns = t.nsecsElapsed();
            if (n == 0)
                return qint64(-1);
            if (best < 0 || ns < best)
                best = ns;
        }
        return best;
    };
    // All bare runs finish before the first layer run; the two are not interleaved.
    const qint64 tBare = best(bare);
    const qint64 tLayer = best(layer);
    std::printf("rows: %d x 10 columns\n", rows);
    std::printf("bare Qt SQL loop: %.1f ms\n", tBare / 1e6);
    std::printf("Recordset::Open:  %.1f ms\n", tLayer / 1e6);
    // Above 1 the layer is slower: 30 ms against 20 ms prints 1.50.
    std::printf("ratio: %.2f\n", double(tLayer) / double(tBare));
    return 0;
}
