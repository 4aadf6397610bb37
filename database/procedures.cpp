#include "database/procedures.h"

#include "components/db/command.h"
#include "components/db/sqlitefunctions.h"
#include "database/approvalprocedure.h"
#include "database/assetreturn.h"
#include "database/documentprocedures.h"
#include "database/numbertail.h"
#include "database/pinyin.h"
#include "database/stockprocedure.h"

namespace database {

void RegisterDatabaseProcedures()
{
    // The procedures are registered here, each by its module; a procedure
    // not registered yet is reported as unknown when called.
    RegisterNumberTailProcedure();
    RegisterStockProcedures();
    RegisterApprovalProcedures();
    RegisterDocumentProcedures();
    RegisterAssetReturnProcedure();
    // f_GetPy lives in the database: on SQLite the program registers it on
    // every connection it opens (PostgreSQL has it in the schema).
    db::AddSqliteFunctionInstaller(&InstallSqlitePinyinFunction);
}

} // namespace database
