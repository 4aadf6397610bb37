// The start-up count and "工作提示": when it opens, what its counters and
// lists show, export, and the pending list's double click.

#include "components/grid/flexgrid.h"
#include "components/ui/desktop.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "documents/pendingwork.h"
#include "documents/worktipswindow.h"
#include "services/openers.h"
#include "shell/homepanel.h"
#include "tests/documents/worktips/worktipstest.h"
#include "widgets/skinbutton.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace worktipstest;

namespace {

// Tests the count made at start-up and the work tips window that shows its results. A guard object
// resets the shared counters, starts the count through its registered routine and pumps events
// until it has finished, after which a test reads the global texts or the loaded window. The
// window tests open it directly, wait for its counters where needed, and then click counters,
// links and grid cells. The guard must be declared after the database, so that windows and worker
// threads are finished before the database goes.
class StartupCount {
public:
    // The routine is registered first because Run calls it by name. The pending number and the
    // texts are globals that outlive a test, so they are cleared here to keep the last test's
    // values from passing for new ones.
    StartupCount()
    {
        RegisterHomePanel();
        WorkTipsPending = 0;
        WorkTipTexts.clear();
    }
    // Deletes the window first and then waits for the worker threads, so that none is still
    // counting when the database object declared before this one is destroyed.
    ~StartupCount()
    {
        ui::UnloadWindow(QStringLiteral("WorkTipsWindow"));
        FlushDeletes();
        WaitForWorkerThreads();
    }
    // Starts the count the way a main window does and waits for its result.
    static bool Run()
    {
        if (!CallRoutine(QString::fromLatin1(routines::StartHomePanelTimer)))
            return false;
        return WaitFor([] { return !HomePanelCountRunning(); });
    }
    // Null when the window is not loaded, which the tests use to tell whether the count opened it.
    static WorkTipsWindow *Window()
    {
        return qobject_cast<WorkTipsWindow *>(ui::LoadedWindow(QStringLiteral("WorkTipsWindow")));
    }
};

// The name must be that of an existing counter, as the button is used unchecked.
QString CounterText(WorkTipsWindow *w, const QString &name) { return w->counterButton(name)->text(); }

// Takes the date from the database server, so the row does not depend on the clock of the test
// machine. Going back eight years keeps 29 February valid: 2028 gives 2020, while seven years
// would give 2021 and an invalid date.
void AddBirthdayToday(db::Connection &c, const QString &code, const QString &name)
{
    const QDate today = ServerDate(c);
    AddEmployee(c, code, name, QDate(today.year() - 8, today.month(), today.day()));
}

// Row 0 of the grid holds the titles and data starts at row 1. Hidden columns are included.
QStringList Titles(grid::FlexGrid *grid)
{
    QStringList titles;
    for (int col = 0; col < grid->Cols(); ++col)
        titles << grid->TextMatrix(0, col);
    return titles;
}

} // namespace

// Assets are information and not work: two of them change the first text to 2 but leave the
// pending number at 0, so no window opens.
TEST(HomePanel, NoWindowWhenOnlyAssetsAreCounted)
{
    FOR_EACH_BACKEND(d)
    {
        MainDatabase m(d);
        ASSERT_TRUE(m.ok()) << m.error();
        StartupCount start;
        AddAsset(MainConnection, QStringLiteral("GDZC2026000001"));
        AddAsset(MainConnection, QStringLiteral("GDZC2026000002"));
        ASSERT_TRUE(StartupCount::Run());
        EXPECT_EQ(WorkTipTexts, QStringList({QStringLiteral("    2"), QStringLiteral("    0"), QStringLiteral("    0"),
                                             QStringLiteral("    0")}));
        EXPECT_EQ(WorkTipsPending, 0);
        EXPECT_FALSE(ui::IsWindowLoaded(QStringLiteral("WorkTipsWindow")));
    }
}

