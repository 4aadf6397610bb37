// The openers of the warehouse main window: every route of its table, with
// and without its permission code; the one opener routine; named routines.

#include "assets/assetlogs.h"
#include "basedata/basedatakinds.h"
#include "documents/flowsettingswindows.h"
#include "reports/documentbrowser.h"
#include "services/openers.h"
#include "services/permissions.h"
#include "shell/warehousemainwindow.h"
#include "tests/shell/warehousemain/warehousetest.h"
#include "tests/support/pinnedlists.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>

using namespace warehousetest;

namespace {

// Triggers a menu item or clicks a picture button by its objectName.
bool Activate(QWidget &window, const QString &name)
{
    // The search covers the whole tree of children, so a nested menu item is reached by its name
    // alone. An action is tried before a button: if both carried the name, only the action would
    // fire.
    if (auto *action = window.findChild<QAction *>(name)) {
        action->trigger();
        return true;
    }
    if (auto *button = window.findChild<QAbstractButton *>(name)) {
        // The result says only that a control was found. click() does nothing on a disabled
        // button, yet true is still returned, so a caller has to check the effect as well.
        button->click();
        return true;
    }
    return false;
}

// "PleaseWaitWindow" has to stay the last entry: the route test cuts the list by position,
// dropping the final name before it records the rest. A new target belongs somewhere before it.
const QStringList kTargets = {
    "PurchaseStockInWindow", "SalesReturnWindow", "ProductionStockInWindow", "StockInWindow",
    "SalesStockOutWindow", "PurchaseReturnWindow", "ProductionIssueWindow", "StockOutWindow",
    "StockStatusWindow", "TransferWindow", "AssemblyWindow", "StocktakeWindow", "LossReportWindow",
    "GoodsCollectionWindow", "DocumentSummaryWindow", "DocumentQueryWindow", "GoodsWindow",
    "PartnerWindow", "CompanyListWindow", "EmployeeWindow", "BaseDataWindow", "ChangePasswordWindow",
    "FlowControlCenterWindow", "WorkTipsWindow", "BackupListWindow", "ReportDesignerWindow",
    "DocumentTypeFlowSettingsWindow", "PleaseWaitWindow",
};

// The argument a route hands to its window.
enum class Arg { None, BaseDataStartItem, DocumentQueryMode, FlowDocumentType };

// One expected row: which control to activate, which code guards it and what must open. The
// strings are plain pointers that the row does not own, so they must outlive the list of routes.
struct Route {
    const char *where;      // objectName of the button or menu item
    const char *code;       // "" = opens without a check
    QStringList opens;      // in order
    bool modal = false;     // of the last window
    Arg arg = Arg::None;
    // Compared with the result of ArgSeenBy. The default 0 pairs with Arg::None, where 0 stands
    // for a window opened with no arguments.
    int value = 0;
};

// Builds the table from three sources: the rows written out here, the pinned entry routes of the
// document kinds, and the pinned flow menu. The loops extend the table when a pinned list grows,
// but a new target window must also be named in kTargets to be recorded.
std::vector<Route> WarehouseRoutes()
{
    const auto w = [](std::initializer_list<const char *> names) {
        QStringList list;
        for (const char *n : names)
            list << QString::fromUtf8(n);
        return list;
    };
    std::vector<Route> routes = {
        {"超级按钮1", "34", w({"PleaseWaitWindow", "StockStatusWindow"})},
        {"超级按钮25", "34", w({"PleaseWaitWindow", "StockStatusWindow"})},
        {"超级按钮31", "34", w({"PleaseWaitWindow", "StockStatusWindow"})},
        {"仓库管理/查看库存", "34", w({"StockStatusWindow"})},
        {"超级按钮47", "38", w({"DocumentSummaryWindow"})},
        {"仓库管理/单据总汇", "38", w({"DocumentSummaryWindow"})},
        {"报表中心/单据总汇", "38", w({"DocumentSummaryWindow"})},
        {"仓库管理/单据查询", "37", w({"DocumentQueryWindow"}), false, Arg::DocumentQueryMode, 1},
        {"超级按钮46", "", w({"DocumentQueryWindow"}), false, Arg::DocumentQueryMode, 1},
        {"报表中心/单据查询", "", w({"DocumentQueryWindow"}), false, Arg::DocumentQueryMode, 1},
        {"入库报表/单据查询", "", w({"DocumentQueryWindow"}), false, Arg::DocumentQueryMode, 1},
        {"出库报表/单据查询", "", w({"DocumentQueryWindow"}), false, Arg::DocumentQueryMode, 1},
        {"超级按钮48", "", w({"DocumentQueryWindow"}), false, Arg::DocumentQueryMode, 2},
        {"基础数据/物品信息", "27", w({"GoodsWindow"})},
        {"仓库管理/物品信息", "27", w({"GoodsWindow"})},
        // The three picture buttons check the codes every other route to
        // their windows checks.
        {"超级按钮13", "27", w({"GoodsWindow"})},
        {"超级按钮17", "43", w({"CompanyListWindow"})},
        {"超级按钮18", "39", w({"EmployeeWindow"})},
        {"超级按钮15", "", w({"PartnerWindow"})},
        {"基础数据/合作伙伴", "", w({"PartnerWindow"})},
        {"基础数据/部门员工", "39", w({"EmployeeWindow"})},
        {"系统管理/用户管理", "39", w({"EmployeeWindow"})},
        {"超级按钮12", "", w({"BaseDataWindow"}), false, Arg::BaseDataStartItem, 1},
        {"超级按钮36", "", w({"BaseDataWindow"}), false, Arg::BaseDataStartItem, 1},
        {"基础数据/基础资料", "", w({"BaseDataWindow"}), false, Arg::BaseDataStartItem, 1},
        {"超级按钮14", "", w({"BaseDataWindow"}), false, Arg::BaseDataStartItem, 6},
        {"超级按钮16", "", w({"BaseDataWindow"}), false, Arg::BaseDataStartItem, 7},
        {"超级按钮21", "", w({"BaseDataWindow"}), false, Arg::BaseDataStartItem, 8},
        {"超级按钮20", "", w({"BaseDataWindow"}), false, Arg::BaseDataStartItem, 9},
        {"超级按钮19", "", w({"BaseDataWindow"}), false, Arg::BaseDataStartItem, 10},
        {"超级按钮37", "", w({"ChangePasswordWindow"})},
        {"系统管理/修改密码", "", w({"ChangePasswordWindow"})},
        {"超级按钮38", "", w({"FlowControlCenterWindow"}), true},
        {"系统管理/流程管理", "", w({"FlowControlCenterWindow"}), true},
        {"图形按钮4", "", w({"WorkTipsWindow"})},
        {"系统管理/我的工作", "", w({"WorkTipsWindow"})},
        {"超级按钮42", "", w({"BackupListWindow"}), true},
        {"系统维护/数据恢复", "", w({"BackupListWindow"}), true},
        {"超级按钮43", "", w({"ReportDesignerWindow"})},
        {"报表中心/报表模板设计器", "", w({"ReportDesignerWindow"})},
    };
    // The kinds' entry routes: their picture buttons and menu items.
    for (const pinned::Route &r : pinned::kWarehouseRoutes)
        for (const char *where : {r.button, r.menuItem})
            if (where)
                routes.push_back({where, r.right, w({pinned::FindKind(r.code)->entryWindow})});
    static std::vector<std::string> names; // keeps the composed names alive
    // Each flow entry yields two routes, one under each menu prefix, and both must open the same
    // modal window with the same document type. The objectName is the prefix followed directly by
    // the caption.
    for (const pinned::Item &flow : pinned::kWarehouseFlowMenu) {
        for (const char *menu : {"系统管理/流程管理/", "R流程管理/"}) {
            names.push_back(std::string(menu) + flow.caption);
            routes.push_back({names.back().c_str(), "", w({"DocumentTypeFlowSettingsWindow"}), true,
                              Arg::FlowDocumentType, flow.code});
        }
    }
    return routes;
}

// The value of the argument the window was opened with; -1 when it was
// handed no struct of that argument's type.
int ArgSeenBy(const Opening &o, Arg a)
{
    // A struct of the wrong type ends in -1. For 超级按钮14 the table expects 6: BaseDataArgs with
    // startItem 6 gives 6, whereas DocumentQueryArgs would leave find without a match and give -1.
    // The rows written out above expect values from 0 to 10, so -1 matches none of them.
    switch (a) {
    case Arg::BaseDataStartItem:
        if (const auto *args = o.args.find<basedata::BaseDataArgs>())
            return args->startItem;
        break;
    case Arg::DocumentQueryMode:
        if (const auto *args = o.args.find<DocumentQueryArgs>())
            return args->mode;
        break;
    case Arg::FlowDocumentType:
        if (const auto *args = o.args.find<DocumentTypeFlowArgs>())
            return args->documentType;
        break;
    case Arg::None:
        // Here the test is turned round: arguments nobody asked for are the error. A plain route
        // expects 0, so a window that was handed some struct returns -1 and fails.
        return o.args.empty() ? 0 : -1;
    }
    return -1;
}

} // namespace

