/*
 * Builds the description of each document kind that an entry window works from: its grids, labels,
 * messages, print style and the columns written to the header and line tables. A builder starts
 * from KindOfType, which copies the stored facts out of the kind's two table rows, and then sets
 * what is special to the kind; shared builders for inbound, outbound and two-warehouse kinds give
 * defaults that the callers override afterwards. Each public accessor builds its description once,
 * at its first call, and returns the same object from then on. The last functions find
 * descriptions through the rows of the kinds in use.
 */
#include "documents/entrykind.h"

#include "database/documenttypes.h"
#include "documents/documentkinds.h"

#include <algorithm>

namespace {

// Source literals are UTF-8, so the Chinese titles and column names have to be decoded as such
// before they are compared or shown.
QString S(const char *utf8) { return QString::fromUtf8(utf8); }

// The cells a user may edit in every grid of the family.
QStringList DocumentEditableTitles()
{
    // Titles such as 编号, 名称 and 金额 are left off, so they are not among the editable ones. A kind
    // that needs a narrower choice sets its own list, as the requisition does.
    return {S("单价"), S("数量"), S("入帐日期"), S("过保日期"), S("摘要")};
}

namespace K = DocumentCode;

// A kind of the DocumentType `code`: what its rows hold is taken from them.
EntryKind KindOfType(int code)
{
    // Members not set below keep the defaults of EntryKind, which the builders rely on for
    // whatever they do not mention.
    EntryKind k;
    const DocumentType *type = FindDocumentType(code);
    const DocumentKind *windows = FindDocumentKind(code);
    // The code must have a row both among the document types and among the kinds in use, since
    // both pointers are read right after this.
    Q_ASSERT(type && windows);
    k.type = type->code;
    k.windowClass = QString::fromUtf8(windows->entryWindow);
    k.counterName = type->counterName;
    k.prefix = type->prefix;
    k.numberTable = type->numberTable;
    k.lineTable = type->lineTable;
    // A method chosen in the combo goes before a fixed one, and then the flow is found by the
    // chosen method's code. A type with neither leaves the method field at its default.
    if (type->methodFromCombo) {
        k.method = MethodField::Combo;
        k.flowKind = FlowKindSource::MethodCode;
    } else if (!type->method.isEmpty()) {
        k.method = MethodField::Fixed;
        k.fixedMethod = type->method;
    }
    // Comes after the method so that it can replace the MethodCode source set above: a type that
    // looks up no flow is posted at once, whatever its method.
    if (!type->looksUpFlow)
        k.flowKind = FlowKindSource::AlwaysPosted;
    return k;
}

// The header columns shared by the kinds up to 仓库编号, and those after 记账.
QList<HeaderColumn> HeaderStart()
{
    // The approver column is written empty at this stage. Kinds that need another order, such as
    // sales return with 申请人 before 仓库编号, list their columns in full and do not use this start.
    return {{S("编号"), HeaderValue::Number},
            {S("经手人"), HeaderValue::Handler},
            {S("审核人"), HeaderValue::EmptyApprover},
            {S("仓库编号"), HeaderValue::Warehouse}};
}

// The flag is set on 流程, 流程类型 and 当前步骤, the same three columns that the loss report leaves out
// because its documents go through no flow. A change here reaches every header built with this
// end, but not the ones spelled out in full.
QList<HeaderColumn> HeaderEnd()
{
    return {{S("单据类型"), HeaderValue::Type},
            {S("状态"), HeaderValue::Status},
            {S("流程"), HeaderValue::Flow, true},
            {S("方式"), HeaderValue::Method},
            {S("流程类型"), HeaderValue::FlowId, true},
            {S("当前步骤"), HeaderValue::CurrentStep, true}};
}

// The grid of stock batches leaving CB_仓库 (stock-out, transfer, collection).
EntryGrid OutboundGrid()
{
    // Lines are picked from existing batches, so each carries its batch in its own 发票号 column and
    // its quantity is limited to the stock. The sign of -1 and the Out posting belong together:
    // both say that goods leave the warehouse. Callers get a copy and may change texts or add a
    // receiving line without affecting the other kinds.
    EntryGrid g;
    g.layout = OutboundLineLayout();
    g.pick = PickSource::StockBatches;
    g.mergeByBatch = true;
    g.limitToStock = true;
    g.noWarehouse = S("请先选择出货仓库!");
    // A default text; assembly and the kinds made by OutboundKind put their own in its place.
    g.batch = LineBatch::LineColumn;
    g.sign = -1;
    g.posting = LinePosting::Out;
    // The two parts enclose the text put between them, which is why the first ends with a
    // quotation mark and the second begins with one.
    g.lineFailure = {S("保存出库商品信息'"), S("'出错！")};
    g.postingFailure = {S("更新物品库存信息出错:'"), QString()};
    return g;
}

EntryKind MakeStockInKind()
{
    // Has to come first, because it makes the whole object; what the code below assigns then adds
    // to the row's values or replaces them.
    EntryKind k = KindOfType(K::StockIn);
    k.caption = S("物品入库");
    k.titleLabel = S("入库单");
    EntryGrid lines;
    lines.layout = InboundLineLayout();
    lines.pick = PickSource::Goods;
    // New stock has no batch to be picked from, so all lines take the 发票号 entered once in the
    // document's header. That is why hasInvoice is switched on below.
    lines.batch = LineBatch::HeaderInvoice;
    lines.sign = 1;
    lines.posting = LinePosting::In;
    lines.lineFailure = {S("保存入库商品信息'"), S("'出错！")};
    lines.postingFailure = {S("更新商品信息库存信息出错:"), QString()};
    k.grids = {lines};
    k.editableTitles = DocumentEditableTitles();
    k.warehouseLabel = S("进货仓：");
    k.party = PartyField::SupplierCombo;
    k.partyControl = S("CB_供应商");
    k.partyLabel = S("供应商：");
    k.partyRequired = true;
    // The two general kinds differ here: 1 for stock-in and 0 for stock-out. The other builders
    // leave the default.
    k.methodType = 1;
    k.hasInvoice = true;
    k.hasCash = true;
    k.print = PrintStyle::GridByMethod;
    k.texts.incomplete = S("请完整填写入库单据信息！");
    k.texts.confirm = S("请确认本次入库明细是否正确,继续请点击是。");
    k.texts.headerFailure = S("保存库单信息出错！");
    k.texts.success = S("入库单保存成功！");
    // The header is put together from the shared start, this kind's own columns and the shared
    // end. The purchase kind copies the finished list, so a column added here is also written for
    // purchases.
    k.header = HeaderStart()
        + QList<HeaderColumn>{{S("供应商编号"), HeaderValue::Partner},
                              {S("备注"), HeaderValue::Remark},
                              {S("操作时间"), HeaderValue::ServerTime},
                              {S("用户时间"), HeaderValue::Date},
                              {S("现付金额"), HeaderValue::Cash},
                              {S("记账"), HeaderValue::OnAccount},
                              {S("发票号"), HeaderValue::Invoice}}
        + HeaderEnd();
    return k;
}

EntryKind MakeStockOutKind()
{
    EntryKind k = KindOfType(K::StockOut);
    k.caption = S("物品出库");
    k.titleLabel = S("出库单");
    // The shared outbound grid is used unchanged, including its message for a missing warehouse.
    k.grids = {OutboundGrid()};
    k.editableTitles = DocumentEditableTitles();
    k.warehouseLabel = S("出货仓：");
    // The receiver can be an employee or a partner, and the header below has a column for each:
    // 申请人 for the employee and 供应商编号 for the partner.
    k.party = PartyField::Receiver;
    k.partyControl = S("Edit_收货方");
    k.partyLabel = S("收货方：");
    k.partyRequired = true;
    k.methodType = 0;
    k.hasCash = true;
    k.print = PrintStyle::GridByMethod;
    k.texts.incomplete = S("请完整填写出库单据信息！");
    k.texts.confirm = S("请确认本次出库明细是否正确,继续请点击是。");
    k.texts.headerFailure = S("保存库单信息出错！");
    k.texts.success = S("出库单据保存成功！");
    k.header = HeaderStart()
        + QList<HeaderColumn>{{S("申请人"), HeaderValue::EmployeeReceiver},
                              {S("供应商编号"), HeaderValue::Partner},
                              {S("备注"), HeaderValue::Remark},
                              {S("操作时间"), HeaderValue::ServerTime},
                              {S("用户时间"), HeaderValue::Date},
                              {S("现付金额"), HeaderValue::Cash},
                              {S("记账"), HeaderValue::OnAccount}}
        + HeaderEnd();
    return k;
}

// Assembly and dismantling (3): in the one warehouse, materials picked from
// its batches leave them (原料物品 over 外形框3), products picked from the
// goods list arrive under the empty batch (产出物品 over 外形框4). No
// totals, no print; the question comes first.
EntryKind MakeAssemblyKind()
{
    EntryKind k = KindOfType(K::Assembly);
    k.caption = S("物品装拆");
    k.titleLabel = S("装拆单");
    // Materials leave stock like the lines of any outbound document, so only the frame, the
    // buttons and the texts differ from the shared grid.
    EntryGrid materials = OutboundGrid();
    materials.frame = S("外形框3");
    materials.label = S("原料物品");
    materials.addButton = S("Button_添加原料");
    materials.deleteButton = S("Button_删除原料");
    materials.noWarehouse = S("请先选择仓库!");
    materials.lineFailure = {S("提取材料商品信息'"), S("'出错！")};
    materials.postingFailure = {S("提取原料数据出错:'"), QString()};
    materials.shortageNamesBatch = false;
    EntryGrid products;
    products.layout = InboundLineLayout();
    products.frame = S("外形框4");
    products.label = S("产出物品");
    products.pick = PickSource::Goods;
    // Differs from the default: picking a product that is already in the grid does not add to its
    // quantity.
    products.mergeAddsQuantity = false;
    products.remarkFromPick = false;
    products.batch = LineBatch::None;
    products.sign = 1;
    products.posting = LinePosting::In;
    products.lineFailure = {S("保存产出商品信息'"), S("'出错！")};
    products.postingFailure = {S("更新商品库存信息出错:'"), QString()};
    // Materials are grid 0 and products grid 1. With two grids the kind needs a frame, and a label
    // over it, for each, which the kinds with a single grid do not set.
    k.grids = {materials, products};
    k.editableTitles = DocumentEditableTitles();
    k.warehouseLabel = S("仓  库：");
    k.totals = false;
    k.totalsAfterDelete = false;
    k.print = PrintStyle::None;
    k.confirmFirst = true;
    k.texts.incomplete = S("请完整填写单据信息！");
    k.texts.confirm = S("请确认本次装拆信息是否正确,继续请点击是。");
    k.texts.headerFailure = S("保存库单信息出错！");
    k.texts.success = S("商品装拆成功！");
    // A second success text for a document that still has to be approved; the other builders set
    // only the plain one.
    k.texts.successWaiting = S("商品装拆信息保存成功,请等待审核！");
    // Spelled out in full because 流程类型 stands before 方式 here, the reverse of HeaderEnd. There is
    // no party and no cash column, as the kind has neither.
    k.header = HeaderStart()
        + QList<HeaderColumn>{{S("备注"), HeaderValue::Remark},
                              {S("操作时间"), HeaderValue::ServerTime},
                              {S("用户时间"), HeaderValue::Date},
                              {S("单据类型"), HeaderValue::Type},
                              {S("状态"), HeaderValue::Status},
                              {S("流程"), HeaderValue::Flow, true},
                              {S("流程类型"), HeaderValue::FlowId, true},
                              {S("方式"), HeaderValue::Method},
                              {S("当前步骤"), HeaderValue::CurrentStep, true}};
    return k;
}

// Transfer and goods collection: batches leave CB_仓库 and arrive in
// CB_收货仓 under the same 发票号 and 单价.
EntryKind MakeTwoWarehouseKind(int type, bool transfer)
{
    // One builder serves both kinds; `transfer` chooses the wording and two switches, and the grid
    // and the header columns are the same.
    EntryKind k = KindOfType(type);
    k.caption = transfer ? S("物品调拨") : S("物品领用");
    k.titleLabel = transfer ? S("调拨单") : S("领货单");
    EntryGrid lines = OutboundGrid();
    // Makes each line count twice, once leaving the first warehouse and once arriving in the
    // other. The arriving line has its own failure text, so a message tells which of the two could
    // not be saved.
    lines.receivingLine = true;
    lines.receivingLineFailure = {S("保存入库商品信息'"), S("'出错！")};
    k.grids = {lines};
    k.editableTitles = DocumentEditableTitles();
    k.warehouseLabel = S("出货仓：");
    k.receivingWarehouseLabel = S("收货仓：");
    // This and the next switch are off for a transfer and on for a goods collection.
    k.totalsAfterDelete = !transfer;
    k.restoreDate = !transfer;
    k.print = PrintStyle::GridByTitleLabel;
    k.texts.incomplete = S("请完整填写调拨单据信息！");
    k.texts.confirm = transfer ? S("请确认本次调拨明细是否正确,继续请点击是。")
                               : S("请确认本次领用明细是否正确,继续请点击是。");
    k.texts.headerFailure = transfer ? S("保存调拨单据信息出错！") : S("保存领货单据信息出错！");
    k.texts.success = transfer ? S("调拨单据保存成功！") : S("领货单据保存成功！");
    // The receiving warehouse follows 仓库编号 directly. These documents have no party, cash or 记账
    // columns.
    k.header = HeaderStart()
        + QList<HeaderColumn>{{S("收货仓编号"), HeaderValue::ReceivingWarehouse},
                              {S("备注"), HeaderValue::Remark},
                              {S("操作时间"), HeaderValue::ServerTime},
                              {S("用户时间"), HeaderValue::Date}}
        + HeaderEnd();
    return k;
}

// The outbound header of the receiver kinds (sales, purchase returns,
// production issues): 申请人 and 供应商编号 after 仓库编号; `sourceNumber`
// adds 原单号 after 方式.
QList<HeaderColumn> ReceiverHeader(bool sourceNumber)
{
    QList<HeaderColumn> header = HeaderStart()
        + QList<HeaderColumn>{{S("申请人"), HeaderValue::EmployeeReceiver},
                              {S("供应商编号"), HeaderValue::Partner},
                              {S("备注"), HeaderValue::Remark},
                              {S("操作时间"), HeaderValue::ServerTime},
                              {S("用户时间"), HeaderValue::Date},
                              {S("现付金额"), HeaderValue::Cash},
                              {S("记账"), HeaderValue::OnAccount}}
        + HeaderEnd();
    if (sourceNumber) {
        // The search cannot miss, since HeaderEnd always supplies the 方式 column, and so the
        // position after it is valid. With the source number the order becomes 方式, 原单号, 流程类型.
        const auto method = std::find_if(header.begin(), header.end(),
                                         [](const HeaderColumn &c) { return c.value == HeaderValue::Method; });
        header.insert(method + 1, {S("原单号"), HeaderValue::SourceNumber});
    }
    return header;
}

// The inbound template (stock-in): goods picked without a warehouse, posted IN
// to the batch `batch`.
EntryKind InboundKind(int type, const char *title, const char *warehouseLabel, LineBatch batch)
{
    // Gives the settings that purchase, sales return and production stock-in have in common. It
    // sets no party and no header, so each caller must add the header, and a party where the kind
    // has one.
    EntryKind k = KindOfType(type);
    k.caption = S("物品入库");
    k.titleLabel = S(title);
    EntryGrid lines;
    lines.layout = InboundLineLayout();
    lines.pick = PickSource::Goods;
    // The callers differ mainly in this: purchase passes the header's invoice number, sales return
    // the source number and production stock-in the production date.
    lines.batch = batch;
    lines.sign = 1;
    lines.posting = LinePosting::In;
    lines.lineFailure = {S("保存入库商品信息'"), S("'出错！")};
    lines.postingFailure = {S("更新商品信息库存信息出错:"), QString()};
    k.grids = {lines};
    k.editableTitles = DocumentEditableTitles();
    k.warehouseLabel = S(warehouseLabel);
    k.hasCash = true;
    // A default that purchase and sales return replace with a template of their own.
    k.print = PrintStyle::GridByTitleLabel;
    k.texts.incomplete = S("请完整填写入库单据信息！");
    k.texts.confirm = S("请确认本次入库明细是否正确,继续请点击是。");
    k.texts.headerFailure = S("保存库单信息出错！");
    k.texts.success = S("入库单保存成功！");
    return k;
}

// The outbound variant (stock-out) with a receiver through the menu 内部人员 /
// 合作伙伴 in `partyControl`, required; `noWarehouse` answers 添加 without
// a warehouse.
EntryKind OutboundKind(int type, const char *title, const char *warehouseLabel, const char *partyControl,
                       const char *partyLabel, const char *noWarehouse)
{
    // Sets all that the outbound kinds share except the header, which each caller has to add.
    // Captions and texts given here are defaults that the caller may overwrite on the returned
    // object.
    EntryKind k = KindOfType(type);
    k.caption = S("物品出库");
    k.titleLabel = S(title);
    EntryGrid lines = OutboundGrid();
    lines.noWarehouse = S(noWarehouse);
    k.grids = {lines};
    k.editableTitles = DocumentEditableTitles();
    k.warehouseLabel = S(warehouseLabel);
    // Without a control name the party stays at its default and nothing is required, which is how
    // the loss report goes without a receiver. The label is read only in this branch, so it may be
    // null along with the name.
    if (partyControl) {
        k.party = PartyField::Receiver;
        k.partyControl = S(partyControl);
        k.partyLabel = S(partyLabel);
        k.partyRequired = true;
    }
    k.hasCash = true;
    k.print = PrintStyle::GridByTitleLabel;
    k.texts.incomplete = S("请完整填写出库单据信息！");
    k.texts.confirm = S("请确认本次出库明细是否正确,继续请点击是。");
    k.texts.headerFailure = S("保存库单信息出错！");
    k.texts.success = S("出库单据保存成功！");
    return k;
}

EntryKind MakePurchaseKind()
{
    EntryKind k = InboundKind(K::Purchase, "采购单", "进货仓：", LineBatch::HeaderInvoice);
    // Index 0 is valid because InboundKind always puts in exactly one grid.
    k.grids[0].lineFailure = {S("保存采购商品信息'"), S("'出错！")};
    k.party = PartyField::SupplierPicker;
    k.partyControl = S("Edit_供应商");
    k.partyLabel = S("供应商：");
    k.partyRequired = true;
    k.hasInvoice = true;
    // Replaces the grid print-out with a template, so the template's name and the title printed on
    // it have to be set too.
    k.print = PrintStyle::Template;
    k.printTemplate = S("cg.grf");
    k.printTitle = S("收　货　单");
    k.texts.incomplete = S("请完整填写采购单据信息！");
    k.texts.confirm = S("请确认本次采购明细是否正确,继续请点击是。");
    k.texts.success = S("采购单保存成功！");
    // Calls the accessor, which builds the stock-in description if nobody has asked for it yet.
    // The dependency must stay one-way: stock-in using the purchase kind would enter a static that
    // is still being set up.
    k.header = StockInKind().header;
    return k;
}

EntryKind MakeSalesReturnKind()
{
    // Returned goods go to the batch named by the original document's number, so the kind needs
    // the 原单号 field switched on below.
    EntryKind k = InboundKind(K::SalesReturn, "销售退货单", "退回仓：", LineBatch::SourceNumber);
    k.party = PartyField::Receiver;
    k.partyControl = S("Edit_退货方");
    k.partyLabel = S("客  户：");
    k.partyRequired = true;
    k.hasSourceNumber = true;
    k.print = PrintStyle::Template;
    k.printTemplate = S("XT.grf");
    k.printTitle = S("销售退货单");
    k.texts.incomplete = S("请完整填写退货单据信息！");
    k.texts.confirm = S("请确认本次退货明细是否正确,继续请点击是。");
    k.texts.headerFailure = S("保存单据信息出错！");
    k.texts.success = S("销售退货单保存成功！");
    // 申请人 before 仓库编号; 发票号 always NULL; 原单号 after 方式.
    k.header = {{S("编号"), HeaderValue::Number},
                {S("经手人"), HeaderValue::Handler},
                {S("审核人"), HeaderValue::EmptyApprover},
                {S("申请人"), HeaderValue::EmployeeReceiver},
                {S("仓库编号"), HeaderValue::Warehouse},
                {S("供应商编号"), HeaderValue::Partner},
                {S("备注"), HeaderValue::Remark},
                {S("操作时间"), HeaderValue::ServerTime},
                {S("用户时间"), HeaderValue::Date},
                {S("现付金额"), HeaderValue::Cash},
                {S("记账"), HeaderValue::OnAccount},
                {S("发票号"), HeaderValue::Null},
                {S("单据类型"), HeaderValue::Type},
                {S("状态"), HeaderValue::Status},
                {S("流程"), HeaderValue::Flow, true},
                {S("方式"), HeaderValue::Method},
                {S("原单号"), HeaderValue::SourceNumber},
                {S("流程类型"), HeaderValue::FlowId, true},
                {S("当前步骤"), HeaderValue::CurrentStep, true}};
    return k;
}

EntryKind MakeSalesKind()
{
    EntryKind k = OutboundKind(K::Sales, "销售单", "出货仓：", "Edit_收货方", "客  户：", "请先选择出货仓库!");
    k.texts.confirm = S("请确认本次销售明细是否正确,继续请点击是。");
    k.texts.success = S("销售单据保存成功！");
    // No source number for a sale, so the header ends in the shared order with 流程类型 right after
    // 方式.
    k.header = ReceiverHeader(false);
    return k;
}

EntryKind MakePurchaseReturnKind()
{
    EntryKind k = OutboundKind(K::PurchaseReturn, "采购退货单", "退货仓：", "Edit_供货方", "供应商：", "请先选择接货仓库!");
    // Belongs with the true passed to ReceiverHeader below: one gives the window the field, the
    // other writes its value to 原单号.
    k.hasSourceNumber = true;
    k.header = ReceiverHeader(true);
    return k;
}

// The production date goes into each line's 发票号; the stock goes to the
// batch "" (the stored-line batch rule of its kind, StoredBatch::Empty).
EntryKind MakeProductionStockInKind()
{
    // The batch rule, hasProductionDate and the 生产日期 column in the header work together; taking
    // one away leaves the others without their date.
    EntryKind k = InboundKind(K::ProductionStockIn, "生产入库单", "存货仓：", LineBatch::ProductionDate);
    k.numberCaption = S("单 据 号：");
    // The remark of the picked goods is not carried into the line, unlike in the other kinds made
    // by InboundKind.
    k.grids[0].remarkFromPick = false;
    k.hasProductionDate = true;
    // 供应商编号 is written as null because this kind sets no party.
    k.header = HeaderStart()
        + QList<HeaderColumn>{{S("供应商编号"), HeaderValue::Null},
                              {S("备注"), HeaderValue::Remark},
                              {S("操作时间"), HeaderValue::ServerTime},
                              {S("用户时间"), HeaderValue::Date},
                              {S("现付金额"), HeaderValue::Cash},
                              {S("记账"), HeaderValue::OnAccount},
                              {S("生产日期"), HeaderValue::ProductionDate}}
        + HeaderEnd();
    return k;
}

EntryKind MakeProductionIssueKind()
{
    EntryKind k = OutboundKind(K::ProductionIssue, "生产领料单", "发货仓：", "Edit_收货方", "领料方：", "请先选择发货仓库!");
    k.texts.confirm = S("请确认本次领料明细是否正确,继续请点击是。");
    // Production issues write the same header columns as sales, with the receiver in 申请人 or 供应商编号.
    k.header = ReceiverHeader(false);
    return k;
}

// A loss report always posts at once (its type looks up no flow): no
// 流程, 流程类型 or 当前步骤 are ever written.
EntryKind MakeLossReportKind()
{
    // The two null pointers switch the receiver off, and the header accordingly writes 申请人 and
    // 供应商编号 as null.
    EntryKind k = OutboundKind(K::LossReport, "报损单", "报损仓：", nullptr, nullptr, "请先选择报损仓库!");
    k.caption = S("物品报损");
    // From here to the print style, defaults and values taken from OutboundKind are switched off
    // or replaced; hasCash stays on, and the header keeps its 现付金额 column.
    k.priceFormat = false;
    k.autoSizePrices = false;
    k.totalsAfterDelete = false;
    k.restoreDate = false;
    k.rememberDate = false;
    k.print = PrintStyle::GridFixedTitle;
    k.printTitle = S("报损单");
    k.texts.incomplete = S("请完整填写报损单据信息！");
    k.texts.confirm = S("请确认本次报损明细是否正确,继续请点击是。");
    k.header = HeaderStart()
        + QList<HeaderColumn>{{S("申请人"), HeaderValue::Null},
                              {S("供应商编号"), HeaderValue::Null},
                              {S("备注"), HeaderValue::Remark},
                              {S("操作时间"), HeaderValue::ServerTime},
                              {S("用户时间"), HeaderValue::Date},
                              {S("现付金额"), HeaderValue::Cash},
                              {S("记账"), HeaderValue::OnAccount},
                              {S("单据类型"), HeaderValue::Type},
                              {S("状态"), HeaderValue::Status},
                              {S("方式"), HeaderValue::Method}};
    return k;
}

// A requisition: 申领单据 and 申领明细 only, 状态 0, no warehouse, no flow,
// no stock, no totals, no print.
EntryKind MakeRequisitionKind()
{
    EntryKind k = KindOfType(K::Requisition);
    k.caption = S("物品申领");
    k.titleLabel = S("申领单");
    // The sign is not set, since nothing is posted from these lines.
    EntryGrid lines;
    lines.layout = RequisitionLineLayout();
    lines.pick = PickSource::Goods;
    lines.remarkFromPick = false;
    lines.batch = LineBatch::None;
    lines.posting = LinePosting::None;
    lines.lineFailure = {S("提交申领商品信息'"), S("'出错！")};
    k.grids = {lines};
    // Narrower than the family's list: the grid has a 单价 column too, but the price is not among
    // the editable titles.
    k.editableTitles = {S("数量"), S("摘要")};
    k.autoSizePrices = false;
    k.hasWarehouse = false;
    k.party = PartyField::Requester;
    k.partyControl = S("Edit_申请人");
    k.partyLabel = S("申请人：");
    // Replaces whatever KindOfType drew from the type's row, so it must come after that call.
    k.flowKind = FlowKindSource::NoFlow;
    k.totals = false;
    k.totalsAfterDelete = false;
    k.print = PrintStyle::None;
    k.texts.incomplete = S("请完整填写申领单据信息！");
    k.texts.confirm = S("请确认本次申领物品是否正确,继续请点击是。");
    k.texts.headerFailure = S("保存库单信息出错！");
    k.texts.success = S("申领单据提交成功！");
    k.header = {{S("编号"), HeaderValue::Number},
                {S("经手人"), HeaderValue::Handler},
                {S("申请人"), HeaderValue::EmployeeReceiver},
                {S("操作时间"), HeaderValue::ServerTime},
                {S("用户时间"), HeaderValue::Date},
                {S("单据类型"), HeaderValue::Type},
                {S("备注"), HeaderValue::Remark},
                {S("状态"), HeaderValue::Status}};
    // The one kind with line columns of its own. Compared with StockLineColumns it has no 店面编号 or
    // 仓库编号, because there is no warehouse, and 发票号 is null because there is no batch.
    k.lineColumns = {{S("单据编号"), LineValue::Number},   {S("商品编号"), LineValue::Goods},
                     {S("数量"), LineValue::Quantity},     {S("单价"), LineValue::Price},
                     {S("摘要"), LineValue::Remark},       {S("状态"), LineValue::Zero},
                     {S("单据类型"), LineValue::Type},     {S("操作日期"), LineValue::ServerTime},
                     {S("发票号"), LineValue::Null}};
    return k;
}

} // namespace

