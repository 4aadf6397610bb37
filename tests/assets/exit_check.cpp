// The fixed-asset system ended by 重新登录, as the program's main ends a
// run: the process must end cleanly, without a crash and without Qt's
// warnings about timers outliving the application (ctest watches for
// "QBasicTimer" on the output). The asset list lives in a static of its
// own, so its window's parts must be gone before the application is.

#include "assetfixture.h"

#include "assets/asseteditwindow.h"
#include "assets/assetmainwindow.h"
#include "components/ui/process.h"
#include "components/ui/windowregistry.h"
#include "shell/startup.h"

#include <QAction>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    StartupApplication app(argc, argv);
    int code = 0;
    {
        assettest::AssetWorld world(db::Dialect::SQLite);
        if (!world.ok()) {
            std::fprintf(stderr, "no database: %s\n", qPrintable(world.error()));
            return 2;
        }
        RegisterAssetMainWindow();
        assets::RegisterAssetWindows();
        ui::SetStartProgramHook([](const ui::ProgramStart &) { return true; });
        auto *main = qobject_cast<AssetMainWindow *>(ui::OpenWindow(QStringLiteral("AssetMainWindow")).window.data());
        if (!main) {
            std::fprintf(stderr, "no asset main window\n");
            return 3;
        }
        QTimer::singleShot(0, main, [main] {
            if (QAction *again = main->MenuItem(QStringLiteral("系统管理/重新登录")))
                again->trigger();
            else
                EndProgram(4);
        });
        code = app.exec();
        if (ProgramEnded())
            code = ProgramExitCode();
        FinishProgram();
    }
    return code;
}