// The two runs together pin the exact code of a route. For code 34, holding every code but 34 must
// be refused, and holding 34 alone must be enough. A route that checked 37 by mistake would open
// in the first run, and one that needed a second code would be refused in the second.
TEST(WarehouseOpeners, EveryRouteOfTheTableWithAndWithoutItsCode)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    RegisterWarehouseMainWindow(); // PleaseWaitWindow
    // Takes all names but the last. PleaseWaitWindow keeps the registration made just above, so it
    // is not recorded and has to be checked through IsWindowLoaded instead.
    f.Record(kTargets.mid(0, kTargets.size() - 1));
    WarehouseMainWindow window;
    ui::DialogRecorder boxes;
    // A problem is reported at the moment it occurs, while SCOPED_TRACE still names the route. The
    // check at the end of the test could not tell which route caused it.
    boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << S(p); });

    for (const Route &r : WarehouseRoutes()) {
        const QString where = QString::fromUtf8(r.where);
        const QString code = QString::fromUtf8(r.code);
        SCOPED_TRACE(S(where));

        if (!code.isEmpty()) {
            // Every other code: the refusal, nothing opens.
            f.SetPermissions(AllCodesExcept(code));
            // The list of openings is shared by all routes, so it is emptied before each
            // activation; otherwise the windows of an earlier run would be counted here.
            f.openings().clear();
            // Has to be announced before the activation, because the box is raised and answered
            // while the control is being triggered.
            boxes.ExpectMessage(PermissionDeniedText(), ui::Answer::OK);
            ASSERT_TRUE(Activate(window, where));
            EXPECT_TRUE(f.OpenedClasses().isEmpty()) << S(f.OpenedClasses().join(","));
            // OpenedClasses cannot reveal this window, since it is not recorded. A refusal that
            // came only after the wait window was up would be caught here.
            EXPECT_FALSE(ui::IsWindowLoaded(QStringLiteral("PleaseWaitWindow")));
            // Fatal, because the next line dereferences the message.
            ASSERT_NE(boxes.LastMessage(), nullptr);
            EXPECT_EQ(boxes.LastMessage()->request.icon, ui::Icon::Information);
        }

        // Only this code (none for an unchecked route): the window opens.
        f.SetPermissions(code.isEmpty() ? QStringList() : QStringList{code});
        f.openings().clear();
        // The recorder still holds the messages of earlier refusals, so an allowed route is judged
        // by the growth of the count and not by an empty list.
        const int messagesBefore = int(boxes.Messages().size());
        ASSERT_TRUE(Activate(window, where));
        EXPECT_EQ(int(boxes.Messages().size()), messagesBefore) << "no box on an allowed route";
        // The wait window is left out of the expected list because it is not recorded. For 超级按钮1
        // the table names two windows, but only StockStatusWindow can appear in OpenedClasses; the
        // other one is checked separately below.
        const QStringList expected = r.opens.contains(QStringLiteral("PleaseWaitWindow"))
            ? QStringList{QStringLiteral("StockStatusWindow")} : r.opens;
        EXPECT_EQ(f.OpenedClasses(), expected);
        if (r.opens.contains(QStringLiteral("PleaseWaitWindow")))
            EXPECT_TRUE(ui::IsWindowLoaded(QStringLiteral("PleaseWaitWindow")));
        else
            EXPECT_FALSE(ui::IsWindowLoaded(QStringLiteral("PleaseWaitWindow")));
        // Calling back() on an empty list is undefined. When nothing opened, the comparison above
        // has already reported it, and the loop can go on to the next route.
        if (!f.openings().empty()) {
            const Opening &last = f.openings().back();
            EXPECT_EQ(last.modal, r.modal);
            EXPECT_EQ(ArgSeenBy(last, r.arg), r.value);
        }
        // Several routes share a window, such as 超级按钮1 and 超级按钮25. Left loaded, it could be
        // brought forward by the next route instead of being made again, and no new opening with
        // its arguments would be recorded.
        f.UnloadRecorded();
        // Unloaded by its own name because it is not among the recorded windows. If it stayed, the
        // next route's check that it is not loaded would fail.
        ui::UnloadWindow(QStringLiteral("PleaseWaitWindow"));
    }
    EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join("\n"));
}

