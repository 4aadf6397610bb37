// The warehouse main window: creation, navigation, strip menus, exit and
// restart, report modules, layout, and screenshots for review.

#include "components/ui/process.h"
#include "services/permissions.h"
#include "services/plugins.h"
#include "shell/pleasewaitwindow.h"
#include "shell/startup.h"
#include "shell/warehousemainwindow.h"
#include "tests/shell/warehousemain/warehousetest.h"
#include "widgets/itemlistview.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTest>

using namespace warehousetest;

namespace {

// Gives null when no action has this name. Several callers use the result directly, so a renamed
// item ends the test program there instead of failing one check.
QAction *ActionNamed(QWidget &w, const char *name)
{
    return w.findChild<QAction *>(QString::fromUtf8(name));
}

QWidget *Named(QWidget &w, const char *name)
{
    return w.findChild<QWidget *>(QString::fromUtf8(name));
}

// The coordinates are relative to the navigation bar, not to the window; SelectNavigationPage is
// given the same ones.
void ClickNavigation(WarehouseMainWindow &w, int x, int y)
{
    QTest::mouseClick(w.NavigationBar(), Qt::LeftButton, {}, QPoint(x, y));
}

} // namespace

TEST(WarehouseMainWindow, CreationShowsTheUserAndTheFirstPage)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    WarehouseMainWindow w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("vedaruD3.1"));
    auto *name = qobject_cast<QLabel *>(Named(w, "Label_操作人员"));
    auto *post = qobject_cast<QLabel *>(Named(w, "Label_职位"));
    // qobject_cast gives null for a missing widget and for one of another class alike, so this
    // stops the test in both cases before the texts are read.
    ASSERT_TRUE(name && post);
    EXPECT_EQ(name->text(), QStringLiteral("王小明"));
    EXPECT_EQ(post->text(), QStringLiteral("仓库主管"));
    EXPECT_EQ(w.Pages()->currentIndex(), 0);
    // Seven pages stand against six navigation rows: the rows select pages 0 to 5, and the seventh
    // page has no row of its own.
    EXPECT_EQ(w.Pages()->count(), 7);
    EXPECT_FALSE(w.Pages()->tabBar()->isVisibleTo(&w)) << "pages change only through the navigation bar";
    // Navigation rows count from 1 while pages count from 0, so page 0 goes with row 1.
    EXPECT_EQ(w.NavigationBar()->current(), 1);
    EXPECT_EQ(w.NavigationBar()->Items().size(), 6u);
    EXPECT_EQ(w.NavigationBar()->Items()[0].caption, QStringLiteral("基础数据"));
    EXPECT_EQ(w.NavigationBar()->Items()[5].key, QStringLiteral("10005"));
    EXPECT_EQ(Named(w, "Pic_标题头背景")->height(), 100);
}

TEST(WarehouseMainWindow, NavigationBarSwitchesPagesOnlyOnARow)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    WarehouseMainWindow w;
    w.show();
    const int row = w.NavigationBar()->rowHeight();
    ASSERT_EQ(row, 49);
    // The distance from the top of one row to the top of the next: 49 pixels of row and 6 of gap
    // make 55. The row of a group begins at group * 55.
    const int pitch = row + 6;
    for (int group = 0; group < 6; ++group) {
        // Aims at the middle of a row. For group 2 that is y = 2 * 55 + 24 = 134, which must
        // select page 2 and row 3.
        ClickNavigation(w, 80, group * pitch + row / 2);
        EXPECT_EQ(w.Pages()->currentIndex(), group) << group;
        EXPECT_EQ(w.NavigationBar()->current(), group + 1);
    }
    // Sets a known page for the misses below. None of them aims at this row, so a miss wrongly
    // taken for its nearest row would change the page.
    ClickNavigation(w, 80, 2 * pitch + row / 2); // 出库管理
    ASSERT_EQ(w.Pages()->currentIndex(), 2);
    struct Miss {
        const char *where;
        int x, y;
    };
    // With a pitch of 55, the gap is hit at y = 52, the top border of the fourth row at 165 and
    // the bottom border of the first at 49. The left border is tried at x = 1 and the height of
    // the second row, and y = 350 lies below the last row, which begins at 275.
    const Miss misses[] = {
        {"in the gap", 80, pitch - 3},
        {"on a row's top border", 80, 3 * pitch},
        {"on a row's bottom border", 80, row},
        {"on the left border", 1, pitch + row / 2},
        {"below the last row", 80, 6 * pitch + 20},
    };
    for (const Miss &m : misses) {
        ClickNavigation(w, m.x, m.y);
        EXPECT_EQ(w.Pages()->currentIndex(), 2) << m.where;
        // The same through the handler the window offers.
        w.SelectNavigationPage(m.x, m.y);
        EXPECT_EQ(w.Pages()->currentIndex(), 2) << m.where;
    }
    // y = 4 * 55 + 10 = 230 lies inside the fifth row, so the handler must select page 4. This
    // shows that it can switch pages and did not merely ignore the misses.
    w.SelectNavigationPage(80, 4 * pitch + 10);
    EXPECT_EQ(w.Pages()->currentIndex(), 4);
    w.hide();
}

