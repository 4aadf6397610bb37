// Every route of AssetMainWindow's opener table, with recording windows under
// the target class names; ending and signing in again.

#include "assetmaintest.h"

#include "assets/assetlogs.h"
#include "assets/assetmainwindow.h"
#include "basedata/basedatakinds.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/process.h"
#include "components/ui/windowregistry.h"
#include "documents/flowsettingswindows.h"
#include "reports/documentbrowser.h"
#include "widgets/gridsetup.h"
#include "services/dataaccess.h"
#include "services/openers.h"
#include "services/permissions.h"
#include "shell/startup.h"
#include "tests/support/pinnedlists.h"

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <gtest/gtest.h>

#include "components/db/recordset.h"

using namespace assettest;

namespace {

// A window can only be recorded if its class name stands here, so a new target in the route table
// needs an entry too. The route test also unloads this whole list after each route.
const QStringList kTargets = {
    "StockInWindow",       "StockOutWindow",        "RequisitionWindow",     "AssemblyWindow",
    "TransferWindow",      "PleaseWaitWindow",      "StockStatusWindow",     "StocktakeWindow",
    "DocumentQueryWindow", "DocumentSummaryWindow", "GoodsWindow",           "BaseDataWindow",
    "EmployeeWindow",      "PartnerWindow",         "GlobalDefinitionsWindow", "AssetEditWindow",
    "AssetDepreciationWindow", "AssetLoanRecordsWindow", "AssetLogQueryWindow", "WorkTipsWindow",
    "FlowSettingsWindow",  "DocumentTypeFlowSettingsWindow", "ChangePasswordWindow", "VisibleColumnsWindow",
    "ColorSettingsWindow", "BackupListWindow",      "ReportDesignerWindow",  "StockProcedureTestWindow",
    "WarehouseMainWindow",
};

// The argument a route hands to its window.
enum class Arg { None, BaseDataStartItem, DocumentQueryMode, FlowDocumentType, AssetLogKind, TheAssetList };

// What one route is expected to do. The defaults are a check of their own: Arg::None with value 0
// demands that the window was opened with no arguments at all.
struct Route {
    QString where; // "tb:caption" (工具条2) or a menu item path
    QString code;  // "" none
    QStringList opens; // in order
    bool modal = false;
    Arg arg = Arg::None;
    int value = 0;
};

// The routes of the items that are no kinds, as they are wired.
struct OwnRoute {
    const char *where;
    const char *code;
    QStringList opens;
    bool modal;
    Arg arg;
    int value;
};

// A toolbar button and the menu item of the same caption can differ, so each has its own row: 查看库存
// opens the wait window first from the toolbar but only the stock window from the menu. An empty
// window list means that neither a window nor a message may appear. For TheAssetList the value 1
// stands for "the right list", not for a number handed over.
const OwnRoute kOwnRoutes[] = {
    {"tb:查看库存", "34", {"PleaseWaitWindow", "StockStatusWindow"}, false, Arg::None, 0},
    {"仓库管理/查看库存", "34", {"StockStatusWindow"}, false, Arg::None, 0},
    {"tb:单据查询", "37", {"DocumentQueryWindow"}, false, Arg::DocumentQueryMode, 1},
    {"仓库管理/单据查询", "37", {"DocumentQueryWindow"}, false, Arg::DocumentQueryMode, 1},
    {"tb:单据汇总", "38", {"DocumentSummaryWindow"}, false, Arg::None, 0},
    {"仓库管理/单据汇总", "38", {"DocumentSummaryWindow"}, false, Arg::None, 0},
    {"tb:物品信息", "27", {"GoodsWindow"}, false, Arg::None, 0},
    {"仓库管理/物品信息", "27", {"GoodsWindow"}, false, Arg::None, 0},
    {"tb:操作方式", "", {"BaseDataWindow"}, false, Arg::BaseDataStartItem, 1},
    {"基础数据/基础资料", "", {"BaseDataWindow"}, false, Arg::BaseDataStartItem, 1},
    {"基础数据/部门员工", "39", {"EmployeeWindow"}, false, Arg::None, 0},
    {"基础数据/合作伙伴", "", {"PartnerWindow"}, false, Arg::None, 0},
    {"基础数据/全局自定义", "", {"GlobalDefinitionsWindow"}, false, Arg::None, 0},
    {"资产管理/增加资产", "11", {"AssetEditWindow"}, false, Arg::None, 0},
    {"资产管理/折旧明细", "25", {"AssetDepreciationWindow"}, false, Arg::None, 0},
    {"资产管理/资产归还", "23", {"AssetLoanRecordsWindow"}, false, Arg::None, 0},
    {"资产管理/调拨日志", "", {"AssetLogQueryWindow"}, false, Arg::AssetLogKind, 2},
    {"资产管理/维修日志", "", {"AssetLogQueryWindow"}, false, Arg::AssetLogKind, 3},
    {"资产管理/清理日志", "", {"AssetLogQueryWindow"}, false, Arg::AssetLogKind, 4},
    {"资产管理/删除日志", "", {"AssetLogQueryWindow"}, false, Arg::AssetLogKind, 5},
    {"系统管理/我的工作", "", {"WorkTipsWindow"}, false, Arg::None, 0},
    {"系统管理/流程管理", "", {"FlowSettingsWindow"}, true, Arg::None, 0},
    {"系统管理/修改密码", "", {"ChangePasswordWindow"}, true, Arg::None, 0},
    {"视图/设置可视列", "", {"VisibleColumnsWindow"}, true, Arg::TheAssetList, 1},
    {"视图/设置列表色彩", "", {"ColorSettingsWindow"}, true, Arg::TheAssetList, 1},
    {"数据管理/数据恢复", "", {"BackupListWindow"}, true, Arg::None, 0},
    {"报表中心/报表模板设计器", "", {"ReportDesignerWindow"}, false, Arg::None, 0},
    {"测试菜单/存储过程", "", {"StockProcedureTestWindow"}, false, Arg::None, 0},
    {"测试菜单/仓库软件", "", {"WarehouseMainWindow"}, false, Arg::None, 0},
    // Routes that do nothing.
    {"tb:物品导购", "", {}, false, Arg::None, 0},
    {"系统管理/用户管理", "", {}, false, Arg::None, 0},
    {"资产管理/拆分资产", "", {}, false, Arg::None, 0},
    {"资产管理/删除资产", "", {}, false, Arg::None, 0},
    {"帮助/用户指南", "", {}, false, Arg::None, 0},
    {"帮助/关于软件", "", {}, false, Arg::None, 0},
    {"测试菜单/通用接口", "", {}, false, Arg::None, 0},
};

// Every route: the kinds' items of 仓库管理, 工具条2 and the hidden flow
// items as the pinned lists have them, then the others.
std::vector<Route> Routes()
{
    // The kinds' routes come from the pinned lists rather than being written out here, so a change
    // to those lists changes what this test expects.
    std::vector<Route> routes;
    // Items with code 0 are left to kOwnRoutes. For the rest, assetRight takes precedence over
    // right when it is set, and the window name comes from the kind. FindKind's result is used
    // without a check, so each nonzero code in these lists must belong to a known kind. The fields
    // not given here stay at not modal and no arguments.
    const auto kindItems = [&routes](const pinned::List &list, const QString &prefix) {
        for (const pinned::Item &item : list)
            if (item.code != 0)
                routes.push_back({prefix + QString::fromUtf8(item.caption),
                                  QString::fromUtf8(item.assetRight ? item.assetRight : item.right),
                                  {QString::fromUtf8(pinned::FindKind(item.code)->entryWindow)}});
    };
    kindItems(pinned::kAssetWarehouseToolbar, QStringLiteral("tb:"));
    kindItems(pinned::kAssetWarehouseMenu, QStringLiteral("仓库管理/"));
    // These items share one modal window and need no code, so only the documentType handed over
    // tells them apart; it must equal the item's own code.
    for (const pinned::Item &item : pinned::kAssetFlowMenu)
        routes.push_back({QStringLiteral("系统管理/流程管理/") + QString::fromUtf8(item.caption), QString(),
                          {QStringLiteral("DocumentTypeFlowSettingsWindow")}, true, Arg::FlowDocumentType,
                          item.code});
    for (const OwnRoute &r : kOwnRoutes)
        routes.push_back({QString::fromUtf8(r.where), QString::fromUtf8(r.code), r.opens, r.modal, r.arg, r.value});
    return routes;
}

// The value of the argument the window was opened with; -1 when it was
// handed no struct of that argument's type. TheAssetList: 1 when the window
// works on `list`.
int ArgSeenBy(const OpenedWindow &o, Arg a, grid::FlexGrid *list)
{
    // A case whose struct is absent breaks out to the -1 at the end. No row of kOwnRoutes expects
    // -1, so a window opened with the wrong type of argument fails the comparison instead of
    // passing by chance.
    switch (a) {
    case Arg::TheAssetList:
        // The grids are compared by address: another grid with the same contents gives 0 and fails
        // against the expected 1.
        if (const auto *args = o.args.find<ListGridArgs>())
            return args->list == list ? 1 : 0;
        break;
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
    case Arg::AssetLogKind:
        if (const auto *args = o.args.find<assets::AssetLogQueryArgs>())
            return args->kind;
        break;
    case Arg::None:
        // This case is the other way round: finding nothing is the success, and an argument of
        // whatever type gives -1.
        return o.args.empty() ? 0 : -1;
    }
    return -1;
}

// Triggers the action a route names, as a click would. The ASSERT lines return from this helper
// only, so after a missing action the calling test carries on and its own checks run as well.
void Follow(AssetMainWindow &w, const QString &where)
{
    if (where.startsWith(QStringLiteral("tb:"))) {
        // The prefix is three characters long, so "tb:查看库存" becomes the object name "工具条2/查看库存".
        QAction *a = w.findChild<QAction *>(QStringLiteral("工具条2/") + where.mid(3));
        ASSERT_NE(a, nullptr) << where.toStdString();
        a->trigger();
    } else {
        QAction *a = w.MenuItem(where);
        ASSERT_NE(a, nullptr) << where.toStdString();
        a->trigger();
    }
}

int SystemLogRows()
{
    db::Recordset rs;
    NewRecordset(rs);
    // A failed query gives -1, so it cannot be mistaken for an empty log by the tests that expect
    // 0.
    if (!rs.Open(QStringLiteral("SELECT * FROM 系统日志")))
        return -1;
    return rs.RecordCount();
}

// With the blocking style a modal route would hold up Follow until its window closed. The
// destructor sets Blocking again even when an ASSERT leaves the test early; it does not restore
// whatever style was set before.
struct ModalStyleGuard {
    ModalStyleGuard() { ui::SetModalStyle(ui::ModalStyle::NonBlocking); }
    ~ModalStyleGuard() { ui::SetModalStyle(ui::ModalStyle::Blocking); }
};

} // namespace