// The wait window is registered here but StockStatusWindow is not recorded. Code 34 is granted, so
// a refusal cannot be the reason that nothing opens; what is tested is that no wait window is left
// behind when its target cannot open.
TEST(WarehouseOpeners, StockStatusButtonsWithoutStockStatusWindowOpenNothing)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    RegisterWarehouseMainWindow();
    f.SetPermissions({QStringLiteral("34")});
    WarehouseMainWindow window;
    ui::DialogRecorder boxes;
    for (const char *name : {"超级按钮1", "超级按钮25", "超级按钮31"}) {
        ASSERT_TRUE(Activate(window, QString::fromUtf8(name)));
        EXPECT_FALSE(ui::IsWindowLoaded(QStringLiteral("PleaseWaitWindow"))) << name;
    }
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST(WarehouseOpeners, RoutesToWindowsNotBuiltDoNothingVisible)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    // With every route's code granted, no refusal box can appear, so any message seen below would
    // come from the failed opening itself.
    f.SetPermissions(AllRouteCodes());
    WarehouseMainWindow window;
    ui::DialogRecorder boxes;
    for (const Route &r : WarehouseRoutes())
        ASSERT_TRUE(Activate(window, QString::fromUtf8(r.where))) << r.where;
    EXPECT_TRUE(boxes.Messages().empty());
    // Counts visible top-level widgets of the whole application. The main window exists but was
    // never shown, so the expected number is 0 and not 1.
    int visible = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        visible += w->isVisible() ? 1 : 0;
    EXPECT_EQ(visible, 0) << "the window itself is not shown; nothing else may be";
}