TEST(WarehouseMainWindow, StripLabelsPopTheirMenusUnderThemselves)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    WarehouseMainWindow w;
    // At the screen's top left corner there is room for the menus below their labels. Qt moves a
    // popup that would leave the screen, and the position check would then fail.
    w.move(0, 0);
    w.show();
    const std::pair<const char *, const char *> labels[] = {
        {"Label_系统管理", "系统管理"}, {"Label_基础数据", "基础数据"}, {"Label_仓库管理", "仓库管理"},
        {"Label_报表中心", "报表中心"}, {"Label_系统维护", "系统维护"}, {"Label_辅助功能", "辅助功能"},
    };
    for (const auto &[labelName, menuName] : labels) {
        auto *label = qobject_cast<QAbstractButton *>(Named(w, labelName));
        ASSERT_NE(label, nullptr) << labelName;
        QMenu *menu = w.Menu(QString::fromUtf8(menuName));
        ASSERT_NE(menu, nullptr);
        label->click();
        EXPECT_TRUE(menu->isVisible()) << menuName;
        // The lower left corner of the label in screen coordinates, the same system in which a
        // popup menu reports its position.
        const QPoint anchor = label->mapToGlobal(QPoint(0, label->height()));
        EXPECT_EQ(menu->pos(), anchor) << menuName;
        // Closes the popup before the next label is tried, so that one menu at a time is open.
        menu->hide();
    }
    EXPECT_EQ(qobject_cast<QAbstractButton *>(Named(w, "Label_系统维护"))->text(), QStringLiteral("系统维护(&S)"));

    // 相关报表 pops the report menus.
    w.Pages()->setCurrentIndex(1);
    qobject_cast<QAbstractButton *>(Named(w, "超级按钮49"))->click();
    EXPECT_TRUE(w.Menu(QStringLiteral("入库报表"))->isVisible());
    w.Menu(QStringLiteral("入库报表"))->hide();
    w.Pages()->setCurrentIndex(2);
    qobject_cast<QAbstractButton *>(Named(w, "超级按钮50"))->click();
    EXPECT_TRUE(w.Menu(QStringLiteral("出库报表"))->isVisible());
    w.Menu(QStringLiteral("出库报表"))->hide();
    w.hide();
}

