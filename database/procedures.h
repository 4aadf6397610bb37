#pragma once
// The stored procedures of the database (生成尾号, 更新库存, 单据审批, 单据拒批,
// 删除单据, 单据反冲, 归还资产) are implemented once in C++ in this module and
// registered here in the procedure registry of components/db, so that a
// Command with CommandType 4 finds them on either backend.

namespace database {

// Registers every procedure of the database module (idempotent). Call once at
// start-up, before the first Command runs.
void RegisterDatabaseProcedures();

} // namespace database

// Also reachable without the namespace, like the other start-up calls.
using database::RegisterDatabaseProcedures;
