#include "services/commitcheck.h"

#include "components/db/connection.h"
#include "services/failuretext.h"

#include <QSqlQuery>
#include <QThread>

namespace {

// How long an ended session may take to leave the server.
constexpr int kGoneRounds = 250;
constexpr int kGonePauseMs = 20;

// One number the server answers, nothing when the statement failed.
std::optional<qint64> Count(db::Connection &c, const QString &sql, const QVariantList &values)
{
    QSqlQuery q;
    if (!c.ExecNative(sql, values, &q) || !q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

// The session `pid` no longer runs on the server: gone already, or one of
// this login's own, ended now and waited for. False when that cannot be
// confirmed.
bool OldSessionGone(db::Connection &c, int pid)
{
    if (pid <= 0)
        return false;
    const QString there = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?");
    const std::optional<qint64> own =
        Count(c, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ? AND usename = current_user"), {pid});
    std::optional<qint64> left = Count(c, there, {pid});
    if (!own || !left)
        return false;
    if (*left == 0)
        return true;
    // Still there (the network was cut, the server has not noticed yet):
    // ended when it is this login's own. The process is named alone: the
    // call never reaches another session.
    if (*own == 0 || !Count(c, QStringLiteral("SELECT CASE WHEN pg_terminate_backend(?) THEN 1 ELSE 0 END"), {pid}))
        return false;
    for (int round = 0; round < kGoneRounds; ++round) {
        left = Count(c, there, {pid});
        if (!left)
            return false;
        if (*left == 0)
            return true;
        QThread::msleep(kGonePauseMs);
    }
    return false;
}

} // namespace

StoredCheck StoredRowCheck(const QString &table, const QList<std::pair<QString, QString>> &values)
{
    StoredCheck check;
    QStringList conditions;
    for (const auto &[column, value] : values) {
        if (value.isEmpty()) {
            conditions << column + QStringLiteral(" IS NULL");
        } else {
            conditions << column + QStringLiteral(" = ?");
            check.values << value;
        }
    }
    check.sql = QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ")
        + conditions.join(QStringLiteral(" AND "));
    return check;
}

CommitOutcome LookUpCommit(db::Connection &connection, const StoredCheck &check)
{
    const int pid = connection.LostSessionPid();
    if (!connection.EnsureOpen() || !OldSessionGone(connection, pid))
        return CommitOutcome::Unknown;
    const std::optional<qint64> found = Count(connection, check.sql, check.values);
    if (!found)
        return CommitOutcome::Unknown;
    return (*found > 0) != check.gone ? CommitOutcome::Committed : CommitOutcome::NotCommitted;
}

std::optional<QString> FailedCommitText(db::Connection &connection, const QString &failureText,
                                        const QString &number, const StoredCheck &check)
{
    if (!connection.OutcomeUnknown())
        return FailureText(failureText, connection);
    const QString reason = connection.ErrorDescription();
    switch (LookUpCommit(connection, check)) {
    case CommitOutcome::Committed:
        connection.ClearError();
        return std::nullopt;
    case CommitOutcome::NotCommitted:
        connection.SetError(reason);
        return FailureText(FailureText(failureText, LostSessionLine()), reason);
    case CommitOutcome::Unknown:
        break;
    }
    connection.SetError(reason);
    return check.subject.isEmpty() ? UnknownOutcomeText(number, reason) : UnconfirmedSaveText(check.subject, reason);
}