TEST(WarehouseMainWindow, HiddenMenuItemsStayHidden)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    WarehouseMainWindow w;
    EXPECT_FALSE(ActionNamed(w, "仓库管理/物品导购")->isVisible());
    // The flow submenu of 系统管理 is there but never shown.
    QMenu *flow = w.findChild<QMenu *>(QStringLiteral("系统管理/流程管理"));
    // The submenu and the plain menu item share one objectName; the type given to findChild tells
    // them apart. The submenu's own action must be hidden while the item of that name stays
    // visible.
    ASSERT_NE(flow, nullptr);
    EXPECT_FALSE(flow->menuAction()->isVisible());
    EXPECT_TRUE(ActionNamed(w, "系统管理/流程管理")->isVisible());
    // The visible items of each menu, in order.
    const auto visibleCaptions = [](QMenu *menu) {
        QStringList captions;
        // Separators are kept as "-", so the expected lists also fix the grouping. A separator
        // left visible beside hidden items would show up as an extra dash.
        for (QAction *a : menu->actions())
            if (a->isVisible())
                captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return captions;
    };
    EXPECT_EQ(visibleCaptions(w.Menu(QStringLiteral("系统管理"))),
              (QStringList{"重新登录", "用户管理", "我的工作", "流程管理", "修改密码"}));
    EXPECT_EQ(visibleCaptions(w.Menu(QStringLiteral("仓库管理"))),
              (QStringList{"物品信息", "-", "物品入库", "物品出库", "物品装拆", "物品调拨", "-", "查看库存",
                           "仓库盘点", "-", "单据查询", "单据总汇"}));
    EXPECT_EQ(visibleCaptions(w.Menu(QStringLiteral("入库报表"))),
              (QStringList{"物品入库汇总表", "物品入库明细表", "供货商供货汇总", "供货商供货明细", "-", "单据查询"}));
    // The four buttons without an action do nothing (and two are not shown).
    EXPECT_FALSE(Named(w, "超级按钮34")->isVisibleTo(&w));
    EXPECT_FALSE(Named(w, "超级按钮35")->isVisibleTo(&w));
}

TEST(WarehouseMainWindow, ReportModulesLogThenReportAMissingModule)
{
    FOR_EACH_BACKEND(dialect)
    {
        // A new fixture for each backend, so the counts of log rows below start from nothing on
        // both.
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        WarehouseMainWindow w;
        ui::DialogRecorder boxes;
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << S(p); });

        // Each row holds the menu item, the text of the log entry and the file name of the module.
        const std::tuple<const char *, const char *, const char *> reports[] = {
            {"入库报表/物品入库汇总表", "查看物品入库总汇", "RkZh.dll"},
            {"入库报表/物品入库明细表", "查看物品入库明细", "RkMx.dll"},
            {"入库报表/供货商供货汇总", "查看供货商供货汇总", "Ghhz.dll"},
            {"入库报表/供货商供货明细", "查看供货商供货明细", "GhMx.dll"},
            {"出库报表/物品出库汇总表", "查看物品出库汇总", "CkZh.dll"},
            {"出库报表/物品出库明细表", "查看物品出库明细", "CkMx.dll"},
            {"出库报表/销售汇总表", "查看销售汇总", "Xshz.dll"},
            {"出库报表/销售明细表", "查看销售明细", "XsMx.dll"},
        };
        for (const auto &[where, event, module] : reports) {
            boxes.ExpectMessage(QStringLiteral("加载程序模块失败：") + PluginModulePath(QString::fromUtf8(module)),
                                ui::Answer::OK);
            ActionNamed(w, where)->trigger();
            // The module cannot be loaded, yet the row must be there: a report is logged whether
            // or not its module loads.
            EXPECT_EQ(f.LogRows(QString::fromUtf8(event)), 1) << event;
        }
        // One row for each of the eight reports. Together with the checks above, this rules out
        // rows with any other text, such as one for the failed load.
        EXPECT_EQ(f.AllLogRows(), 8);

        // 系统日志 without 96: the refusal and no row; with it: row, then the module.
        boxes.ExpectMessage(PermissionDeniedText(), ui::Answer::OK);
        qobject_cast<QAbstractButton *>(Named(w, "超级按钮44"))->click();
        // The code is checked before anything is logged, so a refused click must leave no trace in
        // the log.
        EXPECT_EQ(f.LogRows(QStringLiteral("查看系统日志")), 0);
        f.SetPermissions({QStringLiteral("96")});
        boxes.ExpectMessage(QStringLiteral("加载程序模块失败：") + PluginModulePath(QStringLiteral("SysLog.dll")),
                            ui::Answer::OK);
        qobject_cast<QAbstractButton *>(Named(w, "超级按钮44"))->click();
        // After the grant the same button logs exactly one row and then reports its missing
        // module, as the report menu items do.
        EXPECT_EQ(f.LogRows(QStringLiteral("查看系统日志")), 1);
        EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join("\n"));
    }
}

