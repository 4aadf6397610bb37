// Where the windows a user opens from the warehouse main window appear, on a
// screen of 1920 x 1000 pixels (screens.json): a window over the window that
// asked and whole on the screen; a picker beside the window that asked when
// the screen has room for both, otherwise over its lower part, never over
// the line being edited; the print preview whole on the screen.

#include "basedata/basedatawindows.h"
#include "basedata/goodspicker.h"
#include "basedata/partnerwindow.h"
#include "components/report/preview.h"
#include "components/ui/placement.h"
#include "reports/reportwindows.h"
#include "shell/warehousemainwindow.h"
#include "tests/documents/entry/entrytesthelpers.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTableView>
#include <QTimer>

#include <functional>

using namespace entrytest;

namespace {

QRect ScreenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

std::string Text(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The main window as the start-up shows it (placed without an opener), the
// window the user works in.
void ShowMainWindow(WarehouseMainWindow &main)
{
    ui::PlaceOverOpener(&main, nullptr);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
}

void Trigger(QWidget *window, const char *name)
{
    auto *action = window->findChild<QAction *>(QString::fromUtf8(name));
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
}

QWidget *Shown(const char *className)
{
    QWidget *w = ui::LoadedWindow(QString::fromUtf8(className));
    EXPECT_NE(w, nullptr) << className;
    if (w)
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w)) << className;
    return w;
}

// A widget's place on the screen.
QRect OnScreen(const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// The current row of a line grid on the screen, across the grid.
QRect CurrentLine(grid::FlexGrid *g)
{
    QTableView *view = g->view();
    const QRect cell = view->visualRect(view->currentIndex());
    return QRect(view->viewport()->mapToGlobal(QPoint(0, cell.top())), QSize(view->viewport()->width(), cell.height()));
}

// One way to a picker: the window that asks for it, opened from the main
// window as a user does; what the user does there; the line being edited.
struct PickerRoad {
    const char *picker;
    std::function<QWidget *(WarehouseMainWindow &)> opener;
    std::function<void(QWidget *)> ask;
    std::function<QRect(QWidget *)> line;
};

// The picker beside its opener when the screen has room for both; after
// the opener was made too wide for that, over its lower part and below the
// edited line. Both windows whole on the screen every time.
void ExpectBesideThenOverTheLowerPart(const PickerRoad &road, WarehouseMainWindow &main)
{
    SCOPED_TRACE(road.picker);
    const QRect screen = ScreenArea();
    QWidget *opener = road.opener(main);
    ASSERT_NE(opener, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(opener));
    const QRect natural = opener->geometry();

    road.ask(opener);
    QPointer<QWidget> picker = Shown(road.picker);
    ASSERT_TRUE(picker);
    EXPECT_TRUE(screen.contains(picker->frameGeometry())) << Text(picker->frameGeometry());
    EXPECT_TRUE(screen.contains(opener->frameGeometry())) << Text(opener->frameGeometry());
    EXPECT_FALSE(picker->frameGeometry().intersects(opener->frameGeometry()))
        << "beside " << Text(opener->frameGeometry()) << ", not over it: " << Text(picker->frameGeometry());
    picker->close();
    EntryFixture::Flush();

    // No room beside a window nearly as wide as the screen.
    opener->resize(screen.width() - 60, opener->height());
    opener->move(screen.left() + 20, opener->y());
    QCoreApplication::processEvents();
    road.ask(opener);
    picker = Shown(road.picker);
    ASSERT_TRUE(picker);
    const QRect frame = picker->frameGeometry();
    const QRect line = road.line(opener);
    ASSERT_TRUE(line.isValid());
    EXPECT_TRUE(screen.contains(frame)) << Text(frame);
    EXPECT_TRUE(frame.intersects(opener->frameGeometry())) << "over the window that asked";
    EXPECT_FALSE(frame.intersects(line)) << "the line " << Text(line) << " stays in view: " << Text(frame);
    EXPECT_GT(frame.top(), line.bottom()) << "over the lower part";
    picker->close();
    EntryFixture::Flush();
    opener->setGeometry(natural);
}

} // namespace

