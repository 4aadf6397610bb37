/*
 * Shows a stored warehouse document and lets the signed-in employee approve, reject, print or, for
 * some kinds, edit it. A table built once holds the captions, queries and switches of each kind,
 * and one window class is driven by its row. Registration must come before opening, because
 * windows are found by class name. The constructor builds the controls and loads last; loading
 * sets the status and edit right that later actions consult. Approval stores edits, runs the step
 * procedure, posts stock at the final step and logs in one transaction, while a rejection commits
 * on its own.
 */
#include "documents/approvalwindow.h"

#include "basedata/goodspicker.h"
#include "components/approvers/approvers.h"
#include "components/base/programfolder.h"
#include "components/base/sourcetext.h"
#include "components/db/connection.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/ui/windowregistry.h"
#include "database/documenttypes.h"
#include "documents/documentkinds.h"
#include "documents/entrysave.h"
#include "documents/pendingwork.h"
#include "documents/printtemplate.h"
#include "documents/stockposting.h"
#include "services/changenotifier.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "services/loginrecord.h"
#include "services/showtime.h"
#include "services/systemlog.h"
#include "services/texthelpers.h"
#include "widgets/controlfill.h"
#include "widgets/gridsetup.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>

#include <optional>

namespace {

using sourcetext::T;

using Control = ApprovalField::Control;

// The header queries. Each reads the document's 现付金额 as well, so that
// 记账 shows what was stored.
const char kStockInHeader[] =
    "SELECT 员工信息.名称 AS 经手人,仓库信息.编号 as 仓库编号, 仓库信息.名称 AS 进货仓, 供应商信息.名称 AS 供应商, "
    "库单信息.方式, 库单信息.编号, 库单信息.发票号, 库单信息.用户时间,库单信息.备注, 库单信息.现付金额 FROM 库单信息 "
    "LEFT OUTER JOIN 员工信息 ON 库单信息.经手人 = 员工信息.编号 LEFT OUTER JOIN 仓库信息 ON 库单信息.仓库编号 = "
    "仓库信息.编号 LEFT OUTER JOIN 供应商信息 ON 库单信息.供应商编号 = 供应商信息.编号 WHERE (库单信息.编号 = ";
// The inner joins give a row only when both the handler and the warehouse are found; the supplier
// may be missing. Like the other header and line queries, the text stops inside an open
// parenthesis, and LoadApprovalDocument adds the quoted number and the closing one.
const char kProductionStockInHeader[] =
    "SELECT 员工信息.名称 AS 经手人,仓库信息.编号 as 仓库编号, 仓库信息.名称 AS 进货仓, 供应商信息.名称 AS 供应商, "
    "库单信息.方式, 库单信息.编号, 库单信息.发票号, 库单信息.用户时间,库单信息.备注, 库单信息.现付金额 FROM 库单信息 "
    "INNER JOIN 员工信息 ON 库单信息.经手人 = 员工信息.编号 INNER JOIN 仓库信息 ON 库单信息.仓库编号 = "
    "仓库信息.编号 LEFT OUTER JOIN 供应商信息 ON 库单信息.供应商编号 = 供应商信息.编号 WHERE (库单信息.编号 = ";

// The outbound header: `method` is 库单信息.方式 or 库单信息.原单号, `warehouse`
// and `party` the names of the warehouse and party columns.
QString OutboundHeader(const char *method, const char *warehouse, const char *party)
{
    // The pieces go into the SQL as they are, so pass only column names and aliases written in the
    // code. The warehouse alias must equal the kind's warehouseColumn and the party alias the
    // column of its field, since the values are read back by these names. An employee receiver
    // wins over the partner through ISNULL.
    return T("SELECT 员工信息.名称 AS 经手人, 仓库信息.编号 AS 仓库编号, 仓库信息.名称 AS ") + T(warehouse) + T(", ")
        + T(method)
        + T(", 库单信息.编号, 库单信息.用户时间, 库单信息.备注, 库单信息.现付金额,ISNULL(收货人信息.名称, 供应商信息.名称) AS ")
        + T(party)
        + T(" FROM 库单信息 LEFT OUTER JOIN 供应商信息 ON 库单信息.供应商编号 = 供应商信息.编号 LEFT OUTER JOIN 仓库信息 "
            "ON 库单信息.仓库编号 = 仓库信息.编号 LEFT OUTER JOIN 员工信息 ON 库单信息.经手人 = 员工信息.编号 LEFT OUTER "
            "JOIN 员工信息 AS 收货人信息 ON 库单信息.申请人 = 收货人信息.编号 WHERE (库单信息.编号 = ");
}

// The returning party is the partner's name, or the employee's when no partner is found. This is
// the reverse of the order in OutboundHeader.
const char kSalesReturnHeader[] =
    "SELECT 员工信息.名称 AS 经手人, 仓库信息.编号 AS 仓库编号, 仓库信息.名称 AS 进货仓, ISNULL(供应商信息.名称, "
    "个体客户.名称) AS 退货方, 库单信息.方式, 库单信息.编号,库单信息.原单号, 库单信息.用户时间, 库单信息.备注, "
    "库单信息.现付金额 FROM 库单信息 LEFT OUTER JOIN 仓库信息 ON 库单信息.仓库编号 = 仓库信息.编号 LEFT OUTER JOIN "
    "供应商信息 ON 库单信息.供应商编号 = 供应商信息.编号 LEFT OUTER JOIN 员工信息 AS 个体客户 ON 库单信息.申请人 = "
    "个体客户.编号 LEFT OUTER JOIN 员工信息 ON 库单信息.经手人 = 员工信息.编号 WHERE (库单信息.编号 = ";

// The windows that may edit the document read its 状态, its step's 流程 and
// the party's 编号 as well.
const char kPurchaseHeader[] =
    "SELECT 员工信息.名称 AS 经手人,库单信息.仓库编号 as 仓库编号, 仓库信息.名称 AS 进货仓, 供应商信息.名称 AS 供应商,"
    "库单信息.供应商编号 AS 供应商编号, 库单信息.方式, 库单信息.编号, 库单信息.发票号, 库单信息.用户时间,库单信息.备注,"
    "库单信息.状态, 库单信息.流程, 库单信息.现付金额 FROM 库单信息 LEFT OUTER JOIN 员工信息 ON 库单信息.经手人 = "
    "员工信息.编号 LEFT OUTER JOIN 仓库信息 ON 库单信息.仓库编号 = 仓库信息.编号 LEFT OUTER JOIN 供应商信息 ON "
    "库单信息.供应商编号 = 供应商信息.编号 WHERE (库单信息.编号 = ";
// The employee and the partner stay in separate columns with their codes, unlike the merged name
// in OutboundHeader, because loadEditableHeader has to know which of the two the document names.
const char kSalesHeader[] =
    "SELECT 员工信息.名称 AS 经手人, 库单信息.仓库编号 AS 仓库编号, 仓库信息.名称 AS 出货仓, 库单信息.方式, 库单信息.编号, "
    "库单信息.用户时间, 库单信息.备注,收货人信息.名称 as 申请人, 供应商信息.名称 AS 合作伙伴,库单信息.申请人 as 申请人编号, "
    "库单信息.供应商编号 AS 合作伙伴编号,库单信息.状态, 库单信息.流程, 库单信息.现付金额 FROM 库单信息 LEFT OUTER JOIN "
    "供应商信息 ON 库单信息.供应商编号 = 供应商信息.编号 LEFT OUTER JOIN 仓库信息 ON 库单信息.仓库编号 = 仓库信息.编号 "
    "LEFT OUTER JOIN 员工信息 ON 库单信息.经手人 = 员工信息.编号 LEFT OUTER JOIN 员工信息 AS 收货人信息 ON "
    "库单信息.申请人 = 收货人信息.编号 WHERE (库单信息.编号 = ";

// The line queries. Every stored line is shown, also one whose goods are
// gone; the outbound quantity is the positive one, named 数量 on every
// backend.
const char kInboundLines[] =
    "SELECT 库房明细.商品编号 AS 编号, 商品信息.名称, 商品信息.规格, 商品信息.单位, 库房明细.数量, 库房明细.单价, "
    "库房明细.数量 * 库房明细.单价 AS 金额, 库房明细.摘要 FROM  库房明细 LEFT OUTER JOIN 商品信息 ON 库房明细.商品编号 = "
    "商品信息.编号 WHERE (库房明细.单据编号 = ";
// Outbound lines are stored negative, so ABS is applied to the quantity and to the amount: a
// stored -4 at price 25 shows as 4 and 100.
const char kOutboundLines[] =
    "SELECT 库房明细.商品编号 AS 编号, 商品信息.名称, 商品信息.规格, 商品信息.单位, ABS(库房明细.数量) as 数量, "
    "库房明细.单价, ABS(库房明细.数量) * 库房明细.单价 AS 金额,库房明细.发票号, 库房明细.摘要 FROM  库房明细 LEFT "
    "OUTER JOIN 商品信息 ON 库房明细.商品编号 = 商品信息.编号 WHERE (库房明细.单据编号 = ";

// Transfers and goods collections: both warehouses in the header; the lines
// stored for the sending warehouse - each item once by its sending line, or
// both lines of an item moved within one warehouse.
const char kTransferHeader[] =
    "SELECT 员工信息.名称 AS 经手人, 仓库信息.名称 AS 出货仓名称, 库单信息.仓库编号 AS 仓库编号, 库单信息.编号, "
    "库单信息.用户时间, 库单信息.备注, 库单信息.收货仓编号, 收货仓库.名称 AS 收货仓名称 FROM 库单信息 LEFT OUTER JOIN "
    "仓库信息 AS 收货仓库 ON 库单信息.收货仓编号 = 收货仓库.编号 LEFT OUTER JOIN 员工信息 ON 库单信息.经手人 = 员工信息.编号 "
    "LEFT OUTER JOIN 仓库信息 ON 库单信息.仓库编号 = 仓库信息.编号 WHERE (库单信息.编号 = ";
// For 5 pieces moved from warehouse A to B, with -5 stored at A and +5 at B, the subquery picks A
// from the header, so the grid shows one line of 5.
const char kTransferLines[] =
    "SELECT 库房明细.商品编号 AS 编号, 商品信息.名称, 商品信息.规格, 商品信息.单位, ABS(库房明细.数量) as 数量, "
    "库房明细.单价, ABS(库房明细.数量) * 库房明细.单价 AS 金额,库房明细.发票号, 库房明细.摘要 FROM  库房明细 LEFT "
    "OUTER JOIN 商品信息 ON 库房明细.商品编号 = 商品信息.编号 WHERE (库房明细.仓库编号 = (SELECT 库单信息.仓库编号 FROM "
    "库单信息 WHERE 库单信息.编号 = 库房明细.单据编号)) AND (库房明细.单据编号 = ";

// Assembly: the materials (negative lines) and the products (positive
// lines) of the one warehouse.
const char kSendingLines[] =
    "SELECT 库房明细.商品编号 AS 编号, 商品信息.名称, 商品信息.规格, 商品信息.单位, ABS(库房明细.数量) as 数量, "
    "库房明细.单价, ABS(库房明细.数量) * 库房明细.单价 AS 金额,库房明细.发票号, 库房明细.摘要 FROM  库房明细 LEFT "
    "OUTER JOIN 商品信息 ON 库房明细.商品编号 = 商品信息.编号 WHERE (库房明细.数量 < 0) AND (库房明细.单据编号 = ";

const char kAssemblyHeader[] =
    "SELECT 员工信息.名称 AS 经手人, 仓库信息.名称 AS 仓库名称, 库单信息.仓库编号, 库单信息.编号, 库单信息.用户时间, "
    "库单信息.备注 FROM  库单信息 LEFT OUTER JOIN 员工信息 ON 库单信息.经手人 = 员工信息.编号 LEFT OUTER JOIN 仓库信息 ON "
    "库单信息.仓库编号 = 仓库信息.编号 WHERE (库单信息.编号 = ";
// The sign alone divides the lines between the two assembly grids, so here the quantity needs no
// ABS. A line with quantity 0 would appear in neither grid.
const char kProductLines[] =
    "SELECT 库房明细.商品编号 AS 编号, 商品信息.名称, 商品信息.规格, 商品信息.单位, 库房明细.数量, 库房明细.单价, "
    "库房明细.数量 * 库房明细.单价 AS 金额, 库房明细.摘要 FROM 库房明细 LEFT OUTER JOIN 商品信息 ON 库房明细.商品编号 = "
    "商品信息.编号 WHERE (库房明细.数量 > 0) AND (库房明细.单据编号 = ";

namespace K = DocumentCode;

// Gives the table of all kinds in this module. Windows and registered factories keep references
// and pointers into it, which stay valid because the vector is static and const once built.
const std::vector<ApprovalKind> &Kinds()
{
    static const std::vector<ApprovalKind> kinds = [] {
        std::vector<ApprovalKind> k;
        // The inbound and the outbound windows differ in caption, warehouse
        // column, line query, the hidden goods 编号 and the price format.
        const auto kind = [](bool outbound, int type, const char *cls, const char *title, const char *warehouse) {
            // Sets what the kinds share; the rows below override single members afterwards. A
            // member that is not set here keeps the default of ApprovalKind.
            ApprovalKind a;
            a.type = type;
            a.windowClass = QString::fromLatin1(cls);
            a.caption = outbound ? T("物品出库") : T("物品入库");
            a.titleLabel = T(title);
            a.numberCaption = T("单据号：");
            a.warehouseCaption = T(warehouse);
            a.warehouseColumn = outbound ? T("出货仓") : T("进货仓");
            // The number of line queries must match the number of grids: grid i is filled from
            // query i.
            a.lineQueries = {outbound ? T(kOutboundLines) : T(kInboundLines)};
            a.outbound = outbound;
            a.approveButton = T("Button_审核");
            a.priceFormat = outbound;
            return a;
        };
        const auto in = [&kind](int type, const char *cls, const char *title, const char *warehouse) {
            return kind(false, type, cls, title, warehouse);
        };
        const auto out = [&kind](int type, const char *cls, const char *title, const char *warehouse) {
            return kind(true, type, cls, title, warehouse);
        };

        // Each later assignment to this variable replaces the whole row, so nothing set for one
        // kind carries over into the next.
        ApprovalKind a = in(K::StockIn, "StockInApprovalWindow", "入库单", "进货仓：");
        a.fields = {{T("供应商："), T("CB_供应商"), T("供应商"), Control::Combo},
                    {T("方  式："), T("CB_方式"), T("方式"), Control::Combo},
                    {T("发票号："), T("Edit_发票号"), T("发票号"), Control::Edit}};
        a.headerQuery = T(kStockInHeader);
        // Only the object name differs from the other kinds; the button still reads 审核 and still
        // approves.
        a.approveButton = T("Button_保存");
        a.errorText = T("入库单审核出错！请联系管理员");
        a.logPrefix = T("审批了入库单据:");
        k.push_back(a);

        a = out(K::StockOut, "StockOutApprovalWindow", "出库单", "出货仓：");
        a.fields = {{T("收货方："), T("Edit_收货人"), T("收货方"), Control::Edit},
                    {T("方  式："), T("CB_方式"), T("方式"), Control::Combo}};
        // No logPrefix is set for this kind, and ApproveDocument writes a log line only when there
        // is one.
        a.headerQuery = OutboundHeader("库单信息.方式", "出货仓", "收货方");
        a.errorText = T("入库单审核出错！请联系管理员");
        k.push_back(a);

        // Purchases and sales the approver may edit at a step marked for it.
        a = in(K::Purchase, "PurchaseStockInApprovalWindow", "采购单", "进货仓：");
        a.fields = {{T("发票号："), T("Edit_发票号"), T("发票号"), Control::Edit}};
        // This query also returns 状态, 流程 and 供应商编号, which loadEditableHeader reads for a kind with
        // an editKind. Setting editKind on another kind needs a header query with the same
        // columns.
        a.headerQuery = T(kPurchaseHeader);
        a.errorText = T("采购单审核出错！请联系管理员");
        a.logPrefix = T("审核采购单:");
        a.priceFormat = true;
        a.printTemplate = T("cg.grf");
        a.printTitle = T("收　货　单");
        // The entry form's description is shared by address. It supplies the party field, the
        // editable columns, the checks and the rewrite used when the approver changes the
        // document.
        a.editKind = &PurchaseKind();
        // Editing is allowed only when the 流程 text of the document contains this marker.
        a.editMarker = approvers::MayEditPurchase();
        a.askBeforeDelete = false;
        k.push_back(a);

        a = out(K::Sales, "SalesStockOutApprovalWindow", "销售单", "出货仓：");
        // There is no field list here because the party comes from editKind, through AddPartyField
        // in the constructor.
        a.headerQuery = T(kSalesHeader);
        a.errorText = T("销售单审核出错！请联系管理员");
        a.logPrefix = T("审核销售单据:");
        a.priceFormat = true;
        a.editKind = &SalesKind();
        a.editMarker = approvers::MayEditSales();
        // After an accepted edit, SaveDocumentEdits also remembers the document's date.
        a.rememberDateOnEdit = true;
        k.push_back(a);

        a = in(K::SalesReturn, "SalesReturnApprovalWindow", "销售退货单", "退回仓：");
        a.fields = {{T("客  户："), T("Edit_退货方"), T("退货方"), Control::Edit},
                    {T("原单号："), T("Edit_原单号"), T("原单号"), Control::Edit}};
        a.headerQuery = T(kSalesReturnHeader);
        a.errorText = T("销售退货单审核出错！请联系管理员");
        a.logPrefix = T("审核销售退货单据:");
        a.priceFormat = true;
        a.printTemplate = T("XT.grf");
        k.push_back(a);

        a = out(K::PurchaseReturn, "PurchaseReturnApprovalWindow", "采购退货单", "退货仓：");
        a.fields = {{T("供应商："), T("Edit_供货方"), T("供货方"), Control::Edit},
                    {T("原单号："), T("Edit_原单号"), T("原单号"), Control::Edit}};
        a.headerQuery = OutboundHeader("库单信息.原单号", "出货仓", "供货方");
        a.errorText = T("入库单审核出错！请联系管理员");
        a.logPrefix = T("审核退货单:");
        k.push_back(a);

        a = in(K::ProductionStockIn, "ProductionStockInApprovalWindow", "生产入库单", "存货仓：");
        a.numberCaption = T("单 据 号：");
        a.headerQuery = T(kProductionStockInHeader);
        a.errorText = T("生产单审核出错！请联系管理员");
        a.logPrefix = T("审核入库单据:");
        a.priceFormat = true;
        k.push_back(a);

        a = out(K::ProductionIssue, "ProductionIssueApprovalWindow", "生产领料单", "发货仓：");
        a.fields = {{T("领料方："), T("Edit_领料方"), T("领料方"), Control::Edit}};
        a.headerQuery = OutboundHeader("库单信息.方式", "出货仓", "领料方");
        a.errorText = T("领料单审核出错！请联系管理员");
        a.logPrefix = T("审核生产领料单:");
        k.push_back(a);

        // Transfers and goods collections: every stored line posts OUT or IN
        // by its sign, so one line of the grid moves out of the sending and
        // into the receiving warehouse.
        const auto twoWarehouses = [&in](int type, const char *cls, const char *title, const char *caption,
                                         const char *logPrefix, const char *inFailure) {
            // Starts from the inbound row, so outbound stays false and the goods 编号 stays visible,
            // then replaces the warehouse column and the line query.
            ApprovalKind a = in(type, cls, title, "出货仓：");
            a.caption = T(caption);
            a.warehouseColumn = T("出货仓名称");
            // The fifth value names the column whose text is kept in the widget's Tag, so the box
            // shows the warehouse's name and carries its code.
            a.fields = {{T("收货仓："), T("CB_收货仓"), T("收货仓名称"), Control::Combo, T("收货仓编号")}};
            a.headerQuery = T(kTransferHeader);
            a.lineQueries = {T(kTransferLines)};
            a.errorText = T("调拨单审核出错！请联系管理员");
            a.logPrefix = T(logPrefix);
            a.priceFormat = true;
            // The transfer header does not select 现付金额, so the cash fields must stay off; the same
            // holds for assembly.
            a.cash = false;
            a.inFailure = T(inFailure);
            a.inertButtons = {T("Button_添加"), T("Button_删除")};
            return a;
        };
        k.push_back(twoWarehouses(K::Transfer, "TransferApprovalWindow", "调拨单", "物品调拨", "审核调拨单:",
                                  "更新物品库存信息出错:'"));
        k.push_back(twoWarehouses(K::GoodsCollection, "GoodsCollectionApprovalWindow", "领货单", "物品领用",
                                  "审核领货单:", "更新物品库存信息出错:"));

        a = in(K::Assembly, "AssemblyApprovalWindow", "物品装拆", "仓  库：");
        a.caption = T("物品装拆");
        a.warehouseColumn = T("仓库名称");
        a.fields.clear();
        a.headerQuery = T(kAssemblyHeader);
        // Two queries make two grids. The frames and labels below follow the same order: materials
        // first, products second.
        a.lineQueries = {T(kSendingLines), T(kProductLines)};
        a.frames = {T("外形框3"), T("外形框4")};
        a.frameLabels = {T("原料物品"), T("产出物品")};
        a.errorText = T("入库单审核出错！请联系管理员");
        a.logPrefix = T("审核装拆单据:");
        a.priceFormat = true;
        a.totals = false;
        a.cash = false;
        a.print = false;
        a.inFailure = T("更新商品库存信息出错:'");
        a.inertButtons = {T("Button_添加原料"), T("Button_删除原料"), T("Button_添加"), T("Button_删除"),
                          T("Button_打印")};
        k.push_back(a);

        a = out(K::LossReport, "LossReportViewWindow", "报损单", "报损仓：");
        a.caption = T("物品报损");
        a.warehouseColumn = T("报损仓");
        a.headerQuery = OutboundHeader("库单信息.原单号", "报损仓", "供货方");
        // A view-only kind gets no approve or reject button, so no object name is needed;
        // ApproveDocument also refuses such a kind.
        a.approveButton.clear();
        a.priceFormat = false;
        a.totals = false;
        a.viewOnly = true;
        k.push_back(a);
        return k;
    }();
    return kinds;
}

} // namespace

