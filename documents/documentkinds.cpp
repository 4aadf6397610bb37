/*
 * Keeps one row per kind of stock document and answers from those rows which kinds stand on a
 * list, have a route or belong to a group. The rows sit in one shared table object, made on first
 * use; each query asks it for the table in use, so a table accepted by UseDocumentKinds takes
 * effect at the next query. Queries by list or route filter the rows and sort by position, while
 * the group and dealings queries keep the table's own order. Pointers and spans handed out refer
 * into the table; codes and captions are copied out.
 */
#include "documents/documentkinds.h"

#include "components/base/tableinuse.h"
#include "components/ui/windowargs.h"
#include "database/documenttypes.h"
#include "documents/entrykind.h"
#include "documents/stockinwindow.h"
#include "documents/stockoutwindow.h"
#include "documents/stocktakewindow.h"
#include "services/loginrecord.h"

#include <algorithm>

namespace {

namespace K = DocumentCode;
using V = StoredView;
using G = BrowserGroup;
using D = PartnerDealings;

// Rows must stand in ascending code order, so a new one goes in at its code's place and not simply
// at the end. Members left out keep their defaults: position 0 keeps a kind off a list, and a null
// pointer means the kind has no such function or text. An entryKind is stored as a function and
// not called here, because building a description looks up its row through Kinds(), which is still
// being set up while this runs.
DocumentKindTable BuiltInRows()
{
    return {
    {.code = K::StockIn,
     .entryWindow = "StockInWindow",
     .entryKind = &StockInKind,
     .ownEntryWindow = [](QWidget *parent, const ui::WindowArgs &args) -> QWidget * {
         // The lambda captures nothing, so it converts to the plain function pointer that the row
         // holds. The arguments are unpacked here because the window takes EntryArgs and not the
         // general WindowArgs.
         return new StockInWindow(args.get<EntryArgs>(), parent);
     },
     .view = V::ApprovalWindow,
     .opensFromInbox = true,
     .typeFlowNamed = true,
     .browserGroup = G::In,
     .route = {4, "超级按钮5", "仓库管理/物品入库/其它入库", "55"},
     .assetPermission = "29",
     .typeFlowMenu = {4, "入库单/其它入库单"},
     .assetTypeFlowMenu = {1},
     .summary = {7, "其它入库单"},
     .assetWarehouseMenu = {2, "物品入库"},
     .assetWarehouseToolbar = {1, "物品入库"}},
    {.code = K::StockOut,
     .entryWindow = "StockOutWindow",
     .entryKind = &StockOutKind,
     .ownEntryWindow = [](QWidget *parent, const ui::WindowArgs &args) -> QWidget * {
         return new StockOutWindow(args.get<EntryArgs>(), parent);
     },
     .view = V::ApprovalWindow,
     .opensFromInbox = true,
     .typeFlowNamed = true,
     .browserGroup = G::Out,
     .route = {8, "超级按钮27", "仓库管理/物品出库/其它出库", "59"},
     .assetPermission = "30",
     .typeFlowMenu = {8, "出库单/其它出库单"},
     .assetTypeFlowMenu = {2},
     .summary = {8, "其它出库单"},
     .issueMenu = {4, "其它出库"},
     .assetWarehouseMenu = {3, "物品出库"},
     .assetWarehouseToolbar = {2, "物品出库"}},
    {.code = K::Assembly,
     .entryWindow = "AssemblyWindow",
     .entryKind = &AssemblyKind,
     .view = V::ApprovalWindow,
     .opensFromInbox = true,
     .typeFlowNamed = true,
     .browserGroup = G::Assembly,
     .route = {10, "超级按钮28", "仓库管理/物品装拆", "32"},
     .flowBinding = {7, "物品装拆"},
     .typeFlowMenu = {9, "装拆单"},
     .assetTypeFlowMenu = {3},
     .assetWarehouseMenu = {5, "物品装拆"},
     .assetWarehouseToolbar = {4, "物品装拆"}},
    // Requisitions are kept apart (申领单据): no list opens them. Only the
    // asset system has a route to their entry window.
    {.code = K::Requisition,
     .entryWindow = "RequisitionWindow",
     .entryKind = &RequisitionKind,
     .typeFlowNamed = true,
     .assetPermission = "31",
     .assetTypeFlowMenu = {4},
     .assetWarehouseMenu = {4, "物品申领"},
     .assetWarehouseToolbar = {3, "物品申领"}},
    {.code = K::Transfer,
     .entryWindow = "TransferWindow",
     .entryKind = &TransferKind,
     .view = V::ApprovalWindow,
     .opensFromInbox = true,
     .typeFlowNamed = true,
     .browserGroup = G::Transfer,
     .route = {9, "超级按钮24", "仓库管理/物品调拨", "33"},
     .flowBinding = {9, "物品调拨"},
     .typeFlowMenu = {10, "调拨单"},
     .assetTypeFlowMenu = {5},
     .summary = {10, "物品调拨单"},
     .assetWarehouseMenu = {6, "物品调拨"},
     .assetWarehouseToolbar = {5, "物品调拨"}},
    {.code = K::Stocktake,
     .entryWindow = "StocktakeWindow",
     .ownEntryWindow = [](QWidget *parent, const ui::WindowArgs &) -> QWidget * { return new StocktakeWindow(parent); },
     .view = V::StocktakePrint,
     .browserGroup = G::Stocktake,
     .route = {11, "超级按钮29", "仓库管理/仓库盘点", "36"},
     .assetWarehouseMenu = {8, "仓库盘点"},
     .assetWarehouseToolbar = {8, "仓库盘点"}},
    {.code = K::Purchase,
     .entryWindow = "PurchaseStockInWindow",
     .entryKind = &PurchaseKind,
     .view = V::ApprovalWindow,
     .opensFromInbox = true,
     .typeFlowNamed = true,
     .browserGroup = G::In,
     .dealings = D::Purchases,
     .route = {1, "超级按钮2", "仓库管理/物品入库/采购入库", "52"},
     .flowBinding = {1, "采购入库"},
     .typeFlowMenu = {1, "入库单/采购入库单"},
     .summary = {1, "采购入库单"}},
    {.code = K::SalesReturn,
     .entryWindow = "SalesReturnWindow",
     .entryKind = &SalesReturnKind,
     .view = V::ApprovalWindow,
     .opensFromInbox = true,
     .typeFlowNamed = true,
     .browserGroup = G::In,
     .dealings = D::Sales,
     .route = {2, "超级按钮3", "仓库管理/物品入库/销售退货", "53"},
     .flowBinding = {4, "销售退货"},
     .typeFlowMenu = {2, "入库单/销售退货单"},
     .summary = {4, "销售退货单"}},
    {.code = K::Sales,
     .entryWindow = "SalesStockOutWindow",
     .entryKind = &SalesKind,
     .view = V::ApprovalWindow,
     .opensFromInbox = true,
     .typeFlowNamed = true,
     .browserGroup = G::Out,
     .dealings = D::Sales,
     .route = {5, "超级按钮22", "仓库管理/物品出库/销售出库", "56"},
     .flowBinding = {3, "销售出库"},
     .typeFlowMenu = {5, "出库单/销售出库单"},
     .summary = {3, "销售出库单"},
     .issueMenu = {1, "销售出库"}},
    {.code = K::PurchaseReturn,
     .entryWindow = "PurchaseReturnWindow",
     .entryKind = &PurchaseReturnKind,
     .view = V::ApprovalWindow,
     .opensFromInbox = true,
     .typeFlowNamed = true,
     .browserGroup = G::Out,
     .dealings = D::Purchases,
     .route = {6, "超级按钮23", "仓库管理/物品出库/采购退货", "57"},
     .flowBinding = {2, "采购退货"},
     .typeFlowMenu = {6, "出库单/采购退货单"},
     .summary = {2, "采购退货单"},
     .issueMenu = {2, "采购退货"}},
    {.code = K::ProductionStockIn,
     .entryWindow = "ProductionStockInWindow",
     .entryKind = &ProductionStockInKind,
     .view = V::ApprovalWindow,
     .opensFromInbox = true,
     .typeFlowNamed = true,
     .browserGroup = G::In,
     .route = {3, "超级按钮4", "仓库管理/物品入库/生产入库", "54"},
     .flowBinding = {5, "生产入库"},
     .typeFlowMenu = {3, "入库单/生产入库单"},
     .summary = {5, "生产入库单"}},
    {.code = K::ProductionIssue,
     .entryWindow = "ProductionIssueWindow",
     .entryKind = &ProductionIssueKind,
     .view = V::ApprovalWindow,
     .opensFromInbox = true,
     .typeFlowNamed = true,
     .browserGroup = G::Out,
     .route = {7, "超级按钮26", "仓库管理/物品出库/生产领料", "58"},
     .flowBinding = {6, "生产领资"},
     .typeFlowMenu = {7, "出库单/生产领料单"},
     .summary = {6, "生产领料单"},
     .issueMenu = {3, "生产资料"}},
    // The named flows bind 物品申领 to goods collections.
    {.code = K::GoodsCollection,
     .entryWindow = "GoodsCollectionWindow",
     .entryKind = &GoodsCollectionKind,
     .view = V::ApprovalWindow,
     .opensFromInbox = true,
     .browserGroup = G::GoodsCollection,
     .route = {13, "超级按钮33", nullptr, "48"},
     .flowBinding = {8, "物品申领"},
     .typeFlowMenu = {11, "领货单"}},
    // A loss report is shown in its view window; the inbox opens nothing.
    {.code = K::LossReport,
     .entryWindow = "LossReportWindow",
     .entryKind = &LossReportKind,
     .view = V::ApprovalWindow,
     .browserGroup = G::LossReport,
     .route = {12, "超级按钮32", nullptr, "49"},
     .flowBinding = {10, "物品报损"},
     .summary = {9, "物品报损单"}},
    };
}

base::TableInUse<DocumentKind> &Kinds()
{
    // A local static is set up at the first call, so code that runs during start-up in another
    // source file can query the kinds without depending on the order of static initialisation.
    static base::TableInUse<DocumentKind> kinds(BuiltInRows());
    return kinds;
}

const DocumentKindTable &Rows() { return Kinds().InUse(); }

// Maps a list to the member that holds a kind's place on it. The place comes back even when the
// kind is not on the list, with position 0, so the caller has to test the position. A new KindList
// value needs its own case here, or it would be answered with the tool bar's place.
const ListPlace &PlaceOn(const DocumentKind &kind, KindList list)
{
    switch (list) {
    case KindList::FlowBinding:
        return kind.flowBinding;
    case KindList::TypeFlowMenu:
        return kind.typeFlowMenu;
    case KindList::AssetTypeFlowMenu:
        return kind.assetTypeFlowMenu;
    case KindList::Summary:
        return kind.summary;
    case KindList::IssueMenu:
        return kind.issueMenu;
    case KindList::AssetWarehouseMenu:
        return kind.assetWarehouseMenu;
    // Leaves the switch for the return below, which gives the function a result on every path.
    case KindList::AssetWarehouseToolbar:
        break;
    }
    return kind.assetWarehouseToolbar;
}

} // namespace

