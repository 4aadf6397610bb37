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
    db::Connection &c = call.connection;
    // Outside a transaction the draw commits on its own. Its answer lost
    // with the session, the tail it drew is lost whether it was stored or
    // not (a gap, as when a window that drew a number is closed unsaved):
    // it is drawn once more, on the new session. Inside a transaction the
    // whole transaction went with the session.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool alone = !c.InTransaction();
        QSqlQuery query;
        const bool ran = c.ExecNative(
            QStringLiteral("INSERT INTO 编号计数 (编号类型, 编号序列, 当前值) VALUES (?, ?, 1) "
                           "ON CONFLICT (编号类型, 编号序列) "
                           "DO UPDATE SET 当前值 = 编号计数.当前值 + 1 RETURNING 当前值"),
            {KeyText(call, 1), KeyText(call, 2)}, &query);
        // Found stored after a lost answer, the draw hands back no rows.
        const bool lost = ran ? !query.isActive() : c.LastOutcome().SessionEnded();
        if (lost && alone && attempt == 0)
            continue;
        if (!ran)
            return false;
        if (!query.next()) {
            c.SetError(QStringLiteral("生成尾号: the counter returned no value."));
            return false;
        }
        const int value = query.value(0).toInt();
        // Finish the statement now: on SQLite an open statement would hold the
        // write of a connection outside a transaction.
        query.finish();
        call.SetReturn(value);
        return true;
    }
    return false;
}

} // namespace

void RegisterNumberTailProcedure()
{
    db::RegisterProcedure(QStringLiteral("生成尾号"), &GenerateNumberTail);
}

} // namespace database
