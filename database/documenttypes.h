#pragma once
// The kinds of stock document (库单信息.单据类型 / 库房明细.单据类型) and the
// states of a document (库单信息.状态): what the database keeps of a kind.
// One row per kind; the numbering, the saves, the posting rules, the seed
// rows of the table 单据类型 and the CHECK on 库单信息.单据类型 read it. The
// windows of a kind and the lists that name it are rows of their own, keyed
// by the same code (documents/documentkinds.h).

#include <QDate>
#include <QString>

#include <span>
#include <vector>

// The codes of the kinds as they are stored. The rest of the program names a
// kind by these names, never by its number.
namespace DocumentCode {
enum : int {
    StockIn = 1,
    StockOut = 2,
    Assembly = 3,
    Requisition = 4,
    Transfer = 5,
    Stocktake = 6,
    Purchase = 7,
    SalesReturn = 8,
    Sales = 9,
    PurchaseReturn = 10,
    ProductionStockIn = 11,
    ProductionIssue = 12,
    GoodsCollection = 13,
    LossReport = 14,
};
} // namespace DocumentCode

// How the lines of a kind move stock.
enum class StockEffect {
    In,          // + quantity, "IN"
    Out,         // − quantity, "OUT"
    Assembly,    // materials − quantity "OUT", products + quantity "IN"
    Transfer,    // two lines per goods: sending warehouse "OUT", receiving "IN"
    Difference,  // signed stocktake difference: "IN" for a surplus, "OUT" for a shortage
    None,        // requisitions: kept in 申领单据, no stock
};

// The batch (库存信息.发票号) a stored line of the kind posts to.
enum class StoredBatch {
    Line,  // the line's 发票号 ("" when it has none)
    Empty, // always "": the line's 发票号 holds something else (a production date)
};

struct DocumentType {
    int code;             // 单据类型
    QString name;         // 单据类型.名称: the name the flow settings, numbering and lists show
    QString prefix;       // number prefix, followed by yyMMdd and a 3-digit tail
    QString counterName;  // counter name of the number
    QString numberTable;  // the header table, whose 编号 the number must not repeat
    QString lineTable;    // the table of its lines
    int lineCode;         // the 单据类型 its lines are stored with
    QString method;       // fixed 方式 text; empty for 1 and 2 (the chosen in/out
                          // method's 名称) and for 4 (none)
    bool methodFromCombo; // 方式 is the in/out method chosen on the document; its
                          // 编号 is the kind a save looks its flow up for
    StockEffect effect;
    StoredBatch batch;
    bool looksUpFlow;     // a save asks GetFlowType/GetFirstApprover
};

// A table of kinds: one row per kind, in ascending code order, each code
// once.
using DocumentTypeTable = std::vector<DocumentType>;

// The program's own kinds: constant data, the same for the whole run.
const DocumentTypeTable &BuiltInDocumentTypes();

// The table the program reads its kinds from - the numbering, the saves,
// the posting rules and the schema of a database created (its 单据类型 rows
// and CHECK): the program's own, unless another was handed to
// UseDocumentTypes.
const DocumentTypeTable &DocumentTypesInUse();
// Every kind of that table, in code order.
std::span<const DocumentType> DocumentTypes();
// The kind of a code; null for a code no kind has.
const DocumentType *FindDocumentType(int code);

// Hands the program another table of kinds to read from now on (a table of
// the caller's, which must outlive its use; BuiltInDocumentTypes() goes back
// to the program's own). Nothing of the table in use is changed: the rows
// read so far stay where they are. A table that is empty, or whose codes
// do not ascend (a code twice among them), is refused: false, and the
// table in use stays.
bool UseDocumentTypes(const DocumentTypeTable &table);

// Number tails of stock documents are 3 digits wide.
constexpr int kDocumentNumberWidth = 3;
// The number prefix of a kind on a date: prefix + "yyMMdd" ("RKD240105").
// Empty for an unknown code.
QString DocumentNumberPrefix(int code, const QDate &date);

// The kind a save passes to GetFlowType: the in/out method 编号 for the kinds
// whose method is chosen (stock-in and stock-out), the document's own code
// for the others.
int FlowBindingKind(int code, int methodCode);

// The schema's part of the table: the rows of 单据类型 ("(1, '入库单'), ...")
// and the condition of the CHECK on 库单信息.单据类型 ("单据类型 BETWEEN 1 AND
// 14"), made from the table in use.
QString DocumentTypeSeedValues();
QString DocumentTypeCheck();

enum class DocumentStatus : int {
    Pending = 0,         // 未处理: waits for approval at the step in 流程; no stock moved
    Processed = 1,       // 已处理: posted at save or finally approved
    Rejected = 2,        // 被拒绝: void; no stock moved
    ProcessedMarked = 3, // processed and marked (drawn red in the lists); set by the server
};

// "未处理", "已处理", "被拒绝", "已处理(标记)"; empty for another value.
QString DocumentStatusName(int status);