TEST(WarehouseMainWindow, ExitAsksNoKeepsTheWindowYesLogsAndEnds)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        RegisterWarehouseMainWindow();
        ui::DialogRecorder boxes;
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << S(p); });
        // Opened through the registry and not as a local variable, because the test follows the
        // window until closing has unloaded and deleted it.
        const ui::OpenResult opened = ui::OpenWindow(QStringLiteral("WarehouseMainWindow"));
        ASSERT_TRUE(opened.available());
        // A QPointer turns null when its widget is deleted, so the test can ask later whether the
        // window still exists without touching freed memory.
        QPointer<QWidget> window = opened.window;
        // Ending is a flag of the process; the first backend's run has set it.
        const bool endedBefore = ProgramEnded();

        boxes.ExpectMessage(QStringLiteral("即将退出仓库管理系统,是否允许该操作继续执行?"), ui::Answer::No);
        // close() returns false when the window declines the close event. After No the window must
        // stay visible, no row may be written and the ending flag must keep its value.
        EXPECT_FALSE(window->close());
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(f.AllLogRows(), 0);
        // Compared with the value from before and not with false: on the second backend the flag
        // is already set by the first run.
        EXPECT_EQ(ProgramEnded(), endedBefore);
        ASSERT_NE(boxes.LastMessage(), nullptr);
        EXPECT_EQ(boxes.LastMessage()->request.icon, ui::Icon::Question);
        EXPECT_EQ(boxes.LastMessage()->request.buttons, ui::Buttons::YesNo);

        boxes.ExpectMessage(QStringLiteral("即将退出仓库管理系统,是否允许该操作继续执行?"), ui::Answer::Yes);
        EXPECT_TRUE(window->close());
        // A widget that is deleted on close goes through deleteLater, which waits for the event
        // loop. No loop runs in this test, so the pending deletion is delivered by hand; without
        // it the window would still exist at the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(window) << "closing unloads the window";
        EXPECT_FALSE(ui::IsWindowLoaded(QStringLiteral("WarehouseMainWindow")));
        EXPECT_EQ(f.LogRows(QStringLiteral("退出仓库管理系统")), 1);
        // The exit row must be the only one in the log, so neither the answer No nor the closing
        // itself may add another.
        EXPECT_EQ(f.AllLogRows(), 1);
        EXPECT_TRUE(ProgramEnded());
        EXPECT_EQ(ProgramExitCode(), 0);
        EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join("\n"));
    }
}

TEST(WarehouseMainWindow, SignInAgainLogsStartsTheOwnFileAndEnds)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    RegisterWarehouseMainWindow();
    ui::DialogRecorder boxes; // no question may be asked
    // Catches the start of the program, so its path and arguments can be examined below.
    ui::ProcessRecorder starts;
    const ui::OpenResult opened = ui::OpenWindow(QStringLiteral("WarehouseMainWindow"));
    ASSERT_TRUE(opened.available());
    ActionNamed(*opened.window, "系统管理/重新登录")->trigger();
    // Carries out the deletion that closing has left pending, before the window is checked for
    // being unloaded.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(boxes.Messages().empty());
    EXPECT_EQ(f.LogRows(QStringLiteral("退出重登")), 1);
    ASSERT_EQ(starts.Starts().size(), 1u);
    // The program starts its own executable again, with no arguments, and then ends itself with
    // exit code 0.
    EXPECT_EQ(starts.Starts()[0].program, QCoreApplication::applicationFilePath());
    EXPECT_TRUE(starts.Starts()[0].arguments.isEmpty());
    EXPECT_TRUE(ProgramEnded());
    EXPECT_EQ(ProgramExitCode(), 0);
    EXPECT_FALSE(ui::IsWindowLoaded(QStringLiteral("WarehouseMainWindow")));
}

