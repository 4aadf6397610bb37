// Owner-drawn navigation lists: layout, hit testing and what gets repainted.

#include "widgets/itemlistview.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Records every row the list paints.
template <class Base>
class Recording : public Base {
public:
    using Base::Base;
    // Notes the row before the base class paints it, "+" for highlighted and "-" for normal. Tests
    // can therefore compare the order of painting and still read real pixels from the buffer.
    void DrawItem(bool highlighted, const ListItem &item) override
    {
        draws.push_back((highlighted ? QStringLiteral("+") : QStringLiteral("-")) + item.caption);
        Base::DrawItem(highlighted, item);
    }
    QStringList draws;
};

// Keys count every slot, empty ones included, so the fourth caption gets "k4" even when the second
// is empty.
std::vector<ListItem> Items(std::initializer_list<const char *> captions)
{
    std::vector<ListItem> items;
    int i = 0;
    for (const char *c : captions) {
        ListItem item;
        item.caption = QString::fromUtf8(c);
        item.key = QStringLiteral("k%1").arg(++i);
        items.push_back(item);
    }
    return items;
}

// The style and the items take pictures as encoded bytes, so the tests need PNG data and not a
// QImage.
QByteArray PngOf(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Rows are 33 high and start 34 apart from y = 1, so slot 3 begins at 1 + 2 * 34 = 69 and slot 4
// at 103. An empty caption still uses up its 34 pixels, but its rectangle stays at the default and
// it is never drawn.
TEST(ItemListView, LayoutKeepsEmptySlots)
{
    Recording<ItemListView> list;
    list.resize(150, 300);
    list.Attach();
    list.SetItems(Items({"单位", "", "仓库", "部门"}));
    const auto &items = list.Items();
    EXPECT_EQ(items[0].rect, (ItemRect{1, 1, 149, 34}));
    EXPECT_EQ(items[1].rect, ItemRect());
    EXPECT_EQ(items[2].rect, (ItemRect{1, 69, 149, 102}));
    EXPECT_EQ(items[3].rect, (ItemRect{1, 103, 149, 136}));
    EXPECT_EQ(list.draws, QStringList({"-单位", "-仓库", "-部门"}));
    // Indexes start at 1; 0 means that no row is current.
    EXPECT_EQ(list.current(), 0);
}

// The steps run on one list, so each expectation depends on the rows hit before it. A point on the
// edge of a rectangle is a miss: with row 3 spanning 69 to 102 and row 4 starting at 103, neither
// y = 102 nor y = 103 hits. A miss keeps the current index and paints nothing, but it empties the
// current caption and key until a row is hit again.
TEST(ItemListView, HitTestTable)
{
    Recording<ItemListView> list;
    list.resize(150, 300);
    list.Attach();
    list.SetItems(Items({"单位", "", "仓库", "部门"}));
    const struct {
        int x, y;
        int current;
        const char *caption;
        QStringList draws;
    } steps[] = {
        {75, 18, 1, "单位", {"+单位"}},
        {75, 18, 1, "单位", {}},                 // the current row again: nothing repainted
        {75, 80, 3, "仓库", {"-单位", "+仓库"}},  // a move repaints exactly two rows
        {75, 102, 3, "", {}},                    // the border between two rows hits neither
        {75, 103, 3, "", {}},
        {75, 50, 3, "", {}},                     // the empty slot cannot be hit
        {0, 80, 3, "", {}},                      // the left border
        {149, 80, 3, "", {}},                    // the right border
        {75, 200, 3, "", {}},                    // below the rows
        {75, 80, 3, "仓库", {}},
        {75, 120, 4, "部门", {"-仓库", "+部门"}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
        // Cleared for each step, so the list holds only what this hit test painted.
        list.draws.clear();
        list.HitTest(s.x, s.y);
        EXPECT_EQ(list.current(), s.current);
        EXPECT_EQ(list.CurrentCaption().toStdString(), std::string(s.caption));
        EXPECT_EQ(list.CurrentKey().isEmpty(), std::string(s.caption).empty());
        EXPECT_EQ(list.draws, s.draws);
    }
    EXPECT_EQ(list.CurrentKey(), QStringLiteral("k4"));
    EXPECT_EQ(list.CurrentItemRect(), (ItemRect{1, 103, 149, 136}));
    list.ClearCurrent();
    EXPECT_EQ(list.current(), 0);
    EXPECT_EQ(list.CurrentCaption(), QString());
    EXPECT_EQ(list.CurrentItemRect(), ItemRect());
}

// Row 2 spans y = 35 to 68. The click at 50 reports 2; the one at 35 lies on its edge and reports
// 0, while row 2 stays current. A receiver must therefore expect 0 as well as real indexes.
TEST(ItemListView, ClickedRowEmitsAndNothingElse)
{
    ItemListView list;
    list.resize(150, 200);
    list.SetItems(Items({"单位", "仓库"}));
    std::vector<int> clicked;
    QObject::connect(&list, &ItemListView::ItemClicked, [&](int i) { clicked.push_back(i); });
    QTest::mouseClick(&list, Qt::LeftButton, {}, QPoint(60, 50));
    QTest::mouseClick(&list, Qt::LeftButton, {}, QPoint(60, 35)); // border
    EXPECT_EQ(clicked, (std::vector<int>{2, 0}));
    EXPECT_EQ(list.current(), 2);
}

TEST(ItemListView, HighlightIndexRules)
{
    Recording<ItemListView> list;
    list.resize(150, 300);
    list.SetItems(Items({"单位", "", "仓库"}));
    // Setting the items has already painted the rows, so those entries are dropped first.
    list.draws.clear();
    list.Highlight(0, true, true); // no current item yet: nothing
    // Row 1 exists, yet with the second argument false nothing is painted. The third argument
    // picks the look: true for highlighted, false for normal.
    list.Highlight(1, false, true);
    EXPECT_TRUE(list.draws.isEmpty());

    list.Highlight(3, true, true);
    EXPECT_EQ(list.current(), 3);
    // 4 is just past the three slots; 0 and -2 lie below the first.
    for (int index : {0, -2, 4, 99}) { // not an item: the current one
        SCOPED_TRACE(index);
        list.draws.clear();
        list.Highlight(index, true, false);
        EXPECT_EQ(list.draws, QStringList({"-仓库"}));
        EXPECT_EQ(list.current(), 3);
    }
    list.draws.clear();
    list.Highlight(2, true, true); // the empty slot is not drawn
    EXPECT_TRUE(list.draws.isEmpty());
    list.Highlight(1, true, true);
    EXPECT_EQ(list.draws, QStringList({"+单位"}));
    EXPECT_EQ(list.current(), 1);
}

// The buffer keeps its pixels between paints, so drawing a row as normal has to cover everything
// the highlight left there.
TEST(ItemListView, NormalRowShowsNoTraceOfTheHighlight)
{
    ItemListView list;
    list.resize(150, 200);
    list.SetItems(Items({"单位", "仓库"}));
    const QImage before = list.buffer().toImage();
    list.HitTest(75, 18);
    const QImage lit = list.buffer().toImage();
    // Shows that the highlight really changes this pixel; without that the comparisons below would
    // prove nothing.
    EXPECT_NE(lit.pixel(10, 5), before.pixel(10, 5));
    list.HitTest(75, 50);
    const QImage after = list.buffer().toImage();
    EXPECT_EQ(after.pixel(10, 5), before.pixel(10, 5));
    EXPECT_EQ(after.copy(0, 0, 150, 34), before.copy(0, 0, 150, 34));
}

// The style sets no row height; the 40 matches the height of its pictures. Tops follow 5 + i * (40
// + 3), which gives 5, 48 and 134, with 91 left to the empty slot.
TEST(StyledItemListView, RowHeightGapAndMargin)
{
    Recording<StyledItemListView> list;
    list.resize(160, 400);
    StyledItemListView::Style style;
    style.topMargin = 5;
    style.gap = 3;
    style.highlightedPicture = PngOf(160, 40, QColor(0x33, 0x77, 0xCC));
    style.normalPicture = PngOf(160, 40, QColor(0xE8, 0xEE, 0xF6));
    style.reserve = 10;
    style.normalTextColor = 0x333333;
    style.highlightTextColor = 0xFFFFFF;
    style.line = true;
    style.lineColor = 0x808080;
    list.Attach(style);
    EXPECT_EQ(list.rowHeight(), 40);
    auto items = Items({"库存", "入库", "", "出库"});
    items[0].normalIcon = PngOf(16, 16, Qt::darkGreen);
    items[0].highlightIcon = PngOf(16, 16, Qt::yellow);
    list.SetItems(items);
    EXPECT_EQ(list.Items()[0].rect, (ItemRect{1, 5, 160, 45}));
    EXPECT_EQ(list.Items()[1].rect, (ItemRect{1, 48, 160, 88}));
    EXPECT_EQ(list.Items()[2].rect, ItemRect());
    EXPECT_EQ(list.Items()[3].rect, (ItemRect{1, 134, 160, 174}));

    list.draws.clear();
    // Row 1 ends at 45 and row 2 starts at 48, so y = 46 belongs to neither.
    list.HitTest(80, 46); // in the gap
    EXPECT_EQ(list.current(), 0);
    list.HitTest(80, 20);
    EXPECT_EQ(list.CurrentCaption(), QStringLiteral("库存"));
    EXPECT_EQ(list.draws, QStringList({"+库存"}));
    EXPECT_EQ(QColor(list.buffer().toImage().pixel(3, 8)), QColor(0x33, 0x77, 0xCC));
    // The last row ends at 174, so at y = 300 no row picture can account for the colour.
    EXPECT_EQ(QColor(list.buffer().toImage().pixel(159, 300)), QColor(0x80, 0x80, 0x80)); // the edge line

    list.resize(200, 400);
    list.draws.clear();
    list.RedrawAll();
    // A full redraw paints every row as normal and then the current one again, highlighted, on
    // top. The rectangles also take the new width.
    EXPECT_EQ(list.draws, QStringList({"-库存", "-入库", "-出库", "+库存"}));
    EXPECT_EQ(list.Items()[0].rect.right, 200);
}