const DocumentKindTable &BuiltInDocumentKinds() { return Kinds().Own(); }

const DocumentKindTable &DocumentKindsInUse() { return Rows(); }

bool UseDocumentKinds(const DocumentKindTable &table)
{
    // Every row's kind has its stored facts in the table of those in use.
    return Kinds().Use(table, [](const DocumentKind &row) { return FindDocumentType(row.code) != nullptr; });
}

// The span views the rows without copying them, so one kept across a switch of tables goes on
// showing the earlier table.
std::span<const DocumentKind> DocumentKinds() { return Rows(); }

// A plain scan that does not rely on the order of the codes. The pointer leads into the table in
// use and is good only as long as that table lives.
const DocumentKind *FindDocumentKind(int code)
{
    for (const DocumentKind &kind : Rows())
        if (kind.code == code)
            return &kind;
    return nullptr;
}

// The asset system's own code goes first, then the route's. Stock-in gives "29" in the asset
// system and "55" elsewhere; assembly has no asset code and gives "32" in both; a requisition has
// no route, so outside the asset system the result is empty.
QString KindEntryPermission(const DocumentKind &kind, int system)
{
    const char *code = system == AssetSystem && kind.assetPermission ? kind.assetPermission : kind.route.permission;
    return code ? QString::fromUtf8(code) : QString();
}

