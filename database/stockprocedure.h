#pragma once
// The stock procedure 更新库存: posts one document line to the stock table
// 库存信息 ("IN" adds, "OUT" takes away), on the caller's connection and
// inside the caller's transaction.
//
// Parameters, bound by position (the names are labels only):
//   0 RETURN      int output: 0 posted, 1 failed, 2 the batch does not hold
//                 the quantity ("OUT")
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
// The procedure never commits or rolls back. Refused inputs (unknown
// direction, negative or non-numeric quantity or price, a value beyond the
// limit, a receipt that would take the batch beyond it, no warehouse or
// goods) answer 1 and change nothing; a failed statement answers 1 and
// reports the failure on the connection.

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
// line's 发票号, NULL read as "", except production receipts (type 11),
// whose lines always post to "".
QString StoredLineBatch(int documentType, const QVariant &lineInvoice);

// A quantity or price as the procedures accept it: a number, read exactly
// from its text (or from a number), rounded to the 4 places of the money
// columns. Anything else (an empty or NULL value, "abc") is refused.
std::optional<base::Decimal> MoneyValue(const QVariant &value);

// Answers of PostStock (the first three are 更新库存's RETURN).
enum StockPostingResult : int {
    StockPosted = 0,
    StockFailed = 1,
    StockShort = 2,            // "OUT" and the batch does not hold the quantity
    StockStatementFailed = -1, // reported on the connection
};

// How an "IN" prices the batch: the weighted average of what it holds and
// what comes in (a receipt), or the batch's own 单价 left as it is (stock
// given back by a reversal or deletion of an outbound line, which left at
// the batch's cost whatever price it was sold or written off at). A batch
// row that does not exist yet takes the posted price either way.
enum class StockPrice { Average, Keep };

// The posting itself, for the procedures of this module (更新库存, 删除单据,
// 单据反冲): "OUT" (`out`) takes `quantity` from the batch when it holds it,
// "IN" adds it, at `price` by `pricing`. The values are taken as valid
// (>= 0, fitting).
int PostStock(db::Connection &connection, bool out, const QString &company, const QString &warehouse,
              const QString &goods, const QString &batch, base::Decimal quantity, base::Decimal price,
              StockPrice pricing = StockPrice::Average);

// Registers 更新库存 in the procedure registry (idempotent).
void RegisterStockProcedures();

} // namespace database
