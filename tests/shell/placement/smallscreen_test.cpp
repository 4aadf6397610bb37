// A small screen, 1366 x 768 (screens1366x768.json): every window a user
// opens from the fixed-asset main window for an asset or a stock document,
// and every picker each of them opens, lies whole on the screen once shown
// and laid out, its frame included (the title bar too), made smaller where
// it is larger than the screen: 借用资产 and 清理资产 with their employee and
// department pickers, the asset edit window (增加资产) with its goods,
// department and employee pickers, and the entry windows of 仓库管理 with
// their goods, partner and employee pickers.
//
// With VEDARUD_SCREENSHOT_DIR set, the screen is saved there as a PNG for
// each picker (run on a display with a window manager, QT_QPA_PLATFORM=xcb,
// it shows the frames the manager draws).

#include "assets/asseteditwindow.h"
#include "assets/assetlistview.h"
#include "assets/assetmainwindow.h"
#include "assets/assetoperationwindow.h"
#include "basedata/basedatawindows.h"
#include "components/grid/flexgrid.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/placement.h"
#include "components/ui/windowregistry.h"
#include "documents/documentwindows.h"
#include "tests/assets/assetfixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

std::string Text(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

QRect ScreenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Lets a window that was just shown take its place and size: the window
// system's answers, the layouts, and what the window does once shown (each
// round handles what the one before posted).
void Settle(QWidget *w)
{
    if (w)
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w)) << w->objectName().toStdString();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

void SaveScreen(const QString &name)
{
    const QString folder = qEnvironmentVariable("VEDARUD_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    EXPECT_TRUE(shot.save(QDir(folder).filePath(name + QStringLiteral(".png")))) << name.toStdString();
}

std::set<QWidget *> VisibleWindows()
{
    std::set<QWidget *> shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMenu *>(w))
            shown.insert(w);
    return shown;
}

// The window shown since `before` (null when none or more than one).
QWidget *NewWindow(const std::set<QWidget *> &before)
{
    QWidget *found = nullptr;
    for (QWidget *w : VisibleWindows())
        if (!before.count(w)) {
            if (found)
                return nullptr;
            found = w;
        }
    return found;
}

void ExpectWhole(QWidget *w, const std::string &what)
{
    const QRect frame = w->frameGeometry();
    EXPECT_TRUE(ScreenArea().contains(frame)) << what << " " << Text(frame) << " on " << Text(ScreenArea());
}

// One way to a picker in a window: a button, and the item of the menu it
// opens when it opens one.
struct Ask {
    const char *button;
    const char *menuItem = nullptr;
};

// Opens each picker of `window` in turn and checks it, and the window,
// whole on the screen.
void ExpectPickersWhole(QWidget *window, const std::string &name, const std::vector<Ask> &asks)
{
    Settle(window);
    ExpectWhole(window, name);
    for (const Ask &ask : asks) {
        SCOPED_TRACE(ask.button);
        auto *button = window->findChild<QPushButton *>(QString::fromUtf8(ask.button));
        ASSERT_NE(button, nullptr);
        const std::set<QWidget *> before = VisibleWindows();
        button->click();
        if (ask.menuItem) {
            auto *item = window->findChild<QAction *>(QString::fromUtf8(ask.menuItem));
            ASSERT_NE(item, nullptr);
            item->trigger();
            if (auto *menu = qobject_cast<QMenu *>(item->parent()))
                menu->close();
        }
        Settle(nullptr);
        QPointer<QWidget> picker = NewWindow(before);
        ASSERT_TRUE(picker) << "no picker opened";
        Settle(picker);
        const std::string what = name + " " + ask.button + " " + picker->objectName().toStdString();
        ExpectWhole(picker, what);
        ExpectWhole(window, name + " beside " + what);
        SaveScreen(QString::fromStdString(name) + QLatin1Char('-') + QString::fromUtf8(ask.button).remove(QStringLiteral("Button_"))
                   + (ask.menuItem ? QLatin1Char('-') + QString::fromUtf8(ask.menuItem) : QString()));
        picker->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class SmallScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(ScreenArea().size(), QSize(1366, 768)) << Text(ScreenArea());
        ASSERT_TRUE(world.ok()) << world.error().toStdString();
        world.setPermissions(QStringLiteral("11$12$13$18$20$22$23$29$30$31$32$33"));
        ASSERT_TRUE(world.exec(QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('1', '1000009'), "
                                              "('2', '1000009')")));
        assets::RegisterAssetWindows();
        RegisterDocumentWindows();
        basedata::RegisterBaseDataWindows();
        ui::SetModalStyle(ui::ModalStyle::NonBlocking);
        boxes.SetAutoAnswerOk(true);
        main = std::make_unique<AssetMainWindow>();
        main->InitAssetMainWindow();
        // As the start-up shows it.
        ui::PlaceOverOpener(main.get(), nullptr);
        main->show();
        Settle(main.get());
        ExpectWhole(main.get(), "AssetMainWindow");
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != main.get())
                w->close();
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::SetModalStyle(ui::ModalStyle::Blocking);
    }
    // The window a menu item of the main window opens.
    QWidget *Open(const char *menu, const char *windowClass)
    {
        QAction *a = main->MenuItem(QString::fromUtf8(menu));
        EXPECT_NE(a, nullptr) << menu;
        if (!a)
            return nullptr;
        a->trigger();
        QWidget *w = ui::LoadedWindow(QString::fromUtf8(windowClass));
        EXPECT_NE(w, nullptr) << windowClass;
        return w;
    }
    void SelectAsset(const QString &number)
    {
        grid::FlexGrid *g = main->List().ListGrid();
        for (int r = 1; r < g->Rows(); ++r)
            if (g->TextMatrix(r, 1) == number)
                g->Row(r);
    }

    assettest::AssetWorld world{db::Dialect::SQLite};
    ui::DialogRecorder boxes;
    std::unique_ptr<AssetMainWindow> main;
};

} // namespace