// Collects the rows that are on the list, settles each caption, then sorts by position. On the
// summary list purchase (1) comes out first and transfer (10) last, although transfer's row stands
// before purchase's in the table.
QList<KindListItem> KindsOnList(KindList list)
{
    std::vector<std::pair<int, KindListItem>> items;
    for (const DocumentKind &kind : Rows()) {
        const ListPlace &place = PlaceOn(kind, list);
        // Position 0 is the default of a row that does not name this list.
        if (place.position <= 0)
            continue;
        QString caption;
        // The list's own text wins over the kind's stored name. Stock-in shows 其它入库单 on the
        // summary, but its place on AssetTypeFlowMenu has no text, so there the name from its
        // document type is used. If no type is found either, the caption stays empty.
        if (place.caption)
            caption = QString::fromUtf8(place.caption);
        else if (const DocumentType *type = FindDocumentType(kind.code))
            caption = type->name;
        // The position goes out with the item because positions may have gaps: the built-in rows
        // fill 2 to 6 and 8 of the asset warehouse menu, and the window's own items take the
        // others.
        items.push_back({place.position, {kind.code, caption, place.position}});
    }
    // The stable sort leaves rows with equal positions in code order.
    std::stable_sort(items.begin(), items.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<KindListItem> result;
    for (const auto &item : items)
        result << item.second;
    return result;
}

// Returns pointers to rows and not copies, so the list must not outlive the table in use. A
// requisition has no route position and is left out.
QList<const DocumentKind *> KindsWithRoutes()
{
    QList<const DocumentKind *> kinds;
    for (const DocumentKind &kind : Rows())
        if (kind.route.position > 0)
            kinds << &kind;
    // Only the pointers are moved; the table keeps its code order, which other queries return as
    // it stands.
    std::stable_sort(kinds.begin(), kinds.end(),
                     [](const DocumentKind *a, const DocumentKind *b) { return a->route.position < b->route.position; });
    return kinds;
}

// None always gives an empty list. Without that test it would match the rows that name no group,
// such as the requisition's.
QList<int> KindsInBrowserGroup(BrowserGroup group)
{
    QList<int> codes;
    for (const DocumentKind &kind : Rows())
        if (group != BrowserGroup::None && kind.browserGroup == group)
            codes << kind.code;
    return codes;
}

// None is shut out here as well, since it is the default of each row without partner dealings.
// With the built-in rows, Purchases gives the codes of purchase and purchase return.
QList<int> KindsInPartnerDealings(PartnerDealings dealings)
{
    QList<int> codes;
    for (const DocumentKind &kind : Rows())
        if (dealings != PartnerDealings::None && kind.dealings == dealings)
            codes << kind.code;
    return codes;
}
