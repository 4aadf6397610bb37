#pragma once
// Record and document numbers: a prefix chosen by the caller followed by a
// zero-padded tail from the database's counters (procedure 生成尾号), drawn
// again while the number already exists in the caller's table.

#include <QString>

namespace db {
class Connection;
}

// The number of draws after which NextDocumentNumber gives up: one per
// possible tail of the usual width 3.
inline constexpr int kMaxNumberDraws = 1000;

// The next number of the kind: prefix + tail, the tail left-padded with "0"
// to `width` (0: the usual 4; a longer tail keeps its last `width` digits). With `check` the
// number is drawn again while `table`.`column` already holds it.
//
// Returns "" and shows nothing when no number could be had: the procedure
// failed or returned nothing, the uniqueness query failed, or every one of
// kMaxNumberDraws draws was taken. The caller then rolls its save back and
// shows NumberFailureText(kind).
//
// Runs on MainConnection, inside the caller's transaction when one is open
// (a rolled-back save gives its number back).
QString NextDocumentNumber(const QString &kind, const QString &prefix, int width,
                           const QString &table, bool check, const QString &column);
// The same on another connection (worker threads, tools).
QString NextDocumentNumber(db::Connection &connection, const QString &kind, const QString &prefix,
                           int width, const QString &table, bool check, const QString &column);

// The next counter value of (kind, prefix) as text, or "" when the procedure
// failed or gave no value.
QString NextNumberTail(db::Connection &connection, const QString &kind, const QString &prefix);

// Whether `table`.`column` holds `value`. `ok` (when given) is false when
// the query failed; the result is then false.
bool ValueExists(db::Connection &connection, const QString &table, const QString &column,
                 const QString &value, bool *ok = nullptr);

// "生成" + kind + "编号失败，本次保存未完成！", the one text of a failed
// numbered save, and its box (information icon). When the last draw of this
// thread failed in the database, its reason follows on a line of its own.
QString NumberFailureText(const QString &kind);
void ShowNumberFailure(const QString &kind);
