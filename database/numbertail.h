#pragma once
// The procedure 生成尾号: hands out the next number tail of a (kind, prefix)
// pair from the counters in 编号计数, on the caller's connection and inside
// the caller's transaction (a rolled-back save gives its tail back).
//
// Parameters, bound by position:
//   0 RETURN      int: the next counter value of the pair; a new pair starts at 1
//   1 @编号类型    the number kind ("采购单", "公司信息", ...)
//   2 @编号序列    the prefix ("CGD231201", "2", ...)
//
// One upsert that returns the new value: two workstations drawing at once
// are serialised by the row lock of their pair, never read-then-write.
// Outside a transaction the draw commits on its own (with its commit token,
// like any write); one whose answer was lost with the session is drawn once
// more on the new session, its tail left as a gap.

namespace database {

// Registers 生成尾号 in the procedure registry (idempotent).
void RegisterNumberTailProcedure();

} // namespace database
