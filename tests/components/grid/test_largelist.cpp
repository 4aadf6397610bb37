// A list of 100,000 rows: it binds whole, sorts by numbers and by texts,
// sizes its columns to the longest content, and a paint reads only the cells
// it shows. How long binding, sorting and sizing take is measured by
// bench/components/bench_grid.cpp, never here.

#include "components/db/recordset.h"
#include "components/grid/flexgrid.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QCollator>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

// The SQL below repeats this number as a literal, so the two must be changed together.
constexpr int kRows = 100000;

// 100,000 rows of ten columns from SQLite; row 77777 has a long remark.
void OpenLargeList(testsupport::TestDatabase &t, db::Recordset &rs)
{
    // ASSERT macros need a function that returns void, which is why the results come back through
    // references. A failure ends this helper, not the test that called it.
    db::Connection &c = t.connection();
    ASSERT_TRUE(c.Execute(QStringLiteral("CREATE TABLE 大表 (编号 INTEGER, 名称 TEXT, 规格 TEXT, 单位 TEXT, "
                                         "数量 NUMERIC(19,4), 单价 NUMERIC(19,4), 金额 NUMERIC(19,4), "
                                         "日期 TEXT, 部门 TEXT, 备注 TEXT)")));
    // 7919 shares no factor with 100000, so the names are all different and far from sorted: row 1
    // gets 7919, row 2 gets 15838. Row 1 has quantity 37, price 1.3 and amount 48.1.
    ASSERT_TRUE(c.ExecNative(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
        "INSERT INTO 大表 SELECT i, '商品' || ((i * 7919) % 100000), 'M' || (i % 50), '个', (i * 37) % 1000, "
        "((i * 13) % 997) / 10.0, ((i * 37) % 1000) * ((i * 13) % 997) / 10.0, "
        "'2024-01-' || (10 + i % 20), '部门' || (i % 30), "
        "CASE WHEN i = 77777 THEN '这是一条很长很长的备注文字，用来检验列宽是否按最长的内容来定' ELSE '' END FROM n"),
        {}, nullptr, nullptr))
        << c.ErrorDescription().toStdString();
    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT * FROM 大表"), &c));
    ASSERT_EQ(rs.RecordCount(), kRows);
}

} // namespace

TEST(LargeList, BindsSortsAndSizes)
{
    testsupport::TestDatabase t(db::Dialect::SQLite, false);
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    db::Recordset rs;
    OpenLargeList(t, rs);

    grid::FlexGrid g;
    g.AutoResize(false);
    g.ExplorerBar(grid::ExplorerSortShow);
    int refreshes = 0;
    QObject::connect(&g, &grid::FlexGrid::AfterDataRefresh, [&] { ++refreshes; });
    g.DataSource(rs);
    ASSERT_EQ(g.Rows(), kRows + 1);
    // Binding reports one refresh for the whole list, not one per row.
    EXPECT_EQ(refreshes, 1);

    g.SortByColumn(4, grid::SortGenericAscending); // 数量: numbers
    // Quantities run from 0 to 999, so -1 lies below them all. Sorted as text, 10 would come
    // before 9 and the loop would fail.
    double previous = -1;
    for (int r = 1; r < g.Rows(); ++r) {
        const double v = g.TextMatrix(r, 4).toDouble();
        ASSERT_GE(v, previous) << "row " << r;
        previous = v;
    }
    g.SortByColumn(1, grid::SortGenericDescending); // 名称: texts
    // Repeats the order expected of the grid: Chinese collation without regard to case. Digits
    // compare as characters, so descending order puts 商品9 before 商品10.
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (int r = 2; r < g.Rows(); ++r)
        ASSERT_GE(collator.compare(g.TextMatrix(r - 1, 1), g.TextMatrix(r, 1)), 0) << "row " << r;
    EXPECT_EQ(g.Rows(), kRows + 1);

    g.AutoSize(0, g.Cols() - 1);
    const QFontMetrics fm(g.view()->font());
    // ColWidth is divided by 15 to compare it with pixels. The long remark stands in a single row,
    // so sizing from a sample of rows could miss it; qMin accepts a column that stops at 600
    // pixels.
    EXPECT_GE(g.ColWidth(9) / 15,
              qMin(600, fm.horizontalAdvance(QStringLiteral("这是一条很长很长的备注文字，用来检验列宽是否按最长的内容来定"))));
    EXPECT_LT(g.ColWidth(3) / 15, 80); // 单位: short texts, short column
}

TEST(LargeList, PaintingReadsOnlyVisibleCells)
{
    testsupport::TestDatabase t(db::Dialect::SQLite, false);
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    db::Recordset rs;
    OpenLargeList(t, rs);

    grid::FlexGrid g;
    g.resize(800, 500);
    g.RowHeightMin(340);
    g.FixedCols(1);
    g.FrozenCols(1);
    g.DataSource(rs);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    QApplication::processEvents();

    for (int scrollTo : {0, kRows / 2, kRows - 1}) {
        SCOPED_TRACE(scrollTo);
        // Grid rows count the heading as row 0, while the model and the view start at the first
        // data row.
        g.ShowCell(scrollTo + 1, 5);
        QApplication::processEvents();
        QTableView *v = g.view();
        const int first = v->rowAt(0);
        int last = v->rowAt(v->viewport()->height() - 1);
        // rowAt gives -1 when the viewport reaches below the last row.
        if (last < 0)
            last = kRows - 1;
        std::set<int> rows;
        long reads = 0;
        // Installed only after scrolling has settled, so that just the repaints below are counted.
        // It holds references to locals of this loop and has to be removed before they go away.
        g.model()->setReadObserver([&](const QModelIndex &i, int) {
            ++reads;
            rows.insert(i.row());
        });
        // repaint() paints before it returns, unlike update(). The frozen column has a view of its
        // own, which needs its own repaint.
        v->viewport()->repaint();
        g.frozenView()->viewport()->repaint();
        g.model()->setReadObserver({});
        ASSERT_FALSE(rows.empty());
        EXPECT_GE(*rows.begin(), first);
        EXPECT_LE(*rows.rbegin(), last);
        const long visibleCells = long(last - first + 1) * g.Cols();
        // A cell may be read several times per paint, for different roles. The limit grows with
        // the visible cells and not with the list: 20 rows of 10 columns allow 2400 reads.
        EXPECT_LE(reads, visibleCells * 12);
    }
}