TEST_F(SmallScreen, AssetOperationPickers)
{
    main->FilterTree()->setCurrentItem(main->FilterTree()->topLevelItem(0));
    SelectAsset(QStringLiteral("A1"));
    QWidget *lend = Open("资产管理/资产借出", "AssetLendWindow");
    ASSERT_NE(lend, nullptr);
    ExpectPickersWhole(lend, "AssetLendWindow", {{"Button_选择人员"}, {"Button_选择部门1"}});
    lend->close();

    SelectAsset(QStringLiteral("A1"));
    QWidget *disposal = Open("资产管理/清理资产", "AssetDisposalWindow");
    ASSERT_NE(disposal, nullptr);
    ExpectPickersWhole(disposal, "AssetDisposalWindow", {{"Button_选择人员"}});
}

TEST_F(SmallScreen, AssetEditWindowPickers)
{
    QWidget *edit = Open("资产管理/增加资产", "AssetEditWindow");
    ASSERT_NE(edit, nullptr);
    // 超级按钮6: 增加 of the page 附属资产.
    ExpectPickersWhole(edit, "AssetEditWindow",
                       {{"Button_选择物品"}, {"Button_选择部门"}, {"Button_选择人员"}, {"超级按钮6"}});
}

TEST_F(SmallScreen, EntryWindowPickers)
{
    struct Entry {
        const char *menu;
        const char *window;
        std::vector<Ask> asks;
    };
    const Entry entries[] = {
        {"仓库管理/物品入库", "StockInWindow", {{"Button_添加"}}},
        {"仓库管理/物品出库", "StockOutWindow",
         {{"Button_添加"}, {"Button_选择收货方", "内部人员"}, {"Button_选择收货方", "合作伙伴"}}},
        {"仓库管理/物品申领", "RequisitionWindow", {{"Button_添加"}, {"Button_选择人员"}}},
        {"仓库管理/物品装拆", "AssemblyWindow", {{"Button_添加原料"}, {"Button_添加"}}},
        {"仓库管理/物品调拨", "TransferWindow", {{"Button_添加"}}},
    };
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.window);
        QWidget *w = Open(e.menu, e.window);
        ASSERT_NE(w, nullptr);
        // Goods come out of a warehouse.
        for (QComboBox *warehouse : w->findChildren<QComboBox *>(QStringLiteral("CB_仓库")))
            if (warehouse->count() > 1)
                warehouse->setCurrentIndex(1);
        ExpectPickersWhole(w, e.window, e.asks);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The placement's own cases, each with a window made for it: a picker sized
// before it was placed whose layout needs more height than the room below
// or above the edited line (shrunk, it must not grow again when its layout
// takes over at its showing), and a window that grows past the screen once
// shown. Each ends whole on the screen, the edited line in view.
TEST(SmallScreenPlacement, WholeOnceShownAndLaidOut)
{
    ASSERT_EQ(ScreenArea().size(), QSize(1366, 768));
    // The window asking: as wide as the screen, the edited line in the
    // middle of the screen.
    QWidget opener;
    auto *line = new QLineEdit(&opener);
    opener.setGeometry(20, 200, 1320, 360);
    line->setGeometry(20, 160, 300, 24);
    opener.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&opener));

    const struct {
        const char *what;
        std::function<void(QDialog &)> made; // before it is placed
        std::function<void(QDialog &)> shown;
        bool lineInView;
    } cases[] = {
        {"a layout taller than the room",
         [](QDialog &d) {
             d.resize(600, 700);
             auto *tall = new QWidget(&d);
             tall->setMinimumSize(400, 560);
             d.layout()->addWidget(tall);
         },
         {}, true},
        {"growing once shown", [](QDialog &d) { d.resize(500, 300); },
         [](QDialog &d) { QTimer::singleShot(0, &d, [&d] { d.resize(1500, 1200); }); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDialog window(&opener);
        new QVBoxLayout(&window);
        c.made(window);
        ui::PlaceOverOpener(&window, line, ui::Placement::Beside);
        if (c.shown)
            c.shown(window);
        window.show();
        Settle(&window);
        ExpectWhole(&window, c.what);
        SaveScreen(QStringLiteral("placement-") + QString::fromUtf8(c.what).replace(QLatin1Char(' '), QLatin1Char('-')));
        const QRect edited(line->mapToGlobal(QPoint(0, 0)), line->size());
        if (c.lineInView)
            EXPECT_FALSE(window.frameGeometry().intersects(edited)) << Text(window.frameGeometry());
    }
}
