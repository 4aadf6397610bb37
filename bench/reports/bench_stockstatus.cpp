// "库存状况" over 100,000 stock rows: the window's open, a category click
// and a search; and "单据总汇" over 1,000,000 document lines. Each against
// bare Qt: the same statement read by a plain QSqlQuery loop into a
// QTableView, shown and painted (PostgreSQL tables ANALYZEd first). Then
// the movement probe and list of one goods over those lines. Per backend
// (PostgreSQL when VEDARUD_TEST_PG names a server). Run by hand:
//   build/bin/bench_stockstatus [stock rows] [documents]

#include "bench/baretable.h"
#include "bench/benchdocuments.h"
#include "bench/benchstock.h"
#include "bench/benchsupport.h"
#include "components/db/recordset.h"
#include "components/grid/flexgrid.h"
#include "components/report/report.h"
#include "components/report/viewer.h"
#include "database/procedures.h"
#include "reports/goodsmovement.h"
#include "reports/reporthosting.h"
#include "reports/stockstatus.h"
#include "reports/summaries.h"
#include "services/connectionsettings.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTreeWidget>

#include <cstdio>

namespace {

// Times the window's open with a new window in each round, then keeps one window for the category
// click and the search. In each pair both sides get the same user and the same filter value, so
// the ratio shows what the window adds to the bare statement.
void RunStock(db::Dialect dialect, int stockRows)
{
    testsupport::TestDatabase t(dialect);
    if (!bench::OpenStockWorld(t, stockRows))
        return;
    const QString user = QStringLiteral("1000001");
    std::printf("%s: %d stock rows; baseline: the same statement through a bare QSqlQuery loop into a "
                "QTableView, shown and painted\n",
                testsupport::BackendName(dialect).c_str(), stockRows);
    // The report is started before show(), and grab() forces the painting inside the measured
    // round. The window is destroyed at the end of the lambda, so no round reuses rows loaded by
    // an earlier one.
    bench::PrintRatio("open (window shown and painted)",
                      bench::RunPaired(5, bench::BareOpenRun(MainConnection, StockStatusQuery(user)), [] {
                          StockStatusWindow w;
                          w.StartStockStatusReport();
                          w.show();
                          w.grab();
                      }),
                      "1.2");
    StockStatusWindow window;
    window.StartStockStatusReport();
    window.show();
    window.grab();
    // Picked by position: the fourth child of the first top-level node. Its code is read from the
    // item itself, so the bare statement filters by the category that the window is told to show,
    // even if the categories are numbered differently.
    QTreeWidgetItem *category = window.tree()->topLevelItem(0)->child(3);
    const int code = category->data(0, Qt::UserRole).toInt();
    bench::BareTable table;
    // Binds the shared bare table and the connection, leaving only the statement to vary. The
    // table lives across the rounds just as `window` does, so neither side pays for building a
    // view.
    const auto relist = [&](const QString &sql) { return bench::BareRelistRun(table, MainConnection, sql); };
    bench::PrintRatio("category click", bench::RunPaired(5, relist(StockStatusCategoryQuery(user, code)), [&] {
                          window.FilterStockStatusByCategory(category);
                          window.grab();
                      }),
                      "1.2");
    const QString typed = QStringLiteral("kcwp12");
    bench::PrintRatio("search", bench::RunPaired(5, relist(StockStatusSearchQuery(user, typed)), [&] {
                          window.SearchStockStatus(typed);
                          window.grab();
                      }),
                      "1.2");
    // The connection and its settings are globals. Closing the one and resetting the other keeps
    // this database's values from reaching the next run, which opens a different one.
    MainConnection.Close();
    ConnectionSettings = ConnectionSettingsData();
}

// Works on a test database of its own, filled with documents instead of stock rows. The summary is
// compared with a bare reading; the movement queries after it have no counterpart and are printed
// as plain times.
void RunSummary(db::Dialect dialect, int documents)
{
    testsupport::TestDatabase t(dialect);
    if (!t.ok() || !bench::FillDocuments(t.connection(), documents) || !MainConnection.OpenTarget(t.target())) {
        std::fprintf(stderr, "%s: setup failed: %s\n", testsupport::BackendName(dialect).c_str(),
                     qPrintable(t.ok() ? t.connection().ErrorDescription() : t.error()));
        return;
    }
    bench::SetUpStockReports(t);
    // Default criteria match a window whose fields nobody has filled in, which is how the window
    // below is left. Setting a field there without changing this statement would make the two
    // sides do different work.
    const QString sql = DocumentSummaryQuery(DocumentSummaryCriteria(), QStringLiteral("1000001"));
    std::printf("%s: 单据总汇 over %d lines\n", testsupport::BackendName(dialect).c_str(),
                documents * bench::kLinesPerDocument);
    // Shown before the timing starts, so the rounds cover building the query, loading and
    // repainting, but not opening the window.
    DocumentSummaryWindow window;
    window.show();
    bench::BareTable table;
    bench::PrintRatio("query without criteria",
                      bench::RunPaired(
                          5, bench::BareRelistRun(table, MainConnection, sql),
                          [&] {
                              window.BuildDocumentSummaryQuery();
                              window.grab();
                          }),
                      "1.2");
    std::printf("  %d groups\n", window.summaryGrid()->Rows() - 1);

    // The movement probe and list of one goods (IX_库房明细_商品编号).
    const QString goods = QStringLiteral("13000042");
    const QDate from(2024, 1, 1), to(2024, 12, 31);
    // Both pairs must deduce to the same type, const char* with QString, or the braces would not
    // form a list to loop over; hence QString() and not a bare literal in the second.
    for (const auto &[what, top] : {std::pair{"movement probe (top 1)", QStringLiteral("top 1")},
                                    std::pair{"movement list", QString()}}) {
        const QString movement = GoodsMovementQuery(goods, from, to, QStringLiteral("1000001"), top);
        db::Recordset rs;
        // The same recordset is reopened five times, and the row count printed is that of the last
        // opening. The median keeps one slow first reading from deciding the result: 9, 4, 5, 4
        // and 6 ms give 5 ms.
        std::vector<double> times;
        for (int i = 0; i < 5; ++i)
            times.push_back(bench::TimeMs([&] { rs.Open(movement, &MainConnection); }));
        std::printf("  %-26s %8.1f ms  (%d rows)\n", what, bench::Median(times), rs.RecordCount());
    }
    MainConnection.Close();
    ConnectionSettings = ConnectionSettingsData();
}

} // namespace

// Both arguments are optional and have lower bounds: text that is not a number reads as 0 and
// becomes 100 stock rows or 10 documents. For each backend the stock run finishes and closes
// MainConnection before the summary run opens it again.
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