// Follows one window from the start-up texts through a manual recount, then a second window that
// counts for itself. Each step adds one birthday, so the shown number, 1, 2 or 3, tells which
// count it came from.
TEST(HomePanel, BirthdayOpensWindowWithStartupCopyUntilRecounted)
{
    FOR_EACH_BACKEND(d)
    {
        MainDatabase m(d);
        ASSERT_TRUE(m.ok()) << m.error();
        StartupCount start;
        AddBirthdayToday(MainConnection, QStringLiteral("1000011"), QStringLiteral("寿星"));
        ASSERT_TRUE(StartupCount::Run());
        // The employee has his birthday both today and this month, yet he adds just 1 to the
        // pending number.
        EXPECT_EQ(WorkTipsPending, 1);
        WorkTipsWindow *w = StartupCount::Window();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("工作提示"));
        // The window showed the start-up texts at once, without a count.
        EXPECT_FALSE(w->HasStartupCounts());
        EXPECT_FALSE(w->CountersPending());
        EXPECT_EQ(CounterText(w, QStringLiteral("Cbutton_本日生日员工")), QStringLiteral("本日生日的员工：    1个"));
        EXPECT_EQ(w->assetCounter()->text(), QStringLiteral("已录固定资产数：    0条"));

        // The database changes: the counters keep the start-up texts ...
        AddBirthdayToday(MainConnection, QStringLiteral("1000012"), QStringLiteral("寿星二"));
        // Also pumps events, so an update of the counters waiting in the queue would run before
        // the check below.
        FlushDeletes();
        EXPECT_EQ(CounterText(w, QStringLiteral("Cbutton_本日生日员工")), QStringLiteral("本日生日的员工：    1个"));
        // ... until 刷新显示 counts again.
        Q_EMIT w->link(QStringLiteral("超级链接框2"))->linkActivated(QStringLiteral("#"));
        EXPECT_EQ(CounterText(w, QStringLiteral("Cbutton_本日生日员工")), QStringLiteral("本日生日的员工：    2个"));

        // A later 我的工作 counts afresh in the background.
        AddBirthdayToday(MainConnection, QStringLiteral("1000013"), QStringLiteral("寿星三"));
        w->close();
        // The closed window must really be deleted, or the next opening could bring the old one
        // forward with its old counters.
        FlushDeletes();
        ASSERT_FALSE(ui::IsWindowLoaded(QStringLiteral("WorkTipsWindow")));
        OpenWorkTipsWindow();
        w = StartupCount::Window();
        ASSERT_NE(w, nullptr);
        // This opening counts in the background, so the texts are final only when no counter is
        // pending.
        ASSERT_TRUE(WaitFor([w] { return !w->CountersPending(); }));
        EXPECT_EQ(CounterText(w, QStringLiteral("Cbutton_本日生日员工")), QStringLiteral("本日生日的员工：    3个"));
        EXPECT_EQ(CounterText(w, QStringLiteral("Cbutton_本月生日员工")), QStringLiteral("本月生日的员工：    3个"));
        EXPECT_EQ(CounterText(w, QStringLiteral("Cbutton_库存上下限警报")), QStringLiteral("库存上下限警报：    0个"));
    }
}

// Runs the start-up count while a window is already open. The birthday gives the count a reason to
// show the window, so it must find the open one and not add a second.
TEST(HomePanel, OpenWindowIsBroughtForwardWithoutACopy)
{
    MainDatabase m(db::Dialect::SQLite);
    ASSERT_TRUE(m.ok()) << m.error();
    StartupCount start;
    OpenWorkTipsWindow();
    WorkTipsWindow *w = StartupCount::Window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([w] { return !w->CountersPending(); }));
    AddBirthdayToday(MainConnection, QStringLiteral("1000011"), QStringLiteral("寿星"));
    ASSERT_TRUE(StartupCount::Run());
    // The same pointer as before proves that the window was not replaced.
    EXPECT_EQ(StartupCount::Window(), w);
    EXPECT_EQ(ui::LoadedWindows(QStringLiteral("WorkTipsWindow")).size(), 1);
    // The open window keeps its counters; nothing of the start-up count
    // waits in it.
    EXPECT_FALSE(w->HasStartupCounts());
    // Nothing of the start-up count reaches the next opening either: it
    // counts afresh.
    w->close();
    FlushDeletes();
    OpenWorkTipsWindow();
    w = StartupCount::Window();
    ASSERT_NE(w, nullptr);
    // Start-up counts left over from the run above would be picked up by this new window and show
    // here.
    EXPECT_FALSE(w->HasStartupCounts());
    ASSERT_TRUE(WaitFor([w] { return !w->CountersPending(); }));
    EXPECT_EQ(CounterText(w, QStringLiteral("Cbutton_本日生日员工")), QStringLiteral("本日生日的员工：    1个"));
}

