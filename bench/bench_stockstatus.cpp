// "库存状况" over 100,000 stock rows: the window's open, a category click
// and a search, each against the bare run of the same statement in a
// display viewer with the same template (the query plus the viewer's table
// fill); and the "单据总汇" statement over 1,000,000 document lines against
// the bare open plus the grid bind of the same statement, with the movement
// probe and list of one goods over those lines. Per backend
// (PostgreSQL when VEDARUD_TEST_PG names a server). Run by hand:
//   build/bin/bench_stockstatus [stock rows] [documents]

#include "bench/benchdocuments.h"
#include "bench/benchsupport.h"
#include "components/db/recordset.h"
#include "components/grid/flexgrid.h"
#include "components/report/report.h"
#include "components/report/viewer.h"
#include "core/connectionsettings.h"
#include "core/dataaccess.h"
#include "core/loginrecord.h"
#include "database/procedures.h"
#include "reports/goodsmovement.h"
#include "reports/reporthosting.h"
#include "reports/stockstatus.h"
#include "reports/summaries.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTreeWidget>

#include <cstdio>

namespace {

// Categories get the codes 20 to 29, and goods g belongs to category 20 + g % 10, which makes 100
// goods in each.
constexpr int kCategories = 10;
constexpr int kGoods = 1000;
// 1,000 goods in 2 warehouses with 50 batches make 100,000 rows, which is the default size and
// also the most FillStock can produce.
constexpr int kBatches = 50; // per goods and warehouse

// Inserts categories, then goods, then stock rows, so that each row refers to codes already
// present. Goods 12 becomes 14000012 with the short name kcwp12 in category 22.
bool FillStock(db::Connection &c, int stockRows)
{
    QStringList categories;
    for (int k = 0; k < kCategories; ++k)
        categories << QStringLiteral("('%1', '分类%1', 0, '0')").arg(20 + k);
    if (!bench::Exec(c, QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 级别, 上级) VALUES ") + categories.join(',')))
        return false;
    QStringList goods;
    for (int g = 0; g < kGoods; ++g)
        goods << QStringLiteral("('14%1', '库存物品%2', 'kcwp%2', '盒', 1, '%3', 0)")
                     .arg(g, 6, 10, QLatin1Char('0'))
                     .arg(g)
                     .arg(20 + g % kCategories);
    if (!bench::Exec(c, QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 简称, 单位, 级别, 上级, 隐藏) VALUES ")
                            + goods.join(',')))
        return false;
    const bool transaction = c.BeginTrans();
    QStringList rows;
    int made = 0;
    // All three loops test made, so the fill stops exactly at stockRows. With 150 rows, goods 0
    // fills both warehouses and goods 1 only the 50 batches of 80001.
    for (int g = 0; g < kGoods && made < stockRows; ++g)
        for (int w = 1; w <= 2 && made < stockRows; ++w)
            for (int b = 0; b < kBatches && made < stockRows; ++b, ++made) {
                rows << QStringLiteral("('20001', '8000%1', '14%2', 'B%3', %4, 2.5)")
                            .arg(w)
                            .arg(g, 6, 10, QLatin1Char('0'))
                            .arg(b)
                            .arg(1 + b % 7);
                // Rows are sent in statements of 1,000, and the list is cleared after each so that
                // no row is sent twice.
                if (rows.size() == 1000) {
                    if (!bench::Exec(c, QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, "
                                                       "单价) VALUES ")
                                            + rows.join(',')))
                        return false;
                    rows.clear();
                }
            }
    // Sends the remainder: 2,500 rows leave 500 for this statement. The test for an empty list
    // avoids a VALUES clause without rows, which is invalid SQL.
    if (!rows.isEmpty()
        && !bench::Exec(c, QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES ")
                               + rows.join(',')))
        return false;
    return !transaction || c.CommitTrans();
}

