#pragma once
// Opening feature windows from the main windows with their arguments, the
// arguments of windows opened by name from a room below theirs, and the named
// routines of other parts of the program.
//
// Every button and menu item of both main windows that opens a window goes
// through OpenFeatureWindow:
//
//     OpenFeatureWindow("43", "CompanyListWindow");
//     OpenFeatureWindow("", "BaseDataWindow", ui::OpenMode::Modeless, nullptr,
//                       basedata::BaseDataArgs{6});
//
// 1. A permission code (not empty) is checked for the signed-in user; a
//    refusal shows "权限不足,如工作需要,请联系管理员进行分配！" and ends the
//    route: nothing opens.
// 2. The window is opened through the window registry by its class name,
//    modal or modeless, with its arguments (the window's argument struct,
//    components/ui/windowargs.h). A window that is not registered yet opens
//    nothing and shows nothing.
//
// Routines of other parts (backup, data initialisation, home panel timer,
// ...) are registered by name at start and called through CallRoutine; an
// unregistered routine is a silent no-op.

#include "components/ui/windowregistry.h"

#include <QString>
#include <QWidget>

#include <functional>

// ---------------------------------------------------------------------------
// Arguments of windows that rooms below theirs open by name (each window's
// argument struct, components/ui/windowargs.h; the others are declared
// beside their windows).

// "GoodsMovementQueryWindow" (reports/): the goods 编号 whose movements it
// lists (the goods window's "流动明细", the stock status, the summaries).
// With `onRange` set it is a plain date dialog under `caption` ("" keeps
// "物品流动明细查询"): 查询 ends the dialog and hands the range, start
// "yyyy-MM-dd" and end "yyyy-MM-dd 23:59:59", to `onRange` without touching
// the database.
using DateRangeRoutine = std::function<void(const QString &start, const QString &end)>;
struct GoodsMovementArgs {
    GoodsMovementArgs() = default;
    explicit GoodsMovementArgs(const QString &goods) : goodsNumber(goods) {}

    QString goodsNumber;
    QString caption;
    DateRangeRoutine onRange;
};

// "PartnerDealingsWindow" (reports/): the purchases (kind 0) or the sales
// (kind 1) of one partner between two dates (texts as the date dialog gave
// them). The partner window opens it.
struct PartnerDealingsRequest {
    QString 编号;
    QString 名称;
    int kind = 0;
    QString start;
    QString end;
};

// ---------------------------------------------------------------------------
// Opening a feature window.

struct FeatureOpenResult {
    bool refused = false; // the permission check said no (the refusal was shown)
    ui::OpenResult open;  // what the registry did (NotAvailable when unregistered)

    bool opened() const { return !refused && open.available(); }
};

// Permission check (empty code: none), then open by class name with the
// window's arguments.
FeatureOpenResult OpenFeatureWindow(const QString &permissionCode, const QString &windowClass,
                                    ui::OpenMode mode = ui::OpenMode::Modeless,
                                    QWidget *parent = nullptr,
                                    const ui::WindowArgs &args = ui::WindowArgs());

// 库存状况: permission 34, then StockStatusWindow modeless. With
// `pleaseWaitFirst` (the picture buttons, the asset toolbar) PleaseWaitWindow
// is opened modeless just before it, and only when StockStatusWindow is
// registered (it is the one that closes PleaseWaitWindow again).
FeatureOpenResult OpenStockStatusWindow(bool pleaseWaitFirst, QWidget *parent = nullptr);

// ---------------------------------------------------------------------------
// Named routines of other parts, registered at start.

namespace routines {
inline constexpr const char *StartHomePanelTimer = "StartHomePanelTimer";
inline constexpr const char *RequestDatabaseBackup = "RequestDatabaseBackup"; // tests 50 itself
// Start-up: removes what killed backups and restores left behind.
inline constexpr const char *RemoveMaintenanceLeftovers = "RemoveMaintenanceLeftovers";
inline constexpr const char *RunDataInitModule = "RunDataInitModule";         // tests 87 itself
inline constexpr const char *ShrinkDatabase = "ShrinkDatabase";               // tests 88 itself
inline constexpr const char *StartOnlineUpdate = "StartOnlineUpdate";
inline constexpr const char *OpenHomePage = "OpenHomePage";
} // namespace routines

using Routine = std::function<void()>;

// Registers (or replaces) a routine under a name.
void RegisterRoutine(const QString &name, Routine routine);
void UnregisterRoutine(const QString &name);
bool IsRoutineAvailable(const QString &name);
// Runs the routine; false (and nothing happens) when none is registered.
bool CallRoutine(const QString &name);

// ---------------------------------------------------------------------------
// Actions shared by both main windows.

// 重新登录 of AssetMainWindow: starts the program's own file again (without
// waiting, same environment), then ends this program with 0.
void RestartProgram();
// 重新登录 of WarehouseMainWindow: the system-log row "退出重登", then
// RestartProgram. No confirmation.
void RestartProgramLogged();

// 辅助功能 › 计算器 / 记事本: the desktop's calculator / text editor, started
// without waiting; nothing when none is installed.
void StartCalculator();
void StartTextEditor();

// 屏幕锁: calls the export "SysLock" of the module "Lockdll.dll" beside the
// program (no arguments, result ignored). Silent when the module or the
// export is missing.
void LockScreen();
