// The window registry: open by class name, loaded, bring forward, forget on
// destroy, names without a window.

#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Drives the process-wide window registry through the ui functions and checks its answers against
// real Qt windows. The fixture registers four names before each test, with factories that count
// their calls in g_created, and removes them afterwards, since the registry instance is shared by
// the tests. A test opens a window by name and then follows it through r.window, which turns null
// once the window is destroyed. Windows deleted on close go only when deferred deletes are
// delivered, so tests flush these before asking what is loaded. The last test registers names of
// its own, to follow arguments into the factories.
int g_created = 0;

// A QDialog rather than a plain widget, so that a modal open has done(), accept() and a result
// code to report.
class TestDialog : public QDialog {
public:
    using QDialog::QDialog;
};

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter is shared by the tests in the process; OneInstanceIsBroughtForward expects
        // exactly 1.
        g_created = 0;
        // The modal style is global too, and one test switches it to NonBlocking.
        ui::SetModalStyle(ui::ModalStyle::Blocking);
        // Registered without options, so this name shows the defaults: one instance, unloaded when
        // closed.
        ui::RegisterWindow(QStringLiteral("TestSingleWindow"), [](QWidget *parent) {
            ++g_created;
            auto *w = new QWidget(parent, Qt::Window);
            w->setWindowTitle(QStringLiteral("单实例"));
            return w;
        });
        // Both windows of this name may be open at once, and each is deleted when closed.
        ui::RegisterWindow(
            QStringLiteral("TestMultiWindow"),
            [](QWidget *parent) {
                ++g_created;
                return new QWidget(parent, Qt::Window);
            },
            ui::WindowOptions{.singleInstance = false, .deleteOnClose = true});
        // Closing only hides this window; it stays loaded until UnloadWindow.
        ui::RegisterWindow(
            QStringLiteral("TestKeptWindow"),
            [](QWidget *parent) {
                ++g_created;
                return new QWidget(parent, Qt::Window);
            },
            ui::WindowOptions{.singleInstance = true, .deleteOnClose = false});
        ui::RegisterWindow(QStringLiteral("TestDialog"), [](QWidget *parent) {
            ++g_created;
            return new TestDialog(parent);
        });
    }
    void TearDown() override
    {
        // A test may end with windows still open, and the kept one survives close(), so each name
        // is unloaded before it is unregistered. Otherwise the next test would start with windows
        // already loaded.
        for (const char *name :
             {"TestSingleWindow", "TestMultiWindow", "TestKeptWindow", "TestDialog"}) {
            ui::UnloadWindow(QString::fromLatin1(name));
            ui::UnregisterWindow(QString::fromLatin1(name));
        }
        // The null receiver stands for all objects, so pending deletes are carried out here and
        // not in the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::SetModalStyle(ui::ModalStyle::Blocking);
    }
    // Closing a delete-on-close window only posts its deletion. No event loop runs in the test
    // body to deliver it, so a test calls this before it expects r.window to be null.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

} // namespace

TEST_F(RegistryTest, UnknownNameDoesNothing)
{
    ui::DialogRecorder boxes; // no message box either
    QSignalSpy spy(ui::WindowRegistry::instance(), &ui::WindowRegistry::windowNotAvailable);
    // Counted before and after the open, to show that no top-level window was made for the unknown
    // name.
    const QWidgetList before = QApplication::topLevelWidgets();
    const ui::OpenResult r = ui::OpenWindow(QStringLiteral("FlowControlCenterWindow"),
                                            ui::OpenMode::Modal);
    EXPECT_EQ(r.status, ui::OpenStatus::NotAvailable);
    EXPECT_FALSE(r.available());
    EXPECT_TRUE(r.window.isNull());
    EXPECT_FALSE(ui::IsWindowAvailable(QStringLiteral("FlowControlCenterWindow")));
    EXPECT_FALSE(ui::IsWindowLoaded(QStringLiteral("FlowControlCenterWindow")));
    EXPECT_FALSE(ui::BringWindowForward(QStringLiteral("FlowControlCenterWindow")));
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before.size());
    EXPECT_TRUE(boxes.Messages().empty());
    // One signal in all: OpenWindow announces the missing name, while the three queries after it
    // stay silent.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("FlowControlCenterWindow"));
}