// Guarded routes run twice: first with the other codes but not their own, then with their own
// alone. Together the passes show that the code is both needed and enough. Unguarded routes take
// the second pass only, with empty rights.
TEST(AssetOpeners, EveryRouteChecksItsCodeAndOpensItsWindowWithItsArguments)
{
    SignedIn s(db::Dialect::SQLite);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    ModalStyleGuard modal;
    RecordingWindows windows(kTargets);
    // Declared last so that it is destroyed first, while the recording windows and the database
    // connection are still there.
    AssetMainWindow w;

    for (const Route &r : Routes()) {
        const QString &where = r.where;
        SCOPED_TRACE(where.toStdString());
        const QString &code = r.code;
        if (!code.isEmpty()) {
            // Without the code (all the others held): the refusal, nothing else.
            QStringList others = QStringLiteral("1$11$23$25$27$29$30$31$32$33$34$36$37$38$39$99").split(u'$');
            // Whole entries are removed, not pieces of text. For code "1" the entries "11" and
            // "31" stay, so a check that merely searched the text for the code would open the
            // window and fail here.
            others.removeAll(code);
            s.setPermissions(others.join(u'$'));
            windows.Clear();
            ui::DialogRecorder boxes;
            // The recorder has to exist, with its expected message and answer set, before the
            // route is followed.
            boxes.ExpectMessage(PermissionDeniedText(), ui::Answer::OK);
            Follow(w, where);
            EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char(';')).toStdString();
            // With no message at all this compares Icon::None and fails, rather than reading
            // through a null pointer.
            EXPECT_EQ(boxes.LastMessage() ? boxes.LastMessage()->request.icon : ui::Icon::None, ui::Icon::Information);
            EXPECT_TRUE(windows.Opened().empty());
        }
        // With exactly this code (or none at all for the unguarded routes).
        s.setPermissions(code);
        // Drops what earlier routes recorded, so the names compared below come from this one
        // alone.
        windows.Clear();
        ui::DialogRecorder boxes;
        Follow(w, where);
        EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastMessageText().toStdString();
        QStringList expected;
        for (const QString &name : r.opens)
            expected << name;
        // Comparing the lists checks order as well as names: for tb:查看库存 the PleaseWaitWindow must
        // come before the StockStatusWindow. A route that does nothing must leave an empty list.
        EXPECT_EQ(windows.OpenedNames(), expected);
        // Each window of a route is held to the same modality and argument, so the wait window of
        // 查看库存 must be non-modal and without arguments, just like the stock window after it.
        for (const OpenedWindow &o : windows.Opened()) {
            EXPECT_EQ(o.modal, r.modal) << o.className.toStdString();
            EXPECT_EQ(ArgSeenBy(o, r.arg, w.List().ListGrid()), r.value) << o.className.toStdString();
        }
        // Routes share windows, for example 操作方式 and 基础资料 both open BaseDataWindow, so all targets
        // are unloaded before the next route starts.
        for (const QString &name : kTargets)
            ui::UnloadWindow(name);
    }
}

