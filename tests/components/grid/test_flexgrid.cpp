// The grid's own behaviour: rows, sorting, moving, editing, selection and
// the mouse, as the windows rely on them.

#include "components/grid/flexgrid.h"
#include "components/ui/wincolor.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A shown grid with titles and rows "name<i>\t<number>\t..." for tests that
// click and type.
std::unique_ptr<grid::FlexGrid> ShownGrid(int cols = 3)
{
    // Only the titles are filled in here; each test adds its own data rows, starting at grid row
    // 1.
    auto g = std::make_unique<grid::FlexGrid>();
    g->resize(640, 360);
    g->Cols(cols);
    for (int c = 0; c < cols; ++c)
        g->TextMatrix(0, c, QStringLiteral("列%1").arg(c));
    g->show();
    // Clicks and cell rectangles need a window that is laid out and on screen. As an EXPECT it
    // records a failure but still returns the grid.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(g.get()));
    return g;
}

QPoint CellCenter(grid::FlexGrid &g, int row, int col)
{
    // Grid rows count the title as row 0, while the model holds data rows only, so grid row 2 is
    // model row 1. The point is in viewport coordinates.
    return g.view()->visualRect(g.model()->index(row - 1, col)).center();
}

QPoint TitleCenter(grid::FlexGrid &g, int col)
{
    QHeaderView *h = g.view()->horizontalHeader();
    // The section is given by its logical index, so the point stays right after columns are moved
    // or scrolled.
    return QPoint(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
}

// The open cell editor (a closed one is hidden until it is deleted).
QLineEdit *OpenEditor(grid::FlexGrid &g)
{
    for (QLineEdit *e : g.findChildren<QLineEdit *>()) {
        if (e->isVisible())
            return e;
    }
    // Null means no visible editor, which several tests check for to prove that an edit was
    // refused or closed.
    return nullptr;
}

// A double click as the platform delivers it: press, release, double click.
void DoubleClick(QWidget *w, const QPoint &pos)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(w, Qt::LeftButton, {}, pos);
    // The grid counts each release as a click, so one call of this helper gives two Click signals
    // as well as a DblClick.
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
}

} // namespace

TEST(FlexGridModel, PassesTheModelTester)
{
    grid::FlexGrid g;
    // The tester is attached before the first change, so it follows the signals of every step
    // below. In Fatal mode the first broken model rule aborts the run.
    QAbstractItemModelTester tester(g.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    g.FormatString(QStringLiteral("行号|编号|>数量"));
    g.AddItem(QStringLiteral("1\tA\t9"));
    g.AddItem(QStringLiteral("2\tB\t10"));
    g.AddItem(QStringLiteral("3\tC\t"), 1);
    g.ColDataType(2, grid::DataBoolean);
    g.ColDataType(2, grid::DataString);
    g.SortByColumn(2, grid::SortGenericDescending);
    g.RemoveItem(2);
    g.Cols(5);
    g.Cols(2);
    g.Rows(6);
    g.Subtotal(grid::SubtotalNone, 1);
    g.Subtotal(grid::SubtotalClear);
    g.Clear();
    // Clear leaves the title row, which Rows() counts, and keeps the two columns set by the last
    // Cols call.
    EXPECT_EQ(g.Rows(), 1);
    EXPECT_EQ(g.Cols(), 2);
}

TEST(FlexGridRows, TitleRowAndRemovalGuards)
{
    grid::FlexGrid g;
    g.FormatString(QStringLiteral("行号|名称"));
    g.AddItem(QStringLiteral("1\t甲"));
    g.AddItem(QStringLiteral("2\t乙"));
    EXPECT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.TextMatrix(0, 1), QStringLiteral("名称"));

    // Row 0 is the title row, never a data row; out-of-range rows are ignored.
    for (int row : {0, -1, 3, 99})
        g.RemoveItem(row);
    // The valid data rows are 1 and 2, so 3 is the first row past the end. The count of 3 includes
    // the title.
    EXPECT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.TextMatrix(0, 0), QStringLiteral("行号"));
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("甲"));

    // Removing row 1 moves the later rows up: 乙 goes from row 2 to row 1.
    g.RemoveItem(1);
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("乙"));
    EXPECT_EQ(g.TextMatrix(0, 1), QStringLiteral("名称"));
}

