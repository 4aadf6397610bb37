// Pages a page at a time: where each page starts is found without laying
// the pages out, and a page laid out alone is the page of the whole layout;
// the preview window shows its first page before the others are found and
// keeps the pages of the run it opened on; printing takes the chosen pages.

#include "components/report/layout.h"
#include "components/report/preview.h"
#include "components/report/render.h"
#include "components/report/report.h"
#include "tests/components/report/reporttesthelpers.h"
#include "tests/support/waituntil.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using testsupport::Column;
using testsupport::FillOnFetch;
using testsupport::PageTexts;

namespace {

QList<QStringList> Records(int n, const std::function<QString(int)> &name)
{
    QList<QStringList> records;
    for (int i = 1; i <= n; ++i)
        records.append({QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0')), name(i)});
    return records;
}

const QStringList kFields{QStringLiteral("编号"), QStringLiteral("名称")};

// A grid of 编号 and 名称; `grow` lets 名称 grow over several lines.
void GridTemplate(report::ReportModel &m, bool grow)
{
    m.reportHeader.height = 2.0;
    m.reportHeader.AddCentredTextBox(QStringLiteral("物品清单"), 0, 6, 1.2, 18, true);
    m.grid.columns = {Column(QStringLiteral("编号"), 3), Column(QStringLiteral("名称"), 3)};
    m.grid.columns[1].contentCell.canGrow = grow;
}

void NumberedFooter(report::ReportModel &m)
{
    report::BoxModel footer;
    footer.kind = report::BoxKind::Memo;
    footer.text = QStringLiteral("第[#PageNumber#]页/共[#PageCount#]页");
    footer.width = 5;
    m.pageFooter.height = 0.6;
    m.pageFooter.boxes = {footer};
}

void ExpectSamePage(const report::LaidOutPage &alone, const report::LaidOutPage &whole)
{
    ASSERT_EQ(alone.items.size(), whole.items.size());
    for (size_t i = 0; i < alone.items.size(); ++i) {
        SCOPED_TRACE(i);
        const report::PageItem &a = alone.items[i];
        const report::PageItem &b = whole.items[i];
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.band, b.band);
        EXPECT_EQ(a.record, b.record);
        EXPECT_EQ(a.rect, b.rect);
        EXPECT_EQ(a.font, b.font);
        EXPECT_EQ(a.wrap, b.wrap);
    }
}

// A list of `rows` records of 40 rows to a page, with numbered footers.
std::unique_ptr<report::Report> LongList(int rows)
{
    auto r = std::make_unique<report::Report>();
    GridTemplate(r->Model(), false);
    NumberedFooter(r->Model());
    FillOnFetch(*r, kFields, Records(rows, [](int i) { return QStringLiteral("物品%1").arg(i); }));
    return r;
}

} // namespace

// Where each page starts is found measuring only what decides a row's
// height; every page laid out alone (last first) is then the page the whole
// layout gives, page numbers and counts included.
TEST(PageStream, PagesFoundAheadAreThePagesOfTheWholeLayout)
{
    const QString longName = QStringLiteral("一个很长很长的物品名称，要占好几行才放得下");
    struct Shape {
        const char *name;
        std::function<void(report::ReportModel &)> make;
        QList<QStringList> records;
    };
    const std::vector<Shape> shapes = {
        {"growing names, titles on every page, a tall report footer",
         [](report::ReportModel &m) {
             GridTemplate(m, true);
             NumberedFooter(m);
             m.reportFooter.height = 8;
             m.reportFooter.AddTextBox(QStringLiteral("合计"), 0, 0, 4, 0.6);
         },
         Records(130, [&](int i) { return i % 7 ? QStringLiteral("物品%1").arg(i) : longName; })},
        {"fitted texts in shrinking rows, titles once",
         [](report::ReportModel &m) {
             GridTemplate(m, false);
             m.grid.titleRepeat = 0;
             m.grid.printAdaptFitText = true;
             m.grid.font.size = 12;
             m.grid.rowHeight = 1.0;
             for (report::ColumnModel &c : m.grid.columns)
                 c.contentCell.canShrink = true;
         },
         Records(90, [&](int i) { return i % 3 ? QStringLiteral("短") : longName; })},
        {"form records, a new page after each",
         [](report::ReportModel &m) {
             m.detailKind = report::DetailKind::Form;
             m.form.height = 4;
             m.form.newPageAfter = true;
             report::BoxModel name;
             name.kind = report::BoxKind::Field;
             name.field = QStringLiteral("名称");
             m.form.boxes = {name};
             NumberedFooter(m);
         },
         Records(5, [](int i) { return QStringLiteral("卡片%1").arg(i); })},
        {"form records filling pages, a footer on a page of its own",
         [](report::ReportModel &m) {
             m.detailKind = report::DetailKind::Form;
             m.form.height = 3;
             report::BoxModel name;
             name.kind = report::BoxKind::Field;
             name.field = QStringLiteral("名称");
             m.form.boxes = {name};
             m.reportFooter.height = 20;
             m.reportFooter.AddTextBox(QStringLiteral("签字"), 0, 0, 4, 0.6);
         },
         Records(40, [](int i) { return QStringLiteral("卡片%1").arg(i); })},
        {"no records, a footer taller than the room left",
         [](report::ReportModel &m) {
             GridTemplate(m, false);
             m.reportFooter.height = 25;
             m.reportFooter.AddTextBox(QStringLiteral("签字"), 0, 0, 4, 0.6);
         },
         {}},
    };
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        report::Report r;
        shape.make(r.Model());
        FillOnFetch(r, kFields, shape.records);
        ASSERT_TRUE(r.Generate());
        const std::vector<report::LaidOutPage> whole = r.Pages();
        ASSERT_GE(whole.size(), 2u) << "a shape of one page shows nothing";

        std::unique_ptr<report::PageStream> stream = r.PageSource();
        stream->FindAllPages();
        ASSERT_TRUE(stream->Complete());
        ASSERT_EQ(stream->KnownPages(), int(whole.size()));
        for (int i = stream->KnownPages() - 1; i >= 0; --i) {
            SCOPED_TRACE(i);
            ExpectSamePage(stream->Page(i), whole[size_t(i)]);
        }
    }
}

