#pragma once
// What a save tells the user when its COMMIT failed.
//
// A COMMIT whose answer was lost with the session (the server went down,
// the network was cut after the COMMIT left) may have committed or not; a
// user told "failed" enters the document again and doubles it. So before
// anything is said, the save is looked up on a new session:
//   1. the connection is opened again;
//   2. the old session must be gone (pg_stat_activity), so that it cannot
//      still commit after the look: one of this login's own that is still
//      there is ended (pg_terminate_backend) and waited for;
//   3. what the transaction wrote is looked for, by a key only this save
//      wrote (StoredCheck): the number together with what the save stored
//      (its handler and the server time it stored), a document's state and
//      step after an approval, a deleted document's absence.
// A write sent on its own (outside a transaction) whose answer was lost is
// looked up the same way.

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>
#include <utility>

namespace db {
class Connection;
}

// The look for a save's writes: `sql` counts the rows that show them
// (portable SQL, "?" for the values, bound in order). The save committed
// when the count is above 0; with `gone`, when it is 0 (a deletion).
// `subject` names what the save stored when it is no document (for
// UnconfirmedSaveText: "固定资产A001"); empty for a document.
struct StoredCheck {
    QString sql;
    QVariantList values;
    bool gone = false;
    QString subject;
};

// The check for a row the save inserted: its `table` holds a row with
// these column values (an empty text stands for NULL, as the saves store it).
StoredCheck StoredRowCheck(const QString &table, const QList<std::pair<QString, QString>> &values);

enum class CommitOutcome { Committed, NotCommitted, Unknown };

// The three steps above on `connection`, whose last failure left the
// outcome unknown (db::Connection::OutcomeUnknown). Unknown when the
// connection cannot be opened again, the old session cannot be confirmed
// gone, or the look itself fails.
CommitOutcome LookUpCommit(db::Connection &connection, const StoredCheck &check);

// After a failed CommitTrans (or a failed write sent on its own) on
// `connection`, with the failure text of the save and the number of its
// document:
//   - nothing when the save committed after all: the caller goes on as
//     after a successful commit (the connection's error is cleared);
//   - the server refused the COMMIT (the session lives on), or the session
//     was lost before it: FailureText(failureText, connection);
//   - the answer was lost and the look-up found nothing stored:
//     failureText, LostSessionLine and the COMMIT's reason;
//   - the outcome cannot be established: UnknownOutcomeText(number, the
//     COMMIT's reason), or UnconfirmedSaveText(check.subject, ...) for what
//     is no document.
// In the last two cases the connection's error description is the
// COMMIT's reason again afterwards.
std::optional<QString> FailedCommitText(db::Connection &connection, const QString &failureText,
                                        const QString &number, const StoredCheck &check);
