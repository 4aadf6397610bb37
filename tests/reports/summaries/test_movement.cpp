// 物品流动明细 and the partner dealings: the movement statement and its
// probe on both backends, the no-movement message, the report window with
// "mx.grf", the date dialog of the partner window, the column refit, and
// the dealings list with its rights, range, export log and reset.

#include "basedata/basedatawindows.h"
#include "basedata/partnerwindow.h"
#include "components/grid/flexgrid.h"
#include "components/report/report.h"
#include "components/report/viewer.h"
#include "documents/approvalwindow.h"
#include "reports/goodsmovement.h"
#include "reports/partnerdealings.h"
#include "reports/reportwindows.h"
#include "services/openers.h"
#include "shell/warehousemainwindow.h"
#include "tests/reports/summaries/summariestest.h"
#include "widgets/gridsetup.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTest>

#include <numeric>

using namespace summarytest;

namespace {

// Runs the pending events, then the fixture's Flush. The tests call it after a click or a close
// and before they check that a window is gone, because a closed window is expected to have left
// the loaded windows, and its QPointer to be null, only after this.
void Settle()
{
    QCoreApplication::processEvents();
    UiFixture::Flush();
}

// Collects the document numbers from column 1. It starts at row 1 because row 0 holds the
// headings. The result is sorted as text, so expected lists must be in text order too (D10 would
// come before D2), and the grid's own row order is not checked here.
QStringList DealingNumbers(grid::FlexGrid *g)
{
    QStringList numbers;
    for (int r = 1; r < g->Rows(); ++r)
        numbers << g->TextMatrix(r, 1);
    numbers.sort();
    return numbers;
}

} // namespace

TEST(GoodsMovement, StatementOrderRightsAndProbe)
{
    FOR_EACH_BACKEND(dialect)
    {
        World f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        // 红茶 has three processed documents in January: D1 with two lines, D2 and D9. The two D1
        // lines stay separate rows and are not added up, and the stored -2 of D2 and -1 of D9 come
        // out as 2 and 1. D3 lies in the range too, but it moves 绿茶.
        const QString sql = GoodsMovementQuery(Q("13000010"), QDate(2024, 1, 1), QDate(2024, 1, 31), Q("1000002"));
        // In the order made; quantities as absolute values; the end day whole.
        EXPECT_EQ(f.Rows(sql), (QStringList{Q("红茶|13000010|3|2|方式D1|2024-01-05|80001|主仓"),
                                            Q("红茶|13000010|4|3|方式D1|2024-01-05|80001|主仓"),
                                            Q("红茶|13000010|2|5|方式D2|2024-01-20|80001|主仓"),
                                            Q("红茶|13000010|1|2|方式D9|2024-01-31|80001|主仓")}));
        // The last argument goes into the same statement to cut it down to one row. The test runs
        // it on each backend and expects the first row of the full result, so the cut must not
        // change the order.
        EXPECT_EQ(f.Rows(GoodsMovementQuery(Q("13000010"), QDate(2024, 1, 1), QDate(2024, 1, 31), Q("1000002"),
                                            Q("top 1"))),
                  QStringList{Q("红茶|13000010|3|2|方式D1|2024-01-05|80001|主仓")});
        // 饼干 in January: unprocessed documents and a hidden warehouse only.
        EXPECT_TRUE(f.Rows(GoodsMovementQuery(Q("13000012"), QDate(2024, 1, 1), QDate(2024, 1, 30), Q("1000002")))
                        .isEmpty());
        // The quote goes in once as the goods number and once as the user. Both must be escaped in
        // the statement, which then has nothing to match and gives no rows.
        EXPECT_EQ(f.Rows(GoodsMovementQuery(Q("O'Brien"), QDate(2024, 1, 1), QDate(2024, 1, 31), Q("O'Brien"))),
                  QStringList());
    }
}