// Returns null for a type without an approval window. The pointer leads into the static table and
// must not be deleted.
const ApprovalKind *FindApprovalKind(int type)
{
    for (const ApprovalKind &k : Kinds())
        if (k.type == type)
            return &k;
    return nullptr;
}

QString ApprovalWindowClass(int type)
{
    const ApprovalKind *kind = FindApprovalKind(type);
    return kind ? kind->windowClass : QString();
}

// Returns the window, or null when the type is unknown, its class is not registered or opening
// fails.
QWidget *OpenApprovalWindow(int type, const QString &number)
{
    const QString cls = ApprovalWindowClass(type);
    if (cls.isEmpty() || !ui::IsWindowAvailable(cls))
        return nullptr;
    // The test is by class, so there is one window per kind, not per document. With one sales
    // document open, asking for a second shows the notice and returns the window of the first.
    if (ui::IsWindowLoaded(cls)) {
        ui::BringWindowForward(cls);
        ui::MsgBox(T("正在查看其它单据,请处理完后再操作!"), QString(), ui::Icon::Information, ui::Buttons::OK,
                   ui::LoadedWindow(cls));
    }
    // An open window is brought forward and keeps its document.
    const ui::OpenResult result = ui::OpenWindow(cls, ui::OpenMode::Modeless, nullptr, ApprovalArgs{number});
    QWidget *window = result.window.data();
    if (window) {
        window->raise();
        window->activateWindow();
    }
    return window;
}

