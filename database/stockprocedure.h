#pragma once
// The stock procedure 更新库存: posts document lines to the stock table
// 库存信息 ("IN" adds, "OUT" takes away), on the caller's connection and
// inside the caller's transaction (a call outside a transaction runs in one
// of its own).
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
// A caller in this program may hand 更新库存 a whole document instead
// (Command::Reply with a StockPosting*; the seven parameters are then not
// read): its lines are posted in their order as one posting, RETURN is the
// answer of the first line that does not post, and the posting tells which
// line that is and how each arrival found and left its batch.
//
// Read under the writer's lock, compute once, write once. A posting first
// holds every batch its lines touch, then reads them, computes every line
// in the program and writes each batch once with its final state:
//   - PostgreSQL: one statement locks the batches in the posting order
//     (goods, warehouse, batch, company) and creates the missing batches of
//     arrivals (empty, without a price) in the same pass, so that every
//     posting takes its row locks in one order and no two workstations wait
//     on each other in a cycle; a batch only outbound lines touch is locked
//     when it exists and never created. Its answer says which batches it
//     created. Then a statement of its own reads the held batches: it sees
//     what another workstation committed while this one waited. A posting
//     never locks existing batches first and creates the new ones after: a
//     third workstation could then close a cycle.
//   - SQLite: the write transaction (BEGIN IMMEDIATE) holds the whole file,
//     so one plain read of the batches is read under the lock.
// The lines are computed with base::Decimal (exact, the same routines as
// SQLite's money functions), so a batch holds exactly the sum of what was
// posted to it. Then each batch is written once (a few hundred to a
// statement, bound values, one row per batch with its final state). Rows
// that reach 0 are kept. A batch received again takes the weighted average
// price of what it holds and what comes in, rounded to 4 decimals
// (base::ArrivalPrice), or the new price when it holds 0 or less.
//
// The procedure never commits or rolls back a transaction of its caller.
// Refused inputs (unknown direction, negative or non-numeric quantity or
// price, no warehouse or goods) answer 1, a value beyond the limit (the
// quantity, the price, their product, or the batch's quantity once a
// receipt is added) 3 to 5; a posting whose line is refused or short
// writes no batch. A failed statement answers 1 and reports the failure on
// the connection; the caller rolls back.

#include "components/base/decimal.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <optional>
#include <vector>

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

// Answers of a posting (the first six are 更新库存's RETURN).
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
//             deletion: the batch's 单价 loses the value the line brought
//             (base::TakeBackPrice: the batch keeps its price when nothing
//             is left, when the result is below 0 and when it would pass the
//             limit; NULL counts 0) - or, with the line's trace, takes its
//             price before the arrival again exactly when it still holds
//             what the arrival left (Q0 + q at P1): nothing has moved it
//             since but what left and came back alike.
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

// A stock row: 公司编号, 仓库编号, 商品编号, 发票号 ("" for no batch).
struct StockKey {
    QString company;
    QString warehouse;
    QString goods;
    QString batch;
};

// What a stock row holds: 数量, and 单价 (none for NULL).
struct BatchState {
    base::Decimal quantity;
    std::optional<base::Decimal> price;
    bool operator==(const BatchState &) const = default;
};

// One line of a posting.
struct StockLine {
    bool out = false; // "OUT"; otherwise "IN"
    StockKey key;
    // The positive quantity and the price; nothing for a value the line does
    // not have (a stored line's NULL), which is refused.
    std::optional<base::Decimal> quantity;
    std::optional<base::Decimal> price;
    StockPrice pricing = StockPrice::Average;
    std::optional<ArrivalState> restore; // GiveBack: the arrival's trace, when it kept one
    // The procedure's refusals (1, 3 to 5) are checked first; the take-backs
    // post their stored values as they are.
    bool checked = true;

    // Set by the posting: how an "IN" at the average found and left its
    // batch.
    std::optional<ArrivalState> arrival;
};

// A document's posting: its lines in the order they post, and what the
// posting learnt.
struct StockPosting {
    std::vector<StockLine> lines;
    // Only hold and read the lines' batches (creating those of arrivals),
    // post nothing: a caller that decides its lines by the batches (the
    // stocktake) reads them first, then posts on the same posting. A caller
    // that stops after such a call rolls back.
    bool readOnly = false;

    // The line a posting that did not post (its answer, StockPostingResult)
    // is about: the first line that did not post, or the first line of a
    // statement that failed.
    std::size_t failedLine = 0;

    // The batches the lines touch as they were before the posting (nothing:
    // no row), once read.
    std::optional<BatchState> Held(const StockKey &key) const;

    // The posting's book of batches, kept between the calls of one posting.
    struct Batch {
        StockKey key;
        bool arrival = false;  // an "IN" touches it: created when missing
        bool read = false;     // held and read
        bool exists = false;   // a row is there (PostgreSQL creates missing arrivals' rows when it locks)
        std::optional<BatchState> held; // as it was before the posting (nothing: no row)
        std::size_t firstLine = 0;      // the first of the call's lines that touches it
    };
    std::vector<Batch> batches;
    QHash<QString, int> batchIndex; // by the key as the database stores it (one batch per stock row)
};

// The posting itself, for the procedures of this module (更新库存, 删除单据,
// 单据反冲): holds and reads the lines' batches, computes every line in
// order and, when every line posts (and the posting is not readOnly),
// writes each batch once. Answers StockPosted, the first refusal of a line
// (StockFailed, StockShort, StockQuantityBeyondLimit ...) with
// posting.failedLine, or StockStatementFailed (reported on the connection).
// Inside the caller's transaction; the batches stay held until it ends.
// A posting that did not post may have created empty rows of its arrivals'
// batches when a statement failed: its caller rolls back.
int PostStockLines(db::Connection &connection, StockPosting &posting);

// Registers 更新库存 in the procedure registry (idempotent).
void RegisterStockProcedures();

} // namespace database
