// Binding recordsets to the grid, on both backends, and the boolean columns
// of the access layer that the check-box grids depend on.

#include "components/db/connection.h"
#include "components/db/recordset.h"
#include "components/grid/flexgrid.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// Each test builds the same four-row table in its own test database, opens a query on it as a
// recordset, and checks either the recordset's column types or a grid bound to it. The recordset
// decides which columns are boolean; the grid takes data types, keys and titles from it and keeps
// its own cell values. Handlers must be connected before the recordset is assigned, because
// FilterData and AfterDataRefresh fire during that assignment. Edits then live in the grid until a
// refresh reads the recordset again.
void MakeFlagTable(db::Connection &c)
{
    // A failed ASSERT returns from this helper only; the calling test goes on and stops at its own
    // assertion on Open.
    ASSERT_TRUE(c.Execute(QStringLiteral("CREATE TABLE 测试职务 (ID INTEGER, 编号 TEXT, 名称 TEXT, 启用 INTEGER, "
                                         "状态 INTEGER, 单价 NUMERIC(19,4))")))
        << c.ErrorDescription().toStdString();
    // The flags cover 1, 0 and NULL, and the prices cover one decimal, none, NULL and three
    // decimals. 状态 runs 1, 0, 0, 1, so the first record is not one that the filter test rewrites.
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
        // Columns 3 and 4 read the same stored flag, once through the cast and once plain, so any
        // difference between them comes from the cast alone. Column 0 has no alias on purpose.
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
        // One group per record, in ID order. Flag 1 gives "0/-1/1": true reads as -1 through the
        // cast but as 1 from the integer column. A NULL flag gives "0//", so NULL stays empty in
        // both and does not turn into false.
        EXPECT_EQ(texts.join(QLatin1Char(' ')), QStringLiteral("0/-1/1 0/0/0 0/-1/1 0//"));
        // The loop above ended at Eof, so the recordset needs a current record again before a
        // field is read.
        rs.MoveFirst();
        // The value itself is a real bool; the -1 appears only when it is converted to text or
        // number.
        EXPECT_EQ(rs.Fields(3).Value().typeId(), QMetaType::Bool);
        EXPECT_EQ(rs.Fields(3).ToNumber(), -1.0);
    }
}

