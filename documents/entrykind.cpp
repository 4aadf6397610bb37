#include "documents/entrykind.h"

#include "documents/documenttypes.h"

namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

// The cells a user may edit in every grid of the family.
QStringList DocumentEditableTitles()
{
    return {S("单价"), S("数量"), S("入帐日期"), S("过保日期"), S("摘要")};
}

// A kind of the DocumentType `code`: what its row holds is taken from it.
EntryKind KindOfType(int code)
{
    EntryKind k;
    const DocumentType *type = FindDocumentType(code);
    Q_ASSERT(type);
    k.type = type->code;
    k.windowClass = type->windowClass;
    k.counterName = type->counterName;
    k.prefix = type->prefix;
    k.numberTable = type->numberTable;
    if (type->methodFromCombo) {
        k.method = MethodField::Combo;
        k.flowKind = FlowKindSource::MethodCode;
    } else if (!type->method.isEmpty()) {
        k.method = MethodField::Fixed;
        k.fixedMethod = type->method;
    }
    if (!type->looksUpFlow)
        k.flowKind = FlowKindSource::AlwaysPosted;
    return k;
}

// The header columns shared by the kinds up to 仓库编号, and those after 记账.
QList<HeaderColumn> HeaderStart()
{
    return {{S("编号"), HeaderValue::Number},
            {S("经手人"), HeaderValue::Handler},
            {S("审核人"), HeaderValue::EmptyApprover},
            {S("仓库编号"), HeaderValue::Warehouse}};
}

QList<HeaderColumn> HeaderEnd()
{
    return {{S("单据类型"), HeaderValue::Type},
            {S("状态"), HeaderValue::Status},
            {S("流程"), HeaderValue::Flow, true},
            {S("方式"), HeaderValue::Method},
            {S("流程类型"), HeaderValue::FlowId, true},
            {S("当前步骤"), HeaderValue::CurrentStep, true}};
}

EntryKind MakeStockInKind()
{
    EntryKind k = KindOfType(1);
    k.caption = S("物品入库");
    k.titleLabel = S("入库单");
    k.grids = {InboundLineLayout()};
    k.editableTitles = DocumentEditableTitles();
    k.warehouseLabel = S("进货仓：");
    k.party = PartyField::SupplierCombo;
    k.partyControl = S("CB_供应商");
    k.partyLabel = S("供应商：");
    k.partyRequired = true;
    k.methodType = 1;
    k.hasInvoice = true;
    k.hasCash = true;
    k.pick = PickSource::Goods;
    k.print = PrintStyle::GridByMethod;
    k.texts.incomplete = S("请完整填写入库单据信息！");
    k.texts.confirm = S("请确认本次入库明细是否正确,继续请点击是。");
    k.texts.headerFailure = S("保存库单信息出错！");
    k.texts.lineFailure = {S("保存入库商品信息'"), S("'出错！")};
    k.texts.postingFailure = {S("更新商品信息库存信息出错:"), QString()};
    k.texts.success = S("入库单保存成功！");
    k.header = HeaderStart()
        + QList<HeaderColumn>{{S("供应商编号"), HeaderValue::Partner},
                              {S("备注"), HeaderValue::Remark},
                              {S("操作时间"), HeaderValue::ServerTime},
                              {S("用户时间"), HeaderValue::Date},
                              {S("现付金额"), HeaderValue::Cash},
                              {S("记账"), HeaderValue::OnAccount},
                              {S("发票号"), HeaderValue::Invoice}}
        + HeaderEnd();
    k.lineBatch = LineBatch::HeaderInvoice;
    k.lineSign = 1;
    k.posting = LinePosting::In;
    return k;
}

EntryKind MakeStockOutKind()
{
    EntryKind k = KindOfType(2);
    k.caption = S("物品出库");
    k.titleLabel = S("出库单");
    k.grids = {OutboundLineLayout()};
    k.editableTitles = DocumentEditableTitles();
    k.warehouseLabel = S("出货仓：");
    k.party = PartyField::Receiver;
    k.partyControl = S("Edit_收货方");
    k.partyLabel = S("收货方：");
    k.partyRequired = true;
    k.methodType = 0;
    k.hasCash = true;
    k.pick = PickSource::StockBatches;
    k.mergeByBatch = true;
    k.limitToStock = true;
    k.print = PrintStyle::GridByMethod;
    k.sourceQuery = &StockOutSourceQuery;
    k.texts.incomplete = S("请完整填写出库单据信息！");
    k.texts.confirm = S("请确认本次出库明细是否正确,继续请点击是。");
    k.texts.headerFailure = S("保存库单信息出错！");
    k.texts.lineFailure = {S("保存出库商品信息'"), S("'出错！")};
    k.texts.postingFailure = {S("更新物品库存信息出错:'"), QString()};
    k.texts.success = S("出库单据保存成功！");
    k.texts.noWarehouse = S("请先选择出货仓库!");
    k.header = HeaderStart()
        + QList<HeaderColumn>{{S("申请人"), HeaderValue::EmployeeReceiver},
                              {S("供应商编号"), HeaderValue::Partner},
                              {S("备注"), HeaderValue::Remark},
                              {S("操作时间"), HeaderValue::ServerTime},
                              {S("用户时间"), HeaderValue::Date},
                              {S("现付金额"), HeaderValue::Cash},
                              {S("记账"), HeaderValue::OnAccount}}
        + HeaderEnd();
    k.lineBatch = LineBatch::LineColumn;
    k.lineSign = -1;
    k.posting = LinePosting::Out;
    return k;
}