TEST(FlexGridRows, ClearDropsRowMarksAndKeepsTitles)
{
    grid::FlexGrid g;
    g.FormatString(QStringLiteral("编号|名称|单价"));
    g.ColWidth(1, 1500);
    g.ColFormat(2, QStringLiteral("0#.##"));
    g.AddItem(QStringLiteral("1\t甲\t1.234"));
    g.AddItem(QStringLiteral("2\t乙\t2"));
    // Members such as RowData, ColWidth and Row are overloaded: with the extra value they set,
    // without it they read.
    g.RowData(1, 2);
    g.RowData(2, 3);
    g.RowHidden(2, true);
    // The cell range is given as first row, first column, last row, last column, and the value
    // comes last.
    g.Cell(grid::CellProperty::BackColor, 1, 0, 1, 2, 255);
    g.Row(2);

    g.Clear();
    EXPECT_EQ(g.Rows(), 1);
    EXPECT_EQ(g.Cols(), 3);
    EXPECT_EQ(g.TextMatrix(0, 2), QStringLiteral("单价"));
    EXPECT_EQ(g.ColFormat(2), QStringLiteral("0#.##"));
    EXPECT_EQ(g.ColWidth(1), 1500);
    // Row 2 was current before Clear; with no data rows left the current row falls back to 0,
    // which means none.
    EXPECT_EQ(g.Row(), 0);

    // New rows in the same places carry nothing of the old ones.
    g.AddItem(QStringLiteral("3\t丙\t5"));
    g.AddItem(QStringLiteral("4\t丁\t6"));
    EXPECT_FALSE(g.RowData(1).isValid());
    EXPECT_FALSE(g.RowData(2).isValid());
    EXPECT_FALSE(g.RowHidden(2));
    // A cell without a colour of its own reports the grid's colour, so equality here shows that
    // the old 255 on row 1 is gone.
    EXPECT_EQ(g.Cell(grid::CellProperty::BackColor, 1, 0).toLongLong(), g.BackColor());
}

TEST(FlexGridRows, CurrentRowZeroMeansNone)
{
    grid::FlexGrid g;
    g.SelectionMode(grid::SelectionByRow);
    g.Cols(2);
    EXPECT_EQ(g.Row(), 0);
    g.AddItem(QStringLiteral("a\tb"));
    g.Row(1);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.SelectedRows(), 1);
    EXPECT_EQ(g.SelectedRow(0), 1);
    g.Row(0);
    EXPECT_EQ(g.Row(), 0);
    // Setting row 0 also drops the selection, so SelectedRows() goes from 1 back to 0.
    EXPECT_EQ(g.SelectedRows(), 0);
    g.Row(7); // beyond the rows: nothing changes
    EXPECT_EQ(g.Row(), 0);
}

