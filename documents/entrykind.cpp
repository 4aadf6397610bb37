#include "documents/entrykind.h"

namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

// The cells a user may edit in every grid of the family.
QStringList DocumentEditableTitles()
{
    return {S("单价"), S("数量"), S("入帐日期"), S("过保日期"), S("摘要")};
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
    EntryKind k;
    k.windowClass = S("StockInWindow");
    k.caption = S("物品入库");
    k.titleLabel = S("入库单");
    k.type = 1;
    k.counterName = S("入库单");
    k.prefix = S("RKD");
    k.numberTable = S("库单信息");
    k.grids = {InboundLineLayout()};
    k.editableTitles = DocumentEditableTitles();
    k.warehouseLabel = S("进货仓：");
    k.party = PartyField::SupplierCombo;
    k.partyControl = S("CB_供应商");
    k.partyLabel = S("供应商：");
    k.partyRequired = true;
    k.method = MethodField::Combo;
    k.methodType = 1;
    k.flowKind = FlowKindSource::MethodCode;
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
    EntryKind k;
    k.windowClass = S("StockOutWindow");
    k.caption = S("物品出库");
    k.titleLabel = S("出库单");
    k.type = 2;
    k.counterName = S("出库单");
    k.prefix = S("CKD");
    k.numberTable = S("库单信息");
    k.grids = {OutboundLineLayout()};
    k.editableTitles = DocumentEditableTitles();
    k.warehouseLabel = S("出货仓：");
    k.party = PartyField::Receiver;
    k.partyControl = S("Edit_收货方");
    k.partyLabel = S("收货方：");
    k.partyRequired = true;
    k.method = MethodField::Combo;
    k.methodType = 0;
    k.flowKind = FlowKindSource::MethodCode;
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

const EntryKind *FindEntryKind(int type)
{
    switch (type) {
    case 1:
        return &StockInKind();
    case 2:
        return &StockOutKind();
    default:
        return nullptr;
    }
}
