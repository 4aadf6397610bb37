// Binding recordsets to the grid, on both backends, and the boolean columns
// of the access layer that the check-box grids depend on.

#include "components/db/connection.h"
#include "components/db/recordset.h"
#include "components/grid/flexgrid.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

#include <map>

namespace {

void MakeFlagTable(db::Connection &c)
{
    ASSERT_TRUE(c.Execute(QStringLiteral("CREATE TABLE 测试职务 (ID INTEGER, 编号 TEXT, 名称 TEXT, 启用 INTEGER, "
                                         "状态 INTEGER, 单价 NUMERIC(19,4))")))
        << c.ErrorDescription().toStdString();
    ASSERT_TRUE(c.Execute(QStringLiteral(
        "INSERT INTO 测试职务 VALUES (1,'40001','经理',1,1,12.5);"
        "INSERT INTO 测试职务 VALUES (2,'40002','会计',0,0,3);"
        "INSERT INTO 测试职务 VALUES (3,'40003','出纳',1,0,NULL);"
        "INSERT INTO 测试职务 VALUES (4,'40004','库管',NULL,1,0.125)")))
        << c.ErrorDescription().toStdString();
}

} // namespace

TEST(RecordsetBoolean, CastToBitIsBooleanOnEveryBackend)
{
    FOR_EACH_BACKEND(d)
    {
        testsupport::TestDatabase t(d, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        MakeFlagTable(t.connection());
        db::Recordset rs;
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT CAST(0 AS bit) ,编号, 名称,CAST(启用 AS bit) as 部门, 启用 "
                                           "FROM 测试职务 ORDER BY ID"),
                            &t.connection()))
            << t.connection().ErrorDescription().toStdString();
        ASSERT_EQ(rs.FieldCount(), 5);
        EXPECT_TRUE(rs.FieldIsBoolean(0));
        EXPECT_FALSE(rs.FieldIsBoolean(1));
        EXPECT_TRUE(rs.FieldIsBoolean(3));
        EXPECT_FALSE(rs.FieldIsBoolean(4)); // a plain integer flag stays a number
        EXPECT_EQ(rs.FieldName(0), QString());  // unnamed, as the server gives it
        EXPECT_EQ(rs.FieldName(3), QStringLiteral("部门"));
        QStringList texts;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            texts << rs.Fields(0).ToText() + QLatin1Char('/') + rs.Fields(3).ToText() + QLatin1Char('/')
                    + rs.Fields(4).ToText();
        EXPECT_EQ(texts.join(QLatin1Char(' ')), QStringLiteral("0/-1/1 0/0/0 0/-1/1 0//"));
        rs.MoveFirst();
        EXPECT_EQ(rs.Fields(3).Value().typeId(), QMetaType::Bool);
        EXPECT_EQ(rs.Fields(3).ToNumber(), -1.0);
    }
}

