#pragma once
// The procedures 单据反冲 and 删除单据: a processed document taken back.
//
// Parameters, bound by position:
//   0 RETURN      int output: 1 done; 0 nothing to do (no such document, or
//                 for 单据反冲 one that is not processed); 2 a line could not
//                 be taken back (the batch no longer holds what came in) -
//                 the caller rolls back
//   1 @单据编号    the document's 编号
//
// 单据反冲 marks a processed document (状态 1) as reversed (状态 3) and posts
// each stored line (库房明细) the other way: a positive 数量 leaves its batch
// ("OUT" |q|) and takes the value it brought out of the batch's 单价
// (StockPrice::GiveBack, stockprocedure.h) - the batch's 单价 before the
// posting exactly, when the line kept how its posting found and left the
// batch (过账前数量, 过账前单价, 过账后单价) and the batch still holds what
// the posting left -, a negative one comes back ("IN" |q|, the batch keeping
// its own 单价: the line's price may be a selling price, and the goods left
// at the batch's cost), in the line's company (店面编号) and warehouse, to
// the batch of StoredLineBatch, in the take-back order (postingorder.h: the
// lines of one batch in reverse posting order). Lines of 0 are skipped. No counter-document is written: 状态 3 is the mark, and whatever
// counts processed documents (状态 = 1) leaves it out.
//
// 删除单据 removes the header first; a processed document (状态 1) has its
// lines taken back the same way, other states move no stock; then its lines
// are removed.
//
// Both begin with the write on the header, never with a read: a second
// workstation acting on the same document waits on the row (PostgreSQL) or
// on the write lock (SQLite) and then finds nothing to do. They never
// commit or roll back; the caller's transaction holds everything.

namespace database {

// Registers 单据反冲 and 删除单据 in the procedure registry (idempotent).
void RegisterDocumentProcedures();

} // namespace database