// ---------------------------------------------------------------------------

ApprovalWindow::ApprovalWindow(const ApprovalKind &kind, const ApprovalArgs &args, QWidget *parent)
    : DocumentForm(kind.titleLabel, kind.numberCaption, parent), m_kind(kind), m_documentNumber(args.number)
{
    // The object name is the registered class name; the captions and every control below come from
    // the row.
    setObjectName(kind.windowClass);
    setWindowTitle(kind.caption);
    m_number->setReadOnly(true);
    m_remark->setReadOnly(true);
    m_date->setReadOnly(true);

    m_warehouse = NewCombo(T("CB_仓库"));
    AddHeaderField(kind.warehouseCaption, m_warehouse);
    // For an editable kind the party field stands between the warehouse and the kind's own fields.
    // Its text is set through SetDocumentReceiver, not by the field loop in LoadApprovalDocument.
    if (kind.editKind)
        AddPartyField(kind.editKind->party, kind.editKind->partyControl, kind.editKind->partyLabel);
    for (const ApprovalField &f : kind.fields) {
        QWidget *w = f.control == Control::Combo ? static_cast<QWidget *>(NewCombo(f.objectName))
                                                 : static_cast<QWidget *>(NewEdit(f.objectName, true));
        AddHeaderField(f.caption, w);
        // The field's address is kept, so the row must outlive the window. Rows of the static
        // table do.
        m_fields.emplace_back(&f, w);
    }
    if (kind.cash)
        AddCashFields(true);
    // The caption is cut from the object name: "Button_添加原料" gives "添加原料" after the underscore,
    // and removing "原料" leaves "添加". The buttons are shown disabled and do nothing.
    for (const QString &name : kind.inertButtons)
        AddButton(name, name.mid(name.indexOf(u'_') + 1).remove(T("原料")), [] {})->setEnabled(false);

    if (kind.viewOnly) {
        AddButtonGap();
        AddButton(T("Button_打印"), T("打印"), [this] { PrintApprovalDocument(); });
        AddButton(T("Button_保存"), T("确定"), [this] { close(); });
    } else {
        // The add and delete buttons exist only for an editable kind. LoadApprovalDocument touches
        // them only under the same condition.
        if (kind.editKind) {
            m_add = AddButton(T("Button_添加"), T("添加"), [this] { AddApprovalLines(); });
            m_delete = AddButton(T("Button_删除"), T("删除"), [this] { DeleteApprovalRow(); });
        }
        AddButtonGap();
        m_approve = AddButton(kind.approveButton, T("审核"), [this] { ApproveDocument(); });
        m_reject = AddButton(T("Button_拒批"), T("拒批"), [this] { RejectDocument(m_documentNumber); });
        if (kind.print)
            AddButton(T("Button_打印"), T("打印"), [this] { PrintApprovalDocument(); });
    }
    // Without named frames the grids are numbered from 1: one query gives 外形框1, two would give
    // 外形框1 and 外形框2.
    QStringList frames = kind.frames;
    if (frames.isEmpty()) {
        frames << T("外形框1");
        for (qsizetype i = 1; i < kind.lineQueries.size(); ++i)
            frames << T("外形框") + QString::number(i + 1);
    }
    LayOutForm(frames, kind.frameLabels, kind.totals);
    // One recordset per grid, matched by index throughout.
    m_lines.resize(m_grids.size());
    for (size_t i = 0; i < m_grids.size(); ++i) {
        // Connected before the first load so that the first rows are formatted too. The direct
        // connection runs the formatting inside the refresh, before control returns to whoever
        // caused it.
        connect(m_grids[i], &grid::FlexGrid::AfterDataRefresh, this, [this, i] { FormatApprovalGrid(int(i)); },
                Qt::DirectConnection);
        m_grids[i]->ExtendLastCol(true);
    }
    // Must stay last: loading uses the fields, buttons, grids and recordsets made above.
    LoadApprovalDocument();
}