TEST(WarehouseMainWindow, OneInstanceAndTheHomePanelStartsOnceOnFirstShow)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    RegisterWarehouseMainWindow();
    int starts = 0;
    // The lambda refers to the local counter, so the routine is unregistered before the test ends.
    RegisterRoutine(QString::fromUtf8(routines::StartHomePanelTimer), [&starts] { ++starts; });
    const ui::OpenResult first = ui::OpenWindow(QStringLiteral("WarehouseMainWindow"));
    EXPECT_EQ(starts, 1);
    // Hiding and showing again produces a second show event. The counter must still be 1
    // afterwards, which proves that only the first show starts the home panel.
    first.window->hide();
    first.window->show();
    // A second open must return the window that is already loaded, reported as brought forward,
    // and must not start the home panel again.
    const ui::OpenResult second = ui::OpenWindow(QStringLiteral("WarehouseMainWindow"));
    EXPECT_EQ(second.status, ui::OpenStatus::BroughtForward);
    EXPECT_EQ(second.window, first.window);
    EXPECT_EQ(starts, 1);
    UnregisterRoutine(QString::fromUtf8(routines::StartHomePanelTimer));
    // With deletion on close switched off, the explicit delete below is the only thing that
    // destroys the window.
    first.window->setAttribute(Qt::WA_DeleteOnClose, false);
    delete first.window.data(); // ends the program, as the window's destruction does
    EXPECT_TRUE(ProgramEnded());
}

TEST(WarehouseMainWindow, LayoutAtDesignSizeAndLarge)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    WarehouseMainWindow w;
    for (const QSize size : {QSize(WarehouseMainWindow::kDesignWidth, WarehouseMainWindow::kDesignHeight),
                             QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        w.resize(size);
        w.show();
        const int W = w.width(), H = w.height();
        // The system may not grant a requested size. The expectations below are computed from W
        // and H, so the test stops here if they are not the size that was meant.
        ASSERT_EQ(QSize(W, H), size);
        const QRect client = w.rect();
        QWidget *nav = Named(w, "分组栏目");
        QWidget *panel = Named(w, "画板1");
        QWidget *strip = Named(w, "Pic_菜单");
        QWidget *end = Named(w, "图片框8");
        QWidget *band = Named(w, "Pic_标题头背景");
        // Height follows the window with a fixed 154 pixels left for everything else: at 1000
        // pixels the bar is 846 high.
        EXPECT_EQ(nav->height(), H - 154);
        EXPECT_EQ(panel->width(), W - panel->x() - 8);
        EXPECT_EQ(panel->height(), nav->height());
        EXPECT_EQ(w.Pages()->geometry(), QRect(1, 1, panel->width() - 4, panel->height() - 35));
        EXPECT_EQ(end->x(), W - end->width() - 8);
        // The strip reaches one pixel into the end picture, so no seam shows between them at any
        // width.
        EXPECT_EQ(strip->width(), end->x() - strip->x() + 1);
        EXPECT_GE(band->width(), W) << "the title band covers the window";
        for (QWidget *c : {nav, panel, strip, end}) {
            EXPECT_TRUE(client.contains(c->geometry())) << S(c->objectName());
        }
        EXPECT_FALSE(nav->geometry().intersects(panel->geometry()));
        EXPECT_FALSE(strip->geometry().intersects(nav->geometry()));
        // QRect::bottom() is y + height - 1, the last row of pixels inside the strip. The check
        // for no overlap above keeps the bar from starting on that row.
        EXPECT_GE(nav->y(), strip->geometry().bottom());

        // Right-aligned chain of the title band.
        QWidget *chain[] = {Named(w, "图形按钮3"), Named(w, "图形按钮1"), Named(w, "图形按钮4"),
                            Named(w, "Label_职位"), Named(w, "Label_职位2"), Named(w, "Label_操作人员"),
                            Named(w, "Label_操作人员2")};
        // The rightmost button ends 13 pixels from the window's edge, at 1587 when the window is
        // 1600 wide. The other members are placed from it towards the left.
        EXPECT_EQ(chain[0]->x() + chain[0]->width(), W - 13);
        for (int i = 1; i < 7; ++i) {
            // Buttons 4 apart, the position 8 clear of the first button, labels 2.
            const int gap = i <= 2 ? 4 : i == 3 ? 8 : 2;
            // Each right edge plus the gap must meet the left edge of the member before it. For i
            // = 3, 图形按钮4 starts 8 pixels after the position label ends. As each place depends on
            // the one before, a longer text moves all members to its left.
            EXPECT_EQ(chain[i]->x() + chain[i]->width() + gap, chain[i - 1]->x()) << S(chain[i]->objectName());
        }
        // The user labels do not run into the caption labels.
        EXPECT_GT(chain[6]->x(), Named(w, "Label_仓库管理中心")->geometry().right());

        // Every visible page button lies inside the page area, none overlap.
        for (int page = 0; page < 6; ++page) {
            w.Pages()->setCurrentIndex(page);
            QWidget *current = w.Pages()->currentWidget();
            // The page and its buttons are both mapped to window coordinates, because a button
            // nested in another container has a position relative to that container only.
            const QRect area(current->mapTo(&w, QPoint(0, 0)), current->size());
            std::vector<QRect> rects;
            for (QAbstractButton *b : current->findChildren<QAbstractButton *>()) {
                // Hidden buttons keep a geometry but take no room on screen, so they may overlap
                // others.
                if (!b->isVisibleTo(&w))
                    continue;
                const QRect r(b->mapTo(&w, QPoint(0, 0)), b->size());
                EXPECT_TRUE(area.contains(r)) << S(b->objectName());
                EXPECT_EQ(b->size(), QSize(72, 72));
                for (const QRect &other : rects)
                    EXPECT_FALSE(other.intersects(r)) << S(b->objectName());
                // Added only after the comparison; otherwise the button would be found to overlap
                // itself. In this way each pair on a page is compared once.
                rects.push_back(r);
            }
            // Without this, a page on which no button was visible would pass the checks above
            // without having tested anything.
            EXPECT_FALSE(rects.empty()) << page;
        }
        // Puts the first page back, so the second size is laid out from the same state as the
        // first.
        w.Pages()->setCurrentIndex(0);
    }
}