TEST(RecordsetBoolean, SelectListShapes)
{
    testsupport::TestDatabase t(db::Dialect::SQLite, false);
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    MakeFlagTable(t.connection());
    const struct {
        const char *sql;
        const char *booleans; // one letter per column: b boolean, - other
        const char *names;    // column names joined by "|"
    } cases[] = {
        {"SELECT TOP 2 CAST(0 AS bit), 编号 FROM 测试职务", "b-", "|编号"},
        {"SELECT DISTINCT CAST(启用 AS bit) AS [启用否] FROM 测试职务", "b", "启用否"},
        {"SELECT CONVERT(bit, 启用) 标记, 名称 FROM 测试职务", "b-", "标记|名称"},
        {"SELECT *, CAST(0 AS bit) AS 选 FROM 测试职务", "------b", "ID|编号|名称|启用|状态|单价|选"},
        {"SELECT CAST(0 AS bit) AS 选, 测试职务.* FROM 测试职务", "b------", "选|ID|编号|名称|启用|状态|单价"},
        // Not a cast to bit: an expression around it, a cast inside a function.
        {"SELECT CAST(启用 AS bit) + 1 AS x, COALESCE(CAST(启用 AS int), 0) AS y FROM 测试职务", "--", "x|y"},
        {"SELECT 名称 FROM 测试职务 WHERE CAST(启用 AS bit) = 1", "-", "名称"},
        {"SELECT (SELECT CAST(0 AS bit)) AS s, 'bit' AS 说明 FROM 测试职务", "--", "s|说明"},
        {"WITH t AS (SELECT CAST(0 AS bit) AS b FROM 测试职务) SELECT 1 AS n, b FROM t", "--", "n|b"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        db::Recordset rs;
        ASSERT_TRUE(rs.Open(QString::fromUtf8(c.sql), &t.connection()))
            << t.connection().ErrorDescription().toStdString();
        QString booleans;
        QStringList names;
        for (int i = 0; i < rs.FieldCount(); ++i) {
            booleans += rs.FieldIsBoolean(i) ? QLatin1Char('b') : QLatin1Char('-');
            names << rs.FieldName(i);
        }
        EXPECT_EQ(booleans.toStdString(), std::string(c.booleans));
        EXPECT_EQ(names.join(QLatin1Char('|')).toStdString(), std::string(c.names));
    }
}

TEST(GridBinding, BooleanColumnsShowCheckBoxes)
{
    FOR_EACH_BACKEND(d)
    {
        testsupport::TestDatabase t(d, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        MakeFlagTable(t.connection());
        db::Recordset rs;
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT CAST(0 AS bit) ,编号, 名称,CAST(启用 AS bit) as 部门, 单价 "
                                           "FROM 测试职务 ORDER BY ID"),
                            &t.connection()));
        grid::FlexGrid g;
        g.Editable(grid::EditKeyboardMouse);
        g.DataSource(rs);
        ASSERT_EQ(g.Cols(), 5);
        ASSERT_EQ(g.Rows(), 5);
        EXPECT_EQ(g.ColDataType(0), int(grid::DataBoolean));
        EXPECT_EQ(g.ColDataType(3), int(grid::DataBoolean));
        EXPECT_NE(g.ColDataType(1), int(grid::DataBoolean));
        EXPECT_EQ(g.TextMatrix(0, 0), QString());
        EXPECT_EQ(g.TextMatrix(0, 3), QStringLiteral("部门"));
        const QStringList expected = {"-1", "0", "-1", ""};
        for (int r = 1; r <= 4; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(g.TextMatrix(r, 0), QStringLiteral("0"));
            EXPECT_EQ(g.TextMatrix(r, 3), expected[r - 1]);
            const QModelIndex check = g.model()->index(r - 1, 3);
            EXPECT_EQ(g.model()->data(check, Qt::CheckStateRole).toInt(),
                      expected[r - 1] == QLatin1String("-1") ? Qt::Checked : Qt::Unchecked);
            EXPECT_FALSE(g.model()->data(check, Qt::DisplayRole).isValid());
        }
        EXPECT_EQ(g.TextMatrix(1, 4), QStringLiteral("12.5"));
        EXPECT_EQ(g.TextMatrix(4, 4), QStringLiteral("0.125"));

        // Ticking a box changes the grid only, never the recordset.
        ASSERT_TRUE(g.ToggleCheck(2, 0));
        EXPECT_EQ(g.TextMatrix(2, 0), QStringLiteral("-1"));
        EXPECT_EQ(g.ValueMatrix(2, 0), -1.0);
        rs.Move(1);
        EXPECT_EQ(rs.Fields(0).ToText(), QStringLiteral("0"));
    }
}