TEST(RecordsetBoolean, SelectListShapes)
{
    testsupport::TestDatabase t(db::Dialect::SQLite, false);
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    MakeFlagTable(t.connection());
    // A star counts as the columns it expands to. With the table's six columns, "*, CAST(...)"
    // puts the boolean at index 6, and "CAST(...), 测试职务.*" puts it at index 0 with six plain
    // columns after it.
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
        // SQLite has no TOP clause, so that case also requires Open to adapt the statement. The
        // SQL is held as UTF-8 bytes because of the Chinese identifiers, hence fromUtf8.
        ASSERT_TRUE(rs.Open(QString::fromUtf8(c.sql), &t.connection()))
            << t.connection().ErrorDescription().toStdString();
        QString booleans;
        QStringList names;
        for (int i = 0; i < rs.FieldCount(); ++i) {
            booleans += rs.FieldIsBoolean(i) ? QLatin1Char('b') : QLatin1Char('-');
            names << rs.FieldName(i);
        }
        // Building one string per result compares the column count as well: a missing or extra
        // column changes the length. A cast buried in an expression, a subquery or a WITH clause
        // must leave its column as "-".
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
        // One grid column per field; the five rows are one title row plus four records.
        ASSERT_EQ(g.Cols(), 5);
        ASSERT_EQ(g.Rows(), 5);
        EXPECT_EQ(g.ColDataType(0), int(grid::DataBoolean));
        EXPECT_EQ(g.ColDataType(3), int(grid::DataBoolean));
        EXPECT_NE(g.ColDataType(1), int(grid::DataBoolean));
        EXPECT_EQ(g.TextMatrix(0, 0), QString());
        EXPECT_EQ(g.TextMatrix(0, 3), QStringLiteral("部门"));
        // Indexed by r - 1, since grid row 0 holds the titles and record 1 sits in grid row 1. The
        // last entry is the NULL flag, whose text stays empty although its box is shown unchecked.
        const QStringList expected = {"-1", "0", "-1", ""};
        for (int r = 1; r <= 4; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(g.TextMatrix(r, 0), QStringLiteral("0"));
            EXPECT_EQ(g.TextMatrix(r, 3), expected[r - 1]);
            // The model does not count the title row, so grid row r is model row r - 1; the column
            // number is the same in both.
            const QModelIndex check = g.model()->index(r - 1, 3);
            EXPECT_EQ(g.model()->data(check, Qt::CheckStateRole).toInt(),
                      expected[r - 1] == QLatin1String("-1") ? Qt::Checked : Qt::Unchecked);
            // With no display value, a view has no "-1" or "0" to draw beside the check box.
            EXPECT_FALSE(g.model()->data(check, Qt::DisplayRole).isValid());
        }
        // The column is declared with four decimals, but the grid shows no padding zeros: 12.5,
        // not 12.5000.
        EXPECT_EQ(g.TextMatrix(1, 4), QStringLiteral("12.5"));
        EXPECT_EQ(g.TextMatrix(4, 4), QStringLiteral("0.125"));

        // Ticking a box changes the grid only, never the recordset.
        ASSERT_TRUE(g.ToggleCheck(2, 0));
        // A ticked box stores the same -1 that a true value from the recordset gives, so code
        // reading the grid need not tell the two apart.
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
    // Two columns with a format and a hidden flag are set up first, to show that binding a
    // four-field recordset replaces the column count and clears both settings.
    g.Cols(2);
    g.ColFormat(1, QStringLiteral("0#.##"));
    g.ColHidden(1, true);
    int refreshes = 0;
    int rowAtRefresh = -1;
    // The row is captured inside the handler, which shows that the grid has already chosen its
    // current row when the signal is emitted.
    QObject::connect(&g, &grid::FlexGrid::AfterDataRefresh, [&] {
        ++refreshes;
        rowAtRefresh = g.Row();
    });
    std::map<int, int> calls; // column -> FilterData calls
    const qint64 fore = 0x0000C0;
    // value and want are references through which the handler answers. A column whose first call
    // leaves want false is not asked about its remaining rows.
    QObject::connect(&g, &grid::FlexGrid::FilterData, [&](int row, int col, QString &value, bool &want) {
        ++calls[col];
        // Looking columns up by key works here only because binding assigns the keys before it
        // calls the filter.
        if (g.ColKey(col) != QStringLiteral("状态"))
            return; // other columns leave the flag false
        if (value == QLatin1String("0")) {
            // The colour goes over the whole row, including columns after the current one, so the
            // columns must exist before filtering starts.
            g.Cell(grid::CellProperty::ForeColor, row, 0, row, g.Cols() - 1, fore);
            value = QStringLiteral("停用");
        }
        // Set for unchanged values too. The first record holds 1; leaving the flag false there
        // would end the calls for this column, and the zeros in rows 2 and 3 would never be
        // replaced.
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
    // The field name serves as both key and title, and the format and hidden flag given to column
    // 1 before binding are gone.
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(g.ColKey(c), rs.FieldName(c));
        EXPECT_EQ(g.TextMatrix(0, c), rs.FieldName(c));
        EXPECT_EQ(g.ColFormat(c), QString());
        EXPECT_FALSE(g.ColHidden(c));
    }
    EXPECT_EQ(g.TextMatrix(1, 2), QStringLiteral("1"));
    EXPECT_EQ(g.TextMatrix(2, 2), QStringLiteral("停用"));
    // Column 1 is checked although the handler was called for column 2: the whole of row 2 was
    // coloured, while row 1 keeps the grid's default.
    EXPECT_EQ(g.Cell(grid::CellProperty::ForeColor, 2, 1).toLongLong(), fore);
    EXPECT_EQ(g.Cell(grid::CellProperty::ForeColor, 1, 1).toLongLong(), g.ForeColor());

    // The colours belong to the rows.
    g.SortByColumn(1, grid::SortGenericAscending); // 会计 出纳 库管 经理 by pinyin
    for (int r = 1; r < g.Rows(); ++r) {
        SCOPED_TRACE(r);
        // Sorting moved the records, so a stopped row is recognised by its replaced text and not
        // by its old position.
        const bool stopped = g.TextMatrix(r, 2) == QStringLiteral("停用");
        EXPECT_EQ(g.Cell(grid::CellProperty::ForeColor, r, 3).toLongLong(), stopped ? fore : g.ForeColor());
    }

    // An edit stays in the grid; a refresh reads the recordset again.
    g.Editable(grid::EditKeyboardMouse);
    ASSERT_TRUE(g.EditCell(1, 1, QStringLiteral("改过")));
    g.DataRefresh();
    EXPECT_EQ(refreshes, 2);
    // The refresh drops the edit and the sort together: row 1 is the query's first record again.
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("经理"));

    // An empty result: no current row, titles from the fields.
    db::Recordset empty;
    ASSERT_TRUE(empty.Open(QStringLiteral("SELECT 编号, 名称 FROM 测试职务 WHERE 1=0"), &t.connection()));
    g.DataSource(empty);
    // The signal fires for an empty result as well, so a handler must cope with having no data
    // row. rowAtRefresh was last set with records present; here it must become 0.
    EXPECT_EQ(refreshes, 3);
    EXPECT_EQ(g.Rows(), 1);
    EXPECT_EQ(g.Row(), 0);
    EXPECT_EQ(rowAtRefresh, 0);
    EXPECT_EQ(g.TextMatrix(0, 1), QStringLiteral("名称"));
}

