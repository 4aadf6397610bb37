#pragma once
// The kinds of stock document (库单信息.单据类型 / 库房明细.单据类型) and the
// states of a document (库单信息.状态). Every window, save and list reads
// these tables; nothing else keeps a copy of them.

#include <QDate>
#include <QString>

#include <span>

// How the lines of a kind move stock.
enum class StockEffect {
    In,          // + quantity, "IN"
    Out,         // − quantity, "OUT"
    Assembly,    // materials − quantity "OUT", products + quantity "IN"
    Transfer,    // two lines per goods: sending warehouse "OUT", receiving "IN"
    Difference,  // signed stocktake difference: "IN" for a surplus, "OUT" for a shortage
    None,        // requisitions: kept in 申领单据, no stock
};

struct DocumentType {
    int code;             // 单据类型
    QString name;         // the name the flow settings, numbering and lists show
    QString prefix;       // number prefix, followed by yyMMdd and a 3-digit tail
    QString counterName;  // counter name of the number
    QString numberTable;  // table whose 编号 the number must not repeat
    QString method;       // fixed 方式 text; empty for 1 and 2 (the chosen in/out
                          // method's 名称) and for 4 (none)
    bool methodFromCombo; // 方式 is the in/out method chosen on the document
    StockEffect effect;
    QString windowClass;  // the entry window
    bool looksUpFlow;     // a save asks GetFlowType/GetFirstApprover
};

// The fourteen kinds, in code order.
std::span<const DocumentType> DocumentTypes();
// The kind of a code; null for a code outside 1..14.
const DocumentType *FindDocumentType(int code);

// Number tails of stock documents are 3 digits wide.
constexpr int kDocumentNumberWidth = 3;
// The number prefix of a kind on a date: prefix + "yyMMdd" ("RKD240105").
// Empty for an unknown code.
QString DocumentNumberPrefix(int code, const QDate &date);

// The kind a save passes to GetFlowType: the in/out method 编号 for stock-in
// and stock-out documents (1, 2), the document's own code for the others.
int FlowBindingKind(int code, int methodCode);

enum class DocumentStatus : int {
    Pending = 0,         // 未处理: waits for approval at the step in 流程; no stock moved
    Processed = 1,       // 已处理: posted at save or finally approved
    Rejected = 2,        // 被拒绝: void; no stock moved
    ProcessedMarked = 3, // processed and marked (drawn red in the lists); set by the server
};

// "未处理", "已处理", "被拒绝", "已处理(标记)"; empty for another value.
QString DocumentStatusName(int status);