// Titles and numbers are paired by position, nine of each, so 编号 has 0 and 摘要 has 151. A column
// added to one list needs its number at the same place in the other.
const LineLayout &InboundLineLayout()
{
    static const LineLayout layout{
        {S("行号"), S("编号"), S("名称"), S("规格"), S("单位"), S("数量"), S("单价"), S("金额"), S("摘要")},
        {36, 0, 96, 55, 41, 45, 47, 60, 151}};
    return layout;
}

const LineLayout &OutboundLineLayout()
{
    // Eleven titles and eleven numbers. Beyond the inbound columns it has 发票号, which holds the
    // line's batch, and 库存数量, the stock that the quantity is limited by.
    static const LineLayout layout{{S("行号"), S("编号"), S("名称"), S("规格"), S("单位"), S("数量"), S("单价"),
                                    S("金额"), S("发票号"), S("摘要"), S("库存数量")},
                                   {36, 0, 96, 55, 41, 45, 47, 60, 96, 151, 0}};
    return layout;
}

const LineLayout &RequisitionLineLayout()
{
    // Eight columns: 金额 is missing, in keeping with a kind that shows no totals.
    static const LineLayout layout{
        {S("行号"), S("编号"), S("名称"), S("规格"), S("单位"), S("数量"), S("单价"), S("摘要")},
        {36, 0, 106, 55, 41, 45, 47, 201}};
    return layout;
}