TEST(FlexGridSort, TitleClickMovesWholeRecords)
{
    auto g = ShownGrid(3);
    g->ExplorerBar(grid::ExplorerSortShow);
    const char *numbers[] = {"10", "9", "100", "", "9.5", "abc", "-2"};
    for (int i = 0; i < 7; ++i) {
        g->AddItem(QStringLiteral("名%1\t%2\tx").arg(i).arg(QString::fromLatin1(numbers[i])));
        // Text, row data and colour all carry the index i, so a record can be recognised wherever
        // sorting puts it. The colour's + 1 keeps it from being 0 for the first record.
        g->RowData(i + 1, i);
        g->Cell(grid::CellProperty::ForeColor, i + 1, 0, i + 1, 2, 0x000010 * i + 1);
    }
    g->SelectionMode(grid::SelectionByRow);
    g->Row(1); // "10"

    // The header is a scroll area, so mouse events have to go to its viewport to count as title
    // clicks.
    QTest::mouseClick(g->view()->horizontalHeader()->viewport(), Qt::LeftButton, {}, TitleCenter(*g, 1));
    QStringList order;
    for (int r = 1; r < g->Rows(); ++r)
        order << g->TextMatrix(r, 1);
    // Empty first, then numbers by value ("10" after "9"), then texts.
    EXPECT_EQ(order.join(QLatin1Char(',')), QStringLiteral(",-2,9,9.5,10,100,abc"));
    // The row data says which record a row now holds. Row 1 holds the empty number, added with i =
    // 3, so its name must be 名3 and its colour 16 * 3 + 1 = 49.
    for (int r = 1; r < g->Rows(); ++r) {
        const int original = g->RowData(r).toInt();
        SCOPED_TRACE(r);
        EXPECT_EQ(g->TextMatrix(r, 0), QStringLiteral("名%1").arg(original));
        EXPECT_EQ(g->Cell(grid::CellProperty::ForeColor, r, 2).toLongLong(), 0x000010 * original + 1);
    }
    // The current row moved with its record.
    EXPECT_EQ(g->TextMatrix(g->Row(), 1), QStringLiteral("10"));
    EXPECT_EQ(g->SortColumn(), 1);

    // A second click sorts descending.
    QTest::mouseClick(g->view()->horizontalHeader()->viewport(), Qt::LeftButton, {}, TitleCenter(*g, 1));
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("abc"));
    EXPECT_EQ(g->TextMatrix(2, 1), QStringLiteral("100"));
    // Descending order is the full reverse here, so the empty text, first before, is now in the
    // last row.
    EXPECT_EQ(g->TextMatrix(g->Rows() - 1, 1), QString());
}

TEST(FlexGridSort, NoSortWithoutExplorerBar)
{
    auto g = ShownGrid(2);
    g->AddItem(QStringLiteral("b\t2"));
    g->AddItem(QStringLiteral("a\t1"));
    QTest::mouseClick(g->view()->horizontalHeader()->viewport(), Qt::LeftButton, {}, TitleCenter(*g, 1));
    // Without an ExplorerBar setting the title click changes nothing, and the rows stay in the
    // order they were added.
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("2"));
}