// Makes the same call before and after code 23 is granted. The fixture has not been given the code
// at first, so the first call must stop at the check and create no window.
TEST(Openers, RefusalOpensNothingAndAnOpenHandsItsArguments)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    f.Record({QStringLiteral("AssetLogQueryWindow")});
    ui::DialogRecorder boxes;

    boxes.ExpectMessage(PermissionDeniedText(), ui::Answer::OK);
    FeatureOpenResult refused = OpenFeatureWindow(QStringLiteral("23"), QStringLiteral("AssetLogQueryWindow"),
                                                  ui::OpenMode::Modeless, nullptr, assets::AssetLogQueryArgs{4});
    EXPECT_TRUE(refused.refused);
    EXPECT_FALSE(refused.opened());
    EXPECT_TRUE(f.openings().empty());

    f.SetPermissions({QStringLiteral("23")});
    // Modal this time, where the refused call was modeless, so that the recorded modal flag can be
    // seen to come from the open mode of this call.
    FeatureOpenResult opened = OpenFeatureWindow(QStringLiteral("23"), QStringLiteral("AssetLogQueryWindow"),
                                                 ui::OpenMode::Modal, nullptr, assets::AssetLogQueryArgs{4});
    EXPECT_TRUE(opened.opened());
    // Must hold before element 0 is read below.
    ASSERT_EQ(f.openings().size(), 1u);
    const auto *args = f.openings()[0].args.find<assets::AssetLogQueryArgs>();
    ASSERT_NE(args, nullptr) << "the window is made with the arguments of its open";
    EXPECT_EQ(args->kind, 4);
    EXPECT_TRUE(f.openings()[0].modal);
    EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join("\n"));
}

