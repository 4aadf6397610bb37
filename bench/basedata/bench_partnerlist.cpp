// Opening "合作伙伴资料" with 10,000 partners in 50 categories, browse window
// and picker, and listing one category, against the bare list query plus
// the grid fill. Prints the times and their ratios per backend (PostgreSQL
// when VEDARUD_TEST_PG names a server, as the test command sets it). Run by
// hand:
//   build/bin/bench_partnerlist [partners]

#include "basedata/partnerwindow.h"
#include "components/db/recordset.h"
#include "components/grid/flexgrid.h"
#include "database/procedures.h"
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

// Must stay at 25 or more, because Run lists category 150025 by its number and looks for 分类25 in
// the tree.
constexpr int kCategories = 50;

// Categories and partners share one table: categories have 级别 0, and partners have 级别 1 with their
// category's number in 上级.
bool Fill(db::Connection &c, int partners)
{
    QStringList rows;
    // Counts from 1, so i = 25 gives ('150025', '分类25', '0', 0).
    for (int i = 1; i <= kCategories; ++i)
        rows << QStringLiteral("('15%1', '分类%2', '0', 0)").arg(i, 4, 10, QLatin1Char('0')).arg(i);
    if (!c.ExecNative(QStringLiteral("INSERT INTO 供应商信息 (编号, 名称, 上级, 级别) VALUES ") + rows.join(',')))
        return false;
    for (int first = 0; first < partners; first += 1000) {
        // The list is reused, so the categories or the previous batch must be dropped or they
        // would be inserted again. For i = 24 the new row is partner 16000024, 伙伴24, mobile
        // 13800000024, in category 1 + 24 % 50 = 25, or 150025. With 10,000 partners each category
        // gets 200.
        rows.clear();
        for (int i = first; i < std::min(partners, first + 1000); ++i)
            rows << QStringLiteral("('16%1', '伙伴%2', '联系人%2', '1380000%3', '010-%3', NULL, '6222%3', '地址%2', "
                                   "NULL, '15%4', 1)")
                        .arg(i, 6, 10, QLatin1Char('0'))
                        .arg(i)
                        .arg(i % 10000, 4, 10, QLatin1Char('0'))
                        .arg(1 + i % kCategories, 4, 10, QLatin1Char('0'));
        if (!c.ExecNative(QStringLiteral("INSERT INTO 供应商信息 (编号, 名称, 联系人, 手机, 电话, 传真, 银行帐号, "
                                         "地址, 备注, 上级, 级别) VALUES ")
                          + rows.join(',')))
            return false;
    }
    return true;
}

// Shortest of fifteen runs, in nanoseconds; Run divides by 1e6 when it prints milliseconds.
qint64 Best(const std::function<void()> &fn)
{
    qint64 best = -1;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        const qint64 ns = t.nsecsElapsed();
        if (best < 0 || ns < best)
            best = ns;
    }
    return best;
}

// Fills the test database through its own connection before MainConnection opens the same target.
// If setup fails, this backend is skipped and main carries on with the next.
void Run(db::Dialect dialect, int partners)
{
    testsupport::TestDatabase t(dialect);
    if (!t.ok() || !Fill(t.connection(), partners) || !MainConnection.OpenTarget(t.target())) {
        std::fprintf(stderr, "%s: setup failed: %s\n", testsupport::BackendName(dialect).c_str(),
                     qPrintable(t.ok() ? t.connection().ErrorDescription() : t.error()));
        return;
    }
    // The window's own queries.
    const QString partnerQuery = QStringLiteral(
        "SELECT  编号,名称, 联系人, 手机, 电话, 传真, 银行帐号, 地址, 备注 FROM  供应商信息 where 级别=1");
    const QString list = partnerQuery + QStringLiteral(" ORDER BY ID");
    // The extra condition has to come before ORDER BY, so both statements are built from the
    // unordered text, whose WHERE clause is already there to take an "and".
    const QString category = partnerQuery + QStringLiteral(" and 上级='150025' ORDER BY ID");

    // The bare work: the query and the grid fill.
    const auto bare = [](const QString &sql) {
        // The recordset and the grid live inside the run, so freeing them is timed, just as the
        // window runs below include destroying the window.
        return [sql] {
            db::Recordset rs;
            rs.Open(sql, &MainConnection);
            grid::FlexGrid grid;
            grid.DataSource(rs);
        };
    };
    const qint64 tBare = Best(bare(list));
    const qint64 tBrowse = Best([] { basedata::PartnerWindow w(nullptr); });
    const qint64 tPicker = Best([] {
        // The opener and the request are declared before the window, so both outlive it. The
        // callback does nothing because no partner is picked here.
        QWidget opener;
        const basedata::PickArgs request{[](const QStringList &) {}};
        basedata::PartnerWindow w(&request, &opener);
    });
    const qint64 tBareCategory = Best(bare(category));
    // Built once outside the timing, so the category runs measure listing again in an open window
    // and not opening it.
    basedata::PartnerWindow window(nullptr);
    // Finds the tree node of the category that the bare query selects, among the children of the
    // first top-level item. It stays null if no child has that text.
    QTreeWidgetItem *item = nullptr;
    for (int i = 0; i < window.categoryTree()->topLevelItem(0)->childCount(); ++i)
        if (window.categoryTree()->topLevelItem(0)->child(i)->text(0) == QStringLiteral("分类25"))
            item = window.categoryTree()->topLevelItem(0)->child(i);
    const qint64 tCategory = Best([&] { window.ListCategoryPartners(item); });
    MainConnection.Close();

    const std::string name = testsupport::BackendName(dialect);
    std::printf("%s: %d partners in %d categories\n", name.c_str(), partners, kCategories);
    std::printf("  bare list query + grid fill: %8.1f ms\n", tBare / 1e6);
    // The cast keeps the fraction, as both times are integers: 30,000,000 over 20,000,000 would
    // give 1, and with the cast it prints 1.50.
    std::printf("  browse window:               %8.1f ms  ratio %.2f\n", tBrowse / 1e6, double(tBrowse) / tBare);
    std::printf("  picker window:               %8.1f ms  ratio %.2f\n", tPicker / 1e6, double(tPicker) / tBare);
    std::printf("  bare category query + fill:  %8.1f ms\n", tBareCategory / 1e6);
    std::printf("  category double click:       %8.1f ms  ratio %.2f\n", tCategory / 1e6,
                double(tCategory) / tBareCategory);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to happen before QApplication is constructed, which is when Qt reads the variable. A
    // platform set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterDatabaseProcedures();
    // At least one partner, so a zero or unreadable argument still leaves a row to insert.
    const int partners = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    // Set once for all backends, before Run builds the first window.
    登录信息.员工 = {QStringLiteral("1000001"), QStringLiteral("admin")};
    for (const db::Dialect dialect : testsupport::Backends())
        Run(dialect, partners);
    return 0;
}
