// Page layout: pages, repeated headers and titles, alignment as painted,
// column adaption, growing cells, fitted text, memo references and PDF.

#include "components/report/render.h"
#include "components/report/report.h"
#include "tests/components/report/reporttesthelpers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::Column;
using testsupport::FillOnFetch;
using testsupport::TextItems;

namespace {

QList<QStringList> NumberedRecords(int n)
{
    QList<QStringList> records;
    for (int i = 1; i <= n; ++i)
        records.append({QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0')),
                        QStringLiteral("物品%1").arg(i)});
    return records;
}

// A4 portrait, margins 1.5 top and bottom, a header of 2.0 cm, titles of
// 0.7 cm and rows of 0.6 cm: 24 cm for rows, 40 rows on a page.
void ListTemplate(report::Report &r, bool repeatHeader, int titleRepeat)
{
    report::ReportModel &m = r.Model();
    m.reportHeader.height = 2.0;
    m.reportHeader.repeatOnPage = repeatHeader;
    m.reportHeader.AddCentredTextBox(QStringLiteral("物品清单"), 0, 6, 1.2, 18, true);
    m.grid.columns = {Column(QStringLiteral("编号"), 3), Column(QStringLiteral("名称"), 5)};
    m.grid.titleRepeat = titleRepeat;
    m.grid.titleHeight = 0.7;
    m.grid.rowHeight = 0.6;
}

} // namespace

TEST(ReportLayout, SixtyRowsMakeTwoPagesWithHeaderAndTitlesAsAsked)
{
    struct Case {
        bool repeatHeader;
        int titleRepeat;
        int rowsOnFirstPage;
    };
    // Without repetition page 2 starts at the top margin; 40 rows fit on
    // page 1 either way.
    for (const Case &c : {Case{true, 2, 40}, Case{false, 0, 40}}) {
        SCOPED_TRACE(c.repeatHeader);
        report::Report r;
        ListTemplate(r, c.repeatHeader, c.titleRepeat);
        FillOnFetch(r, {QStringLiteral("编号"), QStringLiteral("名称")}, NumberedRecords(60));
        ASSERT_TRUE(r.Generate());
        const auto &pages = r.Pages();
        ASSERT_EQ(pages.size(), 2u);

        std::vector<int> seen(60, 0);
        for (size_t p = 0; p < pages.size(); ++p) {
            const bool repeated = p == 0 || c.repeatHeader;
            EXPECT_EQ(TextItems(pages[p], QStringLiteral("reportHeader")).size(), repeated ? 1u : 0u);
            const bool titles = p == 0 || c.titleRepeat == 2;
            EXPECT_EQ(testsupport::PageTexts(pages[p], QStringLiteral("title")),
                      titles ? QStringList({QStringLiteral("编号"), QStringLiteral("名称")})
                             : QStringList());
            for (const report::PageItem &item : TextItems(pages[p], QStringLiteral("detail"))) {
                if (item.column == 0)
                    ++seen[size_t(item.record)];
                // Nothing runs into the bottom margin.
                EXPECT_LE(item.rect.bottom(), 29.7 - 1.5 + 1e-6);
            }
        }
        for (int s : seen)
            EXPECT_EQ(s, 1);
        int firstPageRows = 0;
        for (const report::PageItem &item : TextItems(pages[0], QStringLiteral("detail")))
            firstPageRows += item.column == 0;
        EXPECT_EQ(firstPageRows, c.rowsOnFirstPage);
    }
}