// An empty code means that no permission is checked, so the result has to tell the two failures
// apart: refused stays false, and the status says that the window is not available.
TEST(Openers, UnregisteredWindowIsSilentAndNotRefused)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    ui::DialogRecorder boxes;
    const FeatureOpenResult r = OpenFeatureWindow(QString(), QStringLiteral("NoSuchWindowYet"));
    EXPECT_FALSE(r.refused);
    EXPECT_EQ(r.open.status, ui::OpenStatus::NotAvailable);
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST(Openers, NamedRoutines)
{
    const QString name = QStringLiteral("TestRoutine");
    EXPECT_FALSE(CallRoutine(name)) << "an absent routine does nothing";
    int calls = 0;
    // The lambda refers to the local counter, so the routine must not outlive this test.
    // Registering an empty routine further down removes it in time.
    RegisterRoutine(name, [&calls] { ++calls; });
    EXPECT_TRUE(IsRoutineAvailable(name));
    EXPECT_TRUE(CallRoutine(name));
    EXPECT_EQ(calls, 1);
    RegisterRoutine(name, {}); // an empty routine unregisters
    EXPECT_FALSE(CallRoutine(name));
    EXPECT_EQ(calls, 1);
}

TEST(WarehouseOpeners, MaintenanceRoutesCallTheirRoutines)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    WarehouseMainWindow window;
    ui::DialogRecorder boxes;
    // 超级按钮39 and 系统维护/数据备份 must reach the same routine, as must the pair for data initialisation;
    // the other two routines have one route each.
    const std::pair<const char *, const char *> routes[] = {
        {"超级按钮39", routines::RequestDatabaseBackup}, {"系统维护/数据备份", routines::RequestDatabaseBackup},
        {"超级按钮40", routines::RunDataInitModule},     {"系统维护/数据初始化", routines::RunDataInitModule},
        {"系统维护/压缩数据库", routines::ShrinkDatabase}, {"超级按钮45", routines::StartOnlineUpdate},
    };
    QStringList called;
    for (const char *r : {routines::RequestDatabaseBackup, routines::RunDataInitModule,
                          routines::ShrinkDatabase, routines::StartOnlineUpdate}) {
        const QString n = QString::fromUtf8(r);
        // The name is captured by value because n ends with each turn of the loop, while the list
        // is captured by reference so that every routine writes to the same one.
        RegisterRoutine(n, [&called, n] { called << n; });
    }
    for (const auto &[where, routine] : routes) {
        // Emptied for each route, so the comparison below demands exactly one call of exactly the
        // right routine; a second call or a neighbour's call would show as an extra entry.
        called.clear();
        ASSERT_TRUE(Activate(window, QString::fromUtf8(where))) << where;
        EXPECT_EQ(called, QStringList{QString::fromUtf8(routine)}) << where;
    }
    // More than preparation for the second pass: the routines hold a reference to the local list
    // and must be gone before the test returns.
    for (const char *r : {routines::RequestDatabaseBackup, routines::RunDataInitModule,
                          routines::ShrinkDatabase, routines::StartOnlineUpdate})
        UnregisterRoutine(QString::fromUtf8(r));
    // Without the routines the routes do nothing at all.
    for (const auto &[where, routine] : routes)
        ASSERT_TRUE(Activate(window, QString::fromUtf8(where)));
    // Covers both passes. No codes are granted in this test, so the routes must also work without
    // asking for a permission.
    EXPECT_TRUE(boxes.Messages().empty());
}
