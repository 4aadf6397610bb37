#pragma once
// The lists of document kinds and base lists as the program has always shown
// them, written down once by hand. A test of what a list shows compares the
// list with this table; every other test takes the kinds from their rows
// (documents/documentkinds.h, database/documenttypes.h) and the base lists
// from theirs (basedata/basedatakinds.h), so that a kind or list added by a
// row is tested without touching the tests.
//
// A new kind or base list changes what the lists show: it is added here,
// at the place its row gives it, and nowhere else in the tests.

#include <vector>

namespace pinned {

// The fourteen kinds in code order: 单据类型.名称, the entry window and the
// window a stored document of the kind opens in (null: none).
struct Kind {
    int code;
    const char *name;
    const char *entryWindow;
    const char *approvalWindow;
};

inline const std::vector<Kind> kKinds = {
    {1, "入库单", "StockInWindow", "StockInApprovalWindow"},
    {2, "出库单", "StockOutWindow", "StockOutApprovalWindow"},
    {3, "装拆单", "AssemblyWindow", "AssemblyApprovalWindow"},
    {4, "申领单", "RequisitionWindow", nullptr},
    {5, "调拨单", "TransferWindow", "TransferApprovalWindow"},
    {6, "盘点单据", "StocktakeWindow", nullptr},
    {7, "采购单", "PurchaseStockInWindow", "PurchaseStockInApprovalWindow"},
    {8, "销售退货单", "SalesReturnWindow", "SalesReturnApprovalWindow"},
    {9, "销售单", "SalesStockOutWindow", "SalesStockOutApprovalWindow"},
    {10, "采购退货单", "PurchaseReturnWindow", "PurchaseReturnApprovalWindow"},
    {11, "生产入库单", "ProductionStockInWindow", "ProductionStockInApprovalWindow"},
    {12, "生产领料单", "ProductionIssueWindow", "ProductionIssueApprovalWindow"},
    {13, "领货单", "GoodsCollectionWindow", "GoodsCollectionApprovalWindow"},
    {14, "报损单", "LossReportWindow", "LossReportViewWindow"},
};

inline const Kind *FindKind(int code)
{
    for (const Kind &kind : kKinds)
        if (kind.code == code)
            return &kind;
    return nullptr;
}

// An item of a list, in the list's order. `code` 0 is an item of the window
// that is no kind; the caption "-" a separator. `right` is the code of
// "Access.list" the item checks (in the asset system `assetRight` where it
// differs); null: none.
struct Item {
    int code;
    const char *caption = nullptr;
    const char *right = nullptr;
    const char *assetRight = nullptr;
};
using List = std::vector<Item>;

inline std::vector<int> Codes(const List &list)
{
    std::vector<int> codes;
    for (const Item &item : list)
        if (item.code != 0)
            codes.push_back(item.code);
    return codes;
}

// The kinds with an entry description (every kind but the stocktake).
inline const List kEntryKinds = {{1}, {2}, {3}, {4}, {5}, {7}, {8}, {9}, {10}, {11}, {12}, {13}, {14}};
// The kinds whose stored documents open in an approval (or view) window.
inline const List kApprovalWindows = {{1}, {2}, {3}, {5}, {7}, {8}, {9}, {10}, {11}, {12}, {13}, {14}};
// The kinds the pending-work inbox opens.
inline const List kInbox = {{1}, {2}, {3}, {5}, {7}, {8}, {9}, {10}, {11}, {12}, {13}};
// 发起 (CB_单据类型) of the named-flow editor FlowSettingsWindow.
inline const List kFlowBinding = {{7, "采购入库"}, {10, "采购退货"}, {9, "销售出库"}, {8, "销售退货"},
                                  {11, "生产入库"}, {12, "生产领资"}, {3, "物品装拆"}, {13, "物品申领"},
                                  {5, "物品调拨"},  {14, "物品报损"}};
// The kinds DocumentTypeFlowSettingsWindow names as 发起 (by 单据类型.名称).
inline const List kTypeFlowNamed = {{1}, {2}, {3}, {4}, {5}, {7}, {8}, {9}, {10}, {11}, {12}};
// The items of 流程管理 (and R流程管理) of the warehouse main window, by their
// path below it.
inline const List kWarehouseFlowMenu = {
    {7, "入库单/采购入库单"}, {8, "入库单/销售退货单"}, {11, "入库单/生产入库单"}, {1, "入库单/其它入库单"},
    {9, "出库单/销售出库单"}, {10, "出库单/采购退货单"}, {12, "出库单/生产领料单"}, {2, "出库单/其它出库单"},
    {3, "装拆单"},            {5, "调拨单"},            {13, "领货单"}};
// The hidden items of 系统管理/流程管理 of the asset main window.
inline const List kAssetFlowMenu = {{1, "入库单"}, {2, "出库单"}, {3, "装拆单"}, {4, "申领单"}, {5, "调拨单"}};
// 单据类型 (CB_单据类型) of the document summary's criteria.
inline const List kSummary = {{7, "采购入库单"}, {10, "采购退货单"}, {9, "销售出库单"}, {8, "销售退货单"},
                              {11, "生产入库单"}, {12, "生产领料单"}, {1, "其它入库单"}, {2, "其它出库单"},
                              {14, "物品报损单"}, {5, "物品调拨单"}};
// The groups of the document browser and the partner dealings, in code order.
inline const List kBrowserIn = {{1}, {7}, {8}, {11}};
inline const List kBrowserOut = {{2}, {9}, {10}, {12}};
inline const List kBrowserAssembly = {{3}};
inline const List kBrowserTransfer = {{5}};
inline const List kBrowserStocktake = {{6}};
inline const List kBrowserGoodsCollection = {{13}};
inline const List kBrowserLossReport = {{14}};
inline const List kDealingsPurchases = {{7}, {10}};
inline const List kDealingsSales = {{8}, {9}};
// 转出库单 of the document lists (objectName "Menu_" + caption).
inline const List kIssueMenu = {
    {9, "销售出库", "56"}, {10, "采购退货", "57"}, {12, "生产资料", "58"}, {2, "其它出库", "59", "30"}};

// The routes of the warehouse main window to the entry windows, in the order
// they are wired: the picture button, the menu item, the right.
struct Route {
    int code;
    const char *button;
    const char *menuItem;
    const char *right;
};
inline const std::vector<Route> kWarehouseRoutes = {
    {7, "超级按钮2", "仓库管理/物品入库/采购入库", "52"},  {8, "超级按钮3", "仓库管理/物品入库/销售退货", "53"},
    {11, "超级按钮4", "仓库管理/物品入库/生产入库", "54"}, {1, "超级按钮5", "仓库管理/物品入库/其它入库", "55"},
    {9, "超级按钮22", "仓库管理/物品出库/销售出库", "56"}, {10, "超级按钮23", "仓库管理/物品出库/采购退货", "57"},
    {12, "超级按钮26", "仓库管理/物品出库/生产领料", "58"}, {2, "超级按钮27", "仓库管理/物品出库/其它出库", "59"},
    {5, "超级按钮24", "仓库管理/物品调拨", "33"},          {3, "超级按钮28", "仓库管理/物品装拆", "32"},
    {6, "超级按钮29", "仓库管理/仓库盘点", "36"},          {14, "超级按钮32", nullptr, "49"},
    {13, "超级按钮33", nullptr, "48"}};

// 仓库管理 of the asset main window (objectName "仓库管理/" + caption), and
// its tool bar 工具条2 ("工具条2/" + caption), with the window's own items.
// 查看库存 checks its right in the stock window it opens; 物品导购 is hidden
// and does nothing, 操作方式 asks for no right.
inline const List kAssetWarehouseMenu = {
    {0, "物品信息", "27"}, {0, "-"},
    {1, "物品入库", "29"}, {2, "物品出库", "30"}, {4, "物品申领", "31"}, {3, "物品装拆", "32"}, {5, "物品调拨", "33"},
    {0, "-"},
    {0, "查看库存", "34"}, {6, "仓库盘点", "36"}, {0, "物品导购"},
    {0, "-"},
    {0, "单据查询", "37"}, {0, "单据汇总", "38"}};
inline const List kAssetWarehouseToolbar = {
    {1, "物品入库", "29"}, {2, "物品出库", "30"}, {4, "物品申领", "31"}, {3, "物品装拆", "32"},
    {5, "物品调拨", "33"}, {0, "操作方式"},       {0, "查看库存", "34"}, {6, "仓库盘点", "36"},
    {0, "物品导购"},       {0, "物品信息", "27"}, {0, "单据查询", "37"}, {0, "单据汇总", "38"}};

// The ten items of the base-data window (基础资料) in order: item number,
// navigation text, key, and the right of its list (null: 使用部门, no list).
struct BaseList {
    int item;
    const char *text;
    const char *key;
    const char *right;
};
inline const std::vector<BaseList> kBaseLists = {
    {1, "操作方式", "10000", "1"}, {2, "资产类别", "10001", "2"}, {3, "资产来源", "10002", "3"},
    {4, "使用部门", "10003", nullptr}, {5, "使用情况", "10004", "5"}, {6, "存放地点", "10005", "6"},
    {7, "物品单位", "10006", "7"}, {8, "职务设置", "10007", "8"}, {9, "籍贯设置", "10008", "9"},
    {10, "学历设置", "10009", "10"}};

} // namespace pinned