TEST_F(RegistryTest, ModelessOpenLoadedAndForgottenOnDestroy)
{
    const QString name = QStringLiteral("TestSingleWindow");
    EXPECT_FALSE(ui::IsWindowLoaded(name));
    const ui::OpenResult r = ui::OpenWindow(name, ui::OpenMode::Modeless);
    EXPECT_EQ(r.status, ui::OpenStatus::Opened);
    ASSERT_FALSE(r.window.isNull());
    EXPECT_TRUE(r.window->isVisible());
    // The factory sets only a title; the object name comes from the registry.
    EXPECT_EQ(r.window->objectName(), name);
    EXPECT_TRUE(ui::IsWindowLoaded(name));
    EXPECT_EQ(ui::LoadedWindow(name), r.window.data());

    QSignalSpy forgotten(ui::WindowRegistry::instance(), &ui::WindowRegistry::windowForgotten);
    // Deleted directly, not closed, so the registry must forget the window at once, without a
    // flush.
    delete r.window.data();
    EXPECT_FALSE(ui::IsWindowLoaded(name));
    EXPECT_EQ(ui::LoadedWindow(name), nullptr);
    EXPECT_EQ(forgotten.count(), 1);
}

TEST_F(RegistryTest, ClosingUnloadsByDefault)
{
    const QString name = QStringLiteral("TestSingleWindow");
    const ui::OpenResult r = ui::OpenWindow(name);
    ASSERT_FALSE(r.window.isNull());
    r.window->close();
    flushDeletes();
    EXPECT_TRUE(r.window.isNull());
    EXPECT_FALSE(ui::IsWindowLoaded(name));
}

TEST_F(RegistryTest, KeptWindowStaysLoadedWhenHiddenUntilUnloaded)
{
    const QString name = QStringLiteral("TestKeptWindow");
    const ui::OpenResult r = ui::OpenWindow(name);
    ASSERT_FALSE(r.window.isNull());
    r.window->close();
    flushDeletes();
    // The flush before this shows that close() left no delete pending. It is an ASSERT because the
    // next lines use the pointer.
    ASSERT_FALSE(r.window.isNull());
    EXPECT_FALSE(r.window->isVisible());
    EXPECT_TRUE(ui::IsWindowLoaded(name));
    // Opening again brings the hidden one back.
    const ui::OpenResult again = ui::OpenWindow(name);
    EXPECT_EQ(again.status, ui::OpenStatus::BroughtForward);
    EXPECT_EQ(again.window.data(), r.window.data());
    EXPECT_TRUE(r.window->isVisible());
    ui::UnloadWindow(name);
    // No flush is needed here: unloading this hidden window destroys it before the call returns.
    EXPECT_TRUE(r.window.isNull());
    EXPECT_FALSE(ui::IsWindowLoaded(name));
}

TEST_F(RegistryTest, OneInstanceIsBroughtForward)
{
    const QString name = QStringLiteral("TestSingleWindow");
    const ui::OpenResult first = ui::OpenWindow(name);
    // Minimized first, so that bringing it forward has to restore it as well.
    first.window->showMinimized();
    const ui::OpenResult second = ui::OpenWindow(name, ui::OpenMode::Modeless);
    EXPECT_EQ(second.status, ui::OpenStatus::BroughtForward);
    EXPECT_TRUE(second.available());
    EXPECT_EQ(second.window.data(), first.window.data());
    EXPECT_FALSE(first.window->isMinimized());
    // The second open returned the same window without running the factory again.
    EXPECT_EQ(g_created, 1);
    EXPECT_EQ(ui::LoadedWindows(name).size(), 1);
    // Modal open of a loaded one-instance window does not block either.
    const ui::OpenResult third = ui::OpenWindow(name, ui::OpenMode::Modal);
    EXPECT_EQ(third.status, ui::OpenStatus::BroughtForward);
    EXPECT_TRUE(ui::BringWindowForward(name));
}

TEST_F(RegistryTest, MultiInstanceWindows)
{
    const QString name = QStringLiteral("TestMultiWindow");
    const ui::OpenResult a = ui::OpenWindow(name);
    const ui::OpenResult b = ui::OpenWindow(name);
    EXPECT_EQ(a.status, ui::OpenStatus::Opened);
    EXPECT_EQ(b.status, ui::OpenStatus::Opened);
    EXPECT_NE(a.window.data(), b.window.data());
    EXPECT_EQ(ui::LoadedWindows(name).size(), 2);
    // With two loaded, the one opened last is the answer; once b is deleted, the answer falls back
    // to a.
    EXPECT_EQ(ui::LoadedWindow(name), b.window.data());
    delete b.window.data();
    EXPECT_EQ(ui::LoadedWindow(name), a.window.data());
    ui::UnloadWindow(name);
    flushDeletes();
    EXPECT_FALSE(ui::IsWindowLoaded(name));
}

