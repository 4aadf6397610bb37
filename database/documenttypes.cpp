#include "database/documenttypes.h"

#include <array>

namespace {

const std::array<DocumentType, 14> &Table()
{
    static const QString stockDocuments = QStringLiteral("库单信息");
    static const std::array<DocumentType, 14> table{{
        {1, QStringLiteral("入库单"), QStringLiteral("RKD"), QStringLiteral("入库单"), stockDocuments,
         QString(), true, StockEffect::In, QStringLiteral("StockInWindow"), true},
        {2, QStringLiteral("出库单"), QStringLiteral("CKD"), QStringLiteral("出库单"), stockDocuments,
         QString(), true, StockEffect::Out, QStringLiteral("StockOutWindow"), true},
        {3, QStringLiteral("装拆单"), QStringLiteral("ZCD"), QStringLiteral("装拆单据"), stockDocuments,
         QStringLiteral("拆装单"), false, StockEffect::Assembly, QStringLiteral("AssemblyWindow"), true},
        {4, QStringLiteral("申领单"), QStringLiteral("SLD"), QStringLiteral("申领单"),
         QStringLiteral("申领单据"), QString(), false, StockEffect::None,
         QStringLiteral("RequisitionWindow"), false},
        {5, QStringLiteral("调拨单"), QStringLiteral("DBD"), QStringLiteral("调拨单"), stockDocuments,
         QStringLiteral("调拨单"), false, StockEffect::Transfer, QStringLiteral("TransferWindow"), true},
        {6, QStringLiteral("盘点单据"), QStringLiteral("PDD"), QStringLiteral("出库单"), stockDocuments,
         QStringLiteral("盘点"), false, StockEffect::Difference, QStringLiteral("StocktakeWindow"), false},
        {7, QStringLiteral("采购单"), QStringLiteral("CGD"), QStringLiteral("采购单"), stockDocuments,
         QStringLiteral("采购入库"), false, StockEffect::In, QStringLiteral("PurchaseStockInWindow"), true},
        {8, QStringLiteral("销售退货单"), QStringLiteral("XTD"), QStringLiteral("销售退货单"), stockDocuments,
         QStringLiteral("销售退货单"), false, StockEffect::In, QStringLiteral("SalesReturnWindow"), true},
        {9, QStringLiteral("销售单"), QStringLiteral("XSD"), QStringLiteral("销售单"), stockDocuments,
         QStringLiteral("销售出库"), false, StockEffect::Out, QStringLiteral("SalesStockOutWindow"), true},
        {10, QStringLiteral("采购退货单"), QStringLiteral("CTD"), QStringLiteral("采购退货单"), stockDocuments,
         QStringLiteral("采购退货"), false, StockEffect::Out, QStringLiteral("PurchaseReturnWindow"), true},
        {11, QStringLiteral("生产入库单"), QStringLiteral("SCD"), QStringLiteral("生产单"), stockDocuments,
         QStringLiteral("生产入库单"), false, StockEffect::In, QStringLiteral("ProductionStockInWindow"), true},
        {12, QStringLiteral("生产领料单"), QStringLiteral("LLD"), QStringLiteral("生产领料单"), stockDocuments,
         QStringLiteral("生产领料"), false, StockEffect::Out, QStringLiteral("ProductionIssueWindow"), true},
        {13, QStringLiteral("领货单"), QStringLiteral("LHD"), QStringLiteral("领货单"), stockDocuments,
         QStringLiteral("领货单"), false, StockEffect::Transfer, QStringLiteral("GoodsCollectionWindow"), true},
        // Loss reports always post at once, whatever flow is bound to kind 14.
        {14, QStringLiteral("报损单"), QStringLiteral("BSD"), QStringLiteral("报损单"), stockDocuments,
         QStringLiteral("报损"), false, StockEffect::Out, QStringLiteral("LossReportWindow"), false},
    }};
    return table;
}

} // namespace

std::span<const DocumentType> DocumentTypes() { return Table(); }

const DocumentType *FindDocumentType(int code)
{
    if (code < 1 || code > 14)
        return nullptr;
    return &Table()[size_t(code - 1)];
}

QString DocumentNumberPrefix(int code, const QDate &date)
{
    const DocumentType *type = FindDocumentType(code);
    if (!type || !date.isValid())
        return QString();
    return type->prefix + date.toString(QStringLiteral("yyMMdd"));
}

int FlowBindingKind(int code, int methodCode)
{
    return code == 1 || code == 2 ? methodCode : code;
}

QString DocumentStatusName(int status)
{
    switch (status) {
    case int(DocumentStatus::Pending):
        return QStringLiteral("未处理");
    case int(DocumentStatus::Processed):
        return QStringLiteral("已处理");
    case int(DocumentStatus::Rejected):
        return QStringLiteral("被拒绝");
    case int(DocumentStatus::ProcessedMarked):
        return QStringLiteral("已处理(标记)");
    default:
        return QString();
    }
}
