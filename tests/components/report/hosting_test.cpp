// Report hosting: template paths, the viewer in a window, sorting and the
// running record, the column layout written back, the designer host.

#include "components/ui/dialogrecorder.h"
#include "reports/reporthosting.h"
#include "tests/components/report/reporttesthelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A stock list as Stock_I.grf shows it, filled in code.
std::unique_ptr<report::Report> StockReport()
{
    std::unique_ptr<report::Report> r;
    EXPECT_TRUE(CreateReportObject(r));
    // Widths are in cm. The layout test below relies on 物品名称 being 4 wide. Code 36 aligns 数量 to
    // the right and centres it vertically.
    r->Model().grid.columns = {testsupport::Column(QStringLiteral("物品编号"), 3),
                               testsupport::Column(QStringLiteral("物品名称"), 4),
                               testsupport::Column(QStringLiteral("数量"), 2, 36)};
    // The records come in as G002, G003, G001, which is neither code order nor quantity order (10,
    // 2.5, 100), so a test can tell a sorted view from the fetched one.
    testsupport::FillOnFetch(*r, {QStringLiteral("物品编号"), QStringLiteral("物品名称"), QStringLiteral("数量")},
                             {{QStringLiteral("G002"), QStringLiteral("扳手"), QStringLiteral("10")},
                              {QStringLiteral("G003"), QStringLiteral("垫圈"), QStringLiteral("2.5")},
                              {QStringLiteral("G001"), QStringLiteral("螺丝"), QStringLiteral("100")}});
    return r;
}

} // namespace

TEST(ReportHosting, TemplateFolderIsFoundWithoutRegardToCase)
{
    testsupport::ProgramFolderWithTemplates folder;
    ASSERT_TRUE(folder.ok());
    // The copy puts mx.grf on disk in lower case. Every path expected below is this spelling on
    // disk, whatever case or separator the caller wrote.
    QFile::copy(folder.templatePath(QStringLiteral("cg.grf")), folder.templatePath(QStringLiteral("mx.grf")));
    EXPECT_EQ(ReportTemplatePath(QStringLiteral("mx.grf")), folder.path() + QStringLiteral("/Reports/mx.grf"));
    EXPECT_EQ(ReportTemplatePath(QStringLiteral("MX.GRF")), folder.path() + QStringLiteral("/Reports/mx.grf"));
    std::unique_ptr<report::Report> r;
    ASSERT_TRUE(CreateReportObject(r));
    const QStringList written_forms = {folder.path() + QStringLiteral("\\reports\\mx.grf"),
                                       folder.path() + QStringLiteral("/REPORTS/mx.grf")};
    // Both forms load into the same report, so the second load must replace the first cleanly.
    // FilePath() has to give the name found on disk, not the one passed in.
    for (const QString &written : written_forms) {
        SCOPED_TRACE(written.toStdString());
        EXPECT_TRUE(LoadReportTemplate(*r, written)) << r->LoadFailure().toStdString();
        EXPECT_EQ(r->FilePath(), folder.path() + QStringLiteral("/Reports/mx.grf"));
    }
    // Parameters: a name the template lacks changes nothing.
    SetReportParameter(*r, QStringLiteral("参数1"), QStringLiteral("新标题"));
    SetReportParameter(*r, QStringLiteral("没有的参数"), QStringLiteral("x"));
    EXPECT_EQ(r->Parameters().Item(QStringLiteral("参数1"))->AsString(), QStringLiteral("新标题"));
    EXPECT_EQ(r->Parameters().Item(QStringLiteral("没有的参数")), nullptr);
    // Neither setting the unknown name nor looking it up may create a parameter, so the count
    // stays at five after both.
    EXPECT_EQ(r->Parameters().Count(), 5);
}