TEST(ReportLayout, AlignmentCodesPlaceTheInkWhereTheyAsk)
{
    // One wide cell per code, no borders; find the ink of each cell in the
    // painted page.
    struct Case {
        int align;
        double expectX; // 0 left, 0.5 centre, 1 right of the cell's inner box
        double expectY; // 0 top, 0.5 middle
    };
    const Case cases[] = {{1, 0.0, 0.0}, {34, 0.5, 0.5}, {36, 1.0, 0.5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.align);
        report::Report r;
        r.Model().grid.columns = {Column(QStringLiteral("名称"), 10, c.align)};
        r.Model().grid.borderStyles = 0;
        r.Model().grid.rowHeight = 2.0;
        FillOnFetch(r, {QStringLiteral("名称")}, {{QStringLiteral("螺丝刀")}});
        ASSERT_TRUE(r.Generate());
        const auto cells = TextItems(r.Pages().front(), QStringLiteral("detail"));
        ASSERT_EQ(cells.size(), 1u);
        EXPECT_EQ(cells[0].align, c.align);

        const double dpi = 150;
        const double k = dpi / 2.54;
        const QImage image = report::RenderPageImage(r.Pages().front(), dpi);
        const QRectF box = cells[0].rect;
        int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
        for (int y = int(box.top() * k); y < int(box.bottom() * k); ++y) {
            for (int x = int(box.left() * k); x < int(box.right() * k); ++x) {
                if (qGray(image.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        ASSERT_GE(right, 0) << "no ink in the cell";
        const double inkX = c.expectX == 0.0   ? left / k - box.left()
                            : c.expectX == 1.0 ? box.right() - right / k
                                               : (left + right) / 2.0 / k - box.center().x();
        EXPECT_NEAR(inkX, 0.0, 0.15);
        const double inkY = c.expectY == 0.0 ? top / k - box.top()
                                             : (top + bottom) / 2.0 / k - box.center().y();
        EXPECT_NEAR(inkY, 0.0, c.expectY == 0.0 ? 0.25 : 0.15);
    }
}

TEST(ReportLayout, MethodThreeShrinksWideColumnsToThePrintableWidthAndNeverWidens)
{
    struct Case {
        int method;
        int orientation;
        std::vector<double> widths;
        std::vector<double> expected;
    };
    // A4 with 2 cm margins: 17 cm printable upright, 25.7 cm lying.
    const Case cases[] = {
        {3, 1, {10, 15, 5}, {17.0 * 10 / 30, 17.0 * 15 / 30, 17.0 * 5 / 30}},
        {3, 2, {10, 15, 5}, {25.7 * 10 / 30, 25.7 * 15 / 30, 25.7 * 5 / 30}},
        {3, 1, {4, 6}, {4, 6}},
        {0, 1, {10, 15, 5}, {10, 15, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method * 10 + c.orientation);
        report::Report r;
        r.Printer().SetPaperOrientation(c.orientation);
        for (size_t i = 0; i < c.widths.size(); ++i)
            r.Model().grid.columns.push_back(Column(QStringLiteral("列%1").arg(i), c.widths[i]));
        r.Model().grid.printAdaptMethod = c.method;
        ASSERT_TRUE(r.Generate());
        const auto titles = TextItems(r.Pages().front(), QStringLiteral("title"));
        ASSERT_EQ(titles.size(), c.expected.size());
        double x = 2.0;
        for (size_t i = 0; i < titles.size(); ++i) {
            // Title text boxes are the cells less 0.1 cm padding each side.
            EXPECT_NEAR(titles[i].rect.width() + 0.2, c.expected[i], 1e-9);
            EXPECT_NEAR(titles[i].rect.left() - 0.1, x, 1e-9);
            x += c.expected[i];
        }
    }
}

TEST(ReportLayout, CanGrowWrapsALongTextAndTheRowMakesRoom)
{
    const QString longText = QStringLiteral("不锈钢内六角圆柱头螺钉，带弹簧垫圈和平垫圈，适用于机床");
    for (bool grow : {true, false}) {
        SCOPED_TRACE(grow);
        report::Report r;
        report::ColumnModel c = Column(QStringLiteral("名称"), 3);
        c.contentCell.canGrow = grow;
        r.Model().grid.columns = {c, Column(QStringLiteral("编号"), 2)};
        r.Model().grid.rowHeight = 0.6;
        FillOnFetch(r, {QStringLiteral("名称"), QStringLiteral("编号")},
                    {{longText, QStringLiteral("A1")}, {QStringLiteral("短"), QStringLiteral("A2")}});
        ASSERT_TRUE(r.Generate());
        const auto first = TextItems(r.Pages().front(), QStringLiteral("detail"), 0);
        const auto second = TextItems(r.Pages().front(), QStringLiteral("detail"), 1);
        ASSERT_EQ(first.size(), 2u);
        ASSERT_EQ(second.size(), 2u);
        const double firstRow = first[0].rect.height() + 0.1; // padding 0.05 top and bottom
        if (grow) {
            EXPECT_TRUE(first[0].wrap);
            // Four or more lines of 10 pt text.
            EXPECT_GT(firstRow, 1.5);
            EXPECT_GE(report::WrappedHeight(longText, first[0].font, first[0].rect.width()),
                      report::LineHeight(first[0].font) * 3);
            EXPECT_LE(report::WrappedHeight(longText, first[0].font, first[0].rect.width()),
                      first[0].rect.height() + 1e-9);
        } else {
            EXPECT_FALSE(first[0].wrap);
            EXPECT_NEAR(firstRow, 0.6, 1e-9);
        }
        // The next row starts where this one ends, in every column.
        EXPECT_NEAR(second[0].rect.top(), first[0].rect.bottom() + 0.1, 1e-9);
        EXPECT_NEAR(second[1].rect.top(), second[0].rect.top(), 1e-9);
    }
}

TEST(ReportLayout, FitTextShrinksTheFontDownToSixPointsBeforeWrapping)
{
    struct Case {
        QString text;
        bool fitText;
        double minSize, maxSize;
        bool wraps;
    };
    const Case cases[] = {
        {QStringLiteral("六角螺栓M8"), true, 10, 10, false},          // fits: unchanged
        {QStringLiteral("六角螺栓M8×40镀锌"), true, 6, 9.5, false},   // a little wide: smaller
        {QString(40, QChar(0x87BA)), true, 6, 6, true},                // far too wide: 6 pt, then wraps
        {QStringLiteral("六角螺栓M8×40镀锌"), false, 10, 10, true},   // no fitting: wraps at 10 pt
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        report::Report r;
        report::ColumnModel col = Column(QStringLiteral("名称"), 2.2);
        col.contentCell.canGrow = true;
        r.Model().grid.columns = {col};
        r.Model().grid.printAdaptFitText = c.fitText;
        FillOnFetch(r, {QStringLiteral("名称")}, {{c.text}});
        ASSERT_TRUE(r.Generate());
        const auto cells = TextItems(r.Pages().front(), QStringLiteral("detail"));
        ASSERT_EQ(cells.size(), 1u);
        EXPECT_GE(cells[0].font.size, c.minSize);
        EXPECT_LE(cells[0].font.size, c.maxSize);
        EXPECT_EQ(cells[0].wrap, c.wraps);
        if (!c.wraps)
            EXPECT_LE(report::TextWidth(c.text, cells[0].font), cells[0].rect.width() + 1e-9);
    }
}

namespace {

// A form of one record holding one box over the field "值"; on the page the
// box lies at the margins (2 cm, 1.5 cm) plus its own place.
report::BoxModel ValueBox(double width, double height, bool fit, int align = 33)
{
    report::BoxModel b;
    b.kind = report::BoxKind::Field;
    b.field = QStringLiteral("值");
    b.left = 1;
    b.top = 1;
    b.width = width;
    b.height = height;
    b.align = align;
    b.fitText = fit;
    return b;
}

std::vector<report::PageItem> LaidOutBox(report::Report &r, const report::BoxModel &box, const QString &value)
{
    r.Model().detailKind = report::DetailKind::Form;
    r.Model().form.height = 12;
    r.Model().form.boxes = {box};
    FillOnFetch(r, {QStringLiteral("值")}, {{value}});
    if (!r.Generate() || r.Pages().size() != 1)
        return {};
    return TextItems(r.Pages().front(), QStringLiteral("form"));
}

QRectF PlaceOf(const report::BoxModel &box) { return QRectF(2.0 + box.left, 1.5 + box.top, box.width, box.height); }

// Every item inside the box, its text no wider than its rectangle.
void ExpectInside(const std::vector<report::PageItem> &items, const QRectF &box)
{
    for (const report::PageItem &item : items) {
        SCOPED_TRACE(item.text.toStdString());
        EXPECT_EQ(item.box, 0);
        EXPECT_FALSE(item.wrap);
        EXPECT_GE(item.rect.left(), box.left() - 1e-9);
        EXPECT_GE(item.rect.top(), box.top() - 1e-9);
        EXPECT_LE(item.rect.right(), box.right() + 1e-9);
        EXPECT_LE(item.rect.bottom(), box.bottom() + 1e-9);
        EXPECT_LE(report::TextWidth(item.text.trimmed(), item.font), item.rect.width() + 1e-9);
        EXPECT_NEAR(item.textWidth, report::TextWidth(item.text.trimmed(), item.font), 0.02);
        EXPECT_GE(item.font.size, 6.0);
    }
}

QString Joined(const std::vector<report::PageItem> &items)
{
    QString all;
    for (const report::PageItem &item : items)
        all += item.text;
    return all;
}

} // namespace

// A box that fits its text wraps the value inside itself (Chinese between
// any two characters, words at their spaces, a run without spaces wherever
// the box ends), then takes a smaller font down to 6 pt; only a value too
// long even for that ends in "…". A box without it prints as before, and a
// static text is never fitted.
TEST(ReportLayout, BoxesThatFitTheirTextKeepItInside)
{
    const QString run = QStringLiteral("SN2026-ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopq");
    ASSERT_EQ(run.size(), 60);
    const QString chinese = QStringLiteral("不锈钢外壳，防水防尘，");
    const QString words = QStringLiteral("steel housing with rubber seal and two spare fuses");
    enum Result { OneLine, Wrapped, Smaller, Cut, AsBefore };
    struct Case {
        const char *name;
        QString value;
        double width, height;
        bool fit;
        Result result;
    };
    const Case cases[] = {
        {"fits as it is", QStringLiteral("六角螺栓M8"), 5.2, 0.95, true, OneLine},
        {"Chinese and a run on lines of 10 pt", chinese + run, 5.2, 2.4, true, Wrapped},
        {"words on lines of 10 pt", words, 4.0, 2.4, true, Wrapped},
        {"smaller until it fits", chinese + run, 5.2, 0.95, true, Smaller},
        {"too long for 6 pt", QString(chinese + run).repeated(4), 5.2, 0.95, true, Cut},
        {"without fitting", chinese + run, 5.2, 0.95, false, AsBefore},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        report::Report r;
        const report::BoxModel box = ValueBox(c.width, c.height, c.fit);
        const auto items = LaidOutBox(r, box, c.value);
        ASSERT_FALSE(items.empty());
        const QString all = Joined(items);
        if (c.result == AsBefore) {
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0].text, c.value);
            EXPECT_EQ(items[0].rect, PlaceOf(box));
            EXPECT_EQ(items[0].font.size, 10);
            EXPECT_GT(report::TextWidth(c.value, items[0].font), c.width); // runs past, as it did
            continue;
        }
        ExpectInside(items, PlaceOf(box));
        switch (c.result) {
        case OneLine:
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0].rect, PlaceOf(box));
            EXPECT_EQ(items[0].font.size, 10);
            break;
        case Wrapped:
            EXPECT_GT(items.size(), 1u);
            EXPECT_EQ(items[0].font.size, 10);
            break;
        case Smaller:
            EXPECT_GT(items.size(), 1u);
            EXPECT_LT(items[0].font.size, 10);
            break;
        default:
            EXPECT_EQ(items[0].font.size, 6);
            break;
        }
        if (c.result == Cut) {
            ASSERT_TRUE(all.endsWith(QChar(0x2026))) << all.toStdString();
            EXPECT_TRUE(c.value.startsWith(all.chopped(1)));
            EXPECT_GT(all.size(), 60);
        } else {
            EXPECT_EQ(all, c.value);
            EXPECT_FALSE(all.contains(QChar(0x2026)));
        }
        if (c.value == words) {
            const QStringList whole = words.split(QLatin1Char(' '));
            for (const report::PageItem &item : items)
                for (const QString &word : item.text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    EXPECT_TRUE(whole.contains(word)) << word.toStdString();
        }
    }

    // A static text with the property set prints as before.
    report::Report r;
    report::BoxModel caption = ValueBox(2, 0.6, true);
    caption.kind = report::BoxKind::Static;
    caption.text = chinese + run;
    const auto items = LaidOutBox(r, caption, QString());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, caption.text);
    EXPECT_EQ(items[0].rect, PlaceOf(caption));
}

// The lines of a fitted box stand together as the box's alignment asks,
// off the frame of a framed box; page references in a fitted box are
// numbered like any other.
TEST(ReportLayout, FittedLinesFollowTheAlignmentFrameAndPageNumbers)
{
    const QString value = QStringLiteral("屏幕有划痕，电池需要更换，键盘缺两个键帽，下次维修时一并处理");
    struct Case {
        int align;
        int border;
    };
    for (const Case &c : {Case{33, 0}, Case{36, 1}, Case{66, 1}, Case{17, 0}}) {
        SCOPED_TRACE(c.align * 10 + c.border);
        report::Report r;
        report::BoxModel box = ValueBox(4.0, 2.0, true, c.align);
        box.border = c.border;
        const auto items = LaidOutBox(r, box, value);
        ASSERT_GT(items.size(), 1u);
        const QRectF inside = c.border ? PlaceOf(box).adjusted(0.1, 0.05, -0.1, -0.05) : PlaceOf(box);
        ExpectInside(items, inside);
        EXPECT_EQ(Joined(items), value);
        const double above = items.front().rect.top() - inside.top();
        const double below = inside.bottom() - items.back().rect.bottom();
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].align & 7, c.align & 7);
            if (i > 0)
                EXPECT_NEAR(items[i].rect.top(), items[i - 1].rect.bottom(), 1e-9);
        }
        if (c.align & 32)
            EXPECT_NEAR(above, below, 1e-9);
        else if (c.align & 64)
            EXPECT_NEAR(below, 0, 1e-9);
        else
            EXPECT_NEAR(above, 0, 1e-9);
    }

    report::Report r;
    report::BoxModel footer = ValueBox(3.0, 1.5, true);
    footer.kind = report::BoxKind::Memo;
    footer.text = QStringLiteral("资产卡片第[#PageNumber#]页，共[#PageCount#]页，[#值#]");
    const auto items = LaidOutBox(r, footer, value);
    ASSERT_GT(items.size(), 1u);
    EXPECT_EQ(Joined(items), QStringLiteral("资产卡片第1页，共1页，") + value);
}