TEST(FlexGridSort, HiddenRowsAndListSelectionFollowTheirRecords)
{
    grid::FlexGrid g;
    g.SelectionMode(grid::SelectionListBox);
    g.Cols(1);
    for (int v : {5, 3, 4, 1, 2})
        g.AddItem(QString::number(v));
    g.RowHidden(1, true); // "5"
    // Selection goes through the model, one lower than the grid row: model row 1 is grid row 2,
    // holding "3", and model row 3 is grid row 4, holding "1".
    g.view()->selectionModel()->select(g.model()->index(1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows); // "3"
    g.view()->selectionModel()->select(g.model()->index(3, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows); // "1"
    g.SortByColumn(0, grid::SortGenericAscending);
    // After sorting, the values 1 to 5 lie in rows 1 to 5. The selected records are then rows 1
    // and 3, and the hidden "5" is grid row 5, which the view counts as 4.
    ASSERT_EQ(g.SelectedRows(), 2);
    EXPECT_EQ(g.TextMatrix(g.SelectedRow(0), 0), QStringLiteral("1"));
    EXPECT_EQ(g.TextMatrix(g.SelectedRow(1), 0), QStringLiteral("3"));
    EXPECT_TRUE(g.RowHidden(5));
    EXPECT_TRUE(g.view()->isRowHidden(4));
    EXPECT_FALSE(g.view()->isRowHidden(0));
}

TEST(FlexGridMove, DraggedColumnKeepsLogicalPositions)
{
    auto g = ShownGrid(10);
    g->ExplorerBar(grid::ExplorerSortShowMove);
    for (int r = 1; r <= 3; ++r) {
        QStringList cells;
        for (int c = 0; c < 10; ++c)
            cells << QStringLiteral("r%1c%2").arg(r).arg(c);
        g->AddItem(cells.join(QLatin1Char('\t')));
    }
    QHeaderView *h = g->view()->horizontalHeader();
    ASSERT_TRUE(h->sectionsMovable());
    // moveSection takes visual positions, while visualIndex(7) turns the logical column into one.
    // Only the order on screen changes; TextMatrix still addresses column 7 by its logical number.
    h->moveSection(h->visualIndex(7), 1); // what dragging title 7 to the second place does
    EXPECT_EQ(h->logicalIndexAt(h->sectionViewportPosition(7) + 1), 7);
    EXPECT_EQ(h->visualIndex(7), 1);
    EXPECT_EQ(g->TextMatrix(2, 7), QStringLiteral("r2c7"));
    EXPECT_EQ(g->TextMatrix(0, 7), QStringLiteral("列7"));
    EXPECT_EQ(g->TextMatrix(2, 1), QStringLiteral("r2c1"));
    // A later sort still reads the logical column.
    g->SortByColumn(7, grid::SortGenericDescending);
    // Compared as texts, r3c7 is the greatest, so record 3 comes first. Column 0 of the same row
    // shows that the whole record moved.
    EXPECT_EQ(g->TextMatrix(1, 7), QStringLiteral("r3c7"));
    EXPECT_EQ(g->TextMatrix(1, 0), QStringLiteral("r3c0"));
}

TEST(FlexGridMove, FrozenColumnsKeepTheirPlaces)
{
    auto g = ShownGrid(8);
    g->ExplorerBar(grid::ExplorerSortShowMove);
    g->FixedCols(1);
    g->FrozenCols(1);
    QHeaderView *h = g->view()->horizontalHeader();
    // One fixed and one frozen column hold places 0 and 1. Neither moving another column in front
    // of them nor moving column 1 away may change the order.
    h->moveSection(5, 0);
    EXPECT_EQ(h->visualIndex(0), 0);
    EXPECT_EQ(h->visualIndex(5), 5);
    h->moveSection(1, 6);
    EXPECT_EQ(h->visualIndex(1), 1);
}

TEST(FlexGridFrozen, FrozenColumnsStayPutWhenScrolled)
{
    auto g = ShownGrid(20);
    g->FixedCols(1);
    g->FrozenCols(1);
    // Widths are in twips, 15 to a pixel, so each column is 120 pixels. Twenty of them need 2400
    // pixels in a grid 640 wide, which leaves something to scroll.
    for (int c = 0; c < 20; ++c)
        g->ColWidth(c, 120 * 15);
    for (int r = 1; r <= 50; ++r)
        g->AddItem(QStringLiteral("%1\t固定%1\tc2").arg(r));
    QApplication::processEvents();

    QTableView *frozen = g->frozenView();
    ASSERT_TRUE(frozen->isVisible());
    const QRect before = frozen->geometry();
    // The overlay covers the fixed and the frozen column: 2 * 120 = 240 pixels.
    EXPECT_EQ(before.width(), 240);
    const QPoint frozenCell = frozen->visualRect(g->model()->index(0, 1)).topLeft();

    QScrollBar *bar = g->view()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    g->view()->verticalScrollBar()->setValue(10);
    QApplication::processEvents();

    EXPECT_EQ(frozen->geometry(), before);
    // ColPos is in twips as well. Column 1 starts after one column of 120 pixels and reports 1800
    // even when the grid is scrolled fully to the right.
    EXPECT_EQ(g->ColPos(1), 120 * 15);
    EXPECT_LT(g->ColPos(5), 0); // the other columns did scroll
    // The overlay scrolled down with the rows, not sideways.
    EXPECT_EQ(frozen->verticalScrollBar()->value(), 10);
    // The scroll value counts rows, so after scrolling by 10, model row 10 stands exactly where
    // model row 0 stood before.
    EXPECT_EQ(frozen->visualRect(g->model()->index(10, 1)).topLeft(), frozenCell);
    EXPECT_EQ(frozen->horizontalScrollBar()->value(), 0);
    // Its title is the grid's title.
    EXPECT_EQ(frozen->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("列1"));

    g->FrozenCols(0);
    g->FixedCols(0);
    EXPECT_FALSE(frozen->isVisible());
}

TEST(FlexGridEdit, TypingOpensEditorAndCommitsThroughEvents)
{
    auto g = ShownGrid(3);
    g->SelectionMode(grid::SelectionByRow);
    g->Editable(grid::EditKeyboardMouse);
    g->AddItem(QStringLiteral("1\t12\t备注"));
    g->Row(1);
    g->Col(1);
    std::vector<std::pair<int, int>> before, after;
    // BeforeEdit passes its cancel flag by reference. This handler leaves it alone, so the edits
    // go ahead.
    QObject::connect(g.get(), &grid::FlexGrid::BeforeEdit, [&](int r, int c, bool &) { before.emplace_back(r, c); });
    QObject::connect(g.get(), &grid::FlexGrid::AfterEdit, [&](int r, int c) { after.emplace_back(r, c); });

    // The typed character opens the editor and replaces the stored "12", where F2 below keeps the
    // stored text. AfterEdit waits for the commit.
    QTest::keyClick(g->view(), Qt::Key_5);
    QLineEdit *editor = OpenEditor(*g);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("5"));
    EXPECT_TRUE(after.empty());
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the editor commits from the event loop
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("5"));
    EXPECT_EQ(before, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(after, (std::vector<std::pair<int, int>>{{1, 1}}));

    // F2 and a double click open the editor on the stored text.
    QTest::keyClick(g->view(), Qt::Key_F2);
    editor = OpenEditor(*g);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("5"));
    QTest::keyClick(editor, Qt::Key_Escape); // Escape: no change, no AfterEdit
    QApplication::processEvents();
    EXPECT_EQ(after.size(), 1u);
    EXPECT_EQ(OpenEditor(*g), nullptr);
    DoubleClick(g->view()->viewport(), CellCenter(*g, 1, 2));
    editor = OpenEditor(*g);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("备注"));
}