// Transfer (5) and goods collection (13): batches leave CB_仓库 and arrive
// in CB_收货仓 under the same 发票号 and 单价.
EntryKind MakeTwoWarehouseKind(int type)
{
    EntryKind k = KindOfType(type);
    const bool transfer = type == 5;
    k.caption = transfer ? S("物品调拨") : S("物品领用");
    k.titleLabel = transfer ? S("调拨单") : S("领货单");
    k.grids = {OutboundLineLayout()};
    k.editableTitles = DocumentEditableTitles();
    k.warehouseLabel = S("出货仓：");
    k.receivingWarehouseLabel = S("收货仓：");
    k.pick = PickSource::StockBatches;
    k.mergeByBatch = true;
    k.limitToStock = true;
    k.totalsAfterDelete = !transfer;
    k.restoreDate = !transfer;
    k.print = PrintStyle::GridByTitleLabel;
    k.texts.incomplete = S("请完整填写调拨单据信息！");
    k.texts.confirm = transfer ? S("请确认本次调拨明细是否正确,继续请点击是。")
                               : S("请确认本次领用明细是否正确,继续请点击是。");
    k.texts.headerFailure = transfer ? S("保存调拨单据信息出错！") : S("保存领货单据信息出错！");
    k.texts.lineFailure = {S("保存出库商品信息'"), S("'出错！")};
    k.texts.receivingLineFailure = {S("保存入库商品信息'"), S("'出错！")};
    k.texts.postingFailure = {S("更新物品库存信息出错:'"), QString()};
    k.texts.success = transfer ? S("调拨单据保存成功！") : S("领货单据保存成功！");
    k.texts.noWarehouse = S("请先选择出货仓库!");
    k.header = HeaderStart()
        + QList<HeaderColumn>{{S("收货仓编号"), HeaderValue::ReceivingWarehouse},
                              {S("备注"), HeaderValue::Remark},
                              {S("操作时间"), HeaderValue::ServerTime},
                              {S("用户时间"), HeaderValue::Date}}
        + HeaderEnd();
    k.lineBatch = LineBatch::LineColumn;
    k.lineSign = -1;
    k.posting = LinePosting::Out;
    k.receivingLine = true;
    return k;
}

} // namespace

const LineLayout &InboundLineLayout()
{
    static const LineLayout layout{
        {S("行号"), S("编号"), S("名称"), S("规格"), S("单位"), S("数量"), S("单价"), S("金额"), S("摘要")},
        {36, 0, 96, 55, 41, 45, 47, 60, 151}};
    return layout;
}

const LineLayout &OutboundLineLayout()
{
    static const LineLayout layout{{S("行号"), S("编号"), S("名称"), S("规格"), S("单位"), S("数量"), S("单价"),
                                    S("金额"), S("发票号"), S("摘要"), S("库存数量")},
                                   {36, 0, 96, 55, 41, 45, 47, 60, 96, 151, 0}};
    return layout;
}

const LineLayout &RequisitionLineLayout()
{
    static const LineLayout layout{
        {S("行号"), S("编号"), S("名称"), S("规格"), S("单位"), S("数量"), S("单价"), S("摘要")},
        {36, 0, 106, 55, 41, 45, 47, 201}};
    return layout;
}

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

const EntryKind &TransferKind()
{
    static const EntryKind kind = MakeTwoWarehouseKind(5);
    return kind;
}

const EntryKind &GoodsCollectionKind()
{
    static const EntryKind kind = MakeTwoWarehouseKind(13);
    return kind;
}

QList<const EntryKind *> EntryKinds()
{
    return {&StockInKind(), &StockOutKind(), &TransferKind(), &GoodsCollectionKind()};
}

const EntryKind *FindEntryKind(int type)
{
    for (const EntryKind *kind : EntryKinds())
        if (kind->type == type)
            return kind;
    return nullptr;
}
