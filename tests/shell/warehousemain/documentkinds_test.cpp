// The kinds of document are described once (the rows of database/
// documenttypes and documents/documentkinds): every list of kinds the
// program shows or queries holds exactly the kinds whose rows name that
// list, in the order their rows give - which is the order the lists have
// always had (tests/support/pinnedlists.h). A kind made up here, in tables
// of the test's own, shows on every list its row names, at its place, and
// leaves the program's kinds as they were.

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
#include "reports/documentbrowser.h"
#include "reports/documentqueries.h"
#include "reports/partnerdealings.h"
#include "reports/summaries.h"
#include "services/openers.h"
#include "services/permissions.h"
#include "shell/warehousemainwindow.h"
#include "tests/shell/warehousemain/warehousetest.h"
#include "tests/support/kindtables.h"
#include "tests/support/pinnedlists.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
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

// A list as the program shows or queries it, beside what the rows say and
// what it has always shown.
struct DerivedList {
    const char *name;
    Items expected;                // the pinned list, with a made-up kind at its place
    bool captions;                 // the list shows the pinned captions
    std::function<Items()> shown;  // what the program shows, in its order
    std::function<Items()> named;  // the rows that name it, by position
};

// A pinned list as items (a caption "" where it pins none), separators and
// the window's own items left out.
Items PinnedItems(const pinned::List &list)
{
    Items items;
    for (const pinned::Item &item : list)
        if (item.code != 0)
            items.emplace_back(item.code, item.caption ? U(item.caption) : QString());
    return items;
}

// A made-up outbound kind like the sales, on every list of outbound kinds,
// written as documentkinds.h tells a new kind to be, under `code`.
EntryKind &GiftEntry()
{
    static EntryKind kind;
    return kind;
}

// The stored facts of the kind `like` under another code, name (its
// counter's too), number prefix and 方式.
DocumentType TypeLike(int like, int code, const char *name, const char *prefix, const char *method)
{
    DocumentType type = *FindDocumentType(like);
    type.code = code;
    type.name = U(name);
    type.prefix = U(prefix);
    type.counterName = U(name);
    type.lineCode = code;
    type.method = U(method);
    return type;
}

DocumentType GiftType(int code) { return TypeLike(DocumentCode::Sales, code, "赠送单", "ZSD", "赠送出库"); }

DocumentKind GiftRow(int code)
{
    GiftEntry() = SalesKind();
    GiftEntry().type = code;
    GiftEntry().windowClass = U("GiftStockOutWindow");
    GiftEntry().counterName = U("赠送单");
    GiftEntry().prefix = U("ZSD");
    GiftEntry().fixedMethod = U("赠送出库");
    return {.code = code,
            .entryWindow = "GiftStockOutWindow",
            .entryKind = []() -> const EntryKind & { return GiftEntry(); },
            .typeFlowNamed = true,
            .browserGroup = BrowserGroup::Out,
            .dealings = PartnerDealings::Sales,
            .route = {8, nullptr, "仓库管理/物品出库/赠送出库", "59"},
            .assetPermission = "30",
            .flowBinding = {11, "赠送出库"},
            .typeFlowMenu = {8, "出库单/赠送出库单"},
            .assetTypeFlowMenu = {6},
            .summary = {11, "赠送出库单"},
            .issueMenu = {4, "赠送出库"},
            .assetWarehouseMenu = {6, "赠送出库"},
            .assetWarehouseToolbar = {5, "赠送出库"}};
}

// The made-up kind in tables of the test's own, while the object lives:
// made before the fixture, so that its database takes the kind too.
struct AddedKind {
    const int code = testsupport::KindTables::NextCode();
    testsupport::KindTables tables{{GiftType(code)}, {GiftRow(code)}};
};

// `items` with the added kind after the item at `position` (counted without
// the separators); INT_MAX for the end, 0 when the row names no such list.
template <typename List, typename Item>
List WithAddedAt(List items, int position, const Item &item, const std::function<bool(const Item &)> &isSeparator)
{
    if (position <= 0)
        return items;
    size_t at = 0;
    for (int counted = 0; at < items.size() && counted < position; ++at)
        if (!isSeparator(items[at]))
            ++counted;
    items.insert(items.begin() + qsizetype(at), item);
    return items;
}