// Asks for 饼干 twice in the same window. The first range has no visible movement, so the window
// shows a message, stays open and writes no log line. The second range has some, so the window
// closes, logs the view and opens the report.
TEST(GoodsMovement, NoMovementMessageThenTheReportWithItsRange)
{
    World f;
    ASSERT_TRUE(f.ok()) << f.error();
    RegisterReportWindows();
    // Opening with Modal returns while the window is still on screen, so the test can go on to
    // fill in and click its controls.
    ui::OpenWindow(Q("GoodsMovementQueryWindow"), ui::OpenMode::Modal, nullptr, GoodsMovementArgs(Q("13000012")));
    QPointer<QWidget> query = ui::LoadedWindow(Q("GoodsMovementQueryWindow"));
    ASSERT_TRUE(query);
    EXPECT_EQ(query->windowTitle(), Q("物品流动明细查询"));
    // The window proposes the first day of a month as the start. Only the day is checked, as the
    // month depends on when the test runs.
    EXPECT_EQ(Control<QDateEdit>(query, "Time_开始时间")->date().day(), 1);
    Control<QDateEdit>(query, "Time_开始时间")->setDate(QDate(2024, 1, 1));
    // The range must stop at the 30th: D10 has 饼干 in the user's own warehouse 80002 on January 31,
    // and one more day would find it. D4 to D6 are not processed, D7 is in the hidden 80003 and D8
    // comes in February.
    Control<QDateEdit>(query, "Time_结束时间")->setDate(QDate(2024, 1, 30));
    // The expected message has to be registered before the click that brings it up.
    f.boxes.ExpectMessage(Q("该物品在这时间段内没出入库记录"), ui::Answer::OK);
    Click(query, "Button_查询");
    Settle();
    ASSERT_TRUE(query); // stays open
    EXPECT_FALSE(ui::IsWindowLoaded(Q("GoodsMovementReportWindow")));
    EXPECT_TRUE(f.Rows(Q("SELECT 操作事件 FROM 系统日志")).isEmpty());

    Control<QDateEdit>(query, "Time_开始时间")->setDate(QDate(2024, 1, 1));
    // Up to February 29 (2024 is a leap year) the range takes in D10 of January 31 and D8 of
    // February 15.
    Control<QDateEdit>(query, "Time_结束时间")->setDate(QDate(2024, 2, 29));
    Click(query, "Button_查询");
    Settle();
    EXPECT_FALSE(query);
    // The log names the goods by its name 饼干, although the window was opened with the number
    // 13000012. It is the only line, since the search without a result left none.
    EXPECT_EQ(f.Rows(Q("SELECT 操作事件 FROM 系统日志")), QStringList{Q("查看物品流动明细:饼干")});
    auto *report = dynamic_cast<GoodsMovementReportWindow *>(ui::LoadedWindow(Q("GoodsMovementReportWindow")));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->windowTitle(), Q("流动明细"));
    report::Report *r = report->reportObject();
    EXPECT_FALSE(r->LoadFailed());
    ASSERT_NE(r->Parameters().Item(Q("参数")), nullptr);
    EXPECT_EQ(r->Parameters().Item(Q("参数"))->AsString(), Q("2024-01-01 ～ 2024-02-29"));
    const report::ReportRecordset &rs = r->DetailGrid().Recordset();
    // D8 and D10 (80002) in the order made; D7 in 80003 is hidden.
    ASSERT_EQ(rs.RecordCount(), 2);
    // The order follows the time a document was made, not its user date. The fixture makes D8 at
    // 10:17 and D10 at 10:19, so D8 comes first although its user date, February 15, is later than
    // January 31 of D10.
    EXPECT_EQ(rs.Value(0, rs.FieldIndex(Q("方式"))), Q("方式D8"));
    EXPECT_EQ(rs.Value(1, rs.FieldIndex(Q("方式"))), Q("方式D10"));
    // These are the field names the statement has to deliver to the report. A renamed column in
    // the statement shows up here by name.
    for (const char *field : {"名称", "商品编号", "数量", "单价", "方式", "操作时间", "仓库编号", "仓库名称"})
        EXPECT_GE(rs.FieldIndex(Q(field)), 0) << field;
    // Fitted to the window: the paper never above 21.
    EXPECT_LE(r->DesignPaperWidth(), 21.0);
    Click(report, "Button_确定");
    Settle();
    EXPECT_FALSE(ui::IsWindowLoaded(Q("GoodsMovementReportWindow")));
}

