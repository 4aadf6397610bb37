#pragma once
// The windows of each kind of stock document and the lists that name it:
// one row per kind, keyed by its code (the stored facts of a kind - name,
// numbering, tables, posting rules - are its row in database/documenttypes.h).
//
// Every list of kinds is made from these rows: the entry windows registered,
// the routes of the warehouse main window, the entry items of the asset main
// window's 仓库管理 and its tool bar 工具条2, the flow lists and menus, the
// document browser's groups and its 转出库单, the summary's criteria and the
// partner dealings. A row names each list it is on, with its caption and its
// position there; a list shows its rows by position. A new kind is its code
// and row in database/documenttypes.*, a row here, its entry and approval
// descriptions (entrykind.cpp, approvalwindow.cpp), and a schema version:
// the new database gets the wider CHECK and the 单据类型 row from the rows
// by itself, a database in use gets them from a migration step
// (database/schema.cpp: the row of 单据类型 in its neutral text; the CHECK
// in that version's own words per engine, PostgreSQL dropping and adding
// CK_库单信息_单据类型, SQLite rebuilding 库单信息 with its seven indexes and
// the view 待办工作 through SqliteTableRebuild) and kSchemaVersion raised.
// The first workstation to start the new program runs the step (once,
// under a lock); workstations still running the older program go on until
// they end (the older program started again is refused and offers the
// online update), which is why a step only adds. The lists as they are
// shown are pinned for the tests once, in tests/support/pinnedlists.h: the
// new kind goes there at the places its row gives it.

#include <QList>
#include <QString>

#include <span>
#include <vector>

class QWidget;
struct EntryKind;
namespace ui {
class WindowArgs;
}

// A kind's place on a list.
struct ListPlace {
    int position = 0;              // 1, 2, ... in the list; 0: not on it
    const char *caption = nullptr; // the list's text for it; null: the kind's name
};

// The lists of kinds that windows show as items.
enum class KindList {
    FlowBinding,       // 发起 (CB_单据类型) of the named-flow editor, before the in/out methods
    TypeFlowMenu,      // the items of 流程管理 in the warehouse main window ("入库单/采购入库单")
    AssetTypeFlowMenu, // the hidden items of 流程管理 in the asset main window
    Summary,           // 单据类型 (CB_单据类型) of the document summary's criteria
    IssueMenu,         // 转出库单 of the document lists: the outbound kinds the selected
                       // documents' lines go to
    // The entry items of 仓库管理 in the asset main window and the buttons of
    // its tool bar 工具条2. These lists hold the window's own items too (物品信息,
    // 查看库存, ...): a kind's position counts them (not the separators), and
    // the window keeps its own items at their positions.
    AssetWarehouseMenu,
    AssetWarehouseToolbar,
};

// A route of the warehouse main window to the entry window.
struct MenuRoute {
    int position = 0;                 // 0: no route
    const char *button = nullptr;     // the picture button's objectName; null: none
    const char *menuItem = nullptr;   // the menu item's objectName (its path); null: none. Under
                                      // 仓库管理/物品入库 or 物品出库 the item is made from it
    const char *permission = nullptr; // the code of "Access.list" the route checks
};

// How a stored document of the kind opens from a list.
enum class StoredView {
    None,           // it does not open
    ApprovalWindow, // its approval (or view) window, OpenApprovalWindow
    StocktakePrint, // the stocktake viewer (its print-out)
};

// The groups of the document browser. The numbers are the groups' own (the
// item data of the query dialog's CB_单据类型 and DocumentListCriteria.group).
enum class BrowserGroup : int {
    None = 0,
    In = 1,
    Out = 2,
    Assembly = 3,
    Transfer = 5,
    Stocktake = 6,
    GoodsCollection = 13,
    LossReport = 14,
};

// The documents 与{$合作伙伴}来往明细 lists.
enum class PartnerDealings { None, Purchases, Sales };

struct DocumentKind {
    int code = 0;
    const char *entryWindow = nullptr;           // the entry window's class name
    const EntryKind &(*entryKind)() = nullptr;   // its entry description; null: none (stocktake)
    QWidget *(*ownEntryWindow)(QWidget *parent, const ui::WindowArgs &args) = nullptr; // a class of its own; null: EntryWindow
    StoredView view = StoredView::None;
    bool opensFromInbox = false;  // the pending-work inbox opens its approval window
    bool typeFlowNamed = false;   // the flow window of the kind (流程管理 items) names it as 发起
    BrowserGroup browserGroup = BrowserGroup::None;
    PartnerDealings dealings = PartnerDealings::None;
    MenuRoute route;
    const char *assetPermission = nullptr; // the code the asset system checks before the entry
                                           // window opens; null: the route's
    ListPlace flowBinding;
    ListPlace typeFlowMenu;
    ListPlace assetTypeFlowMenu;
    ListPlace summary;
    ListPlace issueMenu;
    ListPlace assetWarehouseMenu;
    ListPlace assetWarehouseToolbar;
};

// A table of kinds' rows: one per kind, in ascending code order, each code
// once.
using DocumentKindTable = std::vector<DocumentKind>;

// The program's own rows: constant data, the same for the whole run.
const DocumentKindTable &BuiltInDocumentKinds();

// The table every list of kinds, route and window of a kind is made from:
// the program's own, unless another was handed to UseDocumentKinds.
const DocumentKindTable &DocumentKindsInUse();
// Every kind of that table, in code order.
std::span<const DocumentKind> DocumentKinds();
// The row of a code; null for a code no kind has.
const DocumentKind *FindDocumentKind(int code);
// The code "Access.list" gives the kind's entry window in a system
// (WarehouseSystem, AssetSystem); empty for none.
QString KindEntryPermission(const DocumentKind &kind, int system);

// Hands the program another table of rows to make its lists and windows of
// kinds from (a table of the caller's, which must outlive its use;
// BuiltInDocumentKinds() goes back to the program's own). Nothing of the
// table in use is changed. A table that is empty, whose codes do not ascend
// (a code twice among them), or that has a row whose code the kinds' stored
// facts in use (database/documenttypes.h, handed in first) lack is refused:
// false, and the table in use stays.
bool UseDocumentKinds(const DocumentKindTable &table);

// The items of a list, by position.
struct KindListItem {
    int code;
    QString caption;
    int position = 0; // its row's position on the list
};
QList<KindListItem> KindsOnList(KindList list);
// The kinds with a route of the warehouse main window, by position.
QList<const DocumentKind *> KindsWithRoutes();
// The codes of a browser group or of the partner dealings, in code order.
QList<int> KindsInBrowserGroup(BrowserGroup group);
QList<int> KindsInPartnerDealings(PartnerDealings dealings);