// The baselines: the same template and statement in a display viewer. The
// open makes its report (and so its connection) anew, as the window does;
// a later run reuses one, as the window's filter and search do.
std::function<void()> BareViewer(const QString &sql)
{
    // The report is declared before the viewer that receives its address, so the viewer is
    // destroyed first and never points to a dead report.
    return [sql] {
        report::Report r;
        LoadReportTemplate(r, ReportTemplatePath(QStringLiteral("Stock_I.grf")));
        SetReportConnectionAndQuery(r, BuildConnectionString(), sql);
        report::DisplayViewer viewer;
        viewer.SetReport(&r);
        viewer.Start();
    };
}

// The viewer holds the address of the report member, and the functions from run() hold this
// object's address. The object must therefore stay in place and outlive them, and report has to
// remain declared before viewer.
struct BareRerun {
    report::Report report;
    report::DisplayViewer viewer;
    BareRerun()
    {
        LoadReportTemplate(report, ReportTemplatePath(QStringLiteral("Stock_I.grf")));
        // The query is left empty here because run() sets the statement before every refresh.
        SetReportConnectionAndQuery(report, BuildConnectionString(), QString());
        viewer.SetReport(&report);
    }
    std::function<void()> run(const QString &sql)
    {
        return [this, sql] {
            // The new statement must be in place before Refresh, which runs the report again on
            // the connection already set up.
            report.DetailGrid().Recordset().SetQuerySQL(sql);
            viewer.Refresh();
        };
    }
};

// Points the global settings, the report folder and the login record at the test database. The
// bare viewers take their connection string from these settings, so this has to run before any of
// them is built.
void Setup(db::Dialect dialect, testsupport::TestDatabase &t)
{
    const db::ConnectionTarget &target = t.target();
    // For SQLite only the database name is filled in. Otherwise host and port are joined by a
    // comma, as in dbhost,5432.
    if (dialect == db::Dialect::SQLite)
        ConnectionSettings = {QString(), QString(), QString(), QStringLiteral("vedarud")};
    else
        ConnectionSettings = {target.host + QLatin1Char(',') + QString::number(target.port), target.user,
                              target.password, target.database};
    // QFile::copy creates no folders, so the target folder must exist first.
    QDir(t.folder()).mkpath(QStringLiteral("Reports"));
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Reports/Stock_I.grf"),
                t.folder() + QStringLiteral("/Reports/Stock_I.grf"));
    登录信息.员工 = {QStringLiteral("1000001"), QStringLiteral("张三")};
    登录信息.公司 = {QStringLiteral("20001"), QStringLiteral("总公司")};
}

// Measures the stock window in a database of its own. The checks run from left to right, so the
// fixture's connection is used only once the fixture is known to be up.
void RunStock(db::Dialect dialect, int stockRows)
{
    testsupport::TestDatabase t(dialect);
    if (!t.ok() || !bench::FillPeopleAndWarehouses(t.connection()) || !FillStock(t.connection(), stockRows)
        || !MainConnection.OpenTarget(t.target())) {
        std::fprintf(stderr, "%s: setup failed: %s\n", testsupport::BackendName(dialect).c_str(),
                     qPrintable(t.ok() ? t.connection().ErrorDescription() : t.error()));
        return;
    }
    Setup(dialect, t);
    const QString user = QStringLiteral("1000001");
    std::printf("%s: %d stock rows\n", testsupport::BackendName(dialect).c_str(), stockRows);
    // Timed once, on MainConnection and without a viewer, to show how much of the figures below is
    // the statement alone.
    const double bareOpen = bench::TimeMs([&] {
        db::Recordset rs;
        rs.Open(StockStatusQuery(user), &MainConnection);
    });
    std::printf("  (bare Recordset::Open of the statement: %.1f ms)\n", bareOpen);

    // Both sides start from nothing in each round: a new report and viewer against a new window.
    bench::PrintRatio("open", bench::RunPaired(5, BareViewer(StockStatusQuery(user)), [] {
                          StockStatusWindow w;
                          w.StartStockStatusReport();
                      }),
                      "1.2");
    StockStatusWindow window;
    window.StartStockStatusReport();
    // Takes the fourth category of the tree. Its code is read from the node itself, so that the
    // baseline filters by the same category as the click.
    QTreeWidgetItem *category = window.tree()->topLevelItem(0)->child(3);
    const int code = category->data(0, Qt::UserRole).toInt();
    // One report and viewer serve both the category and the search baseline, as the one window
    // does on the other side.
    BareRerun bare;
    bench::PrintRatio("category click", bench::RunPaired(5, bare.run(StockStatusCategoryQuery(user, code)), [&] {
                          window.FilterStockStatusByCategory(category);
                      }),
                      "1.2");
    // This text begins the short names of goods 12 and 120 to 129, so 11 goods carry it, with
    // 1,100 stock rows at the default size.
    const QString typed = QStringLiteral("kcwp12");
    bench::PrintRatio("search", bench::RunPaired(5, bare.run(StockStatusSearchQuery(user, typed)), [&] {
                          window.SearchStockStatus(typed);
                      }),
                      "1.2");
    // Connection and settings are global, so both are reset before the next run sets up another
    // database.
    MainConnection.Close();
    ConnectionSettings = ConnectionSettingsData();
}

