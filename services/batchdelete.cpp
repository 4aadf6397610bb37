/*
 * Deletes rows by key from one or more tables, in batches inside a single transaction, so that
 * either all batches take effect or none. The single-table overload only wraps its arguments for
 * the general one. For each batch an optional caller step runs first, then one DELETE per table in
 * the given order; a failure of either goes through Fail, which rolls back. Log lines are written
 * after the commit, so a rolled-back delete leaves no entry here.
 */
#include "services/batchdelete.h"

#include "components/db/sqlvalues.h"
#include "services/dataaccess.h"
#include "services/systemlog.h"

#include <QVariant>

namespace {

// Rolls back; the failed statement's outcome (taken before the rollback),
// or a refusal of the delete's own.
db::Outcome Fail(const QString &text, QString *error, const db::Outcome &failed = db::Outcome())
{
    MainConnection.RollbackTrans();
    if (error)
        *error = text;
    // `failed` tests true when it holds a success, which is its default: a refusal without a
    // failed statement then becomes a failure with `text`, while a real failure is passed on as it
    // is.
    return failed ? db::Outcome::Failed(text) : failed;
}

} // namespace

db::Outcome DeleteKeysInBatches(const QString &table, const QString &column, const QStringList &keys,
                                const QString &logLine, const QString &condition, QString *error,
                                const DeleteBatchStep &withEachBatch)
{
    return DeleteKeysInBatches({KeyedTable{table, column}}, keys,
                               logLine.isEmpty() ? QStringList() : QStringList{logLine}, condition, error,
                               withEachBatch);
}

db::Outcome DeleteKeysInBatches(const std::vector<KeyedTable> &tables, const QStringList &keys,
                                const QStringList &logLines, const QString &condition, QString *error,
                                const DeleteBatchStep &withEachBatch)
{
    if (error)
        error->clear();
    // An empty key list counts as success, with no transaction, no caller step and no log line.
    if (keys.isEmpty())
        return db::Outcome();
    if (!MainConnection.BeginTrans()) {
        if (error)
            *error = MainConnection.ErrorDescription();
        const db::Outcome failed = MainConnection.LastOutcome();
        return failed ? db::Outcome::Failed(MainConnection.ErrorDescription()) : failed;
    }
    for (qsizetype start = 0; start < keys.size(); start += kDeleteBatchSize) {
        const QStringList batch = keys.mid(start, kDeleteBatchSize);
        if (withEachBatch) {
            QString stepError;
            if (!withEachBatch(batch, &stepError))
                return Fail(stepError, error, MainConnection.LastOutcome());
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
            if (const db::Outcome deleted = MainConnection.Execute(sql, &affected); !deleted)
                return Fail(deleted.Reason(), error, deleted);
            // With a condition, each table must lose at least as many rows as the batch has keys:
            // 10 keys and 8 deleted rows give "2 / 10" and undo everything. Keys must then be
            // distinct, as a repeated key deletes its row only once. Without a condition, missing
            // rows are accepted.
            if (!condition.isEmpty() && affected.toLongLong() < batch.size())
                return Fail(QStringLiteral("%1 / %2 行未能删除：仍在使用或已不存在。")
                                .arg(batch.size() - affected.toLongLong())
                                .arg(batch.size()),
                            error);
        }
    }
    const db::Outcome committed = MainConnection.CommitTrans();
    if (!committed)
        return Fail(committed.Reason(), error, committed);
    for (const QString &line : logLines)
        WriteSystemLog(line);
    return committed;
}