TEST_F(RegistryTest, BlockingModalDialogClosedFromATimer)
{
    const QString name = QStringLiteral("TestDialog");
    QSignalSpy opened(ui::WindowRegistry::instance(), &ui::WindowRegistry::windowOpened);
    bool loadedWhileOpen = false;
    bool wasModal = false;
    // This slot runs inside OpenWindow, while the dialog is shown and modal, which is the only
    // time both flags can be read. They start as false, so a signal that never came would fail the
    // test.
    QObject::connect(ui::WindowRegistry::instance(), &ui::WindowRegistry::windowOpened,
                     ui::WindowRegistry::instance(), [&](const QString &n, QWidget *w) {
                         loadedWhileOpen = ui::IsWindowLoaded(n);
                         wasModal = w->isModal() && w->isVisible();
                         // Ends the dialog so that the blocking open can return; Accepted then
                         // arrives as r.code.
                         static_cast<QDialog *>(w)->done(QDialog::Accepted);
                     });
    const ui::OpenResult r = ui::OpenWindow(name, ui::OpenMode::Modal);
    // The lambda holds references to locals of this test, so it must be gone before they are. The
    // null slot removes the connections of this signal to that receiver; the spy is a receiver of
    // its own and keeps its count.
    QObject::disconnect(ui::WindowRegistry::instance(), &ui::WindowRegistry::windowOpened,
                        ui::WindowRegistry::instance(), nullptr);
    EXPECT_EQ(r.status, ui::OpenStatus::Opened);
    EXPECT_EQ(r.code, QDialog::Accepted);
    EXPECT_TRUE(loadedWhileOpen);
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(opened.count(), 1);
    flushDeletes();
    EXPECT_TRUE(r.window.isNull()); // exec() deleted the dialog (WA_DeleteOnClose)
    EXPECT_FALSE(ui::IsWindowLoaded(name));
}

