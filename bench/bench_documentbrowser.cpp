// The document browser "单据查询" over 100,000 documents with 1,000,000
// lines: the window's open, a tree click and a search against the bare
// recordset open plus the grid bind of the same statement (medians of paired
// rounds); 全部汇总 over the listed documents; and the reversal of a 100-line
// document. Per
// backend (PostgreSQL when VEDARUD_TEST_PG names a server). Run by hand:
//   build/bin/bench_documentbrowser [documents]   (10 lines each)

#include "bench/benchsupport.h"
#include "components/db/recordset.h"
#include "components/grid/flexgrid.h"
#include "core/dataaccess.h"
#include "core/loginrecord.h"
#include "database/procedures.h"
#include "documents/stockposting.h"
#include "reports/documentbrowser.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The fill loop and the printed line total both use this constant, so the reported number of lines
// follows a change here.
constexpr int kLinesPerDocument = 10;
// Goods codes run from 13000000 to 13000099. Document lines and reversal lines pick their goods
// modulo this count, so they refer only to goods that Fill has inserted.
constexpr int kGoods = 100;
constexpr int kRounds = 9;

// The echoed statement is cut to 300 characters because a batch insert here can carry 5,000 rows.
bool Exec(db::Connection &c, const QString &sql)
{
    if (c.ExecNative(sql))
        return true;
    std::fprintf(stderr, "%s\n%s\n", qPrintable(sql.left(300)), qPrintable(c.ErrorDescription()));
    return false;
}

// Inserts the employee, warehouses, view rights and goods before the documents that refer to them,
// and gives up with false at the first failing statement. The employee code 1000001 has to match
// the one Run puts in the login record.
bool Fill(db::Connection &c, int documents)
{
    if (!Exec(c, QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 店面编号, 权限, 离职, 允许登录) VALUES "
                                "('1000001', '张三', '20001', '37$94$95', 0, 1)"))
        || !Exec(c, QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES ('80001', '主仓'), ('80002', '副仓')"))
        || !Exec(c, QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80001', '1000001'), "
                                   "('80002', '1000001')")))
        return false;
    QStringList rows;
    for (int g = 0; g < kGoods; ++g)
        rows << QStringLiteral("('13%1', '物品%2', '盒', 1, 0)").arg(g, 6, 10, QLatin1Char('0')).arg(g);
    if (!Exec(c, QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 单位, 级别, 隐藏) VALUES ") + rows.join(',')))
        return false;
    // If no transaction could be started the rows still go in, and the return at the end then
    // skips the commit.
    const bool transaction = c.BeginTrans();
    // Each pass writes up to 500 headers and their lines as two statements, and std::min cuts the
    // last one short: 1,200 documents go in as 500, 500 and 200.
    for (int first = 0; first < documents; first += 500) {
        QStringList headers, lines;
        for (int d = first; d < std::min(documents, first + 500); ++d) {
            // The parity of d decides type, warehouse and sign of the quantity together. Document
            // 7 becomes D0000007 of 2024-01-08, type 2, warehouse 80002, state 1, with quantities
            // of -3.
            const int type = d % 2 ? 2 : 1;
            const QString number = QStringLiteral("D%1").arg(d, 7, 10, QLatin1Char('0'));
            // 2024 has 366 days, so the remainder reaches every day of the year and document 366
            // starts again at January 1.
            const QString date = QDate(2024, 1, 1).addDays(d % 366).toString(QStringLiteral("yyyy-MM-dd"));
            headers << QStringLiteral("('%1', '1000001', '8000%2', '%3 10:00:00', '%3', 3, 7, %4, %5, '方式')")
                           .arg(number)
                           .arg(1 + d % 2)
                           .arg(date)
                           .arg(type)
                           .arg(d % 50 == 0 ? 3 : 1);
            // The ten goods count up from d and wrap at kGoods: document 95 takes goods 95 to 99
            // and then 0 to 4, so no goods repeats within a document.
            for (int l = 0; l < kLinesPerDocument; ++l)
                lines << QStringLiteral("('%1', '20001', '8000%2', '13%3', %4, 2.5, %5, '摘要', 0)")
                             .arg(number)
                             .arg(1 + d % 2)
                             .arg((d + l) % kGoods, 6, 10, QLatin1Char('0'))
                             .arg(type == 1 ? 3 : -3)
                             .arg(type);
        }
        if (!Exec(c, QStringLiteral("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, 现付金额, 记账, "
                                    "单据类型, 状态, 方式) VALUES ")
                         + headers.join(','))
            || !Exec(c, QStringLiteral("INSERT INTO 库房明细 (单据编号, 店面编号, 仓库编号, 商品编号, 数量, 单价, 单据类型, "
                                       "摘要, 状态) VALUES ")
                            + lines.join(',')))
            return false;
    }
    return !transaction || c.CommitTrans();
}

// Keeps the shortest run, the one least disturbed by other load. The -1 means that nothing was
// timed yet, so the first run always replaces it; it is also the result when runs is zero.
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

// Captures the statement by value, since the returned function is called after the argument, often
// a temporary, is gone. Recordset and grid are built anew in each call.
std::function<void()> Bare(const QString &sql)
{
    return [sql] {
        db::Recordset rs;
        rs.Open(sql, &MainConnection);
        grid::FlexGrid grid;
        grid.DataSource(rs);
    };
}