TEST(GridBinding, FixedColumnsStayUnbound)
{
    testsupport::TestDatabase t(db::Dialect::SQLite, false);
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    MakeFlagTable(t.connection());
    db::Recordset rs;
    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT 编号, 名称, 状态 FROM 测试职务 ORDER BY ID"), &t.connection()));
    grid::FlexGrid g;
    // Set before binding, so the fields start at grid column 1 and field n lands in column n + 1.
    g.FixedCols(1);
    std::vector<int> filtered;
    QObject::connect(&g, &grid::FlexGrid::FilterData, [&](int, int col, QString &value, bool &want) {
        filtered.push_back(col);
        // Column 3 is the third field, 状态. Prefixing every value shows that the text handed back
        // is what the grid stores: record 2 holds 0 and becomes "s0".
        if (col == 3) {
            want = true;
            value = QStringLiteral("s") + value;
        }
    });
    g.DataSource(rs);
    // One fixed column plus three fields. The fixed column gets neither a title nor data.
    ASSERT_EQ(g.Cols(), 4);
    EXPECT_EQ(g.TextMatrix(0, 0), QString());
    EXPECT_EQ(g.TextMatrix(0, 1), QStringLiteral("编号"));
    EXPECT_EQ(g.ColIndex(QStringLiteral("状态")), 3);
    EXPECT_EQ(g.TextMatrix(1, 0), QString());
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("40001"));
    EXPECT_EQ(g.TextMatrix(2, 2), QStringLiteral("会计"));
    EXPECT_EQ(g.TextMatrix(2, 3), QStringLiteral("s0"));
    // The fixed column is never handed to FilterData; the wanted column is
    // handed for every row, the others once.
    EXPECT_EQ(std::count(filtered.begin(), filtered.end(), 0), 0);
    EXPECT_EQ(std::count(filtered.begin(), filtered.end(), 1), 1);
    EXPECT_EQ(std::count(filtered.begin(), filtered.end(), 3), 4);
}
