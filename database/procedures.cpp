#include "database/procedures.h"

#include "components/db/command.h"

namespace database {

void RegisterDatabaseProcedures()
{
    // The procedures are registered here, each with
    //     db::RegisterProcedure(QStringLiteral("生成尾号"), &GenerateNumberTail);
    // Their bodies come with the issues that use them (生成尾号 with the core
    // services, 更新库存 with the stock model, ...); until then nothing is
    // registered and a call reports the procedure as unknown.
}

} // namespace database