TEST(ReportHosting, HidingAndShowingTheViewerKeepsItsReport)
{
    QWidget window;
    window.resize(800, 600);
    // isVisible() is true only if every ancestor is shown as well. Without this call the check
    // after ShowReportViewer(host, 1) would fail even for a viewer that was shown.
    window.show();
    ReportViewerHost host;
    // A viewer without a parent is refused. The same host is used again on the next line, so the
    // refusal must leave it ready for a later creation.
    EXPECT_EQ(CreateReportViewer(host, nullptr, 0, 0, 10, 10), nullptr);
    QWidget *created = CreateReportViewer(host, &window, 10, 40, 500, 300);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(GetReportViewerWindow(host), created);
    EXPECT_EQ(created->parentWidget(), &window);
    EXPECT_EQ(created->geometry(), QRect(10, 40, 500, 300));

    // Locals are destroyed in reverse order, so the report goes before the host and the window.
    // The viewer is handed a plain pointer and does not keep the report alive.
    std::unique_ptr<report::Report> r = StockReport();
    host.viewer->SetReport(r.get());
    host.viewer->Start();
    ShowReportViewer(host, 0);
    EXPECT_FALSE(created->isVisible());
    ShowReportViewer(host, 1);
    EXPECT_TRUE(created->isVisible());
    EXPECT_EQ(host.viewer->Report(), r.get());
    EXPECT_EQ(host.viewer->TableView()->model()->rowCount(), 3);
    MoveReportViewer(host, 0, 63, 709, 465);
    EXPECT_EQ(created->geometry(), QRect(0, 63, 709, 465));
}