TEST(FlexGridEdit, BeforeEditCancelLeavesTextAndCheckBox)
{
    auto g = ShownGrid(3);
    g->SelectionMode(grid::SelectionByRow);
    g->Editable(grid::EditKeyboardMouse);
    g->ColDataType(0, grid::DataBoolean);
    g->AddItem(QStringLiteral("0\t12\tx"));
    g->Row(1);
    int afterEdits = 0;
    // With every edit cancelled, typing, F2, a double click, a click on the check box, Space and a
    // direct EditCell must all leave text and box alone and raise no AfterEdit.
    QObject::connect(g.get(), &grid::FlexGrid::BeforeEdit, [](int, int, bool &cancel) { cancel = true; });
    QObject::connect(g.get(), &grid::FlexGrid::AfterEdit, [&](int, int) { ++afterEdits; });

    g->Col(1);
    QTest::keyClick(g->view(), Qt::Key_7);
    QTest::keyClick(g->view(), Qt::Key_F2);
    DoubleClick(g->view()->viewport(), CellCenter(*g, 1, 1));
    EXPECT_EQ(OpenEditor(*g), nullptr);
    QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {}, CellCenter(*g, 1, 0));
    g->Col(0);
    QTest::keyClick(g->view(), Qt::Key_Space);
    EXPECT_FALSE(g->EditCell(1, 1, QStringLiteral("9")));
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("12"));
    EXPECT_EQ(g->TextMatrix(1, 0), QStringLiteral("0"));
    EXPECT_EQ(g->ValueMatrix(1, 0), 0.0);
    EXPECT_EQ(afterEdits, 0);
}

TEST(FlexGridEdit, CheckBoxTogglesByClickAndSpace)
{
    auto g = ShownGrid(2);
    g->SelectionMode(grid::SelectionByRow);
    g->Editable(grid::EditKeyboardMouse);
    g->ColDataType(0, grid::DataBoolean);
    g->AddItem(QStringLiteral("0\t甲"));
    g->AddItem(QStringLiteral("-1\t乙"));
    std::vector<std::pair<int, int>> after;
    QObject::connect(g.get(), &grid::FlexGrid::AfterEdit, [&](int r, int c) { after.emplace_back(r, c); });

    QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {}, CellCenter(*g, 1, 0));
    // A check column stores "-1" for ticked and "0" for clear, and ValueMatrix gives the same
    // numbers.
    EXPECT_EQ(g->TextMatrix(1, 0), QStringLiteral("-1"));
    EXPECT_EQ(g->ValueMatrix(1, 0), -1.0);
    g->Row(2);
    g->Col(0);
    QTest::keyClick(g->view(), Qt::Key_Space);
    EXPECT_EQ(g->TextMatrix(2, 0), QStringLiteral("0"));
    // Each toggle raises AfterEdit exactly once, with the grid row and column of the box.
    EXPECT_EQ(after, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}}));
    // A check column never opens a text editor.
    QTest::keyClick(g->view(), Qt::Key_F2);
    EXPECT_EQ(OpenEditor(*g), nullptr);
}