// The description is built at the first call from the tables in use at that moment and then kept
// for the whole run. Tables handed over later do not change it, so they have to be in place before
// anything asks for a kind. The reference stays valid throughout, which lets other code keep its
// address. The accessors below work the same way.
const EntryKind &StockInKind()
{
    static const EntryKind kind = MakeStockInKind();
    return kind;
}

const EntryKind &StockOutKind()
{
    static const EntryKind kind = MakeStockOutKind();
    return kind;
}

const EntryKind &AssemblyKind()
{
    static const EntryKind kind = MakeAssemblyKind();
    return kind;
}

const EntryKind &TransferKind()
{
    // The flag must match the code: true gives the wording of a transfer, and the goods collection
    // below passes false.
    static const EntryKind kind = MakeTwoWarehouseKind(K::Transfer, true);
    return kind;
}

const EntryKind &GoodsCollectionKind()
{
    static const EntryKind kind = MakeTwoWarehouseKind(K::GoodsCollection, false);
    return kind;
}

const EntryKind &RequisitionKind()
{
    static const EntryKind kind = MakeRequisitionKind();
    return kind;
}

const EntryKind &PurchaseKind()
{
    static const EntryKind kind = MakePurchaseKind();
    return kind;
}

const EntryKind &SalesReturnKind()
{
    static const EntryKind kind = MakeSalesReturnKind();
    return kind;
}