// What the layout keeps inside a box stays inside on paper and on screen:
// a font drawn at the nearest whole number of pixels would run about 4 %
// wider at 150 dpi than it was laid out.
TEST(ReportLayout, FittedLinesAreDrawnInsideTheirBoxAtAnyResolution)
{
    report::Report r;
    const report::BoxModel box = ValueBox(5.2, 0.95, true);
    const auto items = LaidOutBox(r, box, QStringLiteral("高强度不锈钢外壳（防水防尘型）SN2026-ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopq"));
    ASSERT_GT(items.size(), 1u);
    report::LaidOutPage page = r.Pages().front();
    page.items = items; // the texts alone
    for (const double dpi : {96.0, 150.0, 300.0}) {
        SCOPED_TRACE(dpi);
        const double k = dpi / 2.54;
        const QImage image = report::RenderPageImage(page, dpi);
        // The ink within a centimetre around the box (there is none elsewhere).
        const QRect around = QRectF(PlaceOf(box).topLeft() * k, PlaceOf(box).size() * k)
                                 .toAlignedRect()
                                 .adjusted(-int(k), -int(k), int(k), int(k));
        int left = image.width(), right = -1, top = image.height(), bottom = -1;
        for (int y = around.top(); y <= around.bottom(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = around.left(); x <= around.right(); ++x)
                if (qGray(line[x]) < 160) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        }
        ASSERT_GE(right, 0);
        const QRectF place = PlaceOf(box);
        EXPECT_GE(left, int(place.left() * k) - 1);
        EXPECT_LE(right + 1, int(std::ceil(place.right() * k)) + 1);
        EXPECT_GE(top, int(place.top() * k) - 1);
        EXPECT_LE(bottom + 1, int(std::ceil(place.bottom() * k)) + 1);
        // The long lines do reach across the box.
        EXPECT_GT((right - left) / k, place.width() * 0.9);
    }
}