// The kinds of a pinned list with the added kind after the item at
// `position` (the window's own items counted, not the separators).
Items WithAdded(const pinned::List &list, const DocumentKind *added, int position, const QString &caption = {})
{
    if (!added || position <= 0)
        return PinnedItems(list);
    const pinned::List all = WithAddedAt<pinned::List, pinned::Item>(
        list, position, {added->code}, [](const pinned::Item &item) { return U(item.caption) == U("-"); });
    Items items;
    for (const pinned::Item &item : all)
        if (item.code == added->code)
            items.emplace_back(item.code, caption);
        else if (item.code != 0)
            items.emplace_back(item.code, item.caption ? U(item.caption) : QString());
    return items;
}

// A menu's or tool bar's items: "-" for a separator, else the caption and the objectName.
QStringList Layout(const QList<QAction *> &actions)
{
    QStringList items;
    for (QAction *a : actions)
        items << (a->isSeparator() ? U("-") : a->text() + u' ' + a->objectName());
    return items;
}

// A pinned menu in the same form, with the added kind at its place.
QStringList PinnedLayout(const pinned::List &list, const QString &prefix, const ListPlace *added)
{
    QStringList items;
    for (const pinned::Item &item : list)
        items << (U(item.caption) == U("-") ? U("-") : U(item.caption) + u' ' + prefix + U(item.caption));
    if (!added || added->position <= 0)
        return items;
    std::vector<QString> all(items.begin(), items.end());
    all = WithAddedAt<std::vector<QString>, QString>(all, added->position,
                                                     U(added->caption) + u' ' + prefix + U(added->caption),
                                                     [](const QString &item) { return item == U("-"); });
    return QStringList(all.begin(), all.end());
}

// The kinds' items of the asset main window's menu or tool bar: each item
// that is not one of the window's own, triggered, and the kind whose entry
// window it opened.
Items AssetKindItems(Fixture &f, const QList<QAction *> &actions, const pinned::List &pinnedList)
{
    QStringList own;
    for (const pinned::Item &item : pinnedList)
        if (item.code == 0)
            own << U(item.caption);
    Items items;
    for (QAction *a : actions) {
        if (a->isSeparator() || own.contains(a->text()))
            continue;
        f.openings().clear();
        a->trigger();
        items.emplace_back(OpenedEntryKind(f), a->text());
    }
    return items;
}

