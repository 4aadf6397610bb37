// A list bound to a grid: opening a query of 100,000 and 1,000,000 rows x 10
// columns into a recordset, binding it to a FlexGrid and painting the grid
// for the first time, against the bare Qt SQL loop over the same query that
// keeps the values; sorting the bound list by a number and by a text column
// against sorting the same values bare; sizing every column to its content
// against measuring every text bare; and the resident memory of the
// recordset bound to a grid against the recordset alone (each measured in a
// process of its own).
// SQLite, and PostgreSQL when VEDARUD_TEST_PG is set. Run by hand:
//   build/bin/bench_grid [rows ...]

#include "bench/benchsupport.h"
#include "components/db/connection.h"
#include "components/db/recordset.h"
#include "components/grid/flexgrid.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QCollator>
#include <QCollatorSortKey>
#include <QFontMetrics>
#include <QProcess>
#include <QSqlQuery>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

namespace {

const QString kQuery = QStringLiteral("SELECT 编号, 名称, 规格, 单位, 数量, 单价, 金额, 日期, 部门, 备注 FROM 大表");

bool FillTable(db::Connection &c, int rows)
{
    if (!c.ExecNative(QStringLiteral("CREATE TABLE 大表 (编号 INTEGER, 名称 TEXT, 规格 TEXT, 单位 TEXT, "
                                     "数量 NUMERIC(19,4), 单价 NUMERIC(19,4), 金额 NUMERIC(19,4), 日期 TEXT, "
                                     "部门 TEXT, 备注 TEXT)")))
        return false;
    const QString values = QStringLiteral(
        "i, '商品' || ((i * 7919) % 100000), 'M' || (i % 50), '个', (i * 37) % 1000, "
        "((i * 13) % 997) / 10.0, ((i * 37) % 1000) * ((i * 13) % 997) / 10.0, "
        "'2024-01-' || (10 + i % 20), '部门' || (i % 30), CASE WHEN i % 100 = 0 THEN '备注' || i ELSE '' END");
    if (c.dialect() == db::Dialect::SQLite)
        return c.ExecNative(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                           "INSERT INTO 大表 SELECT %2 FROM n")
                                .arg(rows)
                                .arg(values));
    return c.ExecNative(
        QStringLiteral("INSERT INTO 大表 SELECT %2 FROM generate_series(1::bigint, %1) AS i").arg(rows).arg(values));
}

// Open, bind and first paint, as a list window does it.
void OpenBindPaint(db::Connection &c, db::Recordset &rs, std::unique_ptr<grid::FlexGrid> &g)
{
    static const bool phases = qEnvironmentVariableIsSet("BENCH_PHASES");
    QElapsedTimer t;
    t.start();
    rs.Open(kQuery, &c);
    const qint64 open = t.restart();
    g = std::make_unique<grid::FlexGrid>();
    g->resize(1000, 600);
    g->ExplorerBar(grid::ExplorerSortShow);
    if (qEnvironmentVariableIsSet("BENCH_NOSIZE"))
        g->AutoResize(false);
    g->DataSource(rs);
    const qint64 bind = t.restart();
    g->show();
    g->grab();
    if (phases)
        std::printf("  open %lld ms, bind %lld ms, paint %lld ms\n", open, bind, t.elapsed());
}

QStringList ColumnTexts(grid::FlexGrid &g, int col)
{
    QStringList texts;
    texts.reserve(g.Rows());
    for (int r = g.FixedRows(); r < g.Rows(); ++r)
        texts << g.TextMatrix(r, col);
    return texts;
}

// The bare sorts: the order of the rows by the column's values, as a plain
// program finds it (numbers read from the texts; collation keys of texts).
std::vector<int> BareNumberOrder(const QStringList &texts)
{
    std::vector<double> values;
    values.reserve(size_t(texts.size()));
    for (const QString &t : texts)
        values.push_back(t.toDouble());
    std::vector<int> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return values[size_t(a)] < values[size_t(b)]; });
    return order;
}

std::vector<int> BareTextOrder(const QStringList &texts)
{
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(texts.size()));
    for (const QString &t : texts)
        keys.push_back(collator.sortKey(t));
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return keys[size_t(b)].compare(keys[size_t(a)]) < 0; });
    return order;
}

// The bare sizing: the widest text of every column, every text measured.
int BareWidest(grid::FlexGrid &g, const std::vector<QStringList> &columns)
{
    const QFontMetrics fm(g.view()->font());
    int widest = 0;
    for (const QStringList &texts : columns)
        for (const QString &t : texts)
            widest = std::max(widest, fm.horizontalAdvance(t));
    return widest;
}