// The card and loan voucher templates as shipped fit the text of every
// field and reference box: each field filled with a long value, every text
// still lies inside its box; a template without the property (the document
// templates) prints as before.
TEST(ReportLayout, ShippedCardAndVoucherTemplatesKeepEveryValueInItsBox)
{
    const QString value = QStringLiteral("高强度不锈钢外壳（防水防尘型）SN2026-ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopq");
    for (const char *file : {"Card.grf", "Cardmini.grf", "借出凭证.grf", "cg.grf"}) {
        SCOPED_TRACE(file);
        report::Report r;
        ASSERT_TRUE(r.LoadFromFile(QStringLiteral(VEDARUD_TEMPLATE_DIR "/") + QString::fromUtf8(file)));
        const bool fitting = QString::fromUtf8(file) != QStringLiteral("cg.grf");
        const report::ReportModel model = r.Model();
        std::vector<std::pair<const report::BoxModel *, double>> boxes; // box, top of its band
        const double top = model.page.topMargin + model.pageHeader.height;
        for (const report::BoxModel &b : model.reportHeader.boxes)
            boxes.emplace_back(&b, top);
        for (const report::BoxModel &b : model.form.boxes)
            boxes.emplace_back(&b, top + model.reportHeader.height);
        for (const auto &[b, bandTop] : boxes)
            EXPECT_EQ(b->fitText, fitting && b->kind != report::BoxKind::Static) << b->field.toStdString();
        if (!fitting)
            continue;
        QStringList fields, record;
        for (const report::FieldModel &f : model.recordset.fields) {
            fields << f.name;
            record << value;
        }
        r.Model().recordset.fields.clear();
        for (report::ParameterModel &p : r.Model().parameters)
            p.value = value;
        FillOnFetch(r, fields, {record});
        ASSERT_TRUE(r.Generate());
        ASSERT_EQ(r.Pages().size(), 1u);
        const report::LaidOutPage &page = r.Pages().front();
        int fitted = 0;
        for (const report::PageItem &item : page.items) {
            if (item.kind != report::PageItem::Kind::Text || item.text.isEmpty())
                continue;
            SCOPED_TRACE(item.text.toStdString());
            const std::vector<report::BoxModel> &band = item.band == QStringLiteral("form") ? model.form.boxes
                                                                                             : model.reportHeader.boxes;
            ASSERT_GE(item.box, 0);
            const report::BoxModel &b = band[size_t(item.box)];
            const double bandTop = item.band == QStringLiteral("form") ? top + model.reportHeader.height : top;
            const double left = b.centred ? model.page.leftMargin + (model.PrintableWidth() - b.width) / 2.0
                                          : model.page.leftMargin + b.left;
            const QRectF place(left, bandTop + b.top, b.width, b.height);
            EXPECT_TRUE(place.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(item.rect));
            EXPECT_LE(report::TextWidth(item.text.trimmed(), item.font), item.rect.width() + 1e-9);
            fitted += b.fitText;
        }
        EXPECT_GT(fitted, 8);
    }
}