// A page laid out before every page is known reads "?" for the page count,
// and the count once all are found.
TEST(PageStream, ThePageCountIsFilledInOnceEveryPageIsKnown)
{
    std::unique_ptr<report::Report> r = LongList(130);
    ASSERT_TRUE(r->Generate());
    std::unique_ptr<report::PageStream> stream = r->PageSource();
    EXPECT_EQ(stream->KnownPages(), 1);
    EXPECT_EQ(PageTexts(stream->Page(0), QStringLiteral("pageFooter")), QStringList{QStringLiteral("第1页/共?页")});
    EXPECT_EQ(stream->KnownPages(), 2) << "laying out the last page known finds the next";
    EXPECT_FALSE(stream->Complete());
    stream->FindAllPages();
    EXPECT_EQ(stream->KnownPages(), 4);
    EXPECT_EQ(PageTexts(stream->Page(0), QStringLiteral("pageFooter")), QStringList{QStringLiteral("第1页/共4页")});
    EXPECT_EQ(PageTexts(stream->Page(3), QStringLiteral("pageFooter")), QStringList{QStringLiteral("第4页/共4页")});
    EXPECT_TRUE(stream->Page(4).items.empty());
}

// The window paints its first page before the other pages are found, finds
// them while it waits for events, and keeps the pages of the run it was
// opened on when the report runs again.
TEST(PrintPreview, ShowsTheFirstPageThenFindsTheOthers)
{
    int rows = 500;
    auto r = std::make_unique<report::Report>();
    GridTemplate(r->Model(), false);
    NumberedFooter(r->Model());
    r->DetailGrid().Recordset().AddField(kFields[0]);
    r->DetailGrid().Recordset().AddField(kFields[1]);
    QObject::connect(r.get(), &report::Report::FetchRecord, r.get(), [&] {
        report::ReportRecordset &rs = r->DetailGrid().Recordset();
        for (int i = 1; i <= rows; ++i) {
            rs.Append();
            rs.Fields().Item(1).SetAsString(QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0')));
            rs.Fields().Item(2).SetAsString(QStringLiteral("物品%1").arg(i));
            rs.Post();
        }
    });
    ASSERT_TRUE(r->Generate());
    const int expected = int(r->Pages().size());
    ASSERT_GE(expected, 10);
    ASSERT_TRUE(r->PrintPreview(false));
    auto *w = dynamic_cast<report::PrintPreviewWindow *>(r->PreviewWindow());
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isModal());
    w->grab();
    EXPECT_EQ(w->PaintedPages(), 1);
    EXPECT_FALSE(w->Complete());
    EXPECT_LT(w->KnownPages(), expected);
    EXPECT_EQ(PageTexts(w->Pages().Page(0), QStringLiteral("detail")).mid(0, 2),
              (QStringList{QStringLiteral("G0001"), QStringLiteral("物品1")}));

    ASSERT_TRUE(testsupport::Eventually([&] { return w->Complete(); }));
    EXPECT_EQ(w->KnownPages(), expected);
    auto *count = w->findChild<QLabel *>(QStringLiteral("Label_页数"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text().trimmed(), QStringLiteral("/ %1").arg(expected));
    w->GoToPage(expected);
    EXPECT_EQ(w->CurrentPage(), expected);
    auto *pageBox = w->findChild<QSpinBox *>(QStringLiteral("Edit_页码"));
    ASSERT_NE(pageBox, nullptr);
    EXPECT_EQ(pageBox->value(), expected);
    pageBox->setValue(2);
    EXPECT_EQ(w->CurrentPage(), 2);

    // The report runs again with fewer records: the open preview still
    // shows the run it opened on.
    rows = 10;
    ASSERT_TRUE(r->Generate());
    EXPECT_EQ(w->KnownPages(), expected);
    EXPECT_EQ(PageTexts(w->Pages().Page(expected - 1), QStringLiteral("pageFooter")),
              QStringList{QStringLiteral("第%1页/共%1页").arg(expected)});
    QPointer<QWidget> window = w;
    r.reset();
    EXPECT_TRUE(window.isNull());
}

// A report of one page: painting that page is what finds the end, and the
// count then reads "/ 1", no longer "/ 1…" as while pages are being found.
TEST(PrintPreview, AOnePageReportCountsItsPageOncePainted)
{
    std::unique_ptr<report::Report> r = LongList(3);
    ASSERT_TRUE(r->Generate());
    ASSERT_EQ(r->Pages().size(), 1u);
    ASSERT_TRUE(r->PrintPreview(false));
    auto *w = dynamic_cast<report::PrintPreviewWindow *>(r->PreviewWindow());
    ASSERT_NE(w, nullptr);
    auto *count = w->findChild<QLabel *>(QStringLiteral("Label_页数"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text().trimmed(), QStringLiteral("/ 1…"));
    w->grab();
    ASSERT_TRUE(w->Complete()) << "laying out the only page finds that there is no other";
    testsupport::Eventually([&] { return !count->text().contains(QChar(0x2026)); });
    EXPECT_EQ(count->text().trimmed(), QStringLiteral("/ 1"));
}

// A print takes the pages of the range chosen, one after the other, with
// the page count filled in even when not every page was found before.
TEST(PrintPreview, PrintingTakesTheChosenPages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::unique_ptr<report::Report> r = LongList(130);
    ASSERT_TRUE(r->Generate());
    const auto pdfPages = [](const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray bytes = file.readAll();
        return int(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "));
    };
    struct Case {
        int from, to, pages;
    };
    for (const Case &c : {Case{0, 0, 4}, Case{2, 3, 2}, Case{4, 9, 1}}) {
        SCOPED_TRACE(c.from);
        const QString path = dir.filePath(QStringLiteral("print%1-%2.pdf").arg(c.from).arg(c.to));
        std::unique_ptr<report::PageStream> pages = r->PageSource();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        report::SetUpPrinter(printer, pages->PageSize());
        ASSERT_TRUE(report::PaintPages(printer, *pages, c.from, c.to));
        EXPECT_TRUE(pages->Complete());
        EXPECT_EQ(pdfPages(path), c.pages);
    }
}
