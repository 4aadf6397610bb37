#pragma once
// Deleting the ticked rows of a list: their keys in batches, all in one
// transaction on MainConnection.

#include "components/db/outcome.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Deletes the rows of `table` whose `column` is one of `keys`: one
// "DELETE FROM table WHERE column IN (...)" per 100 keys, every value
// through the quoting helper, all in one transaction. With a `condition`
// (an SQL condition on the table's row, e.g. "NOT EXISTS (...)"), only rows
// that meet it may go, and a batch that deletes fewer rows than it has keys
// is a failure: a key whose row is still in use, or gone already, keeps
// every other row too.
//
// On failure everything is rolled back and a failed outcome is returned
// with the provider's (or the count's) text in `error`; nothing is shown and
// the caller restores its list. On success `logLine`, when not empty, is
// written to the system log after the commit. No keys: done, nothing runs.
// The outcome is the COMMIT's, or the failed statement's (a lost session,
// a restore met meanwhile), for the box that tells of the delete
// (services/failuretext.h); it reads as true when the rows are deleted.
//
// `withEachBatch`, when given, runs inside the transaction just before each
// batch's DELETE with that batch's keys: the statements that belong to those
// rows (rows of other tables that name them, one log line per row). It
// returns false, with `error` set, to fail the delete like a failed batch;
// what it wrote is rolled back with the rest.
using DeleteBatchStep = std::function<bool(const QStringList &batch, QString *error)>;
db::Outcome DeleteKeysInBatches(const QString &table, const QString &column, const QStringList &keys,
                                const QString &logLine, const QString &condition = QString(),
                                QString *error = nullptr, const DeleteBatchStep &withEachBatch = {});

// A table and the column that holds the keys.
struct KeyedTable {
    QString table;
    QString column;
};

// The same over several tables that share the keys (a record and the rows
// that hang on it): per batch, one DELETE per table in the order given, all
// in the one transaction; the condition (when given) holds for each table.
// Every log line is written after the commit.
db::Outcome DeleteKeysInBatches(const std::vector<KeyedTable> &tables, const QStringList &keys,
                                const QStringList &logLines, const QString &condition = QString(),
                                QString *error = nullptr, const DeleteBatchStep &withEachBatch = {});

inline constexpr int kDeleteBatchSize = 100;
