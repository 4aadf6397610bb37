#include "database/numbertail.h"

#include "components/db/command.h"
#include "components/db/connection.h"

#include <QSqlQuery>

namespace database {

namespace {

// A missing value counts as the empty text: the key columns take no NULL.
QString KeyText(const db::ProcedureCall &call, int position)
{
    const QString text = call.Text(position);
    return text.isNull() ? QString(QLatin1String("")) : text;
}

bool GenerateNumberTail(db::ProcedureCall &call)
{
    QSqlQuery query;
    if (!call.connection.ExecNative(
            QStringLiteral("INSERT INTO 编号计数 (编号类型, 编号序列, 当前值) VALUES (?, ?, 1) "
                           "ON CONFLICT (编号类型, 编号序列) "
                           "DO UPDATE SET 当前值 = 编号计数.当前值 + 1 RETURNING 当前值"),
            {KeyText(call, 1), KeyText(call, 2)}, &query))
        return false;
    if (!query.next()) {
        call.connection.SetError(QStringLiteral("生成尾号: the counter returned no value."));
        return false;
    }
    const int value = query.value(0).toInt();
    // Finish the statement now: on SQLite an open statement would hold the
    // write of a connection outside a transaction.
    query.finish();
    call.SetReturn(value);
    return true;
}

} // namespace

void RegisterNumberTailProcedure()
{
    db::RegisterProcedure(QStringLiteral("生成尾号"), &GenerateNumberTail);
}

} // namespace database