TEST(GridBinding, BindingShapeEventsAndFilterData)
{
    testsupport::TestDatabase t(db::Dialect::SQLite, false);
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    MakeFlagTable(t.connection());
    db::Recordset rs;
    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT 编号, 名称, 状态, 单价 FROM 测试职务 ORDER BY ID"), &t.connection()));

    grid::FlexGrid g;
    g.SelectionMode(grid::SelectionByRow);
    g.Cols(2);
    g.ColFormat(1, QStringLiteral("0#.##"));
    g.ColHidden(1, true);
    int refreshes = 0;
    int rowAtRefresh = -1;
    QObject::connect(&g, &grid::FlexGrid::AfterDataRefresh, [&] {
        ++refreshes;
        rowAtRefresh = g.Row();
    });
    std::map<int, int> calls; // column -> FilterData calls
    const qint64 fore = 0x0000C0;
    QObject::connect(&g, &grid::FlexGrid::FilterData, [&](int row, int col, QString &value, bool &want) {
        ++calls[col];
        if (g.ColKey(col) != QStringLiteral("状态"))
            return; // other columns leave the flag false
        if (value == QLatin1String("0")) {
            g.Cell(grid::CellProperty::ForeColor, row, 0, row, g.Cols() - 1, fore);
            value = QStringLiteral("停用");
        }
        want = true;
    });

    g.DataSource(rs);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(rowAtRefresh, 1);
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(calls[1], 1);
    EXPECT_EQ(calls[2], 4); // every row of the wanted column
    EXPECT_EQ(calls[3], 1);
    ASSERT_EQ(g.Cols(), 4);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(g.ColKey(c), rs.FieldName(c));
        EXPECT_EQ(g.TextMatrix(0, c), rs.FieldName(c));
        EXPECT_EQ(g.ColFormat(c), QString());
        EXPECT_FALSE(g.ColHidden(c));
    }
    EXPECT_EQ(g.TextMatrix(1, 2), QStringLiteral("1"));
    EXPECT_EQ(g.TextMatrix(2, 2), QStringLiteral("停用"));
    EXPECT_EQ(g.Cell(grid::CellProperty::ForeColor, 2, 1).toLongLong(), fore);
    EXPECT_EQ(g.Cell(grid::CellProperty::ForeColor, 1, 1).toLongLong(), g.ForeColor());

    // The colours belong to the rows.
    g.SortByColumn(1, grid::SortGenericAscending); // 会计 出纳 库管 经理 by pinyin
    for (int r = 1; r < g.Rows(); ++r) {
        SCOPED_TRACE(r);
        const bool stopped = g.TextMatrix(r, 2) == QStringLiteral("停用");
        EXPECT_EQ(g.Cell(grid::CellProperty::ForeColor, r, 3).toLongLong(), stopped ? fore : g.ForeColor());
    }

    // An edit stays in the grid; a refresh reads the recordset again.
    g.Editable(grid::EditKeyboardMouse);
    ASSERT_TRUE(g.EditCell(1, 1, QStringLiteral("改过")));
    g.DataRefresh();
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("经理"));

    // An empty result: no current row, titles from the fields.
    db::Recordset empty;
    ASSERT_TRUE(empty.Open(QStringLiteral("SELECT 编号, 名称 FROM 测试职务 WHERE 1=0"), &t.connection()));
    g.DataSource(empty);
    EXPECT_EQ(refreshes, 3);
    EXPECT_EQ(g.Rows(), 1);
    EXPECT_EQ(g.Row(), 0);
    EXPECT_EQ(rowAtRefresh, 0);
    EXPECT_EQ(g.TextMatrix(0, 1), QStringLiteral("名称"));
}

