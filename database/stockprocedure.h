#pragma once
// The stock procedure 更新库存: posts one document line to the stock table
// 库存信息 ("IN" adds, "OUT" takes away), on the caller's connection and
// inside the caller's transaction.
//
// Parameters, bound by position (the names are labels only):
//   0 RETURN      int output: 0 posted, 1 failed, 2 the batch does not hold
//                 the quantity ("OUT"), 3 to 5 a value would pass the limit
//                 (StockPostingResult)
//   1 @操作类型    "IN" or "OUT"
//   2 @公司编号    company the stock belongs to
//   3 @仓库编号    warehouse
//   4 @商品编号    goods
//   5 @发票号      batch; empty or NULL is the batch ''
//   6 @数量        quantity, a number >= 0 (up to 4 decimals)
//   7 @单价        unit price, a number >= 0 (up to 4 decimals)
// Quantity, price, their product and the batch's new quantity are exact
// base::Decimal values that fit (at most 99999999999.9999, what SQLite's
// REAL holds exactly as well as PostgreSQL's NUMERIC(19,4)).
//
// "OUT" is one conditional UPDATE and "IN" one INSERT ... ON CONFLICT, so two
// workstations posting at once are separated by the database's row locks;
// nothing is read first and written afterwards. Both compute in exact units:
// PostgreSQL's NUMERIC is exact itself, SQLite (which keeps REAL values)
// computes through the access layer's money functions, so a batch holds
// exactly the sum of what was posted to it. Rows that reach 0 are kept. A
// batch received again takes the weighted average price of what it holds
// and what comes in, rounded to 4 decimals, or the new price when it holds 0
// or less.
//
// A caller in this program may ask 更新库存 for how an "IN" found and left
// the batch (Command::Reply with a std::optional<ArrivalState>): the same
// seven parameters, the posting's trace handed back beside them.
//
// The procedure never commits or rolls back. Refused inputs (unknown
// direction, negative or non-numeric quantity or price, no warehouse or
// goods) answer 1, a value beyond the limit (the quantity, the price, their
// product, or the batch's quantity once a receipt is added) 3 to 5; both
// change nothing. A failed statement answers 1 and reports the failure on
// the connection.

#include "components/base/decimal.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace db {
class Connection;
}

namespace database {

// The batch a stored document line (库房明细) posts to, wherever stored
// lines are posted or taken back (final approval, reversal, deletion): the
// line's 发票号, NULL read as "", except for a kind whose row says its
// lines always post to "" (StoredBatch::Empty: production receipts).
QString StoredLineBatch(int documentType, const QVariant &lineInvoice);

// A quantity or price as the procedures accept it: a number, read exactly
// from its text (or from a number), rounded to the 4 places of the money
// columns. Anything else (an empty or NULL value, "abc") is refused.
std::optional<base::Decimal> MoneyValue(const QVariant &value);

// Answers of PostStock (the first three are 更新库存's RETURN).
enum StockPostingResult : int {
    StockPosted = 0,
    StockFailed = 1,
    StockShort = 2,               // "OUT" and the batch does not hold the quantity
    StockQuantityBeyondLimit = 3, // the quantity, or the batch's once it is added, would pass the limit
    StockPriceBeyondLimit = 4,    // the price is beyond the limit
    StockAmountBeyondLimit = 5,   // quantity × price is beyond the limit
    StockStatementFailed = -1,    // reported on the connection
};

// How a posting prices the batch.
//   Average   "IN": the weighted average of what the batch holds and what
//             comes in (a receipt); "OUT": the batch's 单价 stays.
//   Keep      the batch's 单价 stays (an "IN" of stock given back by a
//             reversal or deletion of an outbound line, which left at the
//             batch's cost whatever price it was sold or written off at).
//   GiveBack  "OUT" of what an arrival brought, taken back by a reversal or
//             deletion: the batch's 单价 loses the value the line brought.
//             With Q and P the batch's quantity and 单价 (NULL counts 0), q
//             and p the line's: (Q·P − q·p) / (Q − q), rounded once to 4
//             decimals like the average; the batch keeps P when nothing is
//             left, when the result is below 0 (what is left came in cheaper
//             than the average) and when the result or the value left,
//             (Q − q) × result, would pass the limit. Computed in the UPDATE
//             that takes the quantity out, never read first.
// A batch row that does not exist yet takes the posted price ("IN").
enum class StockPrice { Average, Keep, GiveBack };

// How an arrival's posting ("IN" at the average) found and left its batch:
// what the stored line keeps (库房明细.过账前数量, 过账前单价, 过账后单价) so
// that taking it back can give the batch back to the last digit.
struct ArrivalState {
    base::Decimal quantityBefore;             // Q0: 0 for a batch the posting created
    std::optional<base::Decimal> priceBefore; // P0: none for a batch the posting created
    base::Decimal priceAfter;                 // P1
};

// The posting itself, for the procedures of this module (更新库存, 删除单据,
// 单据反冲): "OUT" (`out`) takes `quantity` from the batch when it holds it,
// "IN" adds it, at `price` by `pricing`. The values are taken as valid
// (>= 0, fitting). Answers StockPosted, StockShort ("OUT"),
// StockQuantityBeyondLimit ("IN") or StockStatementFailed.
int PostStock(db::Connection &connection, bool out, const QString &company, const QString &warehouse,
              const QString &goods, const QString &batch, base::Decimal quantity, base::Decimal price,
              StockPrice pricing = StockPrice::Average);

// The same with the arrival's trace.
//   An "IN" at the average with `seen` sets *seen to how it found and left
//   the batch: the batch is read under a row lock before it is written
//   (PostgreSQL: a SELECT ... FOR UPDATE of its own; on SQLite the write
//   transaction holds the file), and the upsert's RETURNING must agree
//   (Q0 = what the batch holds now − quantity), else *seen is nothing: a
//   batch another workstation created between the read and the write is no
//   trace to trust, and the take-back then computes.
//   An "OUT" that gives back (StockPrice::GiveBack) with `restore`, the
//   line's trace with its P0: the batch takes P0 again exactly when it still
//   holds Q0 + quantity at P1 (nothing has moved it since but what left and
//   came back alike), in the same conditional UPDATE; otherwise the
//   computed price above.
int PostStock(db::Connection &connection, bool out, const QString &company, const QString &warehouse,
              const QString &goods, const QString &batch, base::Decimal quantity, base::Decimal price,
              StockPrice pricing, const std::optional<ArrivalState> &restore, std::optional<ArrivalState> *seen);

// Registers 更新库存 in the procedure registry (idempotent).
void RegisterStockProcedures();

} // namespace database
