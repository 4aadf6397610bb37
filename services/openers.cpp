/*
 * Opens feature windows behind a permission check, keeps the table of named routines, and holds
 * the restart, calculator, editor and screen lock actions of the main windows. Parts of the
 * program put routines into the table by name and others run them through CallRoutine, so neither
 * side needs to include the other.
 */
#include "services/openers.h"

#include "components/ui/process.h"
#include "services/permissions.h"
#include "services/plugins.h"
#include "services/programend.h"
#include "services/systemlog.h"

#include <QHash>
#include <QLibrary>

FeatureOpenResult OpenFeatureWindow(const QString &permissionCode, const QString &windowClass,
                                    ui::OpenMode mode, QWidget *parent, const ui::WindowArgs &args)
{
    FeatureOpenResult result;
    // RequirePermission shows the refusal itself, so the caller gets only the flag and need not
    // show a second message.
    if (!permissionCode.isEmpty() && !RequirePermission(permissionCode)) {
        result.refused = true;
        return result;
    }
    result.open = ui::OpenWindow(windowClass, mode, parent, args);
    return result;
}

FeatureOpenResult OpenStockStatusWindow(bool pleaseWaitFirst, QWidget *parent)
{
    FeatureOpenResult result;
    if (!RequirePermission(QStringLiteral("34"))) {
        result.refused = true;
        return result;
    }
    const QString stockStatus = QStringLiteral("StockStatusWindow");
    // Only StockStatusWindow closes the wait window; without it the wait
    // window would stay on the screen for good.
    if (pleaseWaitFirst && ui::IsWindowAvailable(stockStatus))
        ui::OpenWindow(QStringLiteral("PleaseWaitWindow"), ui::OpenMode::Modeless, nullptr);
    result.open = ui::OpenWindow(stockStatus, ui::OpenMode::Modeless, parent);
    return result;
}

namespace {

QHash<QString, Routine> &routineTable()
{
    // Built on first use, so a routine can be registered even while other globals are still being
    // initialised.
    static QHash<QString, Routine> table;
    return table;
}

} // namespace

void RegisterRoutine(const QString &name, Routine routine)
{
    // An empty function must not be stored: calling it would throw std::bad_function_call.
    // Registering one removes the name instead, and CallRoutine then returns false.
    if (routine)
        routineTable().insert(name, std::move(routine));
    else
        routineTable().remove(name);
}

void UnregisterRoutine(const QString &name)
{
    routineTable().remove(name);
}

bool IsRoutineAvailable(const QString &name)
{
    return routineTable().contains(name);
}

bool CallRoutine(const QString &name)
{
    const auto it = routineTable().constFind(name);
    if (it == routineTable().constEnd())
        return false;
    const Routine routine = it.value(); // copy: the routine may re-register itself
    routine();
    return true;
}

void RestartProgram()
{
    // The new process has to be started first, since EndProgram ends this one.
    ui::StartDetachedProgram(ui::OwnProgramFile());
    EndProgram(0);
}

void RestartProgramLogged()
{
    // Written before the restart, while this process is still running.
    WriteSystemLog(QStringLiteral("退出重登"));
    RestartProgram();
}

void StartCalculator()
{
    const QString program = ui::DesktopCalculator();
    if (!program.isEmpty())
        ui::StartDetachedProgram(program);
}

void StartTextEditor()
{
    const QString program = ui::DesktopTextEditor();
    if (!program.isEmpty())
        ui::StartDetachedProgram(program);
}

void LockScreen()
{
    QLibrary module(PluginModulePath(QStringLiteral("Lockdll.dll")));
    if (!module.load())
        return;
    using SysLockEntry = int (*)();
    // resolve() gives null when the export is missing, and the call is then skipped.
    if (auto entry = reinterpret_cast<SysLockEntry>(module.resolve("SysLock")))
        entry();
    // Only after the entry has returned, because its code must stay loaded while it runs.
    module.unload();
}