// The count has to finish although the main connection has an uncommitted insert, and it must not
// see that insert.
TEST(HomePanel, CountFinishesWhileMainConnectionHoldsAWriteTransaction)
{
    FOR_EACH_BACKEND(d)
    {
        MainDatabase m(d);
        ASSERT_TRUE(m.ok()) << m.error();
        StartupCount start;
        AddBirthdayToday(MainConnection, QStringLiteral("1000011"), QStringLiteral("寿星"));
        AddAsset(MainConnection, QStringLiteral("GDZC2026000001"));
        ASSERT_TRUE(MainConnection.BeginTrans());
        ASSERT_TRUE(MainConnection.Execute(QStringLiteral("INSERT INTO 固定资产 (资产编号) VALUES ('GDZC2026000002')")));
        // The transaction stays open during the whole count and is rolled back only afterwards. A
        // count that waited for it would run into the ceiling and fail here.
        ASSERT_TRUE(StartupCount::Run());
        // The asset text expected below is 1: the committed row counts and the second, uncommitted
        // one does not. The single birthday gives 1 for today and 1 for the month.
        MainConnection.RollbackTrans();
        // The committed state, no blanks.
        EXPECT_EQ(WorkTipTexts, QStringList({QStringLiteral("    1"), QStringLiteral("    1"), QStringLiteral("    1"),
                                             QStringLiteral("    0")}));
        EXPECT_NE(StartupCount::Window(), nullptr);
    }
}

// Goes through the lists one after another in the same grid. The title matters as much as the
// rows, because the export takes its file name from it.
TEST(WorkTipsWindow, CountersShowTheirListsAndExportByTitle)
{
    FOR_EACH_BACKEND(d)
    {
        MainDatabase m(d);
        ASSERT_TRUE(m.ok()) << m.error();
        StartupCount start;
        // Collects message boxes, so the test can show at the end that the failing list raised
        // none.
        ui::DialogRecorder boxes;
        ui::DesktopRecorder opened;
        AddBirthdayToday(MainConnection, QStringLiteral("1000011"), QStringLiteral("寿星"));
        AddGoods(MainConnection, QStringLiteral("13000001"), QStringLiteral("文具"), 0, QStringLiteral("0"));
        AddGoods(MainConnection, QStringLiteral("13000101"), QStringLiteral("铅笔"), 1, QStringLiteral("13000001"), 10, 2);
        // A stock of 1 is below the lower limit of 2, which puts the article in the alarm list.
        AddStock(MainConnection, QStringLiteral("20001"), QStringLiteral("80001"), QStringLiteral("13000101"), 1);

        OpenWorkTipsWindow();
        WorkTipsWindow *w = StartupCount::Window();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(WaitFor([w] { return !w->CountersPending(); }));
        grid::FlexGrid *grid = w->listGrid();
        EXPECT_EQ(w->WorkTipsListTitle(), QStringLiteral("待处理单据"));
        EXPECT_EQ(Titles(grid), QStringList({QStringLiteral("单据编号"), QStringLiteral("发起人"),
                                             QStringLiteral("单据类型"), QStringLiteral("发起日期"),
                                             QStringLiteral("流程类型")}));
        // Before any click the export carries the pending list's title.
        w->ExportList();
        EXPECT_TRUE(QFileInfo::exists(m.database().folder() + QStringLiteral("/待处理单据.xlsx")));

        w->counterButton(QStringLiteral("Cbutton_本日生日员工"))->click();
        EXPECT_EQ(w->WorkTipsListTitle(), QStringLiteral("本日生日员工"));
        EXPECT_EQ(Titles(grid), QStringList({QStringLiteral("名称"), QStringLiteral("生日")}));
        EXPECT_EQ(grid->TextMatrix(1, 0), QStringLiteral("寿星"));

        w->counterButton(QStringLiteral("Cbutton_本月生日员工"))->click();
        EXPECT_EQ(w->WorkTipsListTitle(), QStringLiteral("本月生日员工"));
        // The title row and one employee.
        EXPECT_EQ(grid->Rows(), 2);

        w->counterButton(QStringLiteral("Cbutton_库存上下限警报"))->click();
        EXPECT_EQ(w->WorkTipsListTitle(), QStringLiteral("库存警报商品"));
        EXPECT_EQ(Titles(grid), QStringList({QStringLiteral("商品编号"), QStringLiteral("名称"),
                                             QStringLiteral("分类名称"), QStringLiteral("现存数量"),
                                             QStringLiteral("上限"), QStringLiteral("下限")}));
        EXPECT_EQ(grid->TextMatrix(1, 0), QStringLiteral("13000101"));
        MaybeGrab(w, QStringLiteral("worktips"));
        // This link exports like the direct call above, now under the title of the alarm list.
        Q_EMIT w->link(QStringLiteral("超级链接框4"))->linkActivated(QStringLiteral("#"));
        EXPECT_TRUE(QFileInfo::exists(m.database().folder() + QStringLiteral("/库存警报商品.xlsx")));

        // A failing list leaves the grid and the title as they were, silently.
        EXPECT_FALSE(w->ShowList(QStringLiteral("SELECT 名称 FROM 没有这张表"), QStringLiteral("本日生日员工")));
        EXPECT_EQ(w->WorkTipsListTitle(), QStringLiteral("库存警报商品"));
        EXPECT_EQ(grid->TextMatrix(1, 0), QStringLiteral("13000101"));
        EXPECT_TRUE(boxes.Messages().empty());

        // 超级按钮1 shows the pending list again.
        w->pendingCounter()->click();
        EXPECT_EQ(w->WorkTipsListTitle(), QStringLiteral("待处理单据"));
        EXPECT_EQ(grid->TextMatrix(0, 0), QStringLiteral("单据编号"));
    }
}