// Only the wait window is registered here, and the user holds code 34. The route therefore passes
// its permission check, finds no stock window, and must not leave a wait window behind with
// nothing to wait for.
TEST(AssetOpeners, StockStatusButtonWithoutTheStockWindowOpensNoWaitWindow)
{
    SignedIn s(db::Dialect::SQLite);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    s.setPermissions(QStringLiteral("34"));
    RecordingWindows windows({QStringLiteral("PleaseWaitWindow")});
    ui::DialogRecorder boxes;
    AssetMainWindow w;
    Follow(w, QStringLiteral("tb:查看库存"));
    EXPECT_TRUE(windows.Opened().empty());
    EXPECT_TRUE(boxes.Messages().empty());
}

// The same four items are triggered twice, before and after their routines are registered. The
// first round must be silent; the second must run each routine once, in the order of the table.
TEST(AssetOpeners, DataMenuAndHomePageRunTheirRoutinesAndNothingWhenAbsent)
{
    SignedIn s(db::Dialect::SQLite);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    AssetMainWindow w;
    const struct {
        const char *item;
        const char *routine;
    } routes[] = {
        {"数据管理/数据备份", routines::RequestDatabaseBackup},
        {"数据管理/压缩数据库", routines::ShrinkDatabase},
        {"数据管理/数据初始化", routines::RunDataInitModule},
        {"帮助/官方网站", routines::OpenHomePage},
    };
    ui::DialogRecorder boxes;
    for (const auto &r : routes) // none registered: nothing happens
        w.MenuItem(QString::fromUtf8(r.item))->trigger();
    EXPECT_TRUE(boxes.Messages().empty());

    QStringList ran;
    // Each closure keeps its own copy of the name but refers to ran, which is local to this test.
    for (const auto &r : routes)
        RegisterRoutine(QString::fromUtf8(r.routine), [&ran, name = QString::fromUtf8(r.routine)] { ran << name; });
    for (const auto &r : routes)
        w.MenuItem(QString::fromUtf8(r.item))->trigger();
    // The registrations outlive the test unless removed, and a later call would then write to a
    // list that no longer exists. No ASSERT stands between registering and this loop, so it is
    // always reached.
    for (const auto &r : routes)
        UnregisterRoutine(QString::fromUtf8(r.routine));
    EXPECT_EQ(ran, (QStringList{"RequestDatabaseBackup", "ShrinkDatabase", "RunDataInitModule", "OpenHomePage"}));
}

