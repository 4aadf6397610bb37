#pragma once
// The procedure 归还资产: books the return of (part of) one asset loan, on
// the caller's connection and inside the caller's transaction.
//
// Parameters, bound by position (the names the client gives are labels only):
//   0 RETURN      int output: 0 booked; 1 refused (unknown loan, quantity
//                 not a number or not above 0 once rounded to 4 decimals,
//                 more than is still out, a return date that is no
//                 'yyyy-MM-dd' date); 2 the loan is returned already
//   1 return number ("ZCGH..."), the key of the 归还日志 row
//   2 loan number (资产借还信息.编号)
//   3 acceptor's name            4 operator's name
//   5 quantity returned now      6 lender's name (the loan's 借出人)
//   7 return date 'yyyy-MM-dd'   8 returner's name     9 remark
//
// A booking is one conditional UPDATE of the loan - 已还数量 grows by the
// quantity, 是否归还 becomes 1 once 借用数量 is back (at once for a loan
// without a 借用数量), 归还日期, 归还人 and 归还备注 are set - for an open loan
// that still holds the quantity; then the 归还日志 row. The sums are exact
// on both backends (SQLite's money functions, PostgreSQL's NUMERIC), so any
// quantity within the limit closes its loan.
// Two workstations returning one loan are separated by the row lock: the
// second waits, then books what is left or finds the loan returned (2).
//
// Nothing is read before the write. The procedure never commits or rolls
// back; a failed statement returns false (no answer), refusals change
// nothing.

namespace database {

enum AssetReturnResult : int {
    AssetReturnBooked = 0,
    AssetReturnRefused = 1,
    AssetReturnAlreadyReturned = 2,
};

// Registers 归还资产 in the procedure registry (idempotent).
void RegisterAssetReturnProcedure();

} // namespace database
