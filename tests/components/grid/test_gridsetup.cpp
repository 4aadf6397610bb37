// Grid set-up over placeholders, price formats and row numbers.

#include "components/grid/flexgrid.h"
#include "widgets/gridsetup.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

// The grid becomes a child of the window, beside the placeholder, and must copy the placeholder's
// position, size and visibility whenever they change. Both rectangles are in window coordinates,
// so they can be compared directly.
TEST(SetUpGrid, FollowsThePlaceholderInItsParent)
{
    QWidget window;
    window.resize(600, 400);
    auto *layout = new QHBoxLayout(&window);
    auto *left = new QFrame;
    auto *placeholder = new QFrame;
    layout->addWidget(left, 1);
    layout->addWidget(placeholder, 2);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Declared after the window, so it is destroyed first and leaves its parent; in the other
    // order the window's destructor would delete an object on the stack.
    grid::FlexGrid g;
    SetUpGrid(&window, g, placeholder, 1);
    EXPECT_EQ(g.parentWidget(), &window);
    EXPECT_EQ(g.geometry(), placeholder->geometry());
    // Focus can only be checked in an active window, and the platform may not activate one.
    EXPECT_TRUE(placeholder->hasFocus() || !window.isActiveWindow());

    window.resize(900, 500);
    QApplication::processEvents();
    EXPECT_EQ(g.geometry(), placeholder->geometry());
    // The window keeps its size here and only the stretch changes, from 1:2 to 5:2. A grid that
    // followed nothing but window resizes would stay behind.
    layout->setStretch(0, 5);
    // A layout change is posted as an event, so the frames move only once events are processed.
    QApplication::processEvents();
    EXPECT_EQ(g.geometry(), placeholder->geometry());

    placeholder->hide();
    QApplication::processEvents();
    EXPECT_FALSE(g.isVisible());
    placeholder->show();
    QApplication::processEvents();
    EXPECT_TRUE(g.isVisible());

    // The standard look.
    EXPECT_EQ(g.SelectionMode(), int(grid::SelectionByRow));
    EXPECT_EQ(g.ForeColorSel(), 0);
    EXPECT_EQ(g.BackColorSel(), 11337727);
    EXPECT_EQ(g.BackColorAlternate(), 16772829);
    EXPECT_EQ(g.RowHeight(0), 360);
    EXPECT_EQ(g.RowHeightMin(), 340);
    EXPECT_EQ(g.GridLines(), 2);
    EXPECT_EQ(g.GridLinesFixed(), 14);
    EXPECT_EQ(g.ExplorerBar(), int(grid::ExplorerSortShow));
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.AllowUserResizing(), 1);
    EXPECT_TRUE(g.ScrollTrack());
    EXPECT_EQ(g.Rows(), 1);
    EXPECT_EQ(g.Cols(), 0);
}

TEST(SetUpGrid, InsideThePlaceholderAndCheckLook)
{
    QWidget window;
    window.resize(500, 300);
    auto *layout = new QHBoxLayout(&window);
    auto *placeholder = new QFrame;
    layout->addWidget(placeholder);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    grid::FlexGrid g;
    SetUpCheckGrid(g, placeholder);
    EXPECT_EQ(g.parentWidget(), placeholder);
    // With the placeholder as parent the grid fills rect(), which starts at 0,0, and not
    // geometry().
    EXPECT_EQ(g.geometry(), placeholder->rect());
    window.resize(700, 450);
    QApplication::processEvents();
    EXPECT_EQ(g.geometry(), placeholder->rect());
    EXPECT_EQ(g.FixedCols(), 0);
    EXPECT_EQ(g.BackColorAlternate(), 16644855);
    EXPECT_EQ(g.BackColorFixed(), 16313827);
    EXPECT_EQ(g.GridLines(), 8);
    EXPECT_TRUE(g.ExtendLastCol());
    EXPECT_EQ(g.Editable(), int(grid::EditKeyboardMouse));

    // Without a parent window nothing is created.
    grid::FlexGrid orphan;
    SetUpGrid(nullptr, orphan, placeholder, 0);
    EXPECT_EQ(orphan.parentWidget(), nullptr);
    EXPECT_FALSE(orphan.Create(nullptr, 0, 0, 10, 10));
}

// Columns are picked by their exact title. The format is "0#." plus one "#" per decimal, so 3
// gives "0#.###" and 0 gives "0#."; a negative count gives no format. With useDecimals false the
// count is ignored and two decimals are used.
TEST(FormatPriceColumns, FormatsByTitleAndSizes)
{
    const struct {
        int decimals;
        bool useDecimals;
        const char *format;
    } cases[] = {
        {2, false, "0#.##"}, {5, false, "0#.##"}, {-1, false, "0#.##"}, {3, true, "0#.###"},
        {2, true, "0#.##"},  {-1, true, ""},      {0, true, "0#."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.decimals) + (c.useDecimals ? " true" : " false"));
        grid::FlexGrid g;
        g.FormatString(QStringLiteral("行号|单价|金额|平均单价|单价 |数量"));
        g.AddItem(QStringLiteral("1\t12.34567\t1234567.891\t0.5\t3.333\t2.5"));
        g.ColWidth(1, 300);
        FormatPriceColumns(g, c.decimals, c.useDecimals);
        for (int col : {1, 2, 3})
            EXPECT_EQ(g.ColFormat(col).toStdString(), std::string(c.format));
        EXPECT_EQ(g.ColFormat(4), QString()); // "单价 " is another title
        EXPECT_EQ(g.ColFormat(5), QString());
        EXPECT_GT(g.ColWidth(1), 300); // sized to its text
        // Only the display is formatted: two decimals would show 12.35, but the cell still holds
        // all five.
        EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("12.34567"));
    }
}

// Removing row 3 leaves the labels 1,2,4,5. Renumbering rewrites column 0 from the row index and
// must leave the names and the heading row alone.
TEST(RenumberGridRows, AfterAMiddleRowIsRemoved)
{
    grid::FlexGrid g;
    g.FormatString(QStringLiteral("行号|名称"));
    for (int i = 1; i <= 5; ++i)
        g.AddItem(QStringLiteral("%1\t物品%1").arg(i));
    g.RemoveItem(3);
    RenumberGridRows(g);
    ASSERT_EQ(g.Rows(), 5);
    QStringList numbers, names;
    for (int r = 1; r < g.Rows(); ++r) {
        numbers << g.TextMatrix(r, 0);
        names << g.TextMatrix(r, 1);
    }
    EXPECT_EQ(numbers.join(QLatin1Char(',')), QStringLiteral("1,2,3,4"));
    EXPECT_EQ(names.join(QLatin1Char(',')), QStringLiteral("物品1,物品2,物品4,物品5"));
    EXPECT_EQ(g.TextMatrix(0, 0), QStringLiteral("行号"));
}
