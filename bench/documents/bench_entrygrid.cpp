// Picking goods into a stock-in window: the time one picked line takes
// (merge check, new row, line amount, totals, column widths) at line 1 and
// at line 1,000 of the grid. A per-line cost that grows with the lines shows
// as a ratio above 1. Run by hand:
//   build/bin/bench_entrygrid [lines]

#include "bench/benchsupport.h"
#include "components/ui/messagebox.h"
#include "components/ui/windowregistry.h"
#include "database/procedures.h"
#include "documents/documentwindows.h"
#include "documents/entrywindow.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "tests/support/testdb.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    bench::OffscreenUnlessSet();
    QApplication app(argc, argv);
    bench::QuietPlatformNotes();
    RegisterDatabaseProcedures();
    const int lines = argc > 1 ? qMax(20, atoi(argv[1])) : 1000;

    testsupport::TestDatabase t(db::Dialect::SQLite);
    if (!t.ok() || !MainConnection.OpenTarget(t.target())) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(t.error()));
        return 1;
    }
    登录信息.员工 = {QStringLiteral("1000002"), QStringLiteral("张三")};
    登录信息.公司 = {QStringLiteral("20001"), QStringLiteral("总公司")};
    RegisterDocumentWindows();
    ui::SetModalStyle(ui::ModalStyle::NonBlocking);

    const auto picked = [](int i) {
        return QStringList{QStringLiteral("13%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i),
                           QStringLiteral("规格"), QStringLiteral("盒"), QString::number(10 + i % 90) + QStringLiteral(".5"),
                           QStringLiteral("产地"), QString(), QString::number(1 + i % 9), QStringLiteral("备注")};
    };
    // Each round fills a new window with `lines` picks and times every pick.
    std::vector<double> first, last;
    for (int round = 0; round < 5; ++round) {
        auto *w = qobject_cast<EntryWindow *>(ui::OpenWindow(QStringLiteral("StockInWindow")).window.data());
        if (!w) {
            std::fprintf(stderr, "no stock-in window\n");
            return 1;
        }
        for (int i = 1; i <= lines; ++i) {
            const double ms = bench::TimeMs([&] { w->AddPickedGoodsRow(picked(i)); });
            if (i <= 10)
                first.push_back(ms);
            else if (i > lines - 10)
                last.push_back(ms);
        }
        w->close();
        ui::UnloadWindow(QStringLiteral("StockInWindow"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const bench::Paired p{bench::Median(first), bench::Median(last)};
    std::printf("Baseline: a picked line at line 1-10 of the grid. Measured: at line %d-%d. Medians of 5 windows.\n",
                lines - 9, lines);
    bench::PrintRatio(qPrintable(QStringLiteral("stock-in, time per picked line at line %1").arg(lines)), p,
                      "constant per line, ~1");
    MainConnection.Close();
    return 0;
}