// With onRange set, the same window is only a date dialog: it takes the caption from its
// arguments, hands the two dates to the routine, and neither looks for movements nor logs nor
// opens the report. The second half opens it without a routine to show that nothing of the first
// use stays behind.
TEST(GoodsMovement, AsTheDateDialogItHandsTheRangeOverWithoutQuerying)
{
    World f;
    ASSERT_TRUE(f.ok()) << f.error();
    RegisterReportWindows();
    QStringList got;
    // Starts as true so that the check below also fails when the routine is never called.
    bool dialogShownAtTheAnswer = true;
    GoodsMovementArgs dates;
    dates.caption = Q("进货日期");
    dates.onRange = [&got, &dialogShownAtTheAnswer](const QString &start, const QString &end) {
        got << start << end;
        // Looks the dialog up from inside the routine, at the very moment of the call. Unloaded or
        // merely hidden both count as ended, which lets the routine open its own window without
        // the dialog in front.
        QWidget *dialog = ui::LoadedWindow(Q("GoodsMovementQueryWindow"));
        dialogShownAtTheAnswer = dialog && dialog->isVisible();
    };
    ui::OpenWindow(Q("GoodsMovementQueryWindow"), ui::OpenMode::Modal, nullptr, dates);
    QPointer<QWidget> query = ui::LoadedWindow(Q("GoodsMovementQueryWindow"));
    ASSERT_TRUE(query);
    EXPECT_EQ(query->windowTitle(), Q("进货日期"));
    Control<QDateEdit>(query, "Time_开始时间")->setDate(QDate(2024, 1, 1));
    Control<QDateEdit>(query, "Time_结束时间")->setDate(QDate(2024, 1, 31));
    Click(query, "Button_查询");
    // Checked before Settle, so the routine must run within the click itself. The end comes with
    // 23:59:59 to take in the whole last day, while the start is a bare date.
    EXPECT_EQ(got, (QStringList{Q("2024-01-01"), Q("2024-01-31 23:59:59")}));
    EXPECT_FALSE(dialogShownAtTheAnswer) << "the dialog ends itself before it hands the range over";
    EXPECT_TRUE(f.Rows(Q("SELECT 操作事件 FROM 系统日志")).isEmpty());
    Settle();
    EXPECT_FALSE(query);
    EXPECT_FALSE(ui::IsWindowLoaded(Q("GoodsMovementReportWindow")));

    // Opened next without a routine, the window is the movement query again.
    ui::OpenWindow(Q("GoodsMovementQueryWindow"), ui::OpenMode::Modal, nullptr, GoodsMovementArgs(Q("13000012")));
    query = ui::LoadedWindow(Q("GoodsMovementQueryWindow"));
    ASSERT_TRUE(query);
    EXPECT_EQ(query->windowTitle(), Q("物品流动明细查询"));
    query->close();
    Settle();
    // Still the two texts of the first use: opening and closing the movement query must not call
    // the old routine again.
    EXPECT_TRUE(got.size() == 2);
}