// 仓库管理 › 物品出库 › 其它出库 opens the entry window over the main window;
// its goods and partner pickers open beside it, or over its lower part when
// the entry window is too wide for that.
TEST(Placement, EntryWindowOverTheMainWindowAndItsPickersBesideOrBelowTheEditedLine)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    Exec(f.t.connection(), Q("UPDATE 员工信息 SET 权限 = '59' WHERE 编号 = '1000002'"));
    basedata::RegisterBaseDataWindows();
    WarehouseMainWindow main;
    ShowMainWindow(main);
    const QRect screen = ScreenArea();
    ASSERT_EQ(screen.height(), 1000);

    Trigger(&main, "仓库管理/物品出库/其它出库");
    auto *out = qobject_cast<EntryWindow *>(Shown("StockOutWindow"));
    ASSERT_NE(out, nullptr);
    const QRect entry = out->frameGeometry();
    EXPECT_TRUE(screen.contains(entry)) << Text(entry);
    EXPECT_LE((entry.center() - main.frameGeometry().center()).manhattanLength(), 2)
        << "centred over the main window " << Text(main.frameGeometry()) << ": " << Text(entry);

    Choose(out, "CB_仓库", kMain);
    for (const char *batch : {"B1", "B2", "B3"})
        out->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q(batch), Q("4")));
    const PickerRoad goods{"GoodsPickerWindow", [out](WarehouseMainWindow &) { return out; },
                           [](QWidget *w) {
                               // More goods for the second of three lines.
                               Grid(qobject_cast<EntryWindow *>(w))->Row(2);
                               Click(w, "Button_添加");
                           },
                           [](QWidget *w) { return CurrentLine(Grid(qobject_cast<EntryWindow *>(w))); }};
    ExpectBesideThenOverTheLowerPart(goods, main);

    const PickerRoad partner{"PartnerPickerWindow", [out](WarehouseMainWindow &) { return out; },
                             [](QWidget *w) {
                                 Click(w, "Button_选择收货方");
                                 Trigger(w, "合作伙伴");
                             },
                             [](QWidget *w) { return OnScreen(qobject_cast<EntryWindow *>(w)->partyEdit()); }};
    ExpectBesideThenOverTheLowerPart(partner, main);
}

// The approver picker of 流程管理 › 增加 and the tree picker of 单据总汇 open
// beside their window, or over its lower part below the field they fill.
TEST(Placement, ApproverAndTreePickersBesideOrBelowTheirField)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    Exec(f.t.connection(), Q("UPDATE 员工信息 SET 权限 = '38$45' WHERE 编号 = '1000002'"));
    RegisterReportWindows();
    WarehouseMainWindow main;
    ShowMainWindow(main);

    const PickerRoad approver{"ApproverPickerWindow",
                              [](WarehouseMainWindow &m) -> QWidget * {
                                  if (QWidget *open = ui::LoadedWindow(Q("FlowSettingsWindow")))
                                      return open;
                                  Trigger(&m, "系统管理/流程管理");
                                  QWidget *center = Shown("FlowControlCenterWindow");
                                  if (!center)
                                      return nullptr;
                                  Click(center, "Button_增加");
                                  return Shown("FlowSettingsWindow");
                              },
                              [](QWidget *w) { Click(w, "图形按钮4"); },
                              [](QWidget *w) { return OnScreen(Edit(w, "Edit_审批1")); }};
    ExpectBesideThenOverTheLowerPart(approver, main);

    const PickerRoad tree{"TreePickerWindow",
                          [](WarehouseMainWindow &m) -> QWidget * {
                              if (QWidget *open = ui::LoadedWindow(Q("DocumentSummaryWindow")))
                                  return open;
                              Trigger(&m, "仓库管理/单据总汇");
                              return Shown("DocumentSummaryWindow");
                          },
                          [](QWidget *w) { Click(w, "Button_选择部门"); },
                          [](QWidget *w) { return OnScreen(Edit(w, "Edit_提交部门")); }};
    ExpectBesideThenOverTheLowerPart(tree, main);

    for (const char *name : {"DocumentSummaryWindow", "FlowSettingsWindow", "FlowControlCenterWindow"})
        ui::UnloadWindow(QString::fromUtf8(name));
    EntryFixture::Flush();
}

// 打印 of an entry window previews its lines in a window of 900 x 1000: on
// a screen 1000 pixels high it is made smaller and lies whole on the
// screen, over the entry window.
TEST(Placement, PrintPreviewWholeOnTheScreenOverItsWindow)
{
    EntryFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    Exec(f.t.connection(), Q("UPDATE 员工信息 SET 权限 = '59' WHERE 编号 = '1000002'"));
    WarehouseMainWindow main;
    ShowMainWindow(main);
    Trigger(&main, "仓库管理/物品出库/其它出库");
    auto *out = qobject_cast<EntryWindow *>(Shown("StockOutWindow"));
    ASSERT_NE(out, nullptr);
    out->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(out));
    Choose(out, "CB_仓库", kMain);
    out->AddPickedStockRow(Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("10")));

    // The preview is modal: it is measured and closed while it runs.
    QRect preview;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == Q("PrintPreviewWindow") && w->isVisible()) {
                preview = w->frameGeometry();
                w->close();
            }
    });
    watch.start(20);
    Click(out, "Button_打印");
    watch.stop();

    const QRect screen = ScreenArea();
    ASSERT_TRUE(preview.isValid()) << "no preview was shown";
    EXPECT_TRUE(screen.contains(preview)) << Text(preview);
    EXPECT_LE(qAbs(preview.center().x() - out->frameGeometry().center().x()), 1)
        << "over the entry window " << Text(out->frameGeometry()) << ": " << Text(preview);
}