// A column title wider than its column stays inside it: on the lines the
// title row holds, else in a smaller font; one that fits is left alone.
TEST(ReportLayout, ColumnTitlesStayInsideTheirColumns)
{
    struct Case {
        const char *title;
        double width;       // cm
        double titleHeight; // cm
        bool keepsFont;     // drawn at the grid's own size
    };
    const Case cases[] = {
        {"原值", 2.0, 0.75, true},                  // fits as it is
        {"预计使用年限", 1.4, 1.2, true},           // two lines of 10 pt hold it
        {"预计使用年限", 1.4, 0.5, false},          // one line only: a smaller font
        {"本月折旧额累计折旧净值", 0.8, 0.5, false}, // 6 pt at the most
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + std::to_string(c.width) + " " + std::to_string(c.titleHeight));
        report::Report r;
        r.Model().grid.columns = {Column(QString::fromUtf8(c.title), c.width), Column(QStringLiteral("净值"), 2)};
        r.Model().grid.titleHeight = c.titleHeight;
        FillOnFetch(r, {QString::fromUtf8(c.title), QStringLiteral("净值")}, {{QStringLiteral("1"), QStringLiteral("2")}});
        ASSERT_TRUE(r.Generate());
        const auto titles = TextItems(r.Pages().front(), QStringLiteral("title"));
        ASSERT_EQ(titles.size(), 2u);
        const report::PageItem &t = titles[0];
        EXPECT_EQ(t.font.size == r.Model().grid.font.size, c.keepsFont) << t.font.size;
        if (!t.wrap)
            EXPECT_LE(report::TextWidth(t.text, t.font), t.rect.width() + 1e-9);
        else if (t.font.size > 6.0)
            EXPECT_LE(report::WrappedHeight(t.text, t.font, t.rect.width()), t.rect.height() + 1e-9);
        else
            EXPECT_EQ(t.font.size, 6.0);
        EXPECT_LE(t.rect.right(), titles[1].rect.left()); // never into the next column
        EXPECT_EQ(titles[1].font.size, r.Model().grid.font.size);
    }
}