// RefitMovementColumns changes the widths and the paper in place to suit the available width. The
// table checks rules that hold for several column counts, and the two calculations after it check
// exact figures.
TEST(GoodsMovement, RefitTable)
{
    struct Case {
        const char *name;
        std::vector<double> widths;
        double avail;
        bool changes;
    };
    const std::vector<double> five{3, 3, 3, 3, 3};
    // The eight widths add up to 17.1: 10.6 for the first five and 6.5 for the last three. The
    // widths of 8 and 30 in the cases lie below and above this sum, so both the shrinking and the
    // widening are run.
    const std::vector<double> eight{3, 2.2, 1.6, 1.8, 2, 2.2, 1.8, 2.5};
    const std::vector<double> nine{2, 2, 2, 2, 2, 2, 2, 2, 2};
    const std::vector<Case> cases{
        {"5 columns, narrow", five, 8, true},  {"5 columns, wide", five, 30, true},
        {"8 columns, narrow", eight, 8, true}, {"8 columns, wide", eight, 30, true},
        {"9 columns, narrow", nine, 8, false}, {"9 columns, wide", nine, 30, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<double> widths = k.widths;
        double paper = 21.0;
        RefitMovementColumns(widths, paper, k.avail);
        // Nine columns in a narrow window are left alone, so widths and paper must be exactly the
        // values passed in.
        if (!k.changes) {
            EXPECT_EQ(widths, k.widths);
            EXPECT_EQ(paper, 21.0);
            continue;
        }
        const double sum = std::accumulate(widths.begin(), widths.end(), 0.0);
        for (double w : widths)
            EXPECT_GE(w, 1.0);
        EXPECT_LE(paper, 21.0);
        // The paper must hold the columns, but only up to its limit of 21. When the columns need
        // more than that, the paper may stay at 21 and be narrower than they are. The 1e-9 allows
        // for rounding in the sum.
        EXPECT_GE(paper + 1e-9, std::min(sum, 21.0));
        // The first five columns never change.
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(widths[i], k.widths[i]);
        // With five columns or fewer there is none left to adjust, so only the paper may change.
        if (k.widths.size() <= 5)
            EXPECT_EQ(widths, k.widths);
    }
    // The formula itself: 8 columns in a window 2 units wider than the
    // report share the extra width, the last column's width for each.
    std::vector<double> widths = eight;
    double paper = 18.0;
    const double total = std::accumulate(eight.begin(), eight.end(), 0.0);
    RefitMovementColumns(widths, paper, total + 2.0);
    // The available width is 19.1 against 17.1 of columns, so 2 is extra. With three times the
    // last width (7.5) and less 0.52 that makes 8.98, or about 2.993 for each of the last three
    // columns. The paper then becomes 10.6 + 8.98 = 19.58, not 19.48.
    const double w = (2.0 + 3 * 2.5 - 0.52) / 3;
    for (size_t i = 5; i < 8; ++i)
        EXPECT_NEAR(widths[i], w, 1e-9);
    // 18 + 2 - 0.52 would be narrower than the columns (their last widths
    // differ): the paper takes the columns' width.
    EXPECT_NEAR(paper, 10.6 + 3 * w, 1e-9);
    // 18 units of report in 8: the shrinking branch keeps 1 unit.
    widths = {3, 3, 3, 3, 3, 1, 1, 2.5};
    paper = 18.0;
    RefitMovementColumns(widths, paper, 8.0);
    // The last column goes from 2.5 down to the lower limit of 1. The first five keep their 15, so
    // with three columns of 1 the total is 18, and the paper cannot go down to the available 8.
    EXPECT_EQ(widths[7], 1.0);
    EXPECT_NEAR(paper, 18.0, 1e-9); // the columns' 18 units
}

// Runs the list for each partner and kind on each backend. Kind 0 gives purchases with their
// returns (types 7 and 10), kind 1 sales with their returns (9 and 8), and kind 7 gives the same
// as 1 for P2. The unprocessed D4 to D6 of P1 must stay out of kind 0.
TEST(PartnerDealings, KindsRangeRightsLogAndReset)
{
    FOR_EACH_BACKEND(dialect)
    {
        World f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        RegisterReportWindows();
        struct Case {
            const char *partner;
            int kind;
            QStringList numbers;
        };
        // D9 lies on the end day; D11 in the hidden 80003; D8 after the range.
        const Case cases[] = {{"P1", 0, {Q("D1"), Q("D9")}},
                              {"P1", 1, {Q("D10")}},
                              {"P2", 1, {Q("D2")}},
                              {"P2", 7, {Q("D2")}},
                              {"P2", 0, {}}};
        for (const Case &k : cases) {
            SCOPED_TRACE(std::string(k.partner) + " kind " + std::to_string(k.kind));
            PartnerDealingsRequest request;
            request.编号 = Q(k.partner);
            // The name is the same for P2 as well, so the title checked below must come from the
            // request and not from the partner's record.
            request.名称 = Q("O'Brien 商行");
            request.kind = k.kind;
            request.start = Q("2024-01-01");
            request.end = Q("2024-01-31 23:59:59");
            ui::OpenWindow(Q("PartnerDealingsWindow"), ui::OpenMode::Modal, nullptr, request);
            auto *w = dynamic_cast<PartnerDealingsWindow *>(ui::LoadedWindow(Q("PartnerDealingsWindow")));
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->windowTitle(), Q("与[O'Brien 商行]来往明细"));
            grid::FlexGrid *g = w->dealingsGrid();
            EXPECT_EQ(DealingNumbers(g), k.numbers);
            EXPECT_TRUE(g->ColHidden(0));
            // Each document of the fixture has 现付金额 10 and 记账 5, which gives the 15 expected in
            // this column. The lines are not what counts: those of D1 would come to 3 x 2 + 4 x 3
            // = 18.
            EXPECT_EQ(g->TextMatrix(0, 5), Q("金额"));
            if (!k.numbers.isEmpty())
                EXPECT_EQ(g->TextMatrix(1, 5), Q("15"));
            w->close();
            Settle();
            EXPECT_FALSE(ui::IsWindowLoaded(Q("PartnerDealingsWindow")));
        }
    }
}