TEST(FlexGridEdit, NotEditableEditsNothing)
{
    auto g = ShownGrid(2);
    g->SelectionMode(grid::SelectionByRow);
    g->ColDataType(0, grid::DataBoolean);
    g->AddItem(QStringLiteral("0\t12"));
    g->Row(1);
    int beforeEdits = 0;
    QObject::connect(g.get(), &grid::FlexGrid::BeforeEdit, [&](int, int, bool &) { ++beforeEdits; });
    for (int setting : {int(grid::EditNone), 0}) {
        g->Editable(setting);
        g->Col(1);
        QTest::keyClick(g->view(), Qt::Key_7);
        QTest::keyClick(g->view(), Qt::Key_F2);
        DoubleClick(g->view()->viewport(), CellCenter(*g, 1, 1));
        QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {}, CellCenter(*g, 1, 0));
        g->Col(0);
        QTest::keyClick(g->view(), Qt::Key_Space);
        // The direct calls are refused as well as the user's input, and both report it by
        // returning false.
        EXPECT_FALSE(g->EditCell(1, 1, QStringLiteral("8")));
        EXPECT_FALSE(g->ToggleCheck(1, 0));
    }
    EXPECT_EQ(OpenEditor(*g), nullptr);
    // A grid that is not editable does not even ask: BeforeEdit is not raised by any of the
    // attempts.
    EXPECT_EQ(beforeEdits, 0);
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("12"));
    EXPECT_EQ(g->TextMatrix(1, 0), QStringLiteral("0"));

    // Fixed columns are never edited, whatever Editable says.
    g->Editable(true);
    // true arrives as 1 and reads back as EditKeyboardMouse.
    EXPECT_EQ(g->Editable(), int(grid::EditKeyboardMouse));
    g->FixedCols(1);
    EXPECT_FALSE(g->ToggleCheck(1, 0));
    EXPECT_TRUE(g->EditCell(1, 1, QStringLiteral("8")));
}

TEST(FlexGridEdit, KeyPressCanSwallowOrChangeTheKey)
{
    auto g = ShownGrid(2);
    g->SelectionMode(grid::SelectionByRow);
    g->Editable(grid::EditKeyboardMouse);
    g->AddItem(QStringLiteral("1\t12"));
    g->Row(1);
    g->Col(1);
    std::vector<int> keys;
    // The handler gets the key as a character code by reference, before the grid uses it. Setting
    // it to 0 swallows the key, and another code takes its place, so 'a' opens the editor with
    // "A".
    QObject::connect(g.get(), &grid::FlexGrid::KeyPress, [&](int &key) {
        keys.push_back(key);
        if (key == 'x')
            key = 0;
        else if (key == 'a')
            key = 'A';
    });
    QTest::keyClick(g->view(), Qt::Key_X);
    EXPECT_EQ(OpenEditor(*g), nullptr);
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("12"));
    QTest::keyClicks(g->view(), QStringLiteral("a"));
    QLineEdit *editor = OpenEditor(*g);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("A"));
    EXPECT_EQ(keys, (std::vector<int>{'x', 'a'}));
}

