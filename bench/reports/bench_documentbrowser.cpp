// The document browser "单据查询" over 100,000 documents with 1,000,000
// lines: the window's open, a tree click and a search against bare Qt (the
// same statement read by a plain QSqlQuery loop into a QTableView, shown
// and painted; medians of paired rounds; PostgreSQL tables ANALYZEd first);
// 全部汇总 over the listed documents; and the reversal of a 100-line
// document. Per backend (PostgreSQL when VEDARUD_TEST_PG names a server).
// Run by hand:
//   build/bin/bench_documentbrowser [documents]   (10 lines each)

#include "bench/baretable.h"
#include "bench/benchdocuments.h"
#include "bench/benchsupport.h"
#include "components/db/recordset.h"
#include "components/grid/flexgrid.h"
#include "database/procedures.h"
#include "documents/stockposting.h"
#include "reports/documentbrowser.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// With an odd number of rounds the median falls on a measured round instead of between two.
constexpr int kRounds = 9;

// Keeps the shortest of the runs, the one least disturbed by other work on the machine: 12, 9 and
// 11 ms give 9 ms. -1 marks that nothing has been measured yet and is also the answer when `runs`
// is zero.
qint64 Best(const std::function<void()> &fn, int runs = 5)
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

// Fills a test database through its own connection, then opens the global MainConnection on the
// same target, which the bare runs and the later statements use. The read-only measurements come
// first; the stock-in is added after them, so it does not change the lists being timed. A failed
// setup is reported and ends this backend only.
void Run(db::Dialect dialect, int documents)
{
    testsupport::TestDatabase t(dialect);
    if (!t.ok() || !bench::FillDocuments(t.connection(), documents) || !MainConnection.OpenTarget(t.target())) {
        std::fprintf(stderr, "%s: setup failed: %s\n", testsupport::BackendName(dialect).c_str(),
                     qPrintable(t.ok() ? t.connection().ErrorDescription() : t.error()));
        return;
    }
    登录信息.员工 = {QStringLiteral("1000001"), QStringLiteral("张三")};
    登录信息.公司 = {QStringLiteral("20001"), QStringLiteral("总公司")};
    DocumentListCriteria criteria;
    criteria.start = QDate(2024, 1, 1);
    criteria.end = QDate(2024, 12, 31);
    criteria.warehouse = QStringLiteral("-1");
    criteria.group = 1;

    // Each list against its bare open + bind, in paired rounds (medians).
    const QString list = DocumentListQuery(criteria, DocumentListKind::Browser);
    // Each round builds a new window, so construction and loading are part of the time. grab()
    // renders the widget into a pixmap at once; without it painting would wait for an event loop
    // that is never run here.
    const bench::Paired open = bench::RunPaired(kRounds, bench::BareOpenRun(MainConnection, list), [&criteria] {
        DocumentListWindow w(DocumentListKind::Browser, criteria);
        w.show();
        w.grab();
    });

    // One window, opened outside the timing, serves both the tree click and the search, so those
    // two measure reloading a list and not opening a window.
    DocumentListWindow window(DocumentListKind::Browser, criteria);
    window.show();
    window.grab();
    const int listed = window.listGrid()->Rows() - 1;
    // The node is picked by position. If the order of the tree changes, the window would list
    // other documents than the bare side's `processed` statement and the ratio would compare
    // different work; child() returns null for a position that does not exist.
    QTreeWidgetItem *outbound = window.tree()->topLevelItem(0)->child(2)->child(0); // 出库单据 › 已处理
    bench::BareTable table;
    const QString processed = DocumentListQuery(criteria, DocumentListKind::Browser, 2, DocumentState::Processed);
    const bench::Paired tree = bench::RunPaired(kRounds, bench::BareRelistRun(table, MainConnection, processed), [&] {
        window.LoadDocumentListNode(outbound);
        window.grab();
    });
    // Not a whole number but the common start of the hundred numbers D0001200 to D0001299, in the
    // seven-digit form used below.
    const QString typed = QStringLiteral("D00012");
    const QString found = DocumentSearchQuery(DocumentListKind::Browser, typed);
    const bench::Paired search = bench::RunPaired(kRounds, bench::BareRelistRun(table, MainConnection, found), [&] {
        window.SearchDocumentsByNumber(typed);
        window.grab();
    });

    // Takes every second document: with 10 documents the list is D0000000, D0000002 and so on to
    // D0000008, five in all.
    QStringList numbers;
    for (int d = 0; d < documents; d += 2)
        numbers << QStringLiteral("D%1").arg(d, 7, 10, QLatin1Char('0'));
    const qint64 tSummary = Best(
        [&] {
            db::Recordset rs;
            rs.Open(DocumentGoodsSummaryQuery(numbers), &MainConnection);
        },
        3);

    // A 100-line stock-in, posted, then reversed in a transaction.
    QStringList lines;
    for (int l = 0; l < 100; ++l)
        lines << QStringLiteral("('R0000001', '20001', '80001', '13%1', 5, 2, 1, 'B%2')")
                     .arg(l % bench::kDocumentGoods, 6, 10, QLatin1Char('0'))
                     .arg(l);
    bench::Exec(MainConnection, QStringLiteral("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, 单据类型, 状态) "
                                        "VALUES ('R0000001', '1000001', '80001', '2024-01-01', '2024-01-01', 1, 1)"));
    bench::Exec(MainConnection, QStringLiteral("INSERT INTO 库房明细 (单据编号, 店面编号, 仓库编号, 商品编号, 数量, 单价, "
                                        "单据类型, 发票号) VALUES ")
                             + lines.join(','));
    // The posting is committed before the clock starts: the reversal needs a posted document to
    // undo, and the posting must not count towards its time.
    MainConnection.BeginTrans();
    PostStoredDocumentLines(QStringLiteral("R0000001"));
    MainConnection.CommitTrans();
    // Timed in a single run, since the reversal changes the very document it works on. Begin and
    // commit lie inside the measurement, so the cost of making the change durable is included.
    QElapsedTimer reversal;
    reversal.start();
    MainConnection.BeginTrans();
    const int reversed = RunReverseDocumentProcedure(QStringLiteral("R0000001"));
    MainConnection.CommitTrans();
    const qint64 tReverse = reversal.nsecsElapsed();
    // MainConnection outlives this function while the test database `t` does not, so it is closed
    // before `t` is destroyed and before the next backend opens it.
    MainConnection.Close();

    const std::string name = testsupport::BackendName(dialect);
    std::printf("%s: %d documents, %d lines; %d listed\n", name.c_str(), documents, documents * bench::kLinesPerDocument,
                listed);
    bench::PrintRatio("  window open vs bare QTableView", open, "<= 1.2");
    bench::PrintRatio("  tree click vs bare QTableView", tree, "<= 1.2");
    bench::PrintRatio("  search vs bare QTableView", search, "<= 1.2");
    std::printf("  全部汇总 (%lld documents):    %8.1f ms\n", qlonglong(numbers.size()), tSummary / 1e6);
    std::printf("  100-line reversal:           %8.1f ms  (answer %d)\n", tReverse / 1e6, reversed);
}

} // namespace

// The platform choice has to come before QApplication, whose constructor loads the platform
// plugin. A document count that is not a number reads as 0 and is raised to 10. The exit code is 0
// whatever the ratios are: the figures are for reading, not a pass or fail.
int main(int argc, char **argv)
{
    bench::OffscreenUnlessSet();
    QApplication app(argc, argv);
    bench::QuietPlatformNotes();
    RegisterDatabaseProcedures();
    const int documents = argc > 1 ? std::max(10, atoi(argv[1])) : 100000;
    for (const db::Dialect dialect : testsupport::Backends())
        Run(dialect, documents);
    return 0;
}