// Each grid lets go of its recordset before that is closed, so no grid is left bound to closed
// data. Loading keeps the same order.
ApprovalWindow::~ApprovalWindow()
{
    for (size_t i = 0; i < m_grids.size(); ++i) {
        m_grids[i]->DataSource(nullptr);
        m_lines[i].Close();
    }
}

// Fills the window from the database, at first and on each reload. The order matters: the header
// decides the status and the edit right, the line rules and grid modes depend on these, and the
// buttons are set at the end.
void ApprovalWindow::LoadApprovalDocument()
{
    // Loaded again (ReloadForm), the window shows only what is read now.
    for (QLineEdit *e : {m_number, m_remark, m_handler})
        e->clear();
    m_warehouse->clear();
    m_warehouse->setProperty("Tag", QVariant());
    for (const auto &[field, widget] : m_fields) {
        widget->setProperty("Tag", QVariant());
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            combo->clear();
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            edit->clear();
    }
    // Safe starting values in case no header row is found: editing stays off, and the status
    // counts as undecided, so the approve button stays enabled and ApproveDocument reports the
    // missing document.
    m_status = 0;
    // Cleared before the header texts are set, so that on a reload the cash field's handler
    // ignores the change made by loading.
    m_mayEdit = false;
    if (m_kind.editKind)
        SetDocumentReceiver(ReceiverKind::None, QString(), QString());

    db::Recordset header;
    NewRecordset(header);
    QueryText = m_kind.headerQuery + db::SqlQuote(m_documentNumber) + u')';
    // A failed read is noted and shown, but loading goes on to the lines. ApproveDocument later
    // asks ConfirmLoadComplete before it approves.
    if (!header.Open(QueryText)) {
        NoteLoadFailure();
        ShowQueryFailure(MainConnection);
    }
    // No document under the number: the fields stay empty.
    if (header.State() == 1 && !header.Eof()) {
        const auto text = [&header](const QString &column) { return header.Fields(column).ToText(); };
        m_number->setText(text(T("编号")));
        m_remark->setText(text(T("备注")));
        m_handler->setText(text(T("经手人")));
        // Here the box gets the one name that was read. For an editable kind loadEditableHeader
        // fills it with a choice of warehouses instead.
        if (!m_kind.editKind)
            m_warehouse->addItem(text(m_kind.warehouseColumn));
        m_warehouse->setProperty("Tag", text(T("仓库编号")));
        // Only the first ten characters, the yyyy-MM-dd part, are parsed; a time after them is
        // ignored. Text that is no date leaves the date field as it was.
        const QDate date = QDate::fromString(text(T("用户时间")).left(10), QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            m_date->setDate(date);
        // The field is null for kinds without cash, and their header queries have no such column
        // to read.
        if (m_cash)
            m_cash->setText(text(T("现付金额")));
        for (const auto &[field, widget] : m_fields) {
            if (!field->tagColumn.isEmpty())
                widget->setProperty("Tag", text(field->tagColumn));
            if (auto *combo = qobject_cast<QComboBox *>(widget))
                combo->addItem(text(field->column));
            else if (auto *edit = qobject_cast<QLineEdit *>(widget))
                edit->setText(text(field->column));
        }
        // Must run while the recordset is still open on its row.
        if (m_kind.editKind)
            loadEditableHeader(header);
    }
    header.Close();

    if (m_kind.editKind) {
        // Only the first grid of the entry description is used, just as only grid 0 can become
        // editable below.
        const EntryGrid &lines = m_kind.editKind->grids.at(0);
        LineRules rules;
        rules.editable = m_mayEdit;
        rules.editableTitles = m_kind.editKind->editableTitles;
        rules.stockBatches = lines.pick == PickSource::StockBatches;
        rules.mergeByBatch = lines.mergeByBatch;
        rules.mergeAddsQuantity = lines.mergeAddsQuantity;
        rules.remarkFromPick = rules.stockBatches; // picked goods arrive without 摘要
        rules.askBeforeDelete = m_kind.askBeforeDelete;
        SetLineRules(rules, 0);
    }

    for (size_t i = 0; i < m_grids.size(); ++i) {
        grid::FlexGrid *g = m_grids[i];
        g->Editable(i == 0 && m_mayEdit ? int(grid::EditKeyboardMouse) : int(grid::EditNone));
        // On a reload the grid is still bound to the old rows, so it is detached before the
        // recordset is closed and opened again.
        g->DataSource(nullptr);
        m_lines[i].Close();
        m_lines[i].ActiveConnection(&MainConnection);
        QueryText = m_kind.lineQueries.at(qsizetype(i)) + db::SqlQuote(m_documentNumber) + u')';
        if (!m_lines[i].Open(QueryText)) {
            NoteLoadFailure();
            ShowQueryFailure(MainConnection);
        }
        g->DataSource(m_lines[i]);
    }
    if (m_kind.editKind) {
        if (m_cash) {
            // The cash follows the edit right, not the status. Changes to a decided document still
            // cannot be stored from here, since ApproveDocument returns before saving.
            m_cash->setReadOnly(!m_mayEdit);
            // Connected once the lines are there: the loaded cash is kept.
            if (m_mayEdit && !m_cashFollowsLines) {
                // The flag keeps a reload from connecting again; after two loads each keystroke
                // would otherwise recalculate twice. The handler tests m_mayEdit itself, because
                // the connection outlives a reload that takes the right away.
                m_cashFollowsLines = true;
                connect(m_cash, &QLineEdit::textChanged, this, [this] {
                    if (m_mayEdit)
                        RecalcOnAccountAmount();
                });
            }
        }
        m_remark->setReadOnly(!m_mayEdit);
        // A decided document is not approved again, nor edited.
        for (QPushButton *b : {m_approve, m_reject, m_add, m_delete})
            b->setEnabled(m_status == 0);
    }
}

void ApprovalWindow::ReloadForm() { LoadApprovalDocument(); }

// Three answers: true when the row is there, false when it is gone, and no value when the query
// failed. Callers must keep the last two apart, since a failed query does not prove a deletion.
// With lock, call it inside a transaction, or the row lock has nothing to last for.
std::optional<bool> ApprovalWindow::documentStored(bool lock) const
{
    QSqlQuery q;
    if (!MainConnection.ExecNative(T("SELECT 编号 FROM 库单信息 WHERE 编号 = ?")
                                       + (lock ? MainConnection.RowLockClause() : QString()),
                                   {m_documentNumber}, &q))
        return std::nullopt;
    const bool stored = q.next();
    // Ends the read, so that no result stays active on the connection while later statements run.
    q.finish();
    return stored;
}

// Expects the recordset to stand on the document's row. It sets the status, the edit right, the
// party and the warehouse box for kinds with an editKind.
void ApprovalWindow::loadEditableHeader(db::Recordset &header)
{
    const auto text = [&header](const char *column) { return header.Fields(T(column)).ToText(); };
    m_status = header.Fields(T("状态")).ToInt();
    m_mayEdit = approvers::HasMarker(text("流程"), m_kind.editMarker);

    // The party the document names: an employee receiver before a partner.
    if (m_kind.editKind->party == PartyField::SupplierPicker)
        SetDocumentReceiver(ReceiverKind::Partner, text("供应商编号"), text("供应商"));
    else if (!text("申请人编号").isEmpty())
        SetDocumentReceiver(ReceiverKind::Employee, text("申请人编号"), text("申请人"));
    else
        SetDocumentReceiver(ReceiverKind::Partner, text("合作伙伴编号"), text("合作伙伴"));

    // The approver's warehouses, and the document's own when he may not see
    // it; the document's is selected. Without the right to edit the
    // warehouse stays the document's.
    const QString code = text("仓库编号");
    if (!FillComboFromTable(m_warehouse,
                            T("SELECT 仓库信息.编号, 仓库信息.名称 FROM 仓库查看权限 INNER JOIN 仓库信息 ON "
                              "仓库查看权限.仓库编号 = 仓库信息.编号 WHERE (仓库查看权限.员工编号 =")
                                + db::SqlQuote(登录信息.员工.编号) + u')',
                            1))
        NoteLoadFailure();
    // The items are matched by code, not by name. A miss gives -1, and the document's own
    // warehouse is then added at the end and selected.
    int index = m_warehouse->findData(ItemDataOfCode(code), kItemDataRole);
    if (index < 0 && !code.isEmpty()) {
        m_warehouse->addItem(header.Fields(m_kind.warehouseColumn).ToText(), ItemDataOfCode(code));
        index = m_warehouse->count() - 1;
    }
    // When the document has no warehouse code the index is still -1 and nothing is selected.
    // SaveDocumentEdits then leaves the draft's warehouse unset, and AddApprovalLines asks for one
    // before picking batches.
    m_warehouse->setCurrentIndex(index);
    m_warehouse->setEnabled(m_mayEdit);
}

void ApprovalWindow::AddApprovalLines()
{
    // The button is disabled by status alone, so the edit right has to be tested here.
    if (!m_kind.editKind || !m_mayEdit || m_status != 0)
        return;
    // The picker's callback may run after this window has closed; the guarded pointer then turns
    // it into a no-op.
    QPointer<ApprovalWindow> self(this);
    // Batches are picked from the stock of one warehouse, so one must be selected and its code
    // goes to the picker. Other kinds pick from the goods list and need no warehouse.
    if (m_kind.editKind->grids.at(0).pick == PickSource::StockBatches) {
        if (m_warehouse->currentIndex() < 0) {
            inform(m_kind.editKind->grids.at(0).noWarehouse);
            return;
        }
        basedata::OpenGoodsPicker(
            linePickOpener(0),
            [self](const QStringList &texts) {
                if (self)
                    self->AddPickedStockRow(texts);
            },
            QString::number(m_warehouse->currentData(kItemDataRole).toInt()));
        return;
    }
    basedata::OpenGoodsPicker(linePickOpener(0), [self](const QStringList &texts) {
        if (self)
            self->AddPickedGoodsRow(texts);
    });
}

void ApprovalWindow::DeleteApprovalRow()
{
    // Same conditions as for adding: an editable kind, the right to edit and an undecided
    // document. Only the first grid loses rows.
    if (m_kind.editKind && m_mayEdit && m_status == 0)
        DeleteDocumentRow(0);
}

// Builds a draft from the controls, checks it and rewrites the stored document. No value means
// success; a text is the reason of the failure. It neither commits nor rolls back: ApproveDocument
// owns the transaction and undoes it on a text. Call it only for a kind with an editKind, which is
// dereferenced at once.
std::optional<QString> ApprovalWindow::SaveDocumentEdits()
{
    const EntryKind &kind = *m_kind.editKind;
    EntryDraft draft;
    draft.number = m_documentNumber;
    // The handler stored with the edit is the signed-in employee, not the name shown in the
    // header.
    draft.handler = 登录信息.员工.编号;
    if (m_warehouse->currentIndex() >= 0)
        draft.warehouse = QString::number(m_warehouse->currentData(kItemDataRole).toInt());
    // Only one of the two receivers is filled, following the kind of party that was loaded or
    // picked.
    if (receiverKind() == ReceiverKind::Employee)
        draft.employeeReceiver = receiverCode();
    else
        draft.partner = receiverCode();
    draft.remark = m_remark->text();
    draft.date = m_date->date();
    if (m_cash) {
        // The rest of the line total goes on account: lines of 1000 with 300 in cash leave 700.
        draft.cash = CashAmount();
        draft.onAccount = SumDocumentGrid().amount - draft.cash;
    }
    // Only a kind that declares this field has an invoice number to store. The cast relies on the
    // table declaring it as an Edit.
    for (const auto &[field, widget] : m_fields)
        if (field->objectName == T("Edit_发票号"))
            draft.invoice = static_cast<QLineEdit *>(widget)->text();
    ReadDraftLines(kind, draft);
    // A refusal points at what it refuses (the rewrite checks again).
    if (const DraftGap gap = FirstDraftGap(kind, draft)) {
        FocusDraftGap(kind, gap);
        return kind.texts.incomplete;
    }
    if (const std::optional<LineRefusal> refusal = FirstLineRefusal(kind, draft)) {
        FocusLineCell(refusal->grid, refusal->row, refusal->title);
        return refusal->text;
    }

    // An empty time means the server could not be asked. The edit is refused then, before anything
    // is rewritten.
    const QString serverTime = GetServerTime();
    if (serverTime.isEmpty())
        return FailureText(kind.texts.headerFailure, MainConnection);
    std::optional<QString> failure = RewriteEntryDocument(MainConnection, kind, draft, serverTime);
    // Remembered only after a rewrite that succeeded, so a refused draft leaves no trace.
    if (!failure && m_kind.rememberDateOnEdit)
        RememberDocumentDate(draft.date);
    return failure;
}

// Runs after each data refresh of a grid. The order counts: currency marks are stripped first and
// the price format is set afterwards, or the stripping would work on the new format.
void ApprovalWindow::FormatApprovalGrid(int gridIndex)
{
    grid::FlexGrid *g = m_grids.at(size_t(gridIndex));
    for (int c = 0; c < g->Cols(); ++c) {
        // Row 0 holds the column titles, so the column is found by title and not by position.
        if (m_kind.outbound && g->TextMatrix(0, c) == T("编号"))
            g->ColHidden(c, true);
        QString format = g->ColFormat(c);
        // Only the mark goes and the rest of the format stays: "$#,##0.00" becomes "#,##0.00", and
        // a plain "Currency" becomes empty.
        format.remove(QLatin1Char('$'));
        format.remove(QStringLiteral("Currency"));
        g->ColFormat(c, format);
    }
    if (m_kind.priceFormat)
        FormatPriceColumns(*g, 2, true);
    // The totals belong to the first grid; a refresh of a second one leaves them alone.
    if (m_kind.totals && gridIndex == 0)
        RecalcGridTotals();
}

void ApprovalWindow::inform(const QString &text)
{
    ui::MsgBox(text, QString(), ui::Icon::Information, ui::Buttons::OK, this);
}

// Ends a failed approval. The rollback comes before the message, so no locks are held while the
// box waits for the user. The test allows for a transaction that has already ended, as after a
// failed commit.
void ApprovalWindow::fail(const QString &text)
{
    if (MainConnection.InTransaction())
        MainConnection.RollbackTrans();
    inform(text);
}

// Used for the two answers that may only mean that the document waits at another person's step;
// the identity is needed to tell that apart.
void ApprovalWindow::fail(const QString &text, const approvers::Identity &who)
{
    // The database's reason of a failed call follows the text; it is taken
    // before the rollback and the look at the document replace it.
    const QString failure = FailureText(text, MainConnection);
    if (MainConnection.InTransaction())
        MainConnection.RollbackTrans();
    // Read after the rollback: a document that waits at someone else's step
    // was neither approved already nor broken.
    inform(StepRefusalText(m_documentNumber, who, failure));
}

// Returns -1 when it stops before the procedure is called, otherwise the procedure's answer. That
// answer is no proof of success: a stock shortage or a failed commit rolls everything back and
// still returns it.
int ApprovalWindow::ApproveDocument()
{
    if (m_kind.viewOnly)
        return -1;
    // The approver approves what he has seen: a window that could not read
    // all of the document is loaded again first.
    if (!ConfirmLoadComplete())
        return -1;
    // A document decided when the window opened is not approved again.
    if (m_kind.editKind && m_status != 0)
        return -1;
    // An edited cash amount (any number field) the door refuses stops the
    // approval first.
    if (m_kind.editKind && m_mayEdit && !NumberFieldsAccepted())
        return -1;
    const db::NamedAction named(MainConnection, {WriteKind::DocumentApprove, m_documentNumber});
    // From here on, each early return must go through fail, which rolls back; a plain return would
    // leave the transaction open.
    if (!MainConnection.BeginTrans()) {
        inform(FailureText(m_kind.errorText, MainConnection));
        return -1;
    }
    // Every answer but 0 and a posted 3 rolls the transaction back.
    std::optional<db::StatementSavepointsOff> noSavepoints(std::in_place, MainConnection);
    // A document another workstation deleted is named as gone. Its row,
    // found, stays locked until the approval ends: it cannot go meanwhile.
    const std::optional<bool> stored = documentStored(true);
    // No value means the look-up failed and the database's reason is shown; false means the
    // document was deleted.
    if (!stored || !*stored) {
        fail(stored ? DeletedMeanwhileText({WriteKind::DocumentApprove, m_documentNumber})
                    : FailureText(m_kind.errorText, MainConnection));
        return -1;
    }
    // The approver's edits are stored first, in the same transaction: they
    // stay only with the approval.
    if (m_kind.editKind && m_mayEdit) {
        if (const std::optional<QString> failure = SaveDocumentEdits()) {
            fail(*failure);
            return -1;
        }
    }
    const approvers::Identity who = SignedInIdentity();
    // Called after the edits are stored, so the procedure and the posting below work on the edited
    // document.
    const int r = RunApproveProcedure(m_kind.type, m_documentNumber, who.employee, who.department, who.position);
    // The common end of both successful answers: log, commit, notify, tell the user, close. It
    // returns false when the commit fails, and the window then stays open.
    const auto finish = [&](const QString &done) {
        // The log line is the approval's: written in its transaction, it is
        // committed with the approval or not at all, whatever becomes of
        // the session after the COMMIT. Under a savepoint of its own, a line
        // that cannot be written says so and the approval goes on.
        if (!m_kind.logPrefix.isEmpty()) {
            noSavepoints.reset();
            WriteSystemLog(m_kind.logPrefix + m_documentNumber);
        }
        const db::Outcome committed = MainConnection.CommitTrans();
        // The reason comes from the commit's own outcome, not from the connection, which later
        // calls may change.
        if (!committed) {
            TakeRestoreNotice(committed);
            fail(FailureText(m_kind.errorText, committed));
            return false;
        }
        // Sent only after the commit, so that listeners reading the document again find the
        // approved state.
        NotifyDocumentsChanged(this);
        ShowDone(done, committed, this);
        close();
        return true;
    };

    switch (r) {
    // An intermediate step: the approval is committed and no stock moves yet.
    case StepApproved:
        finish(T("审核完毕"));
        return r;
    case AlreadyProcessed:
        fail(T("该单据已被审核，无需再审！"), who);
        return r;
    case FinalApproved:
        // Stock moves only at the final approval and in the same transaction. If one line fails,
        // the lines posted before it and the approval itself are undone together.
        if (const std::optional<StoredLineFailure> failure = PostStoredDocumentLines(m_documentNumber)) {
            // The cases are told apart in this order: lines that could not be read, too little
            // stock in a batch, then any other posting failure, worded by the direction of the
            // line.
            if (failure->unread)
                fail(FailureText(m_kind.errorText, MainConnection));
            else if (failure->shortage)
                fail(failure->goods + u':' + failure->batch + T("库存不足!"));
            else
                fail(StockPostingFailureText((failure->out ? m_kind.outFailure : m_kind.inFailure) + failure->goods,
                                             failure->result, MainConnection));
            return r;
        }
        finish(T("更新库存信息成功！"));
        return r;
    case ApprovalError:
        fail(m_kind.errorText, who);
        return r;
    default:
        // An answer the procedure never gives, or a call that failed:
        // nothing of the approval stays.
        fail(FailureText(m_kind.errorText, MainConnection));
        return r;
    }
}

// Asks first, since a rejection voids the document. Returns 0 when the user does not agree,
// otherwise the procedure's answer. No transaction is opened here, and unlike after an approval
// the window stays open.
int ApprovalWindow::RejectDocument(const QString &number)
{
    if (ui::MsgBox(T("拒批后单据将被作废，是否继续？"), QString(), ui::Icon::Question, ui::Buttons::YesNo, this)
        != ui::Answer::Yes)
        return 0;
    const approvers::Identity who = SignedInIdentity();
    // The rejection's write commits as it runs; a lost answer is decided by
    // the connection.
    const db::NamedAction named(MainConnection, {WriteKind::DocumentReject, number});
    const int r = RunRejectProcedure(number, who.employee, who.department, who.position);
    // Its boxes below tell of a restore met by the look-up.
    const db::Outcome rejected = MainConnection.LastOutcome();
    // The procedure's refusals of a document another workstation deleted:
    // it is named as gone.
    const auto refused = [&](const QString &refusal) {
        // documentStored looks only for this window's own number, so for another number the answer
        // is left open and the step's refusal text is used. No lock is asked for, as nothing is
        // written afterwards.
        const std::optional<bool> stored = number == m_documentNumber ? documentStored(false) : std::nullopt;
        inform(stored && !*stored ? DeletedMeanwhileText({WriteKind::DocumentReject, number})
                                  : StepRefusalText(number, who, refusal));
    };
    switch (r) {
    case RejectError:
        // The database's reason of a failed call follows the text (taken
        // before the looks at the document).
        TakeRestoreNotice(rejected);
        refused(FailureText(T("单据拒批出错！请联系管理员"), rejected));
        break;
    case RejectAlreadyProcessed:
        refused(T("该单据已被处理，无需再审！"));
        break;
    case Rejected:
        // The rejection is already committed when this is sent, so listeners read the voided
        // document.
        NotifyDocumentsChanged(this);
        ShowDone(T("拒批成功，单据已作废！"), rejected, this);
        break;
    default:
        break;
    }
    return r;
}

// A kind without a template prints its grid under the window's title. The others fill the named
// template with the header texts and the first grid's lines.
void ApprovalWindow::PrintApprovalDocument()
{
    if (m_kind.printTemplate.isEmpty()) {
        PrintDocumentGrid(m_title->text());
        return;
    }
    grid::FlexGrid *g = documentGrid();
    if (!g)
        return;
    DocumentTemplateTexts texts;
    texts.title = m_kind.printTitle.isEmpty() ? m_kind.titleLabel : m_kind.printTitle;
    texts.parameter2 = m_number->text();
    texts.parameter3 = m_date->date().toString(QStringLiteral("yyyy-MM-dd"));
    // The party comes from the returning customer's field of a sales return, or from the party
    // field of an editable kind such as a purchase, which takes precedence.
    for (const auto &[field, widget] : m_fields) {
        if (field->objectName == T("Edit_退货方"))
            texts.parameter4 = static_cast<QLineEdit *>(widget)->text();
    }
    if (partyEdit())
        texts.parameter4 = partyEdit()->text();
    texts.parameter5 = 登录信息.公司.名称;
    // The source reads from the grid and has to live until the print call returns.
    const FlexGridReportSource source(g);
    PrintDocumentTemplate(source, base::ProgramFolder() + T("\\Reports\\") + m_kind.printTemplate, texts, true);
}

// Makes the windows known by class name and connects the inbox to them. Calling it again skips
// classes already registered and sets the opener anew.
void RegisterApprovalWindows()
{
    for (const ApprovalKind &kind : Kinds()) {
        // The factory captures the row by reference and runs long after this loop; the row lives
        // in the static table, so the reference stays good.
        if (!ui::IsWindowAvailable(kind.windowClass))
            ui::RegisterWindow(kind.windowClass, [&kind](QWidget *parent, const ui::WindowArgs &args) {
                return new ApprovalWindow(kind, args.get<ApprovalArgs>(), parent);
            });
    }
    // The inbox opens the window of a listed document when its kind's row
    // says so (a loss report is listed but opens nothing there).
    SetPendingDocumentOpener([](const QString &flowType, const QString &number) {
        // The flow type must be a plain number. Converting it back rejects other spellings: "07"
        // becomes 7, then "7", which differs from the input, so nothing is opened.
        bool ok = false;
        const int type = flowType.toInt(&ok);
        if (!ok || QString::number(type) != flowType)
            return;
        const DocumentKind *kind = FindDocumentKind(type);
        if (!kind || !kind->opensFromInbox)
            return;
        OpenApprovalWindow(type, number);
    });
}