void Run(db::Dialect dialect, int documents)
{
    testsupport::TestDatabase t(dialect);
    // The order matters: the fixture is checked before its connection is used, and MainConnection
    // opens the same database only after the rows are committed.
    if (!t.ok() || !Fill(t.connection(), documents) || !MainConnection.OpenTarget(t.target())) {
        std::fprintf(stderr, "%s: setup failed: %s\n", testsupport::BackendName(dialect).c_str(),
                     qPrintable(t.ok() ? t.connection().ErrorDescription() : t.error()));
        return;
    }
    登录信息.员工 = {QStringLiteral("1000001"), QStringLiteral("张三")};
    登录信息.公司 = {QStringLiteral("20001"), QStringLiteral("总公司")};
    // This is a reference, so the assignments below change the stored criteria of the Browser kind
    // and must come before the queries and windows are made.
    DocumentListCriteria &criteria = DocumentCriteria(DocumentListKind::Browser);
    criteria.start = QDate(2024, 1, 1);
    criteria.end = QDate(2024, 12, 31);
    criteria.warehouse = QStringLiteral("-1");
    criteria.group = 1;

    // Each list against its bare open + bind, in paired rounds (medians).
    const QString list = DocumentListQuery(DocumentListKind::Browser);
    // The window lives only for the length of the lambda, so each round constructs and destroys a
    // new one, while the statement for the baseline is built once.
    const bench::Paired open = bench::RunPaired(kRounds, Bare(list), [] { DocumentListWindow w(DocumentListKind::Browser); });

    DocumentListWindow window(DocumentListKind::Browser);
    const int listed = window.listGrid()->Rows() - 1;
    // The positions are fixed by the order of the tree's nodes. The baseline's type 2 and
    // Processed must name the same node, or the ratio would compare two different lists.
    QTreeWidgetItem *outbound = window.tree()->topLevelItem(0)->child(2)->child(0); // 出库单据 › 已处理
    const bench::Paired tree = bench::RunPaired(
        kRounds, Bare(DocumentListQuery(DocumentListKind::Browser, 2, DocumentState::Processed)),
        [&] { window.LoadDocumentListNode(outbound); });
    // Document numbers are D and seven digits, so this text occurs in D0001200 to D0001299: 100
    // documents at the default size, and none when fewer than 1,201 are filled.
    const QString typed = QStringLiteral("D00012");
    const bench::Paired search = bench::RunPaired(kRounds, Bare(DocumentSearchQuery(DocumentListKind::Browser, typed)),
                                                  [&] { window.SearchDocumentsByNumber(typed); });

    QStringList numbers;
    // The step of 2 takes the even documents, which are the stock-ins: 50,000 numbers at the
    // default size.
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
    // With 100 goods each line gets its own goods and its own 发票号, from B0 to B99.
    for (int l = 0; l < 100; ++l)
        lines << QStringLiteral("('R0000001', '20001', '80001', '13%1', 5, 2, 1, 'B%2')")
                     .arg(l % kGoods, 6, 10, QLatin1Char('0'))
                     .arg(l);
    Exec(MainConnection, QStringLiteral("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, 单据类型, 状态) "
                                        "VALUES ('R0000001', '1000001', '80001', '2024-01-01', '2024-01-01', 1, 1)"));
    Exec(MainConnection, QStringLiteral("INSERT INTO 库房明细 (单据编号, 店面编号, 仓库编号, 商品编号, 数量, 单价, "
                                        "单据类型, 发票号) VALUES ")
                             + lines.join(','));
    // Posting is committed before the timer starts, so its cost stays out of the reversal's time.
    MainConnection.BeginTrans();
    PostStoredDocumentLines(QStringLiteral("R0000001"));
    MainConnection.CommitTrans();
    QElapsedTimer reversal;
    // The timer also spans the start and the commit of the transaction, not just the procedure.
    reversal.start();
    MainConnection.BeginTrans();
    const int reversed = RunReverseDocumentProcedure(QStringLiteral("R0000001"));
    MainConnection.CommitTrans();
    const qint64 tReverse = reversal.nsecsElapsed();
    // Closed before the test database goes out of scope and before the next backend opens the same
    // global connection.
    MainConnection.Close();

    const std::string name = testsupport::BackendName(dialect);
    std::printf("%s: %d documents, %d lines; %d listed\n", name.c_str(), documents, documents * kLinesPerDocument,
                listed);
    bench::PrintRatio("  window open vs bare open + DataSource", open, "<= 1.2");
    bench::PrintRatio("  tree click vs bare open + DataSource", tree, "<= 1.2");
    bench::PrintRatio("  search vs bare open + DataSource", search, "<= 1.2");
    std::printf("  全部汇总 (%lld documents):    %8.1f ms\n", qlonglong(numbers.size()), tSummary / 1e6);
    std::printf("  100-line reversal:           %8.1f ms  (answer %d)\n", tReverse / 1e6, reversed);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform when QApplication is constructed, so this has to come first. A value
    // set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterDatabaseProcedures();
    // atoi yields 0 for text that is no number, which std::max turns into 10 documents.
    const int documents = argc > 1 ? std::max(10, atoi(argv[1])) : 100000;
    for (const db::Dialect dialect : testsupport::Backends())
        Run(dialect, documents);
    return 0;
}