TEST(FlexGridSelection, ListBoxRowsInAscendingOrder)
{
    auto g = ShownGrid(2);
    g->SelectionMode(grid::SelectionListBox);
    for (int r = 1; r <= 12; ++r)
        g->AddItem(QStringLiteral("%1\tx").arg(r));
    QWidget *vp = g->view()->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, {}, CellCenter(*g, 9, 1));
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, CellCenter(*g, 3, 1));
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, CellCenter(*g, 5, 1));
    // Ctrl with Shift adds the run from the last clicked row, 5, to row 7 and keeps what was
    // selected. That gives 3, 5, 6, 7, 9, whatever the order of the clicks.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, CellCenter(*g, 7, 1));
    std::vector<int> rows;
    for (int i = 0; i < g->SelectedRows(); ++i)
        rows.push_back(g->SelectedRow(i));
    EXPECT_EQ(rows, (std::vector<int>{3, 5, 6, 7, 9}));
    // Five rows are selected, so index 5 is past the end and gives -1, not a row.
    EXPECT_EQ(g->SelectedRow(5), -1);
    EXPECT_TRUE(g->IsSelected(6));
    EXPECT_FALSE(g->IsSelected(4));
    // Deselecting one inside a run.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, CellCenter(*g, 6, 1));
    EXPECT_EQ(g->SelectedRows(), 4);
    // With 6 gone the list is 3, 5, 7, 9, so index 2 is row 7.
    EXPECT_EQ(g->SelectedRow(2), 7);
}

TEST(FlexGridMouse, MouseRowAndEvents)
{
    auto g = ShownGrid(2);
    g->SelectionMode(grid::SelectionByRow);
    g->AddItem(QStringLiteral("1\t甲"));
    g->AddItem(QStringLiteral("2\t乙"));
    int dblClicks = 0;
    int clicks = 0;
    std::vector<int> dblRows;
    std::vector<std::vector<int>> downs;
    // MouseRow is read inside the handler, so the test shows that it is already up to date when
    // the signal arrives.
    QObject::connect(g.get(), &grid::FlexGrid::DblClick, [&] { ++dblClicks; dblRows.push_back(g->MouseRow()); });
    QObject::connect(g.get(), &grid::FlexGrid::Click, [&] { ++clicks; });
    QObject::connect(g.get(), &grid::FlexGrid::BeforeMouseDown,
                     [&](int button, int shift, int x, int y, bool &) { downs.push_back({button, shift, x, y}); });

    DoubleClick(g->view()->horizontalHeader()->viewport(), TitleCenter(*g, 1));
    EXPECT_EQ(g->MouseRow(), 0);
    EXPECT_EQ(g->MouseCol(), 1);
    DoubleClick(g->view()->viewport(), CellCenter(*g, 2, 0));
    EXPECT_EQ(g->MouseRow(), 2);
    EXPECT_EQ(dblRows, (std::vector<int>{0, 2}));
    EXPECT_EQ(dblClicks, 2);
    EXPECT_EQ(clicks, 4); // each release is a click
    QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {}, CellCenter(*g, 1, 1));
    EXPECT_EQ(clicks, 5);
    EXPECT_EQ(g->Row(), 1);

    // Two rows do not fill the view, so a point 5 pixels above its lower edge lies below the last
    // row, and MouseRow gives -1.
    const QPoint below(10, g->view()->viewport()->height() - 5);
    QTest::mouseClick(g->view()->viewport(), Qt::RightButton, Qt::ShiftModifier, below);
    EXPECT_EQ(g->MouseRow(), -1);
    ASSERT_FALSE(downs.empty());
    // The signal reports positions relative to the whole grid, title included, so the viewport
    // point has to be mapped first. In the expected values 2 is the right button and 1 the Shift
    // key.
    const QPoint inGrid = g->view()->viewport()->mapTo(g.get(), below);
    EXPECT_EQ(downs.back(), (std::vector<int>{2, 1, inGrid.x(), inGrid.y()}));

    // A handler can refuse the press: the current row does not change.
    g->Row(1);
    // This handler joins the recording one, which stays connected. Once the flag is true, the
    // click on row 2 must leave row 1 current.
    QObject::connect(g.get(), &grid::FlexGrid::BeforeMouseDown, [](int, int, int, int, bool &cancel) { cancel = true; });
    QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {}, CellCenter(*g, 2, 1));
    EXPECT_EQ(g->Row(), 1);
}