// A bound grid reads the recordset's storage: it keeps its rows when the
// recordset is opened again, closed or gone; fields follow the fixed
// columns; edits, added and removed rows and sorting work over it.
TEST(GridBinding, BoundRowsOutliveTheRecordsetAndTakeEdits)
{
    FOR_EACH_BACKEND(d)
    {
        testsupport::TestDatabase t(d, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        MakeFlagTable(t.connection());
        grid::FlexGrid g;
        g.FixedCols(1);
        g.Editable(grid::EditKeyboardMouse);
        {
            db::Recordset rs;
            ASSERT_TRUE(rs.Open(QStringLiteral("SELECT 编号, 名称, 单价 FROM 测试职务 ORDER BY ID"), &t.connection()));
            g.DataSource(rs);
            ASSERT_TRUE(rs.Open(QStringLiteral("SELECT 名称 FROM 测试职务 WHERE ID = 1"), &t.connection()));
            EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("40001")) << "opened again, the grid keeps its rows";
            rs.Close();
        }
        ASSERT_EQ(g.Cols(), 4);
        ASSERT_EQ(g.Rows(), 5);
        EXPECT_EQ(g.TextMatrix(0, 0), QString());
        EXPECT_EQ(g.TextMatrix(0, 1), QStringLiteral("编号"));
        EXPECT_EQ(g.TextMatrix(0, 3), QStringLiteral("单价"));
        EXPECT_EQ(g.ColKey(2), QStringLiteral("名称"));
        const auto column = [&](int col) {
            QStringList texts;
            for (int r = 1; r < g.Rows(); ++r)
                texts << g.TextMatrix(r, col);
            return texts;
        };
        EXPECT_EQ(column(0), (QStringList{"", "", "", ""}));
        EXPECT_EQ(column(2), (QStringList{"经理", "会计", "出纳", "库管"}));
        EXPECT_EQ(column(3), (QStringList{"12.5", "3", "", "0.125"}));
        g.grab(); // paints from the storage of a recordset that is gone

        ASSERT_TRUE(g.EditCell(2, 3, QStringLiteral("4.5")));
        g.TextMatrix(3, 0, QStringLiteral("*"));
        g.AddItem(QStringLiteral("\t40009\t保安\t1"));
        g.RemoveItem(1);
        EXPECT_EQ(column(1), (QStringList{"40002", "40003", "40004", "40009"}));
        g.SortByColumn(3, grid::SortNumericDescending);
        EXPECT_EQ(column(1), (QStringList{"40002", "40009", "40004", "40003"}));
        EXPECT_EQ(column(3), (QStringList{"4.5", "1", "0.125", ""}));
        EXPECT_EQ(column(0), (QStringList{"", "", "", "*"}));
        EXPECT_EQ(g.ValueMatrix(1, 3), 4.5);

        g.Clear();
        EXPECT_EQ(g.Rows(), 1);
        EXPECT_EQ(g.TextMatrix(0, 2), QStringLiteral("名称"));
    }
}

// FilterData of a long list runs for the rows that are painted or read,
// once each, not for every row at binding.
TEST(GridBinding, FilterDataRunsForTheRowsReadOnceEach)
{
    testsupport::TestDatabase t(db::Dialect::SQLite, false);
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    db::Connection &c = t.connection();
    ASSERT_TRUE(c.ExecNative(QStringLiteral("CREATE TABLE 长表 (编号 INTEGER, 数量 INTEGER)")));
    ASSERT_TRUE(c.ExecNative(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                            "WHERE i < 20000) INSERT INTO 长表 SELECT i, 10 - i % 20 FROM n")));
    db::Recordset rs;
    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT 编号, 数量 FROM 长表 ORDER BY 编号"), &c));
    grid::FlexGrid g;
    g.resize(400, 300);
    std::map<int, int> calls; // grid row -> calls for the 数量 column
    QObject::connect(&g, &grid::FlexGrid::FilterData, [&](int row, int col, QString &value, bool &want) {
        if (g.ColKey(col) != QStringLiteral("数量"))
            return;
        want = true;
        ++calls[row];
        // Outgoing quantities show without their sign, in red.
        if (value.startsWith(QLatin1Char('-'))) {
            value[0] = QLatin1Char(' ');
            g.Cell(grid::CellProperty::ForeColor, row, 0, row, g.Cols() - 1, 255);
        }
    });
    g.DataSource(rs);
    g.show();
    g.grab();
    EXPECT_LT(int(calls.size()), 2000);
    EXPECT_TRUE(calls.count(1));
    EXPECT_FALSE(calls.count(10011));
    // Row 10011 holds 编号 10011 and 数量 10 - 11 = -1; its colour is asked
    // for before anything of it was read.
    EXPECT_EQ(g.Cell(grid::CellProperty::ForeColor, 10011, 0).toLongLong(), 255);
    EXPECT_EQ(g.TextMatrix(10011, 1), QStringLiteral(" 1"));
    EXPECT_EQ(g.TextMatrix(10011, 1), QStringLiteral(" 1"));
    EXPECT_EQ(calls[10011], 1);
    for (const auto &[row, n] : calls)
        ASSERT_EQ(n, 1) << "row " << row;
    EXPECT_EQ(g.TextMatrix(10010, 0), QStringLiteral("10010"));
    EXPECT_EQ(g.TextMatrix(10010, 1), QStringLiteral("0"));
}