// Every list of kinds against the rows that name it and against the pinned
// list (with `added`, a made-up kind, at the place its row gives it).
void CheckEveryList(Fixture &f, const DocumentKind *added)
{
    f.SetPermissions(AllRouteCodes());
    ui::DialogRecorder boxes;
    RegisterDocumentWindows();
    RegisterSummaryWindows();
    RegisterDocumentQueryWindows();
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
    DocumentListCriteria criteria;
    criteria.start = QDate(2024, 1, 1);
    criteria.end = QDate(2024, 1, 31);
    ui::OpenWindow(U("DocumentBrowserWindow"), ui::OpenMode::Modeless, nullptr, criteria);
    QWidget *browser = ui::LoadedWindow(U("DocumentBrowserWindow"));
    EXPECT_TRUE(browser);
    // The flow items of a main window's menu: their paths and the kind each hands over.
    const auto flowMenu = [&f](QMenu *menu) {
        Items items;
        EXPECT_TRUE(menu);
        f.Record({U("DocumentTypeFlowSettingsWindow")});
        for (QAction *a : menu ? ActionsBelow(menu) : QList<QAction *>())
            items.emplace_back(HandedFlowKind(f, a), PathBelow(menu, a));
        return items;
    };
    // The entry items of a menu and the kind whose window each opens.
    const auto entryItems = [&f, &entryWindows](QMenu *menu) {
        Items items;
        EXPECT_TRUE(menu);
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
    // The items of 物品入库 or 物品出库 as the pinned routes have them.
    const auto pinnedEntryItems = [](const char *menuName) {
        const QString prefix = U(menuName) + u'/';
        pinned::List list;
        for (const pinned::Route &r : pinned::kWarehouseRoutes)
            if (r.menuItem && U(r.menuItem).startsWith(prefix))
                list.push_back({r.code, r.menuItem + prefix.toUtf8().size()});
        return list;
    };
    // Where the added kind stands on a list: its row's position there, or the
    // end of a list in code order (INT_MAX); 0 when its row names no such list.
    const auto at = [added](const std::function<int(const DocumentKind &)> &position) {
        return added ? position(*added) : 0;
    };
    const auto inCodeOrder = [](bool named) { return named ? INT_MAX : 0; };
    const auto caption = [added](const ListPlace DocumentKind::*place) {
        return added ? Caption(added->*place, added->code) : QString();
    };
    const auto entryCaption = [added](const char *menuName) {
        const QString prefix = U(menuName) + u'/';
        return added && added->route.menuItem ? U(added->route.menuItem).mid(prefix.size()) : QString();
    };
    // Its place in 物品入库 or 物品出库: after the kinds there whose routes come first.
    const auto entryPosition = [added](const char *menuName) {
        if (!added || !added->route.menuItem || !U(added->route.menuItem).startsWith(U(menuName) + u'/'))
            return 0;
        int position = 0;
        for (const DocumentKind *kind : KindsWithRoutes())
            if (kind != added && kind->route.menuItem && U(kind->route.menuItem).startsWith(U(menuName) + u'/')
                && kind->route.position <= added->route.position)
                ++position;
        return position;
    };

    const std::vector<DerivedList> lists = {
        {"entry kinds", WithAdded(pinned::kEntryKinds, added, at([&](const DocumentKind &k) { return inCodeOrder(k.entryKind); })),
         false,
         [] {
             Items items;
             for (const EntryKind *kind : EntryKinds())
                 items.emplace_back(kind->type, kind->windowClass);
             return items;
         },
         [] { return RowsOn([](const DocumentKind &k) { return k.entryKind ? k.code : 0; },
                            [](const DocumentKind &k) { return U(k.entryWindow); }); }},
        {"approval windows",
         WithAdded(pinned::kApprovalWindows, added,
                   at([&](const DocumentKind &k) { return inCodeOrder(k.view == StoredView::ApprovalWindow); })),
         false,
         [] {
             Items items;
             for (const DocumentKind &kind : DocumentKinds())
                 if (!ApprovalWindowClass(kind.code).isEmpty())
                     items.emplace_back(kind.code, QString());
             return items;
         },
         [] { return RowsOn([](const DocumentKind &k) { return k.view == StoredView::ApprovalWindow ? k.code : 0; },
                            NoCaption); }},
        {"inbox", WithAdded(pinned::kInbox, added, at([&](const DocumentKind &k) { return inCodeOrder(k.opensFromInbox); })),
         false,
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
        {"flow editor 发起",
         WithAdded(pinned::kFlowBinding, added, at([](const DocumentKind &k) { return k.flowBinding.position; }),
                   caption(&DocumentKind::flowBinding)),
         true,
         [&comboItems] { return comboItems("FlowSettingsWindow", [] { ui::OpenWindow(U("FlowSettingsWindow")); }); },
         [] { return RowsOn([](const DocumentKind &k) { return k.flowBinding.position; },
                            [](const DocumentKind &k) { return Caption(k.flowBinding, k.code); }); }},
        {"type flow window 发起",
         WithAdded(pinned::kTypeFlowNamed, added, at([&](const DocumentKind &k) { return inCodeOrder(k.typeFlowNamed); })),
         false,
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
        {"warehouse 流程管理",
         WithAdded(pinned::kWarehouseFlowMenu, added, at([](const DocumentKind &k) { return k.typeFlowMenu.position; }),
                   caption(&DocumentKind::typeFlowMenu)),
         true, [&] { return flowMenu(warehouse.findChild<QMenu *>(U("系统管理/流程管理"))); },
         [] { return RowsOn([](const DocumentKind &k) { return k.typeFlowMenu.position; },
                            [](const DocumentKind &k) { return Caption(k.typeFlowMenu, k.code); }); }},
        {"warehouse R流程管理",
         WithAdded(pinned::kWarehouseFlowMenu, added, at([](const DocumentKind &k) { return k.typeFlowMenu.position; }),
                   caption(&DocumentKind::typeFlowMenu)),
         true, [&] { return flowMenu(warehouse.Menu(U("R流程管理"))); },
         [] { return RowsOn([](const DocumentKind &k) { return k.typeFlowMenu.position; },
                            [](const DocumentKind &k) { return Caption(k.typeFlowMenu, k.code); }); }},
        {"asset 流程管理",
         WithAdded(pinned::kAssetFlowMenu, added,
                   at([](const DocumentKind &k) { return k.assetTypeFlowMenu.position; }),
                   caption(&DocumentKind::assetTypeFlowMenu)),
         true, [&] { return flowMenu(assets.findChild<QMenu *>(U("系统管理/流程管理"))); },
         [] { return RowsOn([](const DocumentKind &k) { return k.assetTypeFlowMenu.position; },
                            [](const DocumentKind &k) { return Caption(k.assetTypeFlowMenu, k.code); }); }},
        {"仓库管理/物品入库",
         WithAdded(pinnedEntryItems("仓库管理/物品入库"), added, entryPosition("仓库管理/物品入库"),
                   entryCaption("仓库管理/物品入库")),
         true, [&] { return entryItems(warehouse.findChild<QMenu *>(U("仓库管理/物品入库"))); },
         entryRows("仓库管理/物品入库")},
        {"仓库管理/物品出库",
         WithAdded(pinnedEntryItems("仓库管理/物品出库"), added, entryPosition("仓库管理/物品出库"),
                   entryCaption("仓库管理/物品出库")),
         true, [&] { return entryItems(warehouse.findChild<QMenu *>(U("仓库管理/物品出库"))); },
         entryRows("仓库管理/物品出库")},
        {"summary criteria",
         WithAdded(pinned::kSummary, added, at([](const DocumentKind &k) { return k.summary.position; }),
                   caption(&DocumentKind::summary)),
         true,
         [&comboItems] { return comboItems("DocumentSummaryWindow", [] { ui::OpenWindow(U("DocumentSummaryWindow")); }); },
         [] { return RowsOn([](const DocumentKind &k) { return k.summary.position; },
                            [](const DocumentKind &k) { return Caption(k.summary, k.code); }); }},
        {"browser 转出库单",
         WithAdded(pinned::kIssueMenu, added, at([](const DocumentKind &k) { return k.issueMenu.position; }),
                   caption(&DocumentKind::issueMenu)),
         true, [&] { return entryItems(browser ? browser->findChild<QMenu *>(U("Menu_转出库单")) : nullptr); },
         [] { return RowsOn([](const DocumentKind &k) { return k.issueMenu.position; },
                            [](const DocumentKind &k) { return Caption(k.issueMenu, k.code); }); }},
        {"asset 仓库管理",
         WithAdded(pinned::kAssetWarehouseMenu, added,
                   at([](const DocumentKind &k) { return k.assetWarehouseMenu.position; }),
                   caption(&DocumentKind::assetWarehouseMenu)),
         true,
         [&] {
             f.Record(entryWindows);
             QMenu *menu = assets.findChild<QMenu *>(U("仓库管理"));
             EXPECT_TRUE(menu);
             return menu ? AssetKindItems(f, menu->actions(), pinned::kAssetWarehouseMenu) : Items();
         },
         [] { return RowsOn([](const DocumentKind &k) { return k.assetWarehouseMenu.position; },
                            [](const DocumentKind &k) { return Caption(k.assetWarehouseMenu, k.code); }); }},
        {"asset 工具条2",
         WithAdded(pinned::kAssetWarehouseToolbar, added,
                   at([](const DocumentKind &k) { return k.assetWarehouseToolbar.position; }),
                   caption(&DocumentKind::assetWarehouseToolbar)),
         true,
         [&] {
             f.Record(entryWindows);
             return AssetKindItems(f, assets.Toolbar2()->actions(), pinned::kAssetWarehouseToolbar);
         },
         [] { return RowsOn([](const DocumentKind &k) { return k.assetWarehouseToolbar.position; },
                            [](const DocumentKind &k) { return Caption(k.assetWarehouseToolbar, k.code); }); }},
        {"browser 入库单据", WithAdded(pinned::kBrowserIn, added, at([&](const DocumentKind &k) { return inCodeOrder(k.browserGroup == BrowserGroup::In); })),
         false, browserGroup(BrowserGroup::In), groupRows(BrowserGroup::In)},
        {"browser 出库单据", WithAdded(pinned::kBrowserOut, added, at([&](const DocumentKind &k) { return inCodeOrder(k.browserGroup == BrowserGroup::Out); })),
         false, browserGroup(BrowserGroup::Out), groupRows(BrowserGroup::Out)},
        {"browser 装拆单据", WithAdded(pinned::kBrowserAssembly, added, at([&](const DocumentKind &k) { return inCodeOrder(k.browserGroup == BrowserGroup::Assembly); })),
         false, browserGroup(BrowserGroup::Assembly), groupRows(BrowserGroup::Assembly)},
        {"browser 调拨单据", WithAdded(pinned::kBrowserTransfer, added, at([&](const DocumentKind &k) { return inCodeOrder(k.browserGroup == BrowserGroup::Transfer); })),
         false, browserGroup(BrowserGroup::Transfer), groupRows(BrowserGroup::Transfer)},
        {"browser 盘点单据", WithAdded(pinned::kBrowserStocktake, added, at([&](const DocumentKind &k) { return inCodeOrder(k.browserGroup == BrowserGroup::Stocktake); })),
         false, browserGroup(BrowserGroup::Stocktake), groupRows(BrowserGroup::Stocktake)},
        {"browser 申领单据", WithAdded(pinned::kBrowserGoodsCollection, added, at([&](const DocumentKind &k) { return inCodeOrder(k.browserGroup == BrowserGroup::GoodsCollection); })),
         false, browserGroup(BrowserGroup::GoodsCollection), groupRows(BrowserGroup::GoodsCollection)},
        {"browser 报损单据", WithAdded(pinned::kBrowserLossReport, added, at([&](const DocumentKind &k) { return inCodeOrder(k.browserGroup == BrowserGroup::LossReport); })),
         false, browserGroup(BrowserGroup::LossReport), groupRows(BrowserGroup::LossReport)},
        {"partner dealings 进货记录", WithAdded(pinned::kDealingsPurchases, added, at([&](const DocumentKind &k) { return inCodeOrder(k.dealings == PartnerDealings::Purchases); })),
         false, dealings(0), dealingRows(PartnerDealings::Purchases)},
        {"partner dealings 销售记录", WithAdded(pinned::kDealingsSales, added, at([&](const DocumentKind &k) { return inCodeOrder(k.dealings == PartnerDealings::Sales); })),
         false, dealings(1), dealingRows(PartnerDealings::Sales)},
    };

    for (const DerivedList &list : lists) {
        SCOPED_TRACE(list.name);
        const Items named = list.named();
        EXPECT_EQ(Codes(named), Codes(list.expected));
        const Items shown = list.shown();
        EXPECT_EQ(Codes(shown), Codes(named));
        EXPECT_EQ(shown, named);
        if (list.captions)
            EXPECT_EQ(shown, list.expected);
        f.UnloadRecorded();
    }
    // The asset main window's menu and tool bar whole: the window's own items
    // and separators where they have always been, the kinds among them.
    EXPECT_EQ(Layout(assets.findChild<QMenu *>(U("仓库管理"))->actions()),
              PinnedLayout(pinned::kAssetWarehouseMenu, U("仓库管理/"), added ? &added->assetWarehouseMenu : nullptr));
    EXPECT_EQ(Layout(assets.Toolbar2()->actions()),
              PinnedLayout(pinned::kAssetWarehouseToolbar, U("工具条2/"), added ? &added->assetWarehouseToolbar : nullptr));
    // Every kind is in a browser group, but requisitions (kept apart).
    for (const DocumentKind &kind : DocumentKinds())
        EXPECT_EQ(kind.browserGroup == BrowserGroup::None, kind.code == DocumentCode::Requisition) << kind.code;
    ui::UnloadWindow(U("DocumentBrowserWindow"));
    EXPECT_TRUE(boxes.Messages().empty()) << S(boxes.LastMessageText());
}

} // namespace

TEST(DocumentKinds, EveryListHoldsTheKindsWhoseRowsNameItInTheirOrder)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        CheckEveryList(f, nullptr);
    }
}

