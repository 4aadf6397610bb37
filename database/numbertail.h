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

namespace database {

// Registers 生成尾号 in the procedure registry (idempotent).
void RegisterNumberTailProcedure();

} // namespace database
