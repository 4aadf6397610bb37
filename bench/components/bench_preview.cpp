// The print preview of "库存状况" (template Stock_I.grf) over 100,000 stock
// rows, as 打印列表 opens it:
//  - the first page shown (the preview window opened over the report's
//    records, up to its first page painted) against the layout of page 1
//    alone (the same page laid out from its own records), medians of paired
//    rounds;
//  - from PrintPreview (the report run again, as 打印列表 does) to the first
//    page painted;
//  - every page found while the window stays open: how long, how many pages,
//    and the longest time the window did not answer meanwhile;
//  - the heap the open preview holds (every page found, first and last page
//    shown) against the heap of the report's records.
// SQLite, and PostgreSQL when VEDARUD_TEST_PG is set. Run by hand:
//   build/bin/bench_preview [stock rows]      (default 100000)

#include "bench/benchstock.h"
#include "bench/benchsupport.h"
#include "components/report/layout.h"
#include "components/report/preview.h"
#include "components/report/report.h"
#include "database/procedures.h"
#include "reports/reporthosting.h"
#include "reports/stockstatus.h"
#include "services/dataaccess.h"

#include <QApplication>
#include <QElapsedTimer>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Heap in use, in MiB (what is allocated and not freed, wherever it lies).
double HeapMiB()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

report::PrintPreviewWindow *OpenPreview(report::Report &r)
{
    return dynamic_cast<report::PrintPreviewWindow *>(r.PreviewWindow());
}

// Lets the window's events run until its first page is painted.
bool WaitForFirstPage(report::PrintPreviewWindow *w)
{
    QElapsedTimer limit;
    limit.start();
    while (w && w->PaintedPages() == 0 && limit.elapsed() < 60000)
        QCoreApplication::processEvents();
    return w && w->PaintedPages() > 0;
}

void ClosePreview(report::Report &r)
{
    r.SetPreviewWindow(nullptr);
    QCoreApplication::processEvents();
}

void Run(db::Dialect dialect, int stockRows)
{
    testsupport::TestDatabase t(dialect);
    if (!bench::OpenStockWorld(t, stockRows))
        return;

    report::Report r;
    LoadReportTemplate(r, ReportTemplatePath(QStringLiteral("Stock_I.grf")));
    SetReportConnectionAndQuery(r, BuildConnectionString(), StockStatusQuery(QStringLiteral("1000001")));
    const double heapBeforeRun = HeapMiB();
    if (!r.Generate()) {
        std::fprintf(stderr, "the report did not run\n");
        return;
    }
    const double recordsMiB = HeapMiB() - heapBeforeRun;

    // Page 1 alone: its own records laid out.
    const report::ReportRecordset &rs = r.DetailGrid().Recordset();
    QStringList names;
    for (int i = 0; i < rs.FieldCount(); ++i)
        names << rs.FieldName(i);
    std::vector<QStringList> firstPage;
    {
        std::unique_ptr<report::PageStream> probe = r.PageSource();
        probe->FindNextPage();
        const int end = probe->KnownPages() > 1 ? probe->FirstRecordOf(1) : probe->RecordCount();
        firstPage.assign(rs.Records().begin(), rs.Records().begin() + end);
    }
    std::printf("%s: %d stock rows, %zu records on page 1; baseline: page 1 laid out from its own records\n",
                testsupport::BackendName(dialect).c_str(), rs.RecordCount(), firstPage.size());

    const bench::Paired first = bench::RunPaired(
        7, [&] { (void)report::LayoutReport(r.Model(), names, firstPage); },
        [&] {
            report::ShowPreview(r, false);
            WaitForFirstPage(OpenPreview(r));
        },
        [&] { ClosePreview(r); });
    bench::PrintRatio("first page shown vs layout of page 1 alone", first, "<= 10");

    // 打印列表: the report is run again, then shown.
    std::vector<double> road;
    for (int i = 0; i < 5; ++i) {
        road.push_back(bench::TimeMs([&] {
            r.PrintPreview(false);
            WaitForFirstPage(OpenPreview(r));
        }));
        ClosePreview(r);
    }
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i)
        runs.push_back(bench::TimeMs([&] { r.Generate(); }));
    std::printf("  PrintPreview (report run again) to the first page: %.1f ms (bar <= 1500 ms); the run alone %.1f ms\n",
                bench::Median(road), bench::Median(runs));

    // Every page found while the window answers; then the last page shown.
    const double heapBeforePreview = HeapMiB();
    QElapsedTimer all;
    all.start();
    report::ShowPreview(r, false);
    report::PrintPreviewWindow *w = OpenPreview(r);
    WaitForFirstPage(w);
    qint64 longest = 0;
    while (w && !w->Complete() && all.elapsed() < 600000) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents();
        longest = std::max(longest, turn.elapsed());
    }
    const qint64 allMs = all.elapsed();
    if (w) {
        w->GoToPage(w->KnownPages());
        w->grab();
    }
    const double previewMiB = HeapMiB() - heapBeforePreview;
    std::printf("  every page found in %lld ms: %d pages; the window answered within %lld ms throughout\n",
                static_cast<long long>(allMs), w ? w->KnownPages() : 0, static_cast<long long>(longest));
    std::printf("%-58s %9.1f MiB vs %9.1f MiB  ratio %.2f  (bar <= 2)\n",
                "  heap of the open preview vs the report's records", previewMiB, recordsMiB,
                recordsMiB > 0 ? previewMiB / recordsMiB : 0.0);
    ClosePreview(r);
    MainConnection.Close();
    ConnectionSettings = ConnectionSettingsData();
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenUnlessSet();
    QApplication app(argc, argv);
    bench::QuietPlatformNotes();
    RegisterDatabaseProcedures();
    const int stockRows = argc > 1 ? std::max(100, std::atoi(argv[1])) : 100000;
    for (const db::Dialect dialect : testsupport::Backends())
        Run(dialect, stockRows);
    return 0;
}
