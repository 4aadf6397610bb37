/*
 * Holds the kinds of stock document in one switchable table and derives number prefixes, flow
 * kinds and schema text from it. The holder starts with the built-in rows, and UseDocumentTypes
 * can point it at another table. The lookups and text builders fetch the table in use on each
 * call, so a switch shows from the next call on, while spans and pointers handed out earlier still
 * refer to the former table. The status names are fixed and do not depend on it.
 */
#include "database/documenttypes.h"

#include "components/base/tableinuse.h"
#include "components/db/sqlvalues.h"

#include <QStringList>

namespace {

// The rows are filled by position, so they must keep the field order of DocumentType. Their codes
// must ascend, since DocumentTypeCheck takes the first and last row as bounds. Name and counter
// name are separate because they can differ: 装拆单 counts under 装拆单据, and a stocktake has its own
// prefix PDD but shares the counter name 出库单 with stock-out.
DocumentTypeTable BuiltInRows()
{
    const QString stockDocuments = QStringLiteral("库单信息");
    const QString stockLines = QStringLiteral("库房明细");
    using C = StockEffect;
    using B = StoredBatch;
    namespace K = DocumentCode;
    // code, name, prefix, counter, header table, line table, line code, 方式, 方式 chosen,
    // effect, batch, flow
    return {
    {K::StockIn, QStringLiteral("入库单"), QStringLiteral("RKD"), QStringLiteral("入库单"), stockDocuments,
     stockLines, K::StockIn, QString(), true, C::In, B::Line, true},
    {K::StockOut, QStringLiteral("出库单"), QStringLiteral("CKD"), QStringLiteral("出库单"), stockDocuments,
     stockLines, K::StockOut, QString(), true, C::Out, B::Line, true},
    {K::Assembly, QStringLiteral("装拆单"), QStringLiteral("ZCD"), QStringLiteral("装拆单据"), stockDocuments,
     stockLines, K::Assembly, QStringLiteral("拆装单"), false, C::Assembly, B::Line, true},
    {K::Requisition, QStringLiteral("申领单"), QStringLiteral("SLD"), QStringLiteral("申领单"),
     QStringLiteral("申领单据"), QStringLiteral("申领明细"), K::Requisition, QString(), false, C::None, B::Line,
     false},
    {K::Transfer, QStringLiteral("调拨单"), QStringLiteral("DBD"), QStringLiteral("调拨单"), stockDocuments,
     stockLines, K::Transfer, QStringLiteral("调拨单"), false, C::Transfer, B::Line, true},
    // A stocktake's difference lines are stored as stock-out lines.
    {K::Stocktake, QStringLiteral("盘点单据"), QStringLiteral("PDD"), QStringLiteral("出库单"), stockDocuments,
     stockLines, K::StockOut, QStringLiteral("盘点"), false, C::Difference, B::Line, false},
    {K::Purchase, QStringLiteral("采购单"), QStringLiteral("CGD"), QStringLiteral("采购单"), stockDocuments,
     stockLines, K::Purchase, QStringLiteral("采购入库"), false, C::In, B::Line, true},
    {K::SalesReturn, QStringLiteral("销售退货单"), QStringLiteral("XTD"), QStringLiteral("销售退货单"),
     stockDocuments, stockLines, K::SalesReturn, QStringLiteral("销售退货单"), false, C::In, B::Line, true},
    {K::Sales, QStringLiteral("销售单"), QStringLiteral("XSD"), QStringLiteral("销售单"), stockDocuments,
     stockLines, K::Sales, QStringLiteral("销售出库"), false, C::Out, B::Line, true},
    {K::PurchaseReturn, QStringLiteral("采购退货单"), QStringLiteral("CTD"), QStringLiteral("采购退货单"),
     stockDocuments, stockLines, K::PurchaseReturn, QStringLiteral("采购退货"), false, C::Out, B::Line, true},
    // The production date goes into each line's 发票号; the stock goes to
    // the batch "".
    {K::ProductionStockIn, QStringLiteral("生产入库单"), QStringLiteral("SCD"), QStringLiteral("生产单"),
     stockDocuments, stockLines, K::ProductionStockIn, QStringLiteral("生产入库单"), false, C::In, B::Empty,
     true},
    {K::ProductionIssue, QStringLiteral("生产领料单"), QStringLiteral("LLD"), QStringLiteral("生产领料单"),
     stockDocuments, stockLines, K::ProductionIssue, QStringLiteral("生产领料"), false, C::Out, B::Line, true},
    {K::GoodsCollection, QStringLiteral("领货单"), QStringLiteral("LHD"), QStringLiteral("领货单"),
     stockDocuments, stockLines, K::GoodsCollection, QStringLiteral("领货单"), false, C::Transfer, B::Line,
     true},
    // Loss reports always post at once, whatever flow is bound to their kind.
    {K::LossReport, QStringLiteral("报损单"), QStringLiteral("BSD"), QStringLiteral("报损单"), stockDocuments,
     stockLines, K::LossReport, QStringLiteral("报损"), false, C::Out, B::Line, false},
    };
}

base::TableInUse<DocumentType> &Types()
{
    // Built on the first call, so code that runs during static initialisation elsewhere can
    // already read the table.
    static base::TableInUse<DocumentType> types(BuiltInRows());
    return types;
}

} // namespace