// Covers which documents count as waiting for the logged-in employee, and which double clicks may
// open one.
TEST(WorkTipsWindow, PendingCounterAndDoubleClickGuards)
{
    FOR_EACH_BACKEND(d)
    {
        MainDatabase m(d);
        ASSERT_TRUE(m.ok()) << m.error();
        StartupCount start;
        // Set before the window opens, because the pending list is chosen by this number: it
        // appears in the flow {1000002$} of the documents below.
        登录信息.员工.编号 = QStringLiteral("1000002");
        AddEmployee(MainConnection, QStringLiteral("1000101"), QStringLiteral("甲"));
        // The numbers are padded to three digits, from RKD260301001 to RKD260301008. The last one
        // gets document type 14 and must be listed like the others.
        for (int i = 1; i <= 8; ++i)
            AddDocument(MainConnection, QStringLiteral("RKD260301%1").arg(i, 3, 10, QLatin1Char('0')),
                        QStringLiteral("1000101"), QStringLiteral("{1000002$}"), i == 8 ? 14 : 1);
        // Waits for another approver, so the counter must show 8 and not 9.
        AddDocument(MainConnection, QStringLiteral("RKD260301999"), QStringLiteral("1000101"),
                    QStringLiteral("{1000003$}"));
        QList<QStringList> opened;
        // The opener refers to a local list, so it is taken out again at the end of the loop body,
        // before that list is destroyed.
        SetPendingDocumentOpener([&opened](const QString &type, const QString &number) { opened.append({type, number}); });

        OpenWorkTipsWindow();
        WorkTipsWindow *w = StartupCount::Window();
        ASSERT_NE(w, nullptr);
        grid::FlexGrid *grid = w->listGrid();
        // Read without waiting: the pending number and its list must be ready as soon as the
        // window is open.
        EXPECT_EQ(w->pendingCounter()->text(), QStringLiteral("需要审核的单据：    8个"));
        EXPECT_EQ(grid->Rows(), 9);
        // Column 4 is hidden from the user but still filled, as a double click takes the document
        // type from it.
        EXPECT_TRUE(grid->ColHidden(4));
        EXPECT_FALSE(grid->ColHidden(0));

        QTableView *view = grid->view();
        // Gives the view a known size, so that its first cell has an area the mouse event can hit.
        view->resize(400, 300);
        // Row 0 of the view's model is row 1 of the grid, since the titles sit in the header. The
        // check below therefore compares with grid row 1.
        const QRect cell = view->visualRect(view->model()->index(0, 0));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.at(0), QStringList({grid->TextMatrix(1, 4), grid->TextMatrix(1, 0)}));
        EXPECT_TRUE(grid->TextMatrix(1, 0).startsWith(QStringLiteral("RKD260301")));

        // The title row.
        QHeaderView *header = view->horizontalHeader();
        // Five pixels into the first section, so the click hits the title itself and not the
        // border between two columns.
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(0) + 5, 5));
        EXPECT_EQ(opened.size(), 1);

        // Another list in the grid.
        w->ShowBirthdaysThisMonth();
        AddDocument(MainConnection, QStringLiteral("RKD260302001"), QStringLiteral("1000101"),
                    QStringLiteral("{1000002$}"));
        // This list has two columns and no document type, while its first column holds numbers
        // much like the pending list. A double click must go by the list shown and open nothing.
        w->ShowList(QStringLiteral("SELECT 编号, 名称 FROM 员工信息"), QStringLiteral("员工"));
        ASSERT_GE(grid->Rows(), 2);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
        EXPECT_EQ(opened.size(), 1);

        // 刷新显示: the new document is counted.
        w->RefreshAll();
        // The eight documents from before and the one added since. The document of the other
        // approver is still left out.
        EXPECT_EQ(w->pendingCounter()->text(), QStringLiteral("需要审核的单据：    9个"));
        SetPendingDocumentOpener({});
    }
}