// Sorting and sizing the bound list, each against its bare counterpart.
void MeasureSortAndSize(db::Connection &c, const char *name, int rows, int rounds)
{
    db::Recordset rs;
    std::unique_ptr<grid::FlexGrid> g;
    OpenBindPaint(c, rs, g);
    const QStringList numbers = ColumnTexts(*g, 4);
    const QStringList names = ColumnTexts(*g, 1);
    // Back to the order of the query (编号 ascending) after every sort.
    const auto unsort = [&] { g->SortByColumn(0, grid::SortNumericAscending); };
    // The bars: a sort stays within a small factor of the bare sort (it
    // also reorders the rows: no comparison reads a cell, no step is
    // quadratic); sizing measures a sample, a small part of measuring every
    // text.
    const auto report = [&](const char *what, const bench::Paired &p, const char *bar) {
        bench::PrintRatio(qPrintable(QStringLiteral("%1, %2 rows: %3").arg(QLatin1String(name)).arg(rows).arg(
                              QLatin1String(what))),
                          p, bar);
    };
    std::vector<int> kept;
    report("sort by numbers", bench::RunPaired(
                                  rounds, [&] { kept = BareNumberOrder(numbers); },
                                  [&] { g->SortByColumn(4, grid::SortGenericAscending); }, unsort),
           "<= 5");
    report("sort by texts", bench::RunPaired(
                                rounds, [&] { kept = BareTextOrder(names); },
                                [&] { g->SortByColumn(1, grid::SortGenericDescending); }, unsort),
           "<= 5");
    std::vector<QStringList> columns;
    for (int col = 0; col < g->Cols(); ++col)
        columns.push_back(ColumnTexts(*g, col));
    int widest = 0;
    report("size every column", bench::RunPaired(
                                    rounds, [&] { widest = BareWidest(*g, columns); },
                                    [&] { g->AutoSize(0, g->Cols() - 1); }, unsort),
           "<= 0.1");
    std::fflush(stdout);
}

// Child process: the memory one way of opening takes, in MiB.
int MeasureMemory(const QString &mode, const QString &dialect, const QString &database)
{
    db::ConnectionTarget target;
    if (dialect == QLatin1String("pg")) {
        const QString server = qEnvironmentVariable("VEDARUD_TEST_PG");
        target.dialect = db::Dialect::PostgreSQL;
        target.host = server.section(QLatin1Char(':'), 0, 0);
        target.port = server.section(QLatin1Char(':'), 1, 1).toInt();
        target.user = QStringLiteral("postgres");
    }
    target.database = database;
    db::Connection c;
    if (!c.OpenTarget(target)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(c.ErrorDescription()));
        return 1;
    }
    // Warm the driver and the widgets once, so that only the data counts.
    {
        db::Recordset warm;
        warm.Open(QStringLiteral("SELECT 编号 FROM 大表 WHERE 编号 < 10"), &c);
        grid::FlexGrid g;
        g.DataSource(warm);
        g.show();
        g.grab();
    }
    const double before = bench::ResidentMiB();
    db::Recordset rs;
    std::unique_ptr<grid::FlexGrid> g;
    if (mode == QLatin1String("grid"))
        OpenBindPaint(c, rs, g);
    else
        rs.Open(kQuery, &c);
    std::printf("%.1f\n", bench::ResidentMiB() - before);
    return 0;
}

double ChildMemory(const QString &mode, const QString &dialect, const QString &database)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory"), mode, dialect, database});
    p.waitForFinished(-1);
    return p.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenUnlessSet();
    QApplication app(argc, argv);
    bench::QuietPlatformNotes();
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--memory"))
        return MeasureMemory(args[2], args[3], args[4]);

    std::vector<int> sizes;
    for (int i = 1; i < args.size(); ++i)
        sizes.push_back(args[i].toInt());
    if (sizes.empty())
        sizes = {100000, 1000000};

    std::printf("Baseline: the bare Qt SQL loop over the same query, keeping every value.\n"
                "Measured: Recordset::Open + FlexGrid bound to it + first paint. Medians of paired runs.\n");
    for (db::Dialect dialect : testsupport::Backends()) {
        const char *name = dialect == db::Dialect::SQLite ? "SQLite" : "PostgreSQL";
        for (int rows : sizes) {
            testsupport::TestDatabase t(dialect, false);
            if (!t.ok() || !FillTable(t.connection(), rows) || !bench::AnalyzeTables(t.connection())) {
                std::fprintf(stderr, "%s: cannot make the table: %s %s\n", name, qPrintable(t.error()),
                             qPrintable(t.connection().ErrorDescription()));
                return 1;
            }
            db::Connection &c = t.connection();
            const int rounds = rows > 200000 ? 3 : 7;
            const bench::Paired p = bench::RunPaired(
                rounds, [&] { bench::BareQuery(c, kQuery, 10); },
                [&] {
                    db::Recordset rs;
                    std::unique_ptr<grid::FlexGrid> g;
                    OpenBindPaint(c, rs, g);
                });
            const QString what = QStringLiteral("%1, %2 rows: open -> first paint").arg(QLatin1String(name)).arg(rows);
            bench::PrintRatio(qPrintable(what), p, "<= 1.2");
            MeasureSortAndSize(c, name, rows, rounds);

            const QString d = dialect == db::Dialect::SQLite ? QStringLiteral("sqlite") : QStringLiteral("pg");
            const double alone = ChildMemory(QStringLiteral("recordset"), d, t.target().database);
            const double bound = ChildMemory(QStringLiteral("grid"), d, t.target().database);
            std::printf("%-58s %9.1f MiB vs %9.1f MiB  ratio %.2f  (bar <= 1.25)\n",
                        qPrintable(QStringLiteral("%1, %2 rows: memory, bound grid vs recordset alone")
                                       .arg(QLatin1String(name))
                                       .arg(rows)),
                        bound, alone, alone > 0 ? bound / alone : 0.0);
            std::fflush(stdout);
        }
    }
    return 0;
}