TEST(ReportLayout, HeaderReferencesTakeTheFirstRecordThenParameters)
{
    report::Report r;
    r.Model().parameters = {{QStringLiteral("参数"), QStringLiteral("2024-01")},
                            {QStringLiteral("仓库名称"), QStringLiteral("参数里的仓库")}};
    report::BoxModel memo;
    memo.kind = report::BoxKind::Memo;
    memo.text = QStringLiteral("盘点仓库:[#仓库名称#] 期间:[#参数#] [#没有这个#]!");
    memo.width = 12;
    r.Model().reportHeader.height = 1;
    r.Model().reportHeader.boxes = {memo};
    r.Model().grid.columns = {Column(QStringLiteral("编号"), 3)};
    FillOnFetch(r, {QStringLiteral("编号"), QStringLiteral("仓库名称")},
                {{QStringLiteral("1"), QStringLiteral("一号库")},
                 {QStringLiteral("2"), QStringLiteral("二号库")}});
    ASSERT_TRUE(r.Generate());
    EXPECT_EQ(testsupport::PageTexts(r.Pages().front(), QStringLiteral("reportHeader")),
              QStringList{QStringLiteral("盘点仓库:一号库 期间:2024-01 !")});
}

TEST(ReportLayout, FreeTextHeaderLinesStackWithoutOverlapping)
{
    // The header of the stocktake prints: four lines of free text.
    report::Report r;
    report::BandModel &header = r.ReportHeader();
    header.AddTextLine(QStringLiteral("库存盘点一览表"), 17, 18, true);
    header.AddTextLine(QStringLiteral("制表人:张三"), 17);
    header.AddTextLine(QStringLiteral("盘点仓库:一号库"), 17);
    header.AddTextLine(QStringLiteral("制作日期:2024-06-15"), 17);
    r.Model().grid.columns = {Column(QStringLiteral("编号"), 3)};
    ASSERT_TRUE(r.Generate());
    const auto lines = TextItems(r.Pages().front(), QStringLiteral("reportHeader"));
    ASSERT_EQ(lines.size(), 4u);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Each line is tall enough for its font and starts where the last ended.
        EXPECT_GE(lines[i].rect.height(), report::LineHeight(lines[i].font));
        if (i > 0)
            EXPECT_NEAR(lines[i].rect.top(), lines[i - 1].rect.bottom(), 1e-9);
    }
    EXPECT_EQ(lines[0].font.size, 18);
    EXPECT_TRUE(lines[0].font.bold);
    // The column titles come below the last line.
    const auto titles = TextItems(r.Pages().front(), QStringLiteral("title"));
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_GE(titles[0].rect.top(), lines[3].rect.bottom());
}