TEST(PartnerDealings, ExportWritesTheLogLineFirstAndViewOpensTheDocument)
{
    World f;
    ASSERT_TRUE(f.ok()) << f.error();
    RegisterReportWindows();
    // The kind is left at its default, which lists the purchases: D1 and D9 for P1 in January.
    PartnerDealingsRequest request;
    request.编号 = Q("P1");
    request.名称 = Q("O'Brien 商行");
    request.start = Q("2024-01-01");
    request.end = Q("2024-01-31 23:59:59");
    ui::OpenWindow(Q("PartnerDealingsWindow"), ui::OpenMode::Modal, nullptr, request);
    auto *w = dynamic_cast<PartnerDealingsWindow *>(ui::LoadedWindow(Q("PartnerDealingsWindow")));
    ASSERT_NE(w, nullptr);
    // The log line comes first: an export that cannot write still leaves it.
    const QString file = f.folder() + Q("/来往明细表.xlsx");
    // A folder with the name of the export file stands in the way, so the export cannot write
    // there and must show its message.
    ASSERT_TRUE(QDir().mkpath(file));
    f.boxes.ExpectMessage(Q("导出文件失败：") + file, ui::Answer::OK);
    Click(w, "Cbutton_导出");
    EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 系统日志")), QStringList{Q("1")});
    // Clears the folder and the log, so that the next click can write the file and its line is the
    // only one in the log.
    ASSERT_TRUE(QDir(file).removeRecursively());
    Exec(f.c(), Q("DELETE FROM 系统日志"));
    // The log line keeps the stored texts, the end with its time.
    Click(w, "Cbutton_导出");
    EXPECT_EQ(f.Rows(Q("SELECT 操作事件 FROM 系统日志")),
              QStringList{Q("导出来往明细表:O'Brien 商行2024-01-01 - 2024-01-31 23:59:59")});
    EXPECT_TRUE(QFileInfo::exists(f.folder() + Q("/来往明细表.xlsx")));

    // 查看单据 opens the document of the current row in its window.
    QStringList shown;
    // Types 7 and 10 are those of D1 and D9, the two documents in the list. Plain widgets are
    // registered for their window classes and note the number they are opened with, so no real
    // approval window is needed.
    for (int type : {7, 10}) {
        const QString cls = ApprovalWindowClass(type);
        ui::RegisterWindow(cls, [cls, &shown](QWidget *parent, const ui::WindowArgs &args) {
            auto *v = new QWidget(parent, Qt::Window);
            v->setObjectName(cls);
            shown << args.get<ApprovalArgs>().number;
            return v;
        });
    }
    grid::FlexGrid *g = w->dealingsGrid();
    // One heading row and two documents.
    ASSERT_EQ(g->Rows(), 3);
    g->Row(2);
    // The number is read from the grid, as the test does not assume which of the two documents is
    // in row 2.
    const QString number = g->TextMatrix(2, 1);
    Click(w, "Cbutton_查看单据");
    EXPECT_EQ(shown, QStringList{number});
    // The registered routines hold a reference to the local list, so they must be removed before
    // the test ends. Each window is unloaded before its class goes.
    for (int type : {7, 10}) {
        ui::UnloadWindow(ApprovalWindowClass(type));
        ui::UnregisterWindow(ApprovalWindowClass(type));
    }
    w->close();
    Settle();
}

