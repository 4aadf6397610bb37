#include "services/batchdelete.h"

#include "components/db/sqlvalues.h"
#include "services/dataaccess.h"
#include "services/systemlog.h"

#include <QVariant>

namespace {

bool Fail(const QString &text, QString *error)
{
    MainConnection.RollbackTrans();
    if (error)
        *error = text;
    return false;
}

} // namespace

bool DeleteKeysInBatches(const QString &table, const QString &column, const QStringList &keys,
                         const QString &logLine, const QString &condition, QString *error,
                         const DeleteBatchStep &withEachBatch)
{
    return DeleteKeysInBatches({KeyedTable{table, column}}, keys,
                               logLine.isEmpty() ? QStringList() : QStringList{logLine}, condition, error,
                               withEachBatch);
}

bool DeleteKeysInBatches(const std::vector<KeyedTable> &tables, const QStringList &keys,
                         const QStringList &logLines, const QString &condition, QString *error,
                         const DeleteBatchStep &withEachBatch)
{
    if (error)
        error->clear();
    if (keys.isEmpty())
        return true;
    if (!MainConnection.BeginTrans()) {
        if (error)
            *error = MainConnection.ErrorDescription();
        return false;
    }
    for (qsizetype start = 0; start < keys.size(); start += kDeleteBatchSize) {
        const QStringList batch = keys.mid(start, kDeleteBatchSize);
        if (withEachBatch) {
            QString stepError;
            if (!withEachBatch(batch, &stepError))
                return Fail(stepError, error);
        }
        QStringList values;
        values.reserve(batch.size());
        for (const QString &key : batch)
            values << db::SqlQuote(key);
        for (const KeyedTable &target : tables) {
            QString sql = QStringLiteral("DELETE FROM ") + target.table + QStringLiteral(" WHERE ") + target.column
                          + QStringLiteral(" IN (") + values.join(QLatin1Char(',')) + QLatin1Char(')');
            if (!condition.isEmpty())
                sql += QStringLiteral(" AND (") + condition + QLatin1Char(')');
            QVariant affected;
            if (!MainConnection.Execute(sql, &affected))
                return Fail(MainConnection.ErrorDescription(), error);
            if (!condition.isEmpty() && affected.toLongLong() < batch.size())
                return Fail(QStringLiteral("%1 / %2 行未能删除：仍在使用或已不存在。")
                                .arg(batch.size() - affected.toLongLong())
                                .arg(batch.size()),
                            error);
        }
    }
    if (!MainConnection.CommitTrans())
        return Fail(MainConnection.ErrorDescription(), error);
    for (const QString &line : logLines)
        WriteSystemLog(line);
    return true;
}
