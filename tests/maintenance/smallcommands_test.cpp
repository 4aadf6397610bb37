// The data initialisation module and the home page, reached from the menus
// of both main windows.

#include "tests/maintenance/maintenancetest.h"

#include "assets/assetmainwindow.h"
#include "components/ui/desktop.h"
#include "maintenance/maintenancewindows.h"
#include "maintenance/smallcommands.h"
#include "services/openers.h"
#include "services/permissions.h"
#include "services/plugins.h"
#include "services/xmlsettings.h"
#include "shell/warehousemainwindow.h"
#include "tests/support/controls.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>

using namespace maintenancetest;

namespace {

// A file that can't be opened reads as an empty string, so a module that was never called gives ""
// and needs no case of its own.
QString ModuleCalls()
{
    QFile f(QDir(qEnvironmentVariable("VEDARUD_HOME")).filePath(QStringLiteral("plugin-calls.txt")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// "first <&MainConnection> 0 <&登录信息> 0": the call contract of the entry.
QString ExpectedCall()
{
    // The two arguments are printed as decimal addresses, so the comparison is about identity: a
    // call given a copy of the connection or of the login record would not match.
    return QStringLiteral("first %1 0 %2 0\n")
        .arg(quintptr(&MainConnection))
        .arg(quintptr(&登录信息));
}

} // namespace

// Takes three routes to the module: the warehouse button, the warehouse menu item and the asset
// menu item. Each call adds a line to the same call file, so one line is expected after the button
// and three equal lines at the end.
TEST(DataInit, EveryRouteRunsTheModuleWithTheConnectionAndTheLoginRecord)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    RegisterMaintenanceWindows();
    f.SetPermissions({QStringLiteral("87")});
    // QFile::copy does not overwrite, so this also requires that no module is at the plugin path
    // yet.
    ASSERT_TRUE(QFile::copy(QStringLiteral(DATAINIT_MODULE), PluginModulePath(QStringLiteral("DataInit.dll"))));
    Boxes boxes;

    WarehouseMainWindow warehouse;
    testsupport::Click(&warehouse, "超级按钮40");
    EXPECT_EQ(ModuleCalls(), ExpectedCall());
    warehouse.findChild<QAction *>(QStringLiteral("系统维护/数据初始化"))->trigger();
    AssetMainWindow asset;
    asset.MenuItem(QStringLiteral("数据管理/数据初始化"))->trigger();
    EXPECT_EQ(ModuleCalls(), ExpectedCall().repeated(3));
    EXPECT_TRUE(boxes.Clean());
}

TEST(DataInit, WithoutCode87OrWithoutTheModule)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    ASSERT_TRUE(QFile::copy(QStringLiteral(DATAINIT_MODULE), PluginModulePath(QStringLiteral("DataInit.dll"))));
    // 86 is a neighbouring code and 870 begins with 87. A comparison by prefix would let 870
    // through, so the refusal shows that the whole code has to match.
    f.SetPermissions({QStringLiteral("86"), QStringLiteral("870")});
    {
        Boxes boxes;
        boxes.ExpectMessage(PermissionDeniedText(), ui::Answer::OK);
        RunDataInitModule();
        EXPECT_TRUE(boxes.Clean());
        EXPECT_EQ(ModuleCalls(), QString()) << "a refused user never reaches the module";
    }
    // The right code is granted before the module is removed, so the message below can come only
    // from the failed load and not from the permission check.
    f.SetPermissions({QStringLiteral("87")});
    QFile::remove(PluginModulePath(QStringLiteral("DataInit.dll")));
    Boxes boxes;
    boxes.ExpectMessage(QStringLiteral("加载程序模块失败：") + PluginModulePath(QStringLiteral("DataInit.dll")),
                        ui::Answer::OK);
    RunDataInitModule();
    EXPECT_TRUE(boxes.Clean());
}

TEST(HomePage, TheMenuOpensTheConfiguredAddressAndNothingWhenEmpty)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    RegisterMaintenanceWindows();
    Boxes boxes;
    AssetMainWindow asset;
    QAction *item = asset.MenuItem(QStringLiteral("帮助/官方网站"));
    ASSERT_TRUE(item);

    // Blanks around the address are cut off before it is opened. An empty value, one of blanks
    // alone and a missing file all open nothing.
    const struct {
        const char *configured; // nullptr: no config.dat at all
        QStringList opened;
    } cases[] = {
        {"https://www.example.com/vedarud/", {"https://www.example.com/vedarud/"}},
        {"  http://example.org/a?b=1  ", {"http://example.org/a?b=1"}},
        {"", {}},
        {"   ", {}},
        {nullptr, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.configured ? c.configured : "(no config.dat)");
        // The cases share one fixture, so the file written by the case before is still there and
        // the nullptr case has to remove it.
        if (c.configured)
            f.WriteConfig({{QStringLiteral("HomePage"), QString::fromUtf8(c.configured)}});
        else
            QFile::remove(services::ConfigFilePath());
        // A new recorder for each case, so that Opened() holds the targets of this case alone.
        ui::DesktopRecorder desktop;
        item->trigger();
        EXPECT_EQ(desktop.Opened(), c.opened);
    }
    EXPECT_TRUE(boxes.Clean()) << "the home page never reports anything";
}

TEST(Desktop, NoDesktopOpensNothingAndTheRecorderStandsInForIt)
{
    // The tests run offscreen: there is no desktop to open anything with.
    EXPECT_FALSE(ui::DesktopPresent());
    EXPECT_FALSE(ui::OpenWithDesktop(QStringLiteral("https://example.com/")));
    {
        // This recorder reports failure for what it is asked to open but still notes the target.
        // The blank target is turned away earlier and leaves no note, so one entry remains after
        // two calls.
        ui::DesktopRecorder failing(false);
        EXPECT_FALSE(ui::OpenWithDesktop(QStringLiteral("/tmp/a.xlsx")));
        EXPECT_FALSE(ui::OpenWithDesktop(QStringLiteral("  "))) << "an empty target is never opened";
        EXPECT_EQ(failing.Opened(), QStringList{QStringLiteral("/tmp/a.xlsx")});
    }
    ui::FileDialogRecorder files;
    // One answer is scripted for two dialogs: the Save dialog uses it up and the Open dialog gets
    // an empty name. Both requests are recorded all the same.
    files.Answer(QStringLiteral("/tmp/x.grf"));
    EXPECT_EQ(ui::ChooseFileName(ui::FileDialogKind::Save, QStringLiteral("保存报表模板"),
                                 QStringLiteral("报表模板(*.grf)")),
              QStringLiteral("/tmp/x.grf"));
    EXPECT_EQ(ui::ChooseFileName(ui::FileDialogKind::Open, QStringLiteral("打开"), QString()), QString())
        << "an unscripted dialog is cancelled";
    ASSERT_EQ(files.Requests().size(), 2u);
    EXPECT_EQ(files.Requests()[0].kind, ui::FileDialogKind::Save);
    EXPECT_EQ(files.Requests()[0].caption, QStringLiteral("保存报表模板"));
}
