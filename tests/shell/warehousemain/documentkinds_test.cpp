// The kinds of document are described once (the rows of database/
// documenttypes and documents/documentkinds): every list of kinds the
// program shows or queries holds exactly the kinds whose rows name that
// list, in the order their rows give - which is the order the lists have
// always had.

#include "assets/assetmainwindow.h"
#include "components/db/recordset.h"
#include "components/ui/windowregistry.h"
#include "database/documenttypes.h"
#include "documents/approvalwindow.h"
#include "documents/documentkinds.h"
#include "documents/documentwindows.h"
#include "documents/entrykind.h"
#include "documents/flowsettingswindows.h"
#include "documents/pendingwork.h"
#include "reports/documentqueries.h"
#include "reports/partnerdealings.h"
#include "reports/summaries.h"
#include "services/openers.h"
#include "services/permissions.h"
#include "shell/warehousemainwindow.h"
#include "tests/shell/warehousemain/warehousetest.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

using namespace warehousetest;

namespace {

using Items = std::vector<std::pair<int, QString>>; // code, caption ("" where the list shows none)

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

std::vector<int> Codes(const Items &items)
{
    std::vector<int> codes;
    for (const auto &item : items)
        codes.push_back(item.first);
    return codes;
}

// The rows that name a list, by their position there.
Items RowsOn(const std::function<int(const DocumentKind &)> &position,
             const std::function<QString(const DocumentKind &)> &caption)
{
    std::vector<std::pair<int, const DocumentKind *>> named;
    for (const DocumentKind &kind : DocumentKinds())
        if (position(kind) > 0)
            named.emplace_back(position(kind), &kind);
    std::stable_sort(named.begin(), named.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    Items items;
    for (const auto &[p, kind] : named)
        items.emplace_back(kind->code, caption(*kind));
    return items;
}

QString Caption(const ListPlace &place, int code)
{
    return place.caption ? U(place.caption) : FindDocumentType(code)->name;
}

QString NoCaption(const DocumentKind &) { return QString(); }

// The actions of a menu and its submenus in order, named by their path below it.
QList<QAction *> ActionsBelow(QMenu *menu)
{
    QList<QAction *> actions;
    for (QAction *a : menu->actions()) {
        if (a->menu())
            actions << ActionsBelow(a->menu());
        else if (!a->isSeparator())
            actions << a;
    }
    return actions;
}

QString PathBelow(QMenu *menu, QAction *action)
{
    return action->objectName().mid(menu->objectName().size() + 1);
}

// The code the flow route of an action hands to DocumentTypeFlowSettingsWindow.
int HandedFlowKind(Fixture &f, QAction *action)
{
    f.openings().clear();
    action->trigger();
    const DocumentTypeFlowArgs *args = f.openings().empty() ? nullptr : f.openings().back().args.find<DocumentTypeFlowArgs>();
    const int code = args ? args->documentType : -1;
    f.UnloadRecorded();
    return code;
}

// The kind whose entry window an action or button opened.
int OpenedEntryKind(Fixture &f)
{
    const QStringList opened = f.OpenedClasses();
    f.UnloadRecorded();
    if (opened.size() != 1)
        return -1;
    for (const DocumentKind &kind : DocumentKinds())
        if (U(kind.entryWindow) == opened.front())
            return kind.code;
    return -1;
}

// The codes of the stored documents a statement lists (its first column).
std::vector<int> ListedCodes(const QString &sql)
{
    db::Recordset rs;
    rs.ActiveConnection(&MainConnection);
    std::vector<int> codes;
    EXPECT_TRUE(rs.Open(sql)) << S(sql) << "\n" << S(MainConnection.ErrorDescription());
    for (; rs.State() == 1 && !rs.Eof(); rs.MoveNext())
        codes.push_back(rs.Fields(0).ToInt());
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

// A list as the program shows or queries it, beside what the rows say.
struct DerivedList {
    const char *name;
    std::vector<int> always;       // the order the list has always had
    std::function<Items()> shown;  // what the program shows, in its order
    std::function<Items()> named;  // the rows that name it, by position
};

} // namespace

TEST(DocumentKinds, EveryListHoldsTheKindsWhoseRowsNameItInTheirOrder)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    f.SetPermissions(AllRouteCodes());
    ui::DialogRecorder boxes;
    RegisterDocumentWindows();
    RegisterSummaryWindows();
    const QString employee = 登录信息.员工.编号;

    // One processed document of every kind, all of one partner and one
    // warehouse the user may see: each list query shows which kinds it takes.
    Exec(MainConnection, U("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80001', ?)"), {employee});
    for (const DocumentType &type : DocumentTypes())
        Exec(MainConnection,
             U("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 供应商编号, 操作时间, 用户时间, 单据类型, 状态, 现付金额, 记账) "
               "VALUES (?, ?, '80001', '150001', '2024-01-05 10:00:00', '2024-01-05', ?, 1, 0, 0)"),
             {QString(U("K") + QString::number(type.code)), employee, type.code});
    // Only the kinds in the flow editor's 发起 list (the in/out methods follow them).
    Exec(MainConnection, U("DELETE FROM 操作方式"));

    QStringList entryWindows, approvalWindows;
    for (const DocumentKind &kind : DocumentKinds()) {
        entryWindows << U(kind.entryWindow);
        if (!ApprovalWindowClass(kind.code).isEmpty())
            approvalWindows << ApprovalWindowClass(kind.code);
    }

    const auto comboItems = [](const char *window, const std::function<void()> &open) {
        open();
        Items items;
        QWidget *w = ui::LoadedWindow(U(window));
        auto *combo = w ? w->findChild<QComboBox *>(U("CB_单据类型")) : nullptr;
        EXPECT_TRUE(combo) << window;
        for (int i = 0; combo && i < combo->count(); ++i)
            items.emplace_back(combo->itemData(i).toInt(), combo->itemText(i));
        ui::UnloadWindow(U(window));
        return items;
    };
    const auto browserGroup = [](BrowserGroup group) {
        return [group] {
            Items items;
            for (int code : ListedCodes(DocumentListBase(int(group), DocumentState::Processed)))
                items.emplace_back(code, QString());
            return items;
        };
    };
    const auto groupRows = [](BrowserGroup group) {
        return [group] {
            return RowsOn([group](const DocumentKind &k) { return k.browserGroup == group ? k.code : 0; }, NoCaption);
        };
    };
    const auto dealings = [employee](int requestKind) {
        return [employee, requestKind] {
            PartnerDealingsRequest request;
            request.编号 = U("150001");
            request.kind = requestKind;
            request.start = U("2024-01-01");
            request.end = U("2024-01-31 23:59:59");
            Items items;
            for (int code : ListedCodes(PartnerDealingsQuery(request, employee)))
                items.emplace_back(code, QString());
            return items;
        };
    };
    const auto dealingRows = [](PartnerDealings which) {
        return [which] {
            return RowsOn([which](const DocumentKind &k) { return k.dealings == which ? k.code : 0; }, NoCaption);
        };
    };

    WarehouseMainWindow warehouse;
    AssetMainWindow assets;
    // The flow items of a main window's menu: their paths and the kind each hands over.
    const auto flowMenu = [&f](QMenu *menu) {
        Items items;
        EXPECT_TRUE(menu);
        f.Record({U("DocumentTypeFlowSettingsWindow")});
        for (QAction *a : menu ? ActionsBelow(menu) : QList<QAction *>())
            items.emplace_back(HandedFlowKind(f, a), PathBelow(menu, a));
        return items;
    };
    // The entry items of a submenu and the kind whose window each opens.
    const auto entryItems = [&f, &warehouse, &entryWindows](const char *menuName) {
        Items items;
        auto *menu = warehouse.findChild<QMenu *>(U(menuName));
        EXPECT_TRUE(menu) << menuName;
        f.Record(entryWindows);
        for (QAction *a : menu ? ActionsBelow(menu) : QList<QAction *>()) {
            f.openings().clear();
            a->trigger();
            items.emplace_back(OpenedEntryKind(f), a->text());
        }
        return items;
    };
    const auto entryRows = [](const char *menuName) {
        return [menuName] {
            const QString prefix = U(menuName) + u'/';
            Items items;
            for (const DocumentKind *kind : KindsWithRoutes())
                if (kind->route.menuItem && U(kind->route.menuItem).startsWith(prefix))
                    items.emplace_back(kind->code, U(kind->route.menuItem).mid(prefix.size()));
            return items;
        };
    };

    const std::vector<DerivedList> lists = {
        {"entry kinds", {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14},
         [] {
             Items items;
             for (const EntryKind *kind : EntryKinds())
                 items.emplace_back(kind->type, kind->windowClass);
             return items;
         },
         [] { return RowsOn([](const DocumentKind &k) { return k.entryKind ? k.code : 0; },
                            [](const DocumentKind &k) { return U(k.entryWindow); }); }},
        {"approval windows", {1, 2, 3, 5, 7, 8, 9, 10, 11, 12, 13, 14},
         [] {
             Items items;
             for (const DocumentKind &kind : DocumentKinds())
                 if (!ApprovalWindowClass(kind.code).isEmpty())
                     items.emplace_back(kind.code, QString());
             return items;
         },
         [] { return RowsOn([](const DocumentKind &k) { return k.view == StoredView::ApprovalWindow ? k.code : 0; },
                            NoCaption); }},
        {"inbox", {1, 2, 3, 5, 7, 8, 9, 10, 11, 12, 13},
         [&f, &approvalWindows] {
             f.Record(approvalWindows);
             Items items;
             for (const DocumentKind &kind : DocumentKinds()) {
                 f.openings().clear();
                 CurrentPendingDocumentOpener()(QString::number(kind.code), U("K1"));
                 if (!f.openings().empty())
                     items.emplace_back(kind.code, f.OpenedClasses().join(u','));
                 f.UnloadRecorded();
             }
             return items;
         },
         [] { return RowsOn([](const DocumentKind &k) { return k.opensFromInbox ? k.code : 0; },
                            [](const DocumentKind &k) { return ApprovalWindowClass(k.code); }); }},
        {"flow editor 发起", {7, 10, 9, 8, 11, 12, 3, 13, 5, 14},
         [&comboItems] { return comboItems("FlowSettingsWindow", [] { ui::OpenWindow(U("FlowSettingsWindow")); }); },
         [] { return RowsOn([](const DocumentKind &k) { return k.flowBinding.position; },
                            [](const DocumentKind &k) { return Caption(k.flowBinding, k.code); }); }},
        {"type flow window 发起", {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12},
         [] {
             Items items;
             for (const DocumentKind &kind : DocumentKinds()) {
                 DocumentTypeFlowSettingsWindow w(DocumentTypeFlowArgs{kind.code});
                 const QString shown = w.findChild<QLineEdit *>(U("Edit_发起"))->text();
                 if (!shown.isEmpty())
                     items.emplace_back(kind.code, shown);
             }
             return items;
         },
         [] { return RowsOn([](const DocumentKind &k) { return k.typeFlowNamed ? k.code : 0; },
                            [](const DocumentKind &k) { return FindDocumentType(k.code)->name; }); }},
        {"warehouse 流程管理", {7, 8, 11, 1, 9, 10, 12, 2, 3, 5, 13},
         [&] { return flowMenu(warehouse.findChild<QMenu *>(U("系统管理/流程管理"))); },
         [] { return RowsOn([](const DocumentKind &k) { return k.typeFlowMenu.position; },
                            [](const DocumentKind &k) { return Caption(k.typeFlowMenu, k.code); }); }},
        {"warehouse R流程管理", {7, 8, 11, 1, 9, 10, 12, 2, 3, 5, 13},
         [&] { return flowMenu(warehouse.Menu(U("R流程管理"))); },
         [] { return RowsOn([](const DocumentKind &k) { return k.typeFlowMenu.position; },
                            [](const DocumentKind &k) { return Caption(k.typeFlowMenu, k.code); }); }},
        {"asset 流程管理", {1, 2, 3, 4, 5},
         [&] { return flowMenu(assets.findChild<QMenu *>(U("系统管理/流程管理"))); },
         [] { return RowsOn([](const DocumentKind &k) { return k.assetTypeFlowMenu.position; },
                            [](const DocumentKind &k) { return Caption(k.assetTypeFlowMenu, k.code); }); }},
        {"仓库管理/物品入库", {7, 8, 11, 1}, [&] { return entryItems("仓库管理/物品入库"); },
         entryRows("仓库管理/物品入库")},
        {"仓库管理/物品出库", {9, 10, 12, 2}, [&] { return entryItems("仓库管理/物品出库"); },
         entryRows("仓库管理/物品出库")},
        {"summary criteria", {7, 10, 9, 8, 11, 12, 1, 2, 14, 5},
         [&comboItems] { return comboItems("DocumentSummaryWindow", [] { ui::OpenWindow(U("DocumentSummaryWindow")); }); },
         [] { return RowsOn([](const DocumentKind &k) { return k.summary.position; },
                            [](const DocumentKind &k) { return Caption(k.summary, k.code); }); }},
        {"browser 入库单据", {1, 7, 8, 11}, browserGroup(BrowserGroup::In), groupRows(BrowserGroup::In)},
        {"browser 出库单据", {2, 9, 10, 12}, browserGroup(BrowserGroup::Out), groupRows(BrowserGroup::Out)},
        {"browser 装拆单据", {3}, browserGroup(BrowserGroup::Assembly), groupRows(BrowserGroup::Assembly)},
        {"browser 调拨单据", {5}, browserGroup(BrowserGroup::Transfer), groupRows(BrowserGroup::Transfer)},
        {"browser 盘点单据", {6}, browserGroup(BrowserGroup::Stocktake), groupRows(BrowserGroup::Stocktake)},
        {"browser 申领单据", {13}, browserGroup(BrowserGroup::GoodsCollection),
         groupRows(BrowserGroup::GoodsCollection)},
        {"browser 报损单据", {14}, browserGroup(BrowserGroup::LossReport), groupRows(BrowserGroup::LossReport)},
        {"partner dealings 进货记录", {7, 10}, dealings(0), dealingRows(PartnerDealings::Purchases)},
        {"partner dealings 销售记录", {8, 9}, dealings(1), dealingRows(PartnerDealings::Sales)},
    };

    for (const DerivedList &list : lists) {
        SCOPED_TRACE(list.name);
        const Items named = list.named();
        EXPECT_EQ(Codes(named), list.always);
        const Items shown = list.shown();
        EXPECT_EQ(Codes(shown), Codes(named));
        EXPECT_EQ(shown, named);
    }
    // Every kind is in a browser group, but requisitions (kept apart).
    for (const DocumentKind &kind : DocumentKinds())
        EXPECT_EQ(kind.browserGroup == BrowserGroup::None, kind.code == DocumentCode::Requisition) << kind.code;
    EXPECT_TRUE(boxes.Messages().empty());
}

// Each kind's route of the warehouse main window (its picture button and
// menu item) opens the kind's entry window with the kind's code and refuses
// without it.
TEST(DocumentKinds, EachRouteOpensItsKindsEntryWindowWithItsCode)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    QStringList entryWindows;
    for (const DocumentKind &kind : DocumentKinds())
        entryWindows << U(kind.entryWindow);
    f.Record(entryWindows);
    WarehouseMainWindow window;
    ui::DialogRecorder boxes;
    std::vector<int> routed;
    for (const DocumentKind *kind : KindsWithRoutes()) {
        routed.push_back(kind->code);
        SCOPED_TRACE(kind->code);
        QStringList names;
        for (const char *name : {kind->route.button, kind->route.menuItem})
            if (name)
                names << U(name);
        EXPECT_FALSE(names.isEmpty());
        for (const QString &name : names) {
            SCOPED_TRACE(S(name));
            auto *action = window.findChild<QAction *>(name);
            auto *button = window.findChild<QAbstractButton *>(name);
            ASSERT_TRUE(action || button);
            const auto activate = [&] { action ? action->trigger() : button->click(); };

            f.SetPermissions(AllCodesExcept(U(kind->route.permission)));
            boxes.ExpectMessage(PermissionDeniedText(), ui::Answer::OK);
            activate();
            EXPECT_TRUE(f.OpenedClasses().isEmpty());

            f.SetPermissions({U(kind->route.permission)});
            activate();
            EXPECT_EQ(f.OpenedClasses(), QStringList{U(kind->entryWindow)});
            f.openings().clear();
            f.UnloadRecorded();
        }
    }
    // The routes in the order they have always been wired.
    EXPECT_EQ(routed, (std::vector<int>{7, 8, 11, 1, 9, 10, 12, 2, 5, 3, 6, 14, 13}));
    EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join(u'\n'));
}