// 基础数据 › 合作伙伴 › 进货记录 / 销售记录: the date dialog "进货日期", then
// the purchases or the sales of the partner in the range, the list opened
// with the partner, the kind and the range (no global between the windows).
TEST(PartnerDealings, FromTheMenuThroughTheDateDialog)
{
    World f;
    ASSERT_TRUE(f.ok()) << f.error();
    // Both sets are needed: the partner window comes from the base data, the date dialog and the
    // dealings list from the report windows.
    basedata::RegisterBaseDataWindows();
    RegisterReportWindows();
    WarehouseMainWindow main;
    QAction *menu = main.findChild<QAction *>(Q("基础数据/合作伙伴"));
    ASSERT_NE(menu, nullptr);
    menu->trigger();
    auto *partners = dynamic_cast<basedata::PartnerWindow *>(ui::LoadedWindow(Q("PartnerWindow")));
    ASSERT_NE(partners, nullptr);
    grid::FlexGrid *list = partners->partnerGrid();
    // Stays -1 when P1 is not in the list, and the check below then ends the test before a wrong
    // row is used.
    int row = -1;
    for (int r = 1; r < list->Rows(); ++r)
        if (list->TextMatrix(r, 0) == Q("P1"))
            row = r;
    ASSERT_GT(row, 0);
    struct Case {
        const char *button;
        int kind;
        QStringList numbers;
    };
    // P1 has no 销售出库, so its sales side shows only the return D10.
    const Case cases[] = {{"进货记录", 0, {Q("D1"), Q("D9")}}, {"销售记录", 1, {Q("D10")}}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.button);
        // Selects the partner afresh for each button, as the button works on the current row.
        list->Row(row);
        partners->toolBarButton(Q(k.button))->trigger();
        // Both buttons use the movement query's window as their date dialog, with the caption 进货日期
        // even for the sales.
        QPointer<QWidget> dates = ui::LoadedWindow(Q("GoodsMovementQueryWindow"));
        ASSERT_TRUE(dates);
        EXPECT_EQ(dates->windowTitle(), Q("进货日期"));
        Control<QDateEdit>(dates, "Time_开始时间")->setDate(QDate(2024, 1, 1));
        Control<QDateEdit>(dates, "Time_结束时间")->setDate(QDate(2024, 1, 31));
        Click(dates, "Button_查询");
        Settle();
        EXPECT_FALSE(dates);
        // Nothing in the test opens this list: it must follow from the range handed over by the
        // date dialog. The request is checked field by field to show that partner, kind and both
        // dates arrived.
        auto *w = dynamic_cast<PartnerDealingsWindow *>(ui::LoadedWindow(Q("PartnerDealingsWindow")));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), Q("与[O'Brien 商行]来往明细"));
        EXPECT_EQ(w->request().编号, Q("P1"));
        EXPECT_EQ(w->request().kind, k.kind);
        EXPECT_EQ(w->request().start, Q("2024-01-01"));
        EXPECT_EQ(w->request().end, Q("2024-01-31 23:59:59"));
        EXPECT_EQ(DealingNumbers(w->dealingsGrid()), k.numbers);
        w->close();
        Settle();
        EXPECT_FALSE(ui::IsWindowLoaded(Q("PartnerDealingsWindow")));
    }
}