TEST(FlexGridLook, TwipsAndColours)
{
    grid::FlexGrid g;
    g.Cols(3);
    g.ColWidth(1, 1500);
    // At 15 twips to a pixel, 1500 twips make 100 pixels. A hidden column still reports its 1500
    // and gets it back when shown.
    EXPECT_EQ(g.view()->columnWidth(1), 100);
    EXPECT_EQ(g.ColWidth(1), 1500);
    g.ColHidden(1, true);
    EXPECT_EQ(g.ColWidth(1), 1500);
    g.ColHidden(1, false);
    EXPECT_EQ(g.view()->columnWidth(1), 100);
    g.RowHeight(0, 360);
    EXPECT_EQ(g.view()->horizontalHeader()->height(), 24);
    g.RowHeightMin(340);
    g.AddItem(QStringLiteral("a\tb\tc"));
    // 340 / 15 is 22.67, so a row of 22 pixels would fall short of the minimum; 23 is the least
    // that meets it.
    EXPECT_GE(g.view()->rowHeight(0), 23);
    g.BackColorSel(11337727);
    EXPECT_EQ(g.BackColorSel(), 11337727);
    // Colours hold red in the lowest byte and blue in the highest. 11337727 is 0xACFFFF, so red
    // and green are 255 and blue is 0xAC = 172.
    EXPECT_EQ(ui::FromWinColor(g.BackColorSel()), QColor(255, 255, 172));
    g.Cell(grid::CellProperty::BackColor, 1, 1, 1, 2, 0x0000FF);
    EXPECT_EQ(g.model()->data(g.model()->index(0, 2), Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
}

TEST(FlexGridOutline, NodeRowsBeforeEachGroup)
{
    auto g = ShownGrid(4);
    for (const char *name : {"台式机", "台式机", "打印机", "台式机", "扫描仪", "扫描仪"})
        g->AddItem(QStringLiteral("x\ty\t%1\tz").arg(QString::fromUtf8(name)));
    // As added, 台式机 stands in rows 1, 2 and 4. Sorting on the column first brings equal names
    // together, so that Subtotal gives one node for each name.
    g->ColSort(2, grid::SortStringAscending);
    g->Col(2);
    g->Sort(grid::SortUseColSort);
    g->OutlineBar(1);
    g->OutlineCol(2);
    g->MergeCells(1);
    g->Subtotal(grid::SubtotalNone, 2);
    ASSERT_EQ(g->Rows(), 10); // six rows and three node rows
    EXPECT_TRUE(g->IsSubtotal(1));
    QString group;
    QStringList nodes;
    for (int r = 1; r < g->Rows(); ++r) {
        SCOPED_TRACE(r);
        if (g->IsSubtotal(r)) {
            group = g->TextMatrix(r, 2);
            nodes << group;
            // Each node must have at least one record under it, so two node rows cannot follow
            // each other, and the last row cannot be a node.
            EXPECT_FALSE(g->IsSubtotal(r + 1));
        } else {
            EXPECT_EQ(g->TextMatrix(r, 2), group);
        }
    }
    // The nodes are sorted again here so that the check does not depend on the order in which the
    // grid collates the names.
    nodes.sort();
    EXPECT_EQ(nodes.join(QLatin1Char(',')), QStringLiteral("台式机,打印机,扫描仪"));
    // The node text spills over the empty cells to its right.
    EXPECT_EQ(g->view()->columnSpan(0, 2), 2);

    // Collapsing a node hides its rows; clicking its box toggles it.
    const int node = 1;
    const QRect cell = g->view()->visualRect(g->model()->index(node - 1, 2));
    QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 6, cell.center().y()));
    EXPECT_TRUE(g->IsCollapsed(node));
    // The view counts from 0, so view row `node` is the grid row just below the node, its first
    // record, and `node - 1` is the node itself, which stays visible.
    EXPECT_TRUE(g->view()->isRowHidden(node));
    EXPECT_FALSE(g->view()->isRowHidden(node - 1));
    g->IsCollapsed(node, false);
    EXPECT_FALSE(g->view()->isRowHidden(node));

    g->Subtotal(grid::SubtotalClear);
    // Clearing removes the three node rows only: the title and six records make 7.
    EXPECT_EQ(g->Rows(), 7);
    EXPECT_FALSE(g->IsSubtotal(1));
}