// Uses a second test database, filled with documents instead of stock rows, and measures the
// summary and then the movements of one goods.
void RunSummary(db::Dialect dialect, int documents)
{
    testsupport::TestDatabase t(dialect);
    if (!t.ok() || !bench::FillDocuments(t.connection(), documents) || !MainConnection.OpenTarget(t.target())) {
        std::fprintf(stderr, "%s: setup failed: %s\n", testsupport::BackendName(dialect).c_str(),
                     qPrintable(t.ok() ? t.connection().ErrorDescription() : t.error()));
        return;
    }
    Setup(dialect, t);
    const QString sql = DocumentSummaryQuery(DocumentSummaryCriteria(), QStringLiteral("1000001"));
    std::printf("%s: 单据总汇 over %d lines\n", testsupport::BackendName(dialect).c_str(),
                documents * bench::kLinesPerDocument);
    // Built outside the timed part, so the rounds measure only the query and the filling of its
    // grid, while the baseline creates a new grid each time.
    DocumentSummaryWindow window;
    bench::PrintRatio("query without criteria",
                      bench::RunPaired(
                          3,
                          [&] {
                              db::Recordset rs;
                              rs.Open(sql, &MainConnection);
                              grid::FlexGrid grid;
                              grid.DataSource(rs);
                          },
                          [&] { window.BuildDocumentSummaryQuery(); }),
                      "1.2");
    std::printf("  %d groups\n", window.summaryGrid()->Rows() - 1);

    // The movement probe and list of one goods (IX_库房明细_商品编号).
    const QString goods = QStringLiteral("13000042");
    const QDate from(2024, 1, 1), to(2024, 12, 31);
    // The two passes differ only in the last argument of the query: the first asks for a single
    // row, the second has no limit.
    for (const auto &[what, top] : {std::pair{"movement probe (top 1)", QStringLiteral("top 1")},
                                    std::pair{"movement list", QString()}}) {
        const QString movement = GoodsMovementQuery(goods, from, to, QStringLiteral("1000001"), top);
        // Declared outside the loop, so the row count of the last open is still there to be
        // printed.
        db::Recordset rs;
        std::vector<double> times;
        for (int i = 0; i < 5; ++i)
            times.push_back(bench::TimeMs([&] { rs.Open(movement, &MainConnection); }));
        std::printf("  %-26s %8.1f ms  (%d rows)\n", what, bench::Median(times), rs.RecordCount());
    }
    MainConnection.Close();
    ConnectionSettings = ConnectionSettingsData();
}

} // namespace

// The arguments are independent, with floors of 100 stock rows and 10 documents. The platform is
// chosen before QApplication is constructed, because Qt reads it there.
int main(int argc, char **argv)
{
    bench::OffscreenUnlessSet();
    QApplication app(argc, argv);
    bench::QuietPlatformNotes();
    RegisterDatabaseProcedures();
    const int stockRows = argc > 1 ? std::max(100, atoi(argv[1])) : 100000;
    const int documents = argc > 2 ? std::max(10, atoi(argv[2])) : 100000;
    for (const db::Dialect dialect : testsupport::Backends()) {
        RunStock(dialect, stockRows);
        RunSummary(dialect, documents);
    }
    return 0;
}
