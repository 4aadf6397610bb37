#pragma once
// The stock and approval procedures as the documents call them.
//
// UpdateStock posts one document line to stock through the procedure
// 更新库存 (see database/stockprocedure.h), PostStockDocument a whole
// document's lines as one posting. Callers call them inside their own
// transaction.
// Result: 0 posted; 1 the posting failed (also when the call itself failed
// or gave no answer); 2 the batch does not hold the quantity ("OUT"); 3 to
// 5 a value would pass the limit, nothing posted (StockLimitReason says
// which).
//
// RunApproveProcedure and RunRejectProcedure call 单据审批 and 单据拒批
// (database/approvalprocedure.h) the same way: a call that fails or gives
// no answer is the procedure's error answer 1.
//
// PostStoredDocumentLines is the final approval's posting: the stored lines
// of a document, as they are in the database, posted as one document.

#include "database/stockprocedure.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace approvers {
struct Identity;
}
namespace db {
class Connection;
}

enum UpdateStockResult : int {
    StockPosted = 0,
    StockPostingFailed = 1,
    StockInsufficient = 2,
    StockQuantityTooLarge = 3, // the quantity, or the batch's once a receipt is added
    StockPriceTooLarge = 4,
    StockAmountTooLarge = 5,   // quantity × price
};

// Why a posting that answered `result` was refused, in the shared limit
// wording ("库存数量不能超过99999999999.9999（整数最多11位，小数最多4位）！",
// likewise 单价 and 金额); "" for an answer that is no limit.
QString StockLimitReason(int result);
// The failure box of a posting that did not post: `text` (the action and
// the goods), then the limit it would pass, or else the connection's reason
// (services/failuretext.h).
QString StockPostingFailureText(const QString &text, int result, const db::Connection &connection);

// direction "IN" or "OUT"; company 登录信息.公司.编号 of the posting user (or,
// for approvals and reversals, the 店面编号 of the line); batch "" for none;
// quantity the positive quantity and price the unit price, both as text.
int UpdateStock(const QString &direction, const QString &company, const QString &warehouse,
                const QString &goods, const QString &batch, const QString &quantity,
                const QString &price);

// The same on a given connection (worker threads and tools own theirs).
int UpdateStock(db::Connection &connection, const QString &direction, const QString &company,
                const QString &warehouse, const QString &goods, const QString &batch,
                const QString &quantity, const QString &price);

// Posts a document's lines (posting.lines, in the posting order) through
// 更新库存 as one posting, on `connection` inside the caller's transaction.
// Answers like UpdateStock; on a failure posting.failedLine is the line it
// is about (the first line when the call failed before the posting could
// say). Each arrival's trace is on its line afterwards (arrival).
int PostStockDocument(db::Connection &connection, database::StockPosting &posting);

// Writes the arrivals' traces onto their stored lines (库房明细 过账前数量,
// 过账前单价, 过账后单价, by ID), inside the caller's transaction, bound
// values: SQLite one prepared UPDATE per line (no round trip to pay),
// PostgreSQL one UPDATE per 200 lines. False when a statement failed (the
// connection has the reason).
bool WriteStoredLineTraces(db::Connection &connection,
                           const std::vector<std::pair<qint64, database::ArrivalState>> &traces);

// Answers of 单据审批.
enum ApprovalResult : int {
    StepApproved = 0,     // moved on to a further step
    ApprovalError = 1,    // not allowed, unknown document, or the call failed
    AlreadyProcessed = 2, // the document no longer waits (or moved on meanwhile)
    FinalApproved = 3,    // last step: post the stock now, in the open transaction
};
// Answers of 单据拒批.
enum RejectResult : int {
    RejectError = 1,
    RejectAlreadyProcessed = 2,
    Rejected = 3,
};

// The approver's department and position go as the sentinels "{$未分配}"
// and "{$无职位}" when he has none.
int RunApproveProcedure(int documentType, const QString &number, const QString &employee,
                        const QString &department, const QString &position);
int RunApproveProcedure(db::Connection &connection, int documentType, const QString &number,
                        const QString &employee, const QString &department, const QString &position);
int RunRejectProcedure(const QString &number, const QString &employee, const QString &department,
                       const QString &position);
int RunRejectProcedure(db::Connection &connection, const QString &number, const QString &employee,
                       const QString &department, const QString &position);

// True when the document still waits for approval at a step that does not
// name `who` (the answers 1 and 2 of both procedures then mean: not this
// user's step). False when it no longer waits, when its step names him, and
// when it cannot be read.
bool WaitsAtAnotherStep(const QString &number, const approvers::Identity &who);
// What a user is told then.
inline constexpr const char *kNotYourStepText = "该单据正在等待其他人审核，当前步骤不是您的审核步骤！";
// The text of such an answer: kNotYourStepText when the document waits at
// another step than `who`'s, else `refusal` (taken before the look at the
// document, which replaces the connection's last error).
QString StepRefusalText(const QString &number, const approvers::Identity &who, const QString &refusal);

// 删除单据 and 单据反冲 (database/documentprocedures.h): 1 done; anything
// else (also a call that failed or gave no answer, read as 0) is a failure
// the caller rolls back.
int RunDeleteDocumentProcedure(const QString &number);
int RunDeleteDocumentProcedure(db::Connection &connection, const QString &number);
int RunReverseDocumentProcedure(const QString &number);
int RunReverseDocumentProcedure(db::Connection &connection, const QString &number);

// The line that stopped a posting of stored lines.
struct StoredLineFailure {
    QString goods; // 名称 of the goods; its 编号 when the goods are gone
    QString batch; // the batch it posted to
    bool out = false;
    bool shortage = false; // "OUT" and the batch does not hold the quantity
    int result = 0;        // the posting's answer (StockPostingFailureText)
    bool unread = false;   // the lines could not be read at all
};

// Posts every stored line (库房明细) of the document, inside the caller's
// open transaction: the direction from the sign of 数量 (its absolute value
// posted), the line's company 店面编号, warehouse 仓库编号, price 单价 and the
// batch of database::StoredLineBatch, in the posting order of goods 编号,
// warehouse, batch and line ID, as one posting (PostStockDocument), the
// arrivals' traces written onto their lines (WriteStoredLineTraces).
// Returns the first line that does not post (nothing is posted then);
// nothing when every line posted. The caller rolls back on a failure, so
// the statements run without savepoints of their own.
std::optional<StoredLineFailure> PostStoredDocumentLines(const QString &number);
std::optional<StoredLineFailure> PostStoredDocumentLines(db::Connection &connection, const QString &number);