TEST(AssetOpeners, ClosingAnsweredNoKeepsTheWindowWithoutALogRow)
{
    SignedIn s(db::Dialect::SQLite);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    AssetMainWindow w;
    w.show();
    ui::DialogRecorder boxes;
    boxes.ExpectMessage(QString::fromUtf8(kAssetExitQuestion), ui::Answer::No);
    // A false result means the close event was refused, which is how the answer No has to reach
    // the caller. The checks below confirm that the refusal had no side effects: the window is
    // still shown and the program has not ended.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(boxes.LastMessage()->request.icon, ui::Icon::Question);
    EXPECT_EQ(boxes.LastMessage()->request.buttons, ui::Buttons::YesNo);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(ProgramEnded());
    EXPECT_EQ(SystemLogRows(), 0);
    w.hide();
}

TEST(AssetOpeners, ClosingAnsweredYesEndsWithZeroWithoutALogRow)
{
    SignedIn s(db::Dialect::SQLite);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    AssetMainWindow w;
    w.show();
    ui::DialogRecorder boxes;
    boxes.ExpectMessage(QString::fromUtf8(kAssetExitQuestion), ui::Answer::Yes);
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(boxes.Clean());
    EXPECT_TRUE(ProgramEnded());
    EXPECT_EQ(ProgramExitCode(), 0);
    // A result of 0 rather than -1 also shows that the log could still be queried after the
    // program was marked as ended.
    EXPECT_EQ(SystemLogRows(), 0);
}