TEST(WarehouseMainWindow, Screenshots)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    WarehouseMainWindow w;
    // A fixed folder under the system's temporary path, kept after the test; a later run writes to
    // the same file names.
    const QString folder = QDir::tempPath() + QStringLiteral("/vedarud-screens");
    QDir().mkpath(folder);
    // Only a failed grab or a failed save is an error here. The pictures are not compared with
    // anything.
    const auto save = [&](QWidget &widget, const QString &name) {
        const QPixmap shot = widget.grab();
        EXPECT_FALSE(shot.isNull()) << S(name);
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/") + name + QStringLiteral(".png"))) << S(name);
    };
    w.resize(WarehouseMainWindow::kDesignWidth, WarehouseMainWindow::kDesignHeight);
    w.show();
    const int pitch = w.NavigationBar()->rowHeight() + 6;
    for (int page = 0; page < 6; ++page) {
        // y = page * 55 + 20 lies inside the 49 pixel row: page 3 is selected at 185.
        w.SelectNavigationPage(80, page * pitch + 20);
        ASSERT_EQ(w.Pages()->currentIndex(), page);
        save(w, QStringLiteral("warehouse-page%1").arg(page));
    }
    w.resize(1600, 1000);
    // One pitch plus 20 is y = 75, inside the second row, so the large picture shows page 1.
    w.SelectNavigationPage(80, pitch + 20);
    save(w, QStringLiteral("warehouse-large"));
    // A menu popped from the strip.
    w.Menu(QStringLiteral("仓库管理"))->popup(QPoint(0, 0));
    // A popup menu is a top-level window of its own and would be missing from a picture of the
    // main window, so it is grabbed by itself.
    save(*w.Menu(QStringLiteral("仓库管理")), QStringLiteral("warehouse-menu"));
    w.Menu(QStringLiteral("仓库管理"))->hide();
    PleaseWaitWindow wait;
    wait.show();
    save(wait, QStringLiteral("pleasewait"));
    EXPECT_EQ(wait.size(), QSize(224, 72));
    EXPECT_TRUE(wait.windowTitle().isEmpty());
}
