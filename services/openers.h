#pragma once
// Opening feature windows from the main windows, the hand-over globals the
// opened windows read when they are created, and the named routines of other
// parts of the program.
//
// Every button and menu item of both main windows that opens a window goes
// through OpenFeatureWindow:
//
//     OpenFeatureWindow("43", "CompanyListWindow");
//     OpenFeatureWindow("", "BaseDataWindow", ui::OpenMode::Modeless, nullptr,
//                       HandOver(BaseDataStartItem, 6));
//
// 1. A permission code (not empty) is checked for the signed-in user; a
//    refusal shows "权限不足,如工作需要,请联系管理员进行分配！" and ends the
//    route: no global is touched, nothing opens.
// 2. The hand-over runs (sets the global the window reads at creation).
// 3. The window is opened through the window registry by its class name,
//    modal or modeless. A window that is not registered yet opens nothing
//    and shows nothing.
//
// Routines of other parts (backup, data initialisation, home panel timer,
// ...) are registered by name at start and called through CallRoutine; an
// unregistered routine is a silent no-op.

#include "components/ui/windowregistry.h"

#include <QString>
#include <QWidget>

#include <functional>

// ---------------------------------------------------------------------------
// Hand-over globals. Set by an opener just before the window is loaded; the
// window reads (and where it says so, resets) them when it is created.

// 1-based item of BaseDataWindow's list selected at creation (0 none):
// 1 操作方式, 2 资产类别, 3 资产来源, 4 使用部门, 5 使用情况, 6 存放地点,
// 7 物品单位, 8 职务设置, 9 籍贯设置, 10 学历设置. BaseDataWindow resets it
// to 0 when it is destroyed.
extern int BaseDataStartItem;

// DocumentQueryWindow: 1 all documents (DocumentBrowserWindow), 2 the user's
// own documents (MyDocumentsWindow).
extern int DocumentQueryMode;

// The DocumentType whose flow DocumentTypeFlowSettingsWindow edits.
extern int CurrentFlowDocumentType;

// The log kind AssetLogQueryWindow preselects: 2 调拨日志, 3 维修日志,
// 4 清理日志, 5 删除日志.
extern int AssetLogKind;

// 1: the next LoadAssetList reloads the node shown last (and resets it to 0).
extern int AssetListReloadLast;

// Queries that the document lists hand to an outbound entry window; the
// window runs a non-empty one once at creation and clears it when destroyed.
extern QString StockOutSourceQuery;
extern QString SalesStockOutSourceQuery;
extern QString PurchaseReturnSourceQuery;
extern QString ProductionIssueSourceQuery;

// The goods 编号 whose movements GoodsMovementQueryWindow lists; set by the
// goods window ("流动明细") and the other openers of the movement query.
extern QString MovementGoodsNumber;

// The goods movement query window ("GoodsMovementQueryWindow") asks for a
// date range. Its caption is MovementQueryCaption when that is not empty;
// when DateRangeCallback is set, a query hands (start, end) to it instead of
// listing goods movements. The partner window sets both before opening it
// modally for the dealings with one partner.
extern QString MovementQueryCaption;
using DateRangeRoutine = std::function<void(const QString &start, const QString &end)>;
extern DateRangeRoutine DateRangeCallback;

// What "PartnerDealingsWindow" lists when it is created: the purchases
// (kind 0) or the sales (kind 1) of one partner between two dates (texts as
// the date dialog gave them).
struct PartnerDealingsRequest {
    QString 编号;
    QString 名称;
    int kind = 0;
    QString start;
    QString end;
};
extern PartnerDealingsRequest PartnerDealingsCriteria;

// ---------------------------------------------------------------------------
// Opening a feature window.

using HandOverAction = std::function<void()>;

// A hand-over that stores `value` in `global` (when the route gets that far).
template <typename T, typename V>
HandOverAction HandOver(T &global, V value)
{
    return [&global, value] { global = value; };
}

struct FeatureOpenResult {
    bool refused = false; // the permission check said no (the refusal was shown)
    ui::OpenResult open;  // what the registry did (NotAvailable when unregistered)

    bool opened() const { return !refused && open.available(); }
};

// Permission check (empty code: none), then open by class name with the
// window's arguments (its argument struct, components/ui/windowargs.h).
FeatureOpenResult OpenFeatureWindow(const QString &permissionCode, const QString &windowClass,
                                    ui::OpenMode mode = ui::OpenMode::Modeless,
                                    QWidget *parent = nullptr,
                                    const ui::WindowArgs &args = ui::WindowArgs());
// Permission check (empty code: none), hand-over, open by class name.
FeatureOpenResult OpenFeatureWindow(const QString &permissionCode, const QString &windowClass,
                                    ui::OpenMode mode, QWidget *parent,
                                    const HandOverAction &handOver);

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