// AutoSize over a bound list fits the widest cell wherever it lies (not only
// in the first and last rows or the rows in view), on both backends: wide
// and narrow scripts, numbers of many digits, an exact NUMERIC, a cell edited
// after binding, and the same after sorting.
TEST(GridBinding, AutoSizeFitsTheWidestCellAnywhereInTheList)
{
    FOR_EACH_BACKEND(d)
    {
        testsupport::TestDatabase t(d, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        db::Connection &c = t.connection();
        ASSERT_TRUE(c.ExecNative(QStringLiteral("CREATE TABLE 宽表 (编号 INTEGER, 名称 TEXT, 数量 NUMERIC(19,4), "
                                                "备注 TEXT)")))
            << c.ErrorDescription().toStdString();
        const QString values = QStringLiteral(
            "CASE WHEN i = 2500 THEN 1234567890 ELSE i END, "
            "CASE WHEN i = 3000 THEN '很长的物品名称很长的物品名称' WHEN i = 3001 THEN 'iiiiiiiiiiiiiiiiiiii' "
            "ELSE '物品' || i END, "
            "CASE WHEN i = 3500 THEN 98765432.125 ELSE i % 100 + 0.5 END, "
            "CASE WHEN i = 4000 THEN 'WWWWWWWWWWWWWWWWWWWW' ELSE '' END");
        ASSERT_TRUE(c.ExecNative(
            d == db::Dialect::SQLite
                ? QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                                 "INSERT INTO 宽表 SELECT %1 FROM n").arg(values)
                : QStringLiteral("INSERT INTO 宽表 SELECT %1 FROM generate_series(1, 5000) AS i").arg(values)))
            << c.ErrorDescription().toStdString();
        db::Recordset rs;
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT 编号, 名称, 数量, 备注 FROM 宽表 ORDER BY 编号"), &c));

        grid::FlexGrid g;
        g.resize(600, 300);
        g.DataSource(rs); // sizes the columns
        ASSERT_EQ(g.Rows(), 5001);
        const QFontMetrics fm(g.view()->font());
        const auto fits = [&](int col, const QString &text) {
            return g.ColWidth(col) / 15 >= fm.horizontalAdvance(text);
        };
        // Rows of the special cells, 1-based grid rows, ordered by 编号.
        const struct {
            int col;
            QString text;
        } cases[] = {
            {0, QStringLiteral("1234567890")},
            {1, QStringLiteral("很长的物品名称很长的物品名称")},
            {1, QStringLiteral("iiiiiiiiiiiiiiiiiiii")},
            {2, QStringLiteral("98765432.125")},
            {3, QStringLiteral("WWWWWWWWWWWWWWWWWWWW")},
        };
        for (const auto &k : cases)
            EXPECT_TRUE(fits(k.col, k.text)) << k.col << " " << k.text.toStdString() << " " << g.ColWidth(k.col) / 15;
        EXPECT_LT(g.ColWidth(0) / 15, fm.horizontalAdvance(QStringLiteral("1234567890")) * 2) << "not widened at random";

        // A cell edited after binding, in the middle of the list.
        const QString edited = QStringLiteral("一二三四五六七八九十一二三四五六七八九十");
        g.TextMatrix(2000, 1, edited);
        g.AutoSize(0, g.Cols() - 1);
        EXPECT_TRUE(fits(1, edited)) << g.ColWidth(1) / 15;
        // Sorted, the stored cells keep their weights.
        g.SortByColumn(2, grid::SortNumericAscending);
        g.AutoSize(0, g.Cols() - 1);
        for (const auto &k : cases)
            EXPECT_TRUE(fits(k.col, k.text)) << "sorted: " << k.col << " " << k.text.toStdString();
    }
}