// A kind after the program's own, its rows added as documentkinds.h tells:
// every list its row names holds it at its place, the others are as they
// were; the routes of the asset main window and of 转出库单 open its entry
// window under the right its row gives each system, and refuse without it.
TEST(DocumentKinds, AnAddedKindIsOnEveryListItsRowNames)
{
    const AddedKind added;
    ASSERT_TRUE(added.tables.ok());
    ASSERT_EQ(DocumentKinds().back().code, added.code);
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        CheckEveryList(f, FindDocumentKind(added.code));
    }

    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    f.Record({U("GiftStockOutWindow")});
    RegisterDocumentQueryWindows();
    ui::DialogRecorder boxes;
    AssetMainWindow assets;
    DocumentListCriteria criteria;
    ui::OpenWindow(U("DocumentBrowserWindow"), ui::OpenMode::Modeless, nullptr, criteria);
    QWidget *browser = ui::LoadedWindow(U("DocumentBrowserWindow"));
    ASSERT_TRUE(browser);
    const int mode = SystemMode;
    struct Road {
        QAction *action;
        int system;
        const char *right;
    };
    const Road roads[] = {
        {assets.MenuItem(U("仓库管理/赠送出库")), AssetSystem, "30"},
        {assets.findChild<QAction *>(U("工具条2/赠送出库")), AssetSystem, "30"},
        {browser->findChild<QAction *>(U("Menu_赠送出库")), WarehouseSystem, "59"},
        {browser->findChild<QAction *>(U("Menu_赠送出库")), AssetSystem, "30"},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(S(road.action ? road.action->objectName() : U("?")) + " " + std::to_string(road.system));
        ASSERT_TRUE(road.action);
        SystemMode = road.system;
        f.SetPermissions(AllCodesExcept(U(road.right)));
        boxes.ExpectMessage(PermissionDeniedText(), ui::Answer::OK);
        road.action->trigger();
        EXPECT_TRUE(f.OpenedClasses().isEmpty());

        f.SetPermissions({U(road.right)});
        road.action->trigger();
        EXPECT_EQ(f.OpenedClasses(), QStringList{U("GiftStockOutWindow")});
        f.openings().clear();
        f.UnloadRecorded();
    }
    SystemMode = mode;
    ui::UnloadWindow(U("DocumentBrowserWindow"));
    EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join(u'\n'));
}

