// A COMMIT whose answer was lost with the connection: the save is looked up
// on a new session, once the old one is gone, and the user is told what is
// stored. The cuts are made by a relay between the connection and the test
// server, so they run on PostgreSQL.

#include "components/db/connection.h"
#include "services/commitcheck.h"
#include "services/failuretext.h"
#include "tests/support/pgrelay.h"
#include "tests/support/testdb.h"
#include "tests/support/text.h"

#include <gtest/gtest.h>

#include <functional>

using testsupport::PgRelay;
using testsupport::Q;
using testsupport::QueryRows;

namespace {

std::string S(const QString &text) { return text.toStdString(); }

// Whether the server still runs the session `pid`.
bool SessionRuns(int pid)
{
    const std::unique_ptr<db::Connection> admin = testsupport::OpenServerAdmin();
    return QueryRows(*admin, Q("SELECT pid FROM pg_stat_activity WHERE pid = %1").arg(pid)).size() == 1;
}

} // namespace

TEST(CommitCheck, TheUserIsToldWhatIsStoredAfterTheCommitsAnswerWasLost)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    using Cut = PgRelay::Cut;
    testsupport::TestDatabase t(db::Dialect::PostgreSQL, false);
    ASSERT_TRUE(t.ok()) << S(t.error());
    ASSERT_TRUE(t.connection().Execute(Q("CREATE TABLE 记事 (ID INTEGER UNIQUE DEFERRABLE INITIALLY DEFERRED, 内容 TEXT)")));
    ASSERT_TRUE(t.connection().Execute(Q("INSERT INTO 记事 VALUES (100, '旧')")));
    PgRelay relay(t.target());
    ASSERT_TRUE(relay.ok());
    db::Connection c;
    ASSERT_TRUE(c.OpenTarget(relay.Through(t.target()))) << S(c.ErrorDescription());

    const QString failed = Q("保存出错！");
    const auto insert = [&](int id) {
        return c.BeginTrans() && c.Execute(Q("INSERT INTO 记事 VALUES (%1, '甲')").arg(id)) && !c.CommitTrans();
    };
    const auto remove = [&](int id) {
        return c.BeginTrans() && c.Execute(Q("DELETE FROM 记事 WHERE ID = %1").arg(id)) && !c.CommitTrans();
    };
    const auto inserted = [](int id) { return StoredRowCheck(Q("记事"), {{Q("ID"), QString::number(id)}, {Q("内容"), Q("甲")}}); };
    const auto removed = [](int id) { return StoredCheck{Q("SELECT COUNT(*) FROM 记事 WHERE ID = ?"), {id}, true, {}}; };
    // What the box says, from the COMMIT's reason.
    using Said = std::function<QString(const QString &reason)>;
    const Said stored = [](const QString &) { return QString(); };
    const Said nothingStored = [&](const QString &reason) -> QString {
        return failed + Q("\r\n") + LostSessionLine() + Q("\r\n") + reason.trimmed();
    };

    const struct {
        const char *name;
        Cut cut;
        int id;
        bool deletes;
        Said said;
        bool keptAfter; // the row `id` is there afterwards
        QString subject;
    } cases[] = {
        {"committed, its answer lost", Cut::Committed, 1, false, stored, true, {}},
        {"never committed", Cut::NotCommitted, 2, false, nothingStored, false, {}},
        {"not known: no new session",
         Cut::Unknown, 3, false, [](const QString &reason) { return UnknownOutcomeText(Q("N3"), reason); }, true, {}},
        {"a deletion committed", Cut::Committed, 1, true, stored, false, {}},
        {"a deletion never committed", Cut::NotCommitted, 100, true, nothingStored, true, {}},
        {"not known, not a document",
         Cut::Unknown, 4, false,
         [](const QString &reason) { return UnconfirmedSaveText(Q("记事4"), reason); }, true, Q("记事4")},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(c.EnsureOpen()) << S(c.ErrorDescription());
        const int pid = testsupport::BackendPid(c);
        relay.CutNextCommit(k.cut);
        ASSERT_TRUE(k.deletes ? remove(k.id) : insert(k.id)) << S(c.ErrorDescription());
        ASSERT_TRUE(c.OutcomeUnknown());
        const QString reason = c.ErrorDescription();
        StoredCheck check = k.deletes ? removed(k.id) : inserted(k.id);
        check.subject = k.subject;
        const std::optional<QString> text = FailedCommitText(c, failed, Q("N%1").arg(k.id), check);
        const QString expected = k.said(reason);
        if (expected.isEmpty()) {
            EXPECT_FALSE(text) << S(*text);
            EXPECT_TRUE(c.ErrorDescription().isEmpty());
        } else {
            ASSERT_TRUE(text);
            EXPECT_EQ(*text, expected) << S(*text);
            EXPECT_EQ(c.ErrorDescription(), reason) << "the reason stays the COMMIT's";
        }
        EXPECT_EQ(QueryRows(t.connection(), Q("SELECT COUNT(*) FROM 记事 WHERE ID = %1").arg(k.id)),
                  QStringList{k.keptAfter ? Q("1") : Q("0")});
        // Before "nothing stored" is said, the old session is gone: it can
        // never commit later.
        if (k.cut != Cut::Unknown)
            EXPECT_FALSE(SessionRuns(pid));
        relay.AcceptAgain();
    }

    // A COMMIT the server refuses ends nothing: its reason, no look-up.
    ASSERT_TRUE(c.BeginTrans());
    ASSERT_TRUE(c.Execute(Q("INSERT INTO 记事 VALUES (100, '重')")));
    EXPECT_FALSE(c.CommitTrans());
    EXPECT_FALSE(c.OutcomeUnknown());
    EXPECT_EQ(FailedCommitText(c, failed, Q("N100"), inserted(100)), failed + Q("\r\n") + c.ErrorDescription().trimmed());

    // A write sent on its own whose answer was lost, told without a look-up.
    relay.CutNextCommit(Cut::Committed, "VALUES (5,");
    EXPECT_FALSE(c.Execute(Q("INSERT INTO 记事 VALUES (5, '乙')")));
    EXPECT_EQ(FailureText(failed, c), failed + Q("\r\n") + UnconfirmedLine() + Q("\r\n") + c.ErrorDescription().trimmed());
}