TEST(ReportHosting, AfterASortTheRunningRecordIsTheDoubleClickedRow)
{
    QWidget window;
    window.resize(800, 600);
    ReportViewerHost host;
    ASSERT_NE(CreateReportViewer(host, &window, 0, 0, 780, 580), nullptr);
    window.show();
    // The click positions below are read from the laid out header and cells, so the window has to
    // be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::unique_ptr<report::Report> r = StockReport();
    report::DisplayViewer &viewer = *host.viewer;
    viewer.SetReport(r.get());
    viewer.SetResortable(true);
    viewer.SetShowHeader(false);
    viewer.Start();

    QStringList clicked;
    // The field is read while the signal is being delivered, so the running record must already
    // have moved to the clicked row when ContentCellDblClick is emitted. Moving it afterwards
    // would record the previous row.
    QObject::connect(&viewer, &report::DisplayViewer::ContentCellDblClick, [&] {
        clicked.append(r->RunningDetailGrid().Recordset().Fields().Item(QStringLiteral("物品编号")).AsString());
    });
    QTableView *table = viewer.TableView();
    // Mouse events go to the header's viewport. The click lands 10 pixels inside section 2, away
    // from the section border, where a press would start a resize instead of a sort.
    QHeaderView *header = table->horizontalHeader();
    // A title click on 数量 sorts as numbers: 2.5, 10, 100.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 10, header->height() / 2));
    // Sorted as text the order would be "10", "100", "2.5" and G002 would come first, so G003 in
    // row 0 proves a numeric sort. The rows picked below depend on this order, hence the ASSERT.
    ASSERT_EQ(table->model()->index(0, 0).data().toString(), QStringLiteral("G003"));
    // Row 0 is the telling one: it shows G003 after the sort but was G002 as fetched, so a lookup
    // by fetched position would give the wrong code. Row 2 is G001 in both orders.
    for (int row : {0, 2}) {
        // visualRect() is in viewport coordinates, so the events are sent to the viewport and not
        // to the table.
        const QRect cell = table->visualRect(table->model()->index(row, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Two entries for two clicks and two double clicks: a single click must not emit the signal,
    // and a double click must emit it once.
    EXPECT_EQ(clicked, QStringList({QStringLiteral("G003"), QStringLiteral("G001")}));
    // The current row alone moves the running record, too.
    table->setCurrentIndex(table->model()->index(1, 0));
    // Row 1 now holds G002, 扳手. In fetched order it would be G003, 垫圈.
    EXPECT_EQ(r->RunningDetailGrid().Recordset().Fields().Item(QStringLiteral("物品名称")).AsString(),
              QStringLiteral("扳手"));
}

TEST(ReportHosting, PostedColumnLayoutIsWhatSaveAndPrintFollow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QWidget window;
    window.resize(900, 600);
    ReportViewerHost host;
    ASSERT_NE(CreateReportViewer(host, &window, 0, 0, 880, 580), nullptr);
    window.show();
    std::unique_ptr<report::Report> r = StockReport();
    report::DisplayViewer &viewer = *host.viewer;
    viewer.SetReport(r.get());
    viewer.Start();

    // The user unticks 物品名称, widens 数量 and drags it to the front.
    report::ColumnVisibleHook previous =
        report::SetColumnVisibleDialogHook([](const QStringList &titles, QList<bool> &visible) {
            // The hook answers in place of the dialog, so nothing waits for a user. The flags
            // follow the order of the titles, so visible[1] is 物品名称, and returning true accepts
            // the change.
            EXPECT_EQ(titles, QStringList({QStringLiteral("物品编号"), QStringLiteral("物品名称"),
                                           QStringLiteral("数量")}));
            visible[1] = false;
            return true;
        });
    // A failed EXPECT carries on to the line that restores the previous hook. An ASSERT would
    // return first and leave this hook set for later tests.
    EXPECT_TRUE(viewer.ShowColumnVisibleDlg());
    report::SetColumnVisibleDialogHook(std::move(previous));
    QHeaderView *header = viewer.TableView()->horizontalHeader();
    header->resizeSection(2, 151);
    // resizeSection takes a logical index and moveSection takes visual ones. Both are 2 for 数量
    // because nothing has moved yet, and the hidden column still counts as a position. The order
    // becomes 数量, 物品编号, 物品名称.
    header->moveSection(2, 0);
    viewer.PostColumnLayout();

    auto check = [](const report::ReportModel &m) {
        // An ASSERT in a lambda leaves only the lambda. The test goes on after a failed check, and
        // the size is tested first so that the indexing below stays in range.
        ASSERT_EQ(m.grid.columns.size(), 3u);
        EXPECT_EQ(m.grid.columns[0].name, QStringLiteral("数量"));
        // The same tolerance applies to the reloaded file, so saving must not round the width to a
        // few decimals.
        EXPECT_NEAR(m.grid.columns[0].width, report::PixelsToUnit(151), 1e-9);
        EXPECT_EQ(m.grid.columns[1].name, QStringLiteral("物品编号"));
        EXPECT_EQ(m.grid.columns[2].name, QStringLiteral("物品名称"));
        EXPECT_FALSE(m.grid.columns[2].visible);
        // QHeaderView gives a hidden section the size 0, so this width cannot be taken from the
        // header when the layout is posted.
        EXPECT_NEAR(m.grid.columns[2].width, 4.0, 1e-9); // a hidden column keeps its width
    };
    check(r->Model());
    // The print follows the screen.
    EXPECT_EQ(testsupport::PageTexts(r->Pages().front(), QStringLiteral("title")),
              QStringList({QStringLiteral("数量"), QStringLiteral("物品编号")}));
    // And so does the view after the layout was posted.
    EXPECT_TRUE(viewer.TableView()->isColumnHidden(2));
    EXPECT_EQ(viewer.TableView()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("数量"));

    const QString path = dir.filePath(QStringLiteral("Zhejiu2.grf"));
    ASSERT_TRUE(r->SaveToFile(path));
    // A fresh report, so whatever passes the check must have come from the file.
    report::Report loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    check(loaded.Model());
}

TEST(ReportHosting, AModelessPreviewBelongsToItsReport)
{
    std::unique_ptr<report::Report> r = StockReport();
    ASSERT_TRUE(r->PrintPreview(false));
    // A QPointer turns null when its widget is deleted, so the test can see the window go without
    // touching freed memory.
    QPointer<QWidget> preview = r->PreviewWindow();
    ASSERT_NE(preview.data(), nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_FALSE(preview->isModal());
    // A second preview replaces the first.
    ASSERT_TRUE(r->PrintPreview(false));
    QCoreApplication::processEvents();
    EXPECT_TRUE(preview.isNull());
    // The QPointer followed the old window, not the report's current preview, so it has to be set
    // again.
    preview = r->PreviewWindow();
    ASSERT_NE(preview.data(), nullptr);
    r.reset();
    // No events run between the reset and this check, so the preview must be gone by the time the
    // report's destructor returns.
    EXPECT_TRUE(preview.isNull());
}

TEST(ReportHosting, TheDesignerNeedsAParent)
{
    ReportDesignerHost host;
    EXPECT_EQ(GetDesignerParent(host), nullptr);
    // With neither an argument nor a stored parent, creation is refused and the host stays empty.
    EXPECT_FALSE(CreateReportDesigner(host, nullptr, 0, 0, 800, 600));
    EXPECT_EQ(GetDesignerControl(host), nullptr);

    QWidget window;
    SetDesignerParent(host, &window);
    EXPECT_EQ(GetDesignerParent(host), &window);
    // The parent argument is still null; this time the one stored by SetDesignerParent is used.
    ASSERT_TRUE(CreateReportDesigner(host, nullptr, 0, 0, 800, 600));
    ASSERT_NE(GetDesignerControl(host), nullptr);
    EXPECT_EQ(GetDesignerControl(host)->parentWidget(), &window);
    MoveReportDesigner(host, 0, 0, 640, 480);
    EXPECT_EQ(GetDesignerControl(host)->size(), QSize(640, 480));
    // The window is declared after the host and is destroyed before it, taking its child widgets
    // along. Releasing here clears the host while the control still exists.
    ReleaseReportDesigner(host);
    EXPECT_EQ(GetDesignerControl(host), nullptr);
}

// The viewer and the spreadsheet export run the report for its records
// only; the pages are laid out when something asks for them.
TEST(ReportHosting, StartRefreshAndExportLayOutNoPages)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    ReportViewerHost host;
    ASSERT_NE(CreateReportViewer(host, &window, 0, 0, 700, 500), nullptr);
    std::unique_ptr<report::Report> r = StockReport();
    r->ReportHeader().height = 1.0;
    r->ReportHeader().AddTextBox(QStringLiteral("库存状况"), 0, 0, 6, 0.8);
    report::DisplayViewer &viewer = *host.viewer;
    // With the header shown, the viewer has a band to draw besides the rows, and even that must
    // not force a page layout.
    viewer.SetShowHeader(true);
    viewer.SetReport(r.get());
    viewer.Start();
    // The run is complete at this point, as the three rows below show; only the layout is
    // outstanding.
    EXPECT_TRUE(r->PagesPending());
    EXPECT_EQ(viewer.TableView()->model()->rowCount(), 3);
    viewer.Refresh();
    viewer.QuickRefresh();
    EXPECT_TRUE(r->PagesPending());
    QTemporaryDir dir;
    ASSERT_TRUE(r->ExportDirect(1, dir.filePath(QStringLiteral("list.xlsx"))));
    EXPECT_TRUE(r->PagesPending());
    // Pages() is the call that triggers the layout, so every check for pending pages has to come
    // before it.
    ASSERT_FALSE(r->Pages().empty());
    EXPECT_FALSE(r->PagesPending());
    const QStringList texts = testsupport::PageTexts(r->Pages().front());
    EXPECT_TRUE(texts.contains(QStringLiteral("库存状况")));
    EXPECT_TRUE(texts.contains(QStringLiteral("螺丝")));
}

// Fitting the columns to their texts reads the rows Qt's own fitting reads
// (those on screen, then around them, up to the header's precision) and
// gives the width Qt's own fitting gives, wherever the widest text lies:
// on screen, at the precision's edge, beyond it, above the screen, on
// several lines; shown or not.
TEST(ReportHosting, ColumnsFitTheWidestTextOfTheRowsQtReads)
{
    // The largest row tried is 300 + screenRows + 2. It must stay below this count, or no row
    // would hold the wide text and the case would test nothing.
    constexpr int kRows = 420;
    const QString wide = QStringLiteral("十字沉头自攻螺丝 M4×25 镀锌");
    // The rows a screen shows, the last one partly.
    int screenRows = 0;
    {
        // A throwaway viewer of the same size as those in the loop, used only to measure how many
        // rows fit.
        QWidget window;
        window.resize(800, 600);
        ReportViewerHost host;
        ASSERT_NE(CreateReportViewer(host, &window, 0, 0, 780, 580), nullptr);
        window.show();
        std::unique_ptr<report::Report> r = StockReport();
        host.viewer->SetReport(r.get());
        host.viewer->Start();
        QTableView *table = host.viewer->TableView();
        screenRows = table->verticalHeader()->visualIndexAt(table->viewport()->height());
        // visualIndexAt() gives -1 below the last row, and three records do not fill the viewport.
        // The division then gives the index of the row cut by the lower edge: 550 pixels with rows
        // of 24 give 22, since rows 0 to 21 end at 528.
        if (screenRows < 0)
            screenRows = table->viewport()->height() / table->verticalHeader()->defaultSectionSize();
    }
    ASSERT_GT(screenRows, 5);
    std::vector<int> widestRows = {0, 12, 150, 199, 200, 201, 260, 419};
    // These rows straddle the lower screen edge at both scroll positions. With screenRows at 22
    // they are 21 to 24 and 321 to 324.
    for (const int first : {0, 300})
        for (const int d : {-1, 0, 1, 2})
            widestRows.push_back(first + screenRows + d);
    for (const int widestRow : widestRows) {
        for (const bool shown : {true, false}) {
            for (const int scrolledTo : {0, 300}) {
                SCOPED_TRACE(testing::Message() << "widest text in row " << widestRow << (shown ? ", shown" : "")
                                                << ", scrolled to row " << scrolledTo);
                QWidget window;
                window.resize(800, 600);
                ReportViewerHost host;
                ASSERT_NE(CreateReportViewer(host, &window, 0, 0, 780, 580), nullptr);
                if (shown)
                    window.show();
                std::unique_ptr<report::Report> r;
                ASSERT_TRUE(CreateReportObject(r));
                r->Model().grid.columns = {testsupport::Column(QStringLiteral("物品编号"), 1),
                                           testsupport::Column(QStringLiteral("物品名称"), 1),
                                           testsupport::Column(QStringLiteral("备注"), 1)};
                QList<QStringList> rows;
                // In the widest row the third column has a short first line and a second line of
                // twice the wide text, so its width must come from the longest line. The first
                // column never holds a wide text.
                for (int i = 0; i < kRows; ++i)
                    rows.push_back({QStringLiteral("G%1").arg(i), i == widestRow ? wide : QStringLiteral("螺丝%1").arg(i),
                                    i == widestRow ? QStringLiteral("第一行\n") + wide + wide : QStringLiteral("无")});
                testsupport::FillOnFetch(*r, {QStringLiteral("物品编号"), QStringLiteral("物品名称"), QStringLiteral("备注")},
                                         rows);
                report::DisplayViewer &viewer = *host.viewer;
                viewer.SetReport(r.get());
                viewer.Start();
                QTableView *table = viewer.TableView();
                // Qt's own fitting: a plain table of the same size over the same rows.
                QTableView plain;
                // The model is shared, so both tables measure identical texts. The row height,
                // precision and size set below decide which rows are read and must match too.
                plain.setModel(table->model());
                plain.verticalHeader()->setVisible(false);
                plain.verticalHeader()->setDefaultSectionSize(table->verticalHeader()->defaultSectionSize());
                plain.horizontalHeader()->setResizeContentsPrecision(
                    table->horizontalHeader()->resizeContentsPrecision());
                plain.resize(table->size());
                if (shown)
                    plain.show();
                for (QTableView *view : {table, &plain})
                    view->scrollTo(view->model()->index(scrolledTo, 0), QAbstractItemView::PositionAtTop);
                // If the two tables differed in first row or viewport height they would read
                // different rows, and comparing their widths would mean nothing.
                ASSERT_EQ(table->verticalHeader()->visualIndexAt(0), plain.verticalHeader()->visualIndexAt(0));
                ASSERT_EQ(table->viewport()->height(), plain.viewport()->height());
                // QTableView makes sizeHintForColumn protected while the base class has it public.
                // The casts allow the call, and virtual dispatch still reaches each table's own
                // override.
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(static_cast<QAbstractItemView *>(table)->sizeHintForColumn(c),
                              static_cast<QAbstractItemView &>(plain).sizeHintForColumn(c))
                        << "column " << c;
                // The hints were compared before either table changed its widths. Qt's fitting
                // also takes the title's width into account, so the final widths cover the header
                // as well as the cells.
                viewer.ResizeColumnToFitText();
                plain.resizeColumnsToContents();
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(table->columnWidth(c), plain.columnWidth(c)) << "column " << c;
            }
        }
    }
}