namespace {

// A kind as the program may get it one day: an inbound kind of its own
// (goods processed outside and taken in), on the summary's criteria, the
// flow editor's 发起 and the browser's 入库单据.
DocumentType OutsourcedType(int code)
{
    DocumentType type = TypeLike(DocumentCode::ProductionStockIn, code, "委外入库单", "WWD", "委外入库");
    type.batch = StoredBatch::Line;
    return type;
}

DocumentKind OutsourcedRow(int code)
{
    DocumentKind row = *FindDocumentKind(DocumentCode::ProductionStockIn);
    row.code = code;
    row.entryWindow = "OutsourcedStockInWindow";
    row.entryKind = nullptr;
    row.route = {};
    row.typeFlowMenu = {};
    row.flowBinding = {11, "委外入库"};
    row.summary = {11, "委外入库单"};
    return row;
}

QStringList Listed(KindList list)
{
    QStringList items;
    for (const KindListItem &item : KindsOnList(list))
        items << QString::number(item.code) + u' ' + item.caption;
    return items;
}

std::vector<int> TypeCodes()
{
    std::vector<int> codes;
    for (const DocumentType &type : DocumentTypes())
        codes.push_back(type.code);
    return codes;
}

} // namespace

// The program with a real kind after its fourteen (as a later version may
// have it) and a test's made-up kind on top: the made-up kind takes the
// next code, never the real one's; a table giving it the real one's code is
// refused in every build; and when the made-up kind goes, the real kind is
// there as it was (its rows used to be deleted with the made-up kind's, for
// the rest of the run), on every list and in a new database on both
// engines. At the end the program reads its own tables again, unchanged.
TEST(DocumentKinds, AMadeUpKindLeavesARealKindOfTheNextCodeAlone)
{
    const std::vector<int> own = TypeCodes();
    const int real = testsupport::KindTables::NextCode();
    {
        testsupport::KindTables program({OutsourcedType(real)}, {OutsourcedRow(real)});
        ASSERT_TRUE(program.ok());
        const QStringList summary = Listed(KindList::Summary);
        const QStringList binding = Listed(KindList::FlowBinding);
        const QString check = DocumentTypeCheck();
        EXPECT_EQ(check, QStringLiteral("单据类型 BETWEEN 1 AND %1").arg(real));
        EXPECT_EQ(summary.back(), QString::number(real) + U(" 委外入库单"));

        const int made = testsupport::KindTables::NextCode();
        EXPECT_EQ(made, real + 1);
        {
            DocumentTypeTable types = DocumentTypesInUse();
            types.push_back(GiftType(real));
            EXPECT_FALSE(UseDocumentTypes(types));
            DocumentKindTable kinds = DocumentKindsInUse();
            kinds.push_back(GiftRow(real));
            EXPECT_FALSE(UseDocumentKinds(kinds));
            DocumentKindTable noFacts = DocumentKindsInUse();
            noFacts.push_back(GiftRow(made));
            EXPECT_FALSE(UseDocumentKinds(noFacts));
            EXPECT_EQ(FindDocumentType(real)->name, U("委外入库单"));
            EXPECT_EQ(FindDocumentKind(made), nullptr);
        }
        {
            testsupport::KindTables added({GiftType(made)}, {GiftRow(made)});
            ASSERT_TRUE(added.ok());
            EXPECT_EQ(FindDocumentType(real)->name, U("委外入库单"));
            EXPECT_EQ(FindDocumentType(made)->name, U("赠送单"));
            EXPECT_EQ(U(FindDocumentKind(real)->entryWindow), U("OutsourcedStockInWindow"));
            EXPECT_EQ(U(FindDocumentKind(made)->entryWindow), U("GiftStockOutWindow"));
            EXPECT_EQ(Listed(KindList::Summary), summary + QStringList{QString::number(made) + U(" 赠送出库单")});
            EXPECT_EQ(KindsInBrowserGroup(BrowserGroup::In).back(), real);
            EXPECT_EQ(KindsInBrowserGroup(BrowserGroup::Out).back(), made);
            EXPECT_EQ(DocumentTypeCheck(), QStringLiteral("单据类型 BETWEEN 1 AND %1").arg(made));
            // A new database takes both kinds: their rows of 单据类型, and
            // documents of both stored.
            FOR_EACH_BACKEND(dialect)
            {
                testsupport::TestDatabase t(dialect);
                ASSERT_TRUE(t.ok()) << S(t.error());
                db::Connection &c = t.connection();
                EXPECT_EQ(testsupport::QueryRows(c, QStringLiteral("SELECT 编号, 名称 FROM 单据类型 WHERE 编号 >= %1 "
                                                                   "ORDER BY 编号").arg(real)),
                          (QStringList{QString::number(real) + U("|委外入库单"), QString::number(made) + U("|赠送单")}));
                for (const int code : {real, made})
                    EXPECT_TRUE(c.ExecNative(U("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, 单据类型, 状态) "
                                               "VALUES (?, '1', '80001', '2024-01-05 10:00:00', '2024-01-05', ?, 0)"),
                                             {QString(U("K") + QString::number(code)), code}))
                        << code << " " << S(c.ErrorDescription());
                EXPECT_FALSE(c.ExecNative(U("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, 单据类型, 状态) "
                                            "VALUES ('K0', '1', '80001', '2024-01-05 10:00:00', '2024-01-05', ?, 0)"),
                                          {made + 1}));
            }
        }
        // The made-up kind is gone; the real one is where it was.
        EXPECT_EQ(FindDocumentType(made), nullptr);
        EXPECT_EQ(FindDocumentKind(made), nullptr);
        ASSERT_NE(FindDocumentType(real), nullptr);
        EXPECT_EQ(FindDocumentType(real)->name, U("委外入库单"));
        ASSERT_NE(FindDocumentKind(real), nullptr);
        EXPECT_EQ(U(FindDocumentKind(real)->entryWindow), U("OutsourcedStockInWindow"));
        EXPECT_EQ(Listed(KindList::Summary), summary);
        EXPECT_EQ(Listed(KindList::FlowBinding), binding);
        EXPECT_EQ(DocumentTypeCheck(), check);
    }
    EXPECT_EQ(&DocumentTypesInUse(), &BuiltInDocumentTypes());
    EXPECT_EQ(&DocumentKindsInUse(), &BuiltInDocumentKinds());
    EXPECT_EQ(TypeCodes(), own);
    std::vector<int> pinnedCodes;
    for (const pinned::Kind &kind : pinned::kKinds)
        pinnedCodes.push_back(kind.code);
    EXPECT_EQ(own, pinnedCodes);
}