const EntryKind &SalesKind()
{
    static const EntryKind kind = MakeSalesKind();
    return kind;
}

const EntryKind &PurchaseReturnKind()
{
    static const EntryKind kind = MakePurchaseReturnKind();
    return kind;
}

const EntryKind &ProductionStockInKind()
{
    static const EntryKind kind = MakeProductionStockInKind();
    return kind;
}

const EntryKind &ProductionIssueKind()
{
    static const EntryKind kind = MakeProductionIssueKind();
    return kind;
}

const EntryKind &LossReportKind()
{
    static const EntryKind kind = MakeLossReportKind();
    return kind;
}

// Pairs each column of the stock lines with the source of its value. 状态 is written as zero, and
// 发票号 takes the batch that the grid's own batch rule yields, so one list can serve kinds with
// different batch rules.
const QList<LineColumn> &StockLineColumns()
{
    static const QList<LineColumn> columns{
        {S("店面编号"), LineValue::Company}, {S("仓库编号"), LineValue::Warehouse}, {S("单据编号"), LineValue::Number},
        {S("商品编号"), LineValue::Goods},   {S("数量"), LineValue::Quantity},      {S("单价"), LineValue::Price},
        {S("摘要"), LineValue::Remark},      {S("状态"), LineValue::Zero},          {S("单据类型"), LineValue::Type},
        {S("操作日期"), LineValue::ServerTime}, {S("发票号"), LineValue::Batch}};
    return columns;
}

// Follows the order of the table in use. Asking for the list builds every description that has not
// been built yet.
QList<const EntryKind *> EntryKinds()
{
    QList<const EntryKind *> kinds;
    // A row without an entryKind is passed over; among the built-in rows that is the stocktake, so
    // 14 rows give 13 descriptions. The addresses are those of the accessors' static objects and
    // not of the rows, so they outlast the table.
    for (const DocumentKind &kind : DocumentKinds())
        if (kind.entryKind)
            kinds << &kind.entryKind();
    return kinds;
}

// Null has two causes: no row has the code, or the row has no entry description, as with the
// stocktake. Callers must test the result before using it.
const EntryKind *FindEntryKind(int type)
{
    const DocumentKind *kind = FindDocumentKind(type);
    return kind && kind->entryKind ? &kind->entryKind() : nullptr;
}