TEST_F(RegistryTest, BlockingModalPlainWidget)
{
    const QString name = QStringLiteral("TestSingleWindow");
    // Queued before the open, because OpenWindow blocks until the window is closed. The timer
    // fires in the event loop running meanwhile.
    QTimer::singleShot(0, [name] {
        QWidget *w = ui::LoadedWindow(name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
        w->close();
    });
    const ui::OpenResult r = ui::OpenWindow(name, ui::OpenMode::Modal);
    EXPECT_EQ(r.status, ui::OpenStatus::Opened);
    flushDeletes();
    EXPECT_FALSE(ui::IsWindowLoaded(name));
}

TEST_F(RegistryTest, NonBlockingModalStyleForTests)
{
    // The open now returns with the dialog still showing, so the test can look at it and accept it
    // from outside. TearDown restores Blocking.
    ui::SetModalStyle(ui::ModalStyle::NonBlocking);
    const QString name = QStringLiteral("TestDialog");
    const ui::OpenResult r = ui::OpenWindow(name, ui::OpenMode::Modal);
    EXPECT_EQ(r.status, ui::OpenStatus::Opened);
    ASSERT_FALSE(r.window.isNull());
    EXPECT_TRUE(r.window->isVisible());
    EXPECT_EQ(r.window->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(ui::IsWindowLoaded(name));
    static_cast<QDialog *>(r.window.data())->accept();
    flushDeletes();
    EXPECT_FALSE(ui::IsWindowLoaded(name));
}

TEST_F(RegistryTest, FactoryWithoutWindowFails)
{
    // The name is registered but its factory yields no window, which is reported as Failed, unlike
    // the NotAvailable of an unknown name.
    ui::RegisterWindow(QStringLiteral("TestNullWindow"), [](QWidget *) { return nullptr; });
    const ui::OpenResult r = ui::OpenWindow(QStringLiteral("TestNullWindow"));
    EXPECT_EQ(r.status, ui::OpenStatus::Failed);
    EXPECT_FALSE(ui::IsWindowLoaded(QStringLiteral("TestNullWindow")));
    // TearDown knows only the four names of the fixture, so this one is removed here.
    ui::UnregisterWindow(QStringLiteral("TestNullWindow"));
}

TEST_F(RegistryTest, TrackedWindowsCreatedElsewhere)
{
    auto *main = new QMainWindow;
    ui::TrackWindow(QStringLiteral("WarehouseMainWindow"), main);
    ui::TrackWindow(QStringLiteral("WarehouseMainWindow"), main); // once only
    EXPECT_TRUE(ui::IsWindowLoaded(QStringLiteral("WarehouseMainWindow")));
    EXPECT_EQ(ui::LoadedWindows(QStringLiteral("WarehouseMainWindow")).size(), 1);
    // Not registered: opening by name still brings nothing new...
    EXPECT_EQ(ui::OpenWindow(QStringLiteral("WarehouseMainWindow")).status,
              ui::OpenStatus::NotAvailable);
    // ...but it can be brought forward.
    EXPECT_TRUE(ui::BringWindowForward(QStringLiteral("WarehouseMainWindow")));
    // The test never showed the window itself; bringing it forward did.
    EXPECT_TRUE(main->isVisible());
    delete main;
    EXPECT_FALSE(ui::IsWindowLoaded(QStringLiteral("WarehouseMainWindow")));
}

namespace {

// A window's argument struct, and the window that shows what it was made with.
struct ProbeArgs {
    int record = 0;
    QString caption = QStringLiteral("默认");
};
// Has a record member like ProbeArgs but is another type. Its 99 would turn up in the window if
// arguments were matched by layout instead of type.
struct OtherArgs {
    int record = 99;
};

// Keeps its arguments in a public member, so that the test can read them back and the reopen
// routine can replace them.
class ProbeWindow : public QWidget {
public:
    ProbeWindow(const ProbeArgs &args, QWidget *parent) : QWidget(parent, Qt::Window), args(args) {}
    ProbeArgs args;
};

ProbeArgs ShownArgs(const ui::OpenResult &r)
{
    auto *w = dynamic_cast<ProbeWindow *>(r.window.data());
    // A null or different window gives -1, a record that no case expects, so the comparison fails
    // instead of crashing.
    return w ? w->args : ProbeArgs{-1, QStringLiteral("none")};
}

} // namespace

TEST_F(RegistryTest, ArgumentsReachTheWindowMadeForThem)
{
    const QString each = QStringLiteral("TestArgsEach");
    const QString one = QStringLiteral("TestArgsOne");
    const QString fixed = QStringLiteral("TestArgsFixed");
    const auto factory = [](QWidget *parent, const ui::WindowArgs &args) {
        return new ProbeWindow(args.get<ProbeArgs>(), parent);
    };
    ui::RegisterWindow(each, factory, ui::WindowOptions{.singleInstance = false, .deleteOnClose = true});
    ui::WindowOptions reopening;
    // The cast holds because the factory registered for this name makes only ProbeWindow.
    reopening.reopen = [](QWidget *window, const ui::WindowArgs &args) {
        static_cast<ProbeWindow *>(window)->args = args.get<ProbeArgs>();
    };
    ui::RegisterWindow(one, factory, reopening);
    ui::RegisterWindow(fixed, factory);

    // Each window gets what its own open handed; nothing carries over to the
    // next open, and a struct of another type gives the defaults.
    struct Case {
        const char *name;
        ui::WindowArgs args;
        int record;
        const char *caption;
    };
    const Case cases[] = {
        {"handed", ProbeArgs{7, QStringLiteral("调拨")}, 7, "调拨"},
        {"none after one", ui::WindowArgs(), 0, "默认"},
        {"another type", OtherArgs{}, 0, "默认"},
        {"handed again", ProbeArgs{8, QStringLiteral("O'Brien")}, 8, "O'Brien"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ui::OpenResult r = ui::OpenWindow(each, ui::OpenMode::Modeless, nullptr, c.args);
        ASSERT_EQ(r.status, ui::OpenStatus::Opened);
        EXPECT_EQ(ShownArgs(r).record, c.record);
        EXPECT_EQ(ShownArgs(r).caption, QString::fromUtf8(c.caption));
    }
    // One window for each of the four cases: none was closed, and none was reused.
    EXPECT_EQ(ui::LoadedWindows(each).size(), 4);

    // A loaded one-instance window: with a reopen routine it takes the new
    // arguments (an open without arguments leaves them), without one it keeps
    // what it was made with.
    ui::OpenWindow(one, ui::OpenMode::Modeless, nullptr, ProbeArgs{1, QStringLiteral("一")});
    ui::OpenWindow(fixed, ui::OpenMode::Modeless, nullptr, ProbeArgs{1, QStringLiteral("一")});
    const ui::OpenResult reopened = ui::OpenWindow(one, ui::OpenMode::Modeless, nullptr, ProbeArgs{2});
    EXPECT_EQ(reopened.status, ui::OpenStatus::BroughtForward);
    EXPECT_EQ(ShownArgs(reopened).record, 2);
    // Opened without arguments: had the routine run with an empty set, record would have dropped
    // to the default 0.
    EXPECT_EQ(ShownArgs(ui::OpenWindow(one)).record, 2);
    const ui::OpenResult kept = ui::OpenWindow(fixed, ui::OpenMode::Modeless, nullptr, ProbeArgs{2});
    EXPECT_EQ(kept.status, ui::OpenStatus::BroughtForward);
    // Still 1 from the first open; the 2 handed later is dropped because this name has no reopen
    // routine.
    EXPECT_EQ(ShownArgs(kept).record, 1);
    EXPECT_EQ(ShownArgs(kept).caption, QStringLiteral("一"));

    for (const QString &name : {each, one, fixed}) {
        ui::UnloadWindow(name);
        ui::UnregisterWindow(name);
    }
}