// Each kind's route of the warehouse main window (its picture button and
// menu item) opens the kind's entry window with the kind's code and refuses
// without it; the routes are the pinned ones, in the order they have always
// been wired.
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
    QStringList routed, pinnedRoutes;
    for (const DocumentKind *kind : KindsWithRoutes()) {
        SCOPED_TRACE(kind->code);
        QStringList names;
        for (const char *name : {kind->route.button, kind->route.menuItem})
            if (name)
                names << U(name);
        EXPECT_FALSE(names.isEmpty());
        routed << QString::number(kind->code) + u' ' + names.join(u' ') + u' ' + U(kind->route.permission);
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
    for (const pinned::Route &r : pinned::kWarehouseRoutes) {
        QStringList names;
        for (const char *name : {r.button, r.menuItem})
            if (name)
                names << U(name);
        pinnedRoutes << QString::number(r.code) + u' ' + names.join(u' ') + u' ' + U(r.right);
    }
    EXPECT_EQ(routed, pinnedRoutes);
    EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join(u'\n'));
}

// The asset main window's road as a user takes it: 仓库管理 › an entry item
// opens the kind's own entry window (not a stand-in) with the asset
// system's right for it, and the window shows the kind's caption.
TEST(DocumentKinds, AssetWarehouseMenuOpensTheKindsEntryWindows)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    RegisterDocumentWindows();
    ui::DialogRecorder boxes;
    AssetMainWindow assets;
    const QList<KindListItem> items = KindsOnList(KindList::AssetWarehouseMenu);
    ASSERT_FALSE(items.isEmpty());
    for (const KindListItem &item : items) {
        SCOPED_TRACE(S(item.caption));
        const DocumentKind *kind = FindDocumentKind(item.code);
        ASSERT_TRUE(kind);
        QAction *action = assets.MenuItem(U("仓库管理/") + item.caption);
        ASSERT_TRUE(action);
        f.SetPermissions({KindEntryPermission(*kind, AssetSystem)});
        action->trigger();
        QWidget *window = ui::LoadedWindow(U(kind->entryWindow));
        ASSERT_TRUE(window);
        EXPECT_FALSE(dynamic_cast<testsupport::RecordingWindow *>(window));
        if (const EntryKind *entry = FindEntryKind(kind->code))
            EXPECT_EQ(window->windowTitle(), entry->caption);
        ui::UnloadWindow(U(kind->entryWindow));
    }
    EXPECT_TRUE(boxes.Messages().empty()) << S(boxes.LastMessageText());
}