// Unlike plain closing, this route must end the program without asking: no answer is prepared and
// no message may appear.
TEST(AssetOpeners, SignInAgainStartsTheOwnFileAndEndsWithZero)
{
    SignedIn s(db::Dialect::SQLite);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    AssetMainWindow w;
    // Records the start request, so the test can check the program path.
    ui::ProcessRecorder starts;
    ui::DialogRecorder boxes;
    w.MenuItem(QStringLiteral("系统管理/重新登录"))->trigger();
    // An ASSERT, because the next line reads the first entry.
    ASSERT_EQ(starts.Starts().size(), 1u);
    EXPECT_EQ(starts.Starts()[0].program, QCoreApplication::applicationFilePath());
    EXPECT_TRUE(boxes.Messages().empty());
    EXPECT_TRUE(ProgramEnded());
    EXPECT_EQ(ProgramExitCode(), 0);
    EXPECT_EQ(SystemLogRows(), 0);
}

// What is expected depends on the machine: either helper may return an empty path, and its item
// must then start nothing. If only the text editor exists, just that one start is expected; with
// neither, both lists are empty.
TEST(AssetOpeners, CalculatorAndTextEditorStartTheDesktopsProgramsIfAny)
{
    SignedIn s(db::Dialect::SQLite);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    AssetMainWindow w;
    ui::ProcessRecorder starts;
    w.MenuItem(QStringLiteral("辅助工具/计算器"))->trigger();
    w.MenuItem(QStringLiteral("辅助工具/记事本"))->trigger();
    QStringList expected;
    // The order must follow the two triggers above, calculator first, since the lists are compared
    // in order.
    for (const QString &program : {ui::DesktopCalculator(), ui::DesktopTextEditor()})
        if (!program.isEmpty())
            expected << program;
    QStringList started;
    for (const ui::ProgramStart &p : starts.Starts())
        started << p.program;
    EXPECT_EQ(started, expected);
}

TEST(AssetOpeners, StockProcedureTestButtonPostsThePlaceholderLine)
{
    FOR_EACH_BACKEND(dialect)
    {
        // Created inside the loop, so each backend gets its own database and the stock table holds
        // no row from the previous pass.
        SignedIn s(dialect);
        ASSERT_TRUE(s.ok()) << s.error().toStdString();
        StockProcedureTestWindow t;
        EXPECT_TRUE(t.windowTitle().isEmpty());
        EXPECT_EQ(t.size(), QSize(380, 250));
        ui::DialogRecorder boxes;
        // The window is never shown; click() works without that. Exactly one row must result, and
        // its text columns hold the words themselves: 公司编号 is the text 登录信息.公司.编号, not the 20001
        // that SignedIn put into the signed-in record.
        t.findChild<QPushButton *>(QStringLiteral("按钮1"))->click();
        // Four of the placeholder goods at price 0 in the placeholder warehouse.
        EXPECT_EQ(testsupport::QueryRows(MainConnection,
                                         QStringLiteral("SELECT 公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价 FROM 库存信息")),
                  QStringList{QStringLiteral("登录信息.公司.编号|仓库编号|某某商品.编号|某某商品.发票号|4|0")});
        EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastMessageText().toStdString();
    }
}