TEST(ReportLayout, PageNumbersAreFilledInOnEveryPage)
{
    report::Report r;
    ListTemplate(r, false, 2);
    report::BoxModel footer;
    footer.kind = report::BoxKind::Memo;
    footer.text = QStringLiteral("第[#PageNumber#]页/共[#PageCount#]页");
    footer.width = 5;
    r.Model().pageFooter.height = 0.6;
    r.Model().pageFooter.boxes = {footer};
    FillOnFetch(r, {QStringLiteral("编号"), QStringLiteral("名称")}, NumberedRecords(90));
    ASSERT_TRUE(r.Generate());
    ASSERT_EQ(r.Pages().size(), 3u);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(testsupport::PageTexts(r.Pages()[size_t(p)], QStringLiteral("pageFooter")),
                  QStringList{QStringLiteral("第%1页/共3页").arg(p + 1)});
}

TEST(ReportLayout, PdfRenderWritesAPdfFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    report::Report r;
    ListTemplate(r, true, 2);
    FillOnFetch(r, {QStringLiteral("编号"), QStringLiteral("名称")}, NumberedRecords(50));
    ASSERT_TRUE(r.Generate());
    const QString path = dir.filePath(QStringLiteral("清单.pdf"));
    ASSERT_TRUE(r.WritePdf(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // Two pages were written.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2)
        << "page objects in the file";
}

// The pages are laid out when first asked for, from the records of the last
// run; the header band alone needs only the first record.
TEST(ReportLayout, PagesFollowTheLastRunAndTheHeaderNeedsNoPages)
{
    report::Report r;
    ListTemplate(r, false, 0);
    QList<QStringList> records = NumberedRecords(60);
    QObject::connect(&r, &report::Report::FetchRecord, [&] {
        report::ReportRecordset &rs = r.DetailGrid().Recordset();
        for (const QStringList &row : records) {
            rs.Append();
            for (int i = 0; i < row.size(); ++i)
                rs.Fields().Item(i + 1).SetAsString(row.at(i));
            rs.Post();
        }
    });
    r.Model().recordset.fields = {{QStringLiteral("编号"), 1}, {QStringLiteral("名称"), 1}};
    ASSERT_TRUE(r.Generate());
    const report::LaidOutPage header = r.HeaderPage();
    EXPECT_EQ(TextItems(header, QStringLiteral("reportHeader")).size(), 1u);
    ASSERT_EQ(r.Pages().size(), 2u);
    EXPECT_EQ(TextItems(header, QStringLiteral("reportHeader")).front().text,
              TextItems(r.Pages().front(), QStringLiteral("reportHeader")).front().text);

    // A second run with fewer records: its own pages, not the first run's.
    records = NumberedRecords(10);
    ASSERT_TRUE(r.Generate());
    ASSERT_EQ(r.Pages().size(), 1u);
    EXPECT_EQ(TextItems(r.Pages().front(), QStringLiteral("detail")).size(), 20u);
}