const DocumentTypeTable &BuiltInDocumentTypes() { return Types().Own(); }

const DocumentTypeTable &DocumentTypesInUse() { return Types().InUse(); }

bool UseDocumentTypes(const DocumentTypeTable &table) { return Types().Use(table); }

std::span<const DocumentType> DocumentTypes() { return DocumentTypesInUse(); }

// The result points into the table in use, so it is valid only as long as that table lives.
const DocumentType *FindDocumentType(int code)
{
    for (const DocumentType &type : DocumentTypesInUse())
        if (type.code == code)
            return &type;
    return nullptr;
}

QString DocumentNumberPrefix(int code, const QDate &date)
{
    const DocumentType *type = FindDocumentType(code);
    // An invalid QDate formats to empty text, so without this test the bare prefix would come
    // back. Code 6 on 9 March 2024 gives PDD240309.
    if (!type || !date.isValid())
        return QString();
    return type->prefix + date.toString(QStringLiteral("yyMMdd"));
}

int FlowBindingKind(int code, int methodCode)
{
    const DocumentType *type = FindDocumentType(code);
    // With methodCode 7, code 1 gives 7 and code 9 gives 9. An unknown code comes back unchanged.
    return type && type->methodFromCombo ? methodCode : code;
}

QString DocumentTypeSeedValues()
{
    QStringList rows;
    // The name goes into the SQL text itself instead of a placeholder, so it has to be quoted
    // here.
    for (const DocumentType &type : DocumentTypesInUse())
        rows << QStringLiteral("(%1, %2)").arg(type.code).arg(db::SqlQuote(type.name));
    return rows.join(QStringLiteral(", "));
}

QString DocumentTypeCheck()
{
    // The codes run without a gap (the rows are in code order): a range, as
    // the schema has always written it.
    const DocumentTypeTable &table = DocumentTypesInUse();
    // front() needs a row, which holds because UseDocumentTypes refuses an empty table.
    const int low = table.front().code;
    QStringList codes;
    bool range = true;
    for (const DocumentType &type : table) {
        // The code is compared before it is appended, so codes.size() is still the row's index.
        // Codes 1, 2, 4 fail at the third row, where 1 + 2 = 3 is expected, and end as IN (1, 2,
        // 4), because BETWEEN 1 AND 4 would also admit 3.
        range = range && type.code == low + int(codes.size());
        codes << QString::number(type.code);
    }
    if (range)
        return QStringLiteral("单据类型 BETWEEN %1 AND %2").arg(low).arg(table.back().code);
    return QStringLiteral("单据类型 IN (%1)").arg(codes.join(QStringLiteral(", ")));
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
    // A plain int can hold a value outside the enum, so this branch can be reached.
    default:
        return QString();
    }
}