// ValueMatrix over bound cells reads the stored number without making its
// text, and gives what the text would give: integers, big integers, more than
// four decimals, negatives, NULL, exact NUMERIC texts, booleans, texts. A
// column the FilterData handler changes reads the changed text; summing a
// column the handler declined does not run it for every row.
TEST(GridBinding, ValueMatrixOfBoundCellsAgreesWithTheirTexts)
{
    FOR_EACH_BACKEND(d)
    {
        testsupport::TestDatabase t(d, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        db::Connection &c = t.connection();
        ASSERT_TRUE(c.ExecNative(QStringLiteral("CREATE TABLE 值表 (ID INTEGER, 整数 INTEGER, 大数 BIGINT, 小数 REAL, "
                                                "精确 NUMERIC(19,4), 文字 TEXT, 数量 INTEGER)")))
            << c.ErrorDescription().toStdString();
        ASSERT_TRUE(c.ExecNative(QStringLiteral(
            "INSERT INTO 值表 VALUES (1, 12, 9007199254740993, 0.123456, 12.5, ' 12 ', -3), "
            "(2, -7, -5, -2.00005, -0.0001, 'abc', 4), (3, NULL, NULL, NULL, NULL, NULL, NULL), "
            "(4, 0, 0, 1234567.89, 99999999.9999, '1e3', -1)")))
            << c.ErrorDescription().toStdString();
        db::Recordset rs;
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT ID, 整数, 大数, 小数, 精确, 文字, 数量, CAST(整数 AS bit) AS 标记 "
                                           "FROM 值表 ORDER BY ID"),
                            &c));
        grid::FlexGrid g;
        int filterCalls = 0;
        QObject::connect(&g, &grid::FlexGrid::FilterData, [&](int, int col, QString &value, bool &want) {
            ++filterCalls;
            if (g.ColKey(col) != QStringLiteral("数量"))
                return;
            want = true;
            if (value.startsWith(QLatin1Char('-')))
                value = QStringLiteral("0");
        });
        g.DataSource(rs);
        ASSERT_EQ(g.Rows(), 5);
        const auto fromText = [&](int row, int col) {
            bool ok = false;
            const double v = g.TextMatrix(row, col).trimmed().toDouble(&ok);
            return ok ? v : 0.0;
        };
        for (int r = 1; r < g.Rows(); ++r) {
            for (int col = 0; col < g.Cols() - 1; ++col)
                EXPECT_EQ(g.ValueMatrix(r, col), fromText(r, col)) << "row " << r << " " << g.ColKey(col).toStdString();
        }
        const int flag = g.Cols() - 1;
        EXPECT_EQ(g.ValueMatrix(1, flag), -1.0);
        EXPECT_EQ(g.ValueMatrix(4, flag), 0.0);
        EXPECT_EQ(g.ValueMatrix(1, 6), 0.0) << "the handler's text, not the stored -3";
        EXPECT_EQ(g.ValueMatrix(2, 6), 4.0);
    }

    // 20,000 rows: a sum over a declined column runs the handler for no
    // more rows than were read before.
    testsupport::TestDatabase t(db::Dialect::SQLite, false);
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    db::Connection &c = t.connection();
    ASSERT_TRUE(c.ExecNative(QStringLiteral("CREATE TABLE 长表 (编号 INTEGER, 状态 INTEGER)")));
    ASSERT_TRUE(c.ExecNative(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                            "WHERE i < 20000) INSERT INTO 长表 SELECT i, i % 3 FROM n")));
    db::Recordset rs;
    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT 编号, 状态 FROM 长表 ORDER BY 编号"), &c));
    grid::FlexGrid g;
    std::map<int, int> ruled; // grid row -> calls
    QObject::connect(&g, &grid::FlexGrid::FilterData, [&](int row, int col, QString &value, bool &want) {
        if (g.ColKey(col) != QStringLiteral("状态"))
            return;
        want = true;
        ++ruled[row];
        if (value == QLatin1String("2"))
            g.Cell(grid::CellProperty::ForeColor, row, 0, row, g.Cols() - 1, 255);
    });
    g.DataSource(rs);
    ASSERT_EQ(g.TextMatrix(1, 1), QStringLiteral("1")); // the first row read declines 编号
    const size_t before = ruled.size();
    double sum = 0;
    for (int r = 1; r < g.Rows(); ++r)
        sum += g.ValueMatrix(r, 0);
    EXPECT_EQ(sum, 20000.0 * 20001.0 / 2);
    EXPECT_EQ(ruled.size(), before);
    // Row 5 (状态 2) still turns red when its colour is asked for, once.
    EXPECT_EQ(g.Cell(grid::CellProperty::ForeColor, 5, 0).toLongLong(), 255);
    EXPECT_EQ(g.TextMatrix(5, 1), QStringLiteral("2"));
    EXPECT_EQ(ruled[5], 1);
}
