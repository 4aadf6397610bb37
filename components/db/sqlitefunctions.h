#pragma once
// SQL functions the translated statements call on SQLite, registered on the
// raw handle of every embedded connection.

struct sqlite3;

namespace db {

using SqliteFunctionInstaller = void (*)(sqlite3 *handle);

// Installs the functions of the access layer itself (datediff and friends)
// and every installer added below.
void InstallSqliteFunctions(sqlite3 *handle);

// Lets other modules (the database module's f_GetPy, ...) add functions to
// every SQLite connection opened afterwards.
void AddSqliteFunctionInstaller(SqliteFunctionInstaller installer);

} // namespace db
