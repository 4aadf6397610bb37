// The data-access globals and factories.

#include "components/ui/dialogrecorder.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

// Checks the shared data-access helpers: the texts built for failed and finished actions, and the
// reset of commands and recordsets. The text tests need no database and compare whole strings, so
// a change in wording, line break or order of the parts fails here. The tests on a real database
// repeat their steps for each backend. One of them works through the globals MainConnection and
// QueryText, so the fixture closes MainConnection after each of its tests. On PostgreSQL a session
// is also ended on purpose, to tell a lost session from a refused statement.
TEST(DataAccess, QueryFailureText)
{
    EXPECT_EQ(QueryFailureText(QStringLiteral("no such table: x")),
              QStringLiteral("程序出错了，出错信息：\r\nno such table: x"));
    // A null reason still leaves the heading with its line break; nothing is put in its place.
    EXPECT_EQ(QueryFailureText(QString()), QStringLiteral("程序出错了，出错信息：\r\n"));
}

TEST(DataAccess, NewCommandIsFreshOnMainConnection)
{
    // The command gets a text, a type and a parameter first, so the checks below see a real reset
    // and not a command that was empty from the start.
    db::Command command;
    command.CommandText(QStringLiteral("生成尾号"));
    command.CommandType(db::adCmdStoredProc);
    command.Append(db::Command::CreateParameter(QStringLiteral("RETURN"), db::adInteger,
                                                db::adParamReturnValue, 0));
    NewCommand(command);
    EXPECT_TRUE(command.Parameters().empty());
    EXPECT_FALSE(command.ParameterValue(QStringLiteral("RETURN")).isValid());
}

// On a real database: NewRecordset resets an open recordset, and a failed
// query shows the Part's message with the backend's text.
class DataAccessOnDatabase : public ::testing::Test {
protected:
    // Runs even when an ASSERT leaves the test body early, so an open global connection is not
    // carried into the next test.
    void TearDown() override { MainConnection.Close(); }
};

TEST_F(DataAccessOnDatabase, NewRecordsetAndQueryFailure)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase database(dialect, false);
        ASSERT_TRUE(database.ok()) << database.error().toStdString();
        ASSERT_TRUE(MainConnection.Open(database.connectionText()))
            << MainConnection.ErrorDescription().toStdString();
        // The test makes its own table and row, so its result depends on no other table of the
        // database.
        ASSERT_TRUE(MainConnection.Execute(QStringLiteral("CREATE TABLE 测试表 (名称 varchar(20))")));
        ASSERT_TRUE(MainConnection.Execute(QStringLiteral("INSERT INTO 测试表 (名称) VALUES ('甲')")));

        db::Recordset rs;
        NewRecordset(rs);
        EXPECT_EQ(rs.ActiveConnection(), &MainConnection);
        // As in ADO, state 0 is closed and 1 is open.
        EXPECT_EQ(rs.State(), 0);
        QueryText = QStringLiteral("select [名称] from [测试表]");
        // Open gets only the text here. It depends on NewRecordset having set MainConnection as
        // the active connection.
        ASSERT_TRUE(rs.Open(QueryText)) << MainConnection.ErrorDescription().toStdString();
        EXPECT_EQ(rs.State(), 1);
        EXPECT_EQ(rs.RecordCount(), 1);
        EXPECT_EQ(rs.Fields(QStringLiteral("名称")).ToText(), QStringLiteral("甲"));

        NewRecordset(rs); // an open recordset becomes a fresh closed one
        EXPECT_EQ(rs.State(), 0);
        EXPECT_EQ(rs.ActiveConnection(), &MainConnection);

        // The recorder and its queued answer must be in place before ShowQueryFailure raises its
        // box. Problems the recorder finds become test failures through the handler.
        ui::DialogRecorder boxes;
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
        boxes.ExpectMessage(ui::Answer::OK);
        QueryText = QStringLiteral("select [名称] from [没有这个表]");
        EXPECT_FALSE(rs.Open(QueryText));
        // Kept in a variable before the box is shown, so the message is compared with the reason
        // of this very query.
        const QString description = MainConnection.ErrorDescription();
        EXPECT_FALSE(description.isEmpty());
        ShowQueryFailure(MainConnection);
        // ASSERT and not EXPECT, because front() on an empty list would be undefined.
        ASSERT_EQ(boxes.Messages().size(), 1u);
        const ui::RecordedMessage &m = boxes.Messages().front();
        EXPECT_EQ(m.request.text, QStringLiteral("程序出错了，出错信息：\r\n") + description);
        EXPECT_EQ(m.request.icon, ui::Icon::Information);
        EXPECT_EQ(m.request.buttons, ui::Buttons::OK);
        EXPECT_TRUE(boxes.Clean());

        // Both are closed before the pass ends: the database object is destroyed there, and the
        // next pass opens MainConnection on another backend.
        rs.Close();
        MainConnection.Close();
    }
}

// The one failure text: the action's words, then why. A session the server
// ended says first that nothing was stored, then the server's reason; a
// refusal of the database gives its reason alone.
// What a failed (or done) action tells is built from its outcome alone:
// every kind of outcome, with and without an action named.
TEST(FailureText, IsBuiltFromTheOutcome)
{
    using State = db::Outcome::State;
    const QString head = QStringLiteral("保存库单信息出错！");
    const QString why = QStringLiteral("server closed the connection unexpectedly");
    const WriteAction save{WriteKind::DocumentSave, QStringLiteral("RK001")};
    const WriteAction lend{WriteKind::AssetLend, QStringLiteral("A1")};
    // The common starting point of the lost cases. It is const, so each row derives its own
    // outcome from it and leaves it unchanged for the next.
    const db::Outcome lost = db::Outcome::Failed(why, QStringLiteral("08006"), true);
    const QString restored = DatabaseReplacedText() + QStringLiteral("\r\n");
    const struct {
        const char *name;
        db::Outcome outcome;
        QString said;
    } cases[] = {
        {"done", db::Outcome(), head},
        {"refused", db::Outcome::Failed(QStringLiteral(" 超过上限 ")), head + QStringLiteral("\r\n超过上限")},
        {"lost before anything could be stored", lost.WithAction(save),
         head + QStringLiteral("\r\n") + LostSessionLine() + QStringLiteral("\r\n") + why},
        {"not known", lost.WithState(State::Unknown).WithAction(save),
         head + QStringLiteral("\r\n与数据库的连接中断，无法确认单据RK001是否已保存，请在单据查询中核对后再操作。\r\n") + why},
        {"not known, an asset", lost.WithState(State::Unknown).WithAction(lend),
         head + QStringLiteral("\r\n与数据库的连接中断，无法确认固定资产A1是否已借出，请核对后再操作。\r\n") + why},
        {"not known, no action named", lost.WithState(State::Unknown),
         head + QStringLiteral("\r\n与数据库的连接中断，无法确认本次操作是否已保存，请核对后再操作。\r\n") + why},
        {"not in the restored database", lost.WithReplaced(true).WithAction(save),
         head + QStringLiteral("\r\n") + restored
             + QStringLiteral("还原后的数据库中没有单据RK001的这次保存，如仍需要，请重新操作。\r\n") + why},
        {"not known in the restored database", lost.WithState(State::Unknown).WithReplaced(true).WithAction(save),
         head + QStringLiteral("\r\n") + restored
             + QStringLiteral("与数据库的连接中断，无法确认单据RK001是否已保存，请在单据查询中核对后再操作。\r\n") + why},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(FailureText(head, k.outcome), k.said);
        // A box of its own text alone gets the rest after a lost session only.
        EXPECT_EQ(TextAfterFailure(head, k.outcome), k.outcome.SessionEnded() ? k.said : head);
        // DoneText adds nothing for these rows, not even for the failed ones with a replaced
        // database. Only a finished action on a replaced database gets more lines, as checked
        // below.
        EXPECT_EQ(DoneText(QStringLiteral("保存成功！"), k.outcome), QStringLiteral("保存成功！"));
    }
    EXPECT_EQ(DoneText(QStringLiteral("保存成功！"), db::Outcome().WithReplaced(true).WithAction(save)),
              QStringLiteral("保存成功！\r\n") + restored + QStringLiteral("单据RK001已保存，还原后的数据库中保留了这次保存。"));
    // An action without a text of its own: the lines alone, the restore first.
    EXPECT_EQ(DoneText(QString(), db::Outcome().WithReplaced(true)),
              restored + QStringLiteral("本次操作已保存，还原后的数据库中保留了这次保存。"));
    // With no words and nothing to tell, the result is empty, without a stray line break.
    EXPECT_EQ(DoneText(QString(), db::Outcome()), QString());
    // Without a heading the text starts directly with the line about the restore; no line break
    // comes first.
    EXPECT_EQ(FailureText(QString(), lost.WithReplaced(true)),
              restored + QStringLiteral("还原后的数据库中没有本次操作的这次保存，如仍需要，请重新操作。\r\n") + why);
    // The kind picks both the noun and the verb: a document is 已保存, an asset 已借出. Without an
    // action the text speaks of 本次操作.
    EXPECT_EQ(ConfirmingText(save), QStringLiteral("正在确认单据RK001是否已保存…"));
    EXPECT_EQ(ConfirmingText(lend), QStringLiteral("正在确认固定资产A1是否已借出…"));
    EXPECT_EQ(ConfirmingText(std::nullopt), QStringLiteral("正在确认本次操作是否已保存…"));
}

TEST_F(DataAccessOnDatabase, FailureTextSaysWhetherTheSessionWasLost)
{
    // The reason is trimmed before it is joined on. With a null reason the line break is dropped
    // too, unlike in QueryFailureText, which keeps it.
    EXPECT_EQ(FailureText(QStringLiteral("保存库单信息出错！"), QStringLiteral(" 超过上限 ")),
              QStringLiteral("保存库单信息出错！\r\n超过上限"));
    EXPECT_EQ(FailureText(QStringLiteral("保存库单信息出错！"), QString()), QStringLiteral("保存库单信息出错！"));
    EXPECT_EQ(UnknownOutcomeText(WriteAction{WriteKind::DocumentSave, QStringLiteral("RK2026120001")}, QStringLiteral("server closed the connection")),
              QStringLiteral("与数据库的连接中断，无法确认单据RK2026120001是否已保存，请在单据查询中核对后再操作。"
                             "\r\nserver closed the connection"));

    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase database(dialect, false);
        ASSERT_TRUE(database.ok()) << database.error().toStdString();
        db::Connection &c = database.connection();
        EXPECT_FALSE(c.Execute(QStringLiteral("SELECT * FROM 没有这个表")));
        const QString refused = FailureText(QStringLiteral("出错！"), c);
        EXPECT_EQ(refused, QStringLiteral("出错！\r\n") + c.ErrorDescription().trimmed());
        EXPECT_FALSE(refused.contains(LostSessionLine()));
        // The rest ends a server session by its process, which is done on PostgreSQL only.
        if (dialect != db::Dialect::PostgreSQL)
            continue;

        // The session dies inside an open transaction. The server discards such a transaction, so
        // the text can say that nothing was stored.
        ASSERT_TRUE(c.BeginTrans()) << c.ErrorDescription().toStdString();
        ASSERT_TRUE(testsupport::TerminateBackend(testsupport::BackendPid(c)));
        EXPECT_FALSE(c.Execute(QStringLiteral("SELECT 1")));
        EXPECT_TRUE(c.LastOutcome().SessionEnded());
        // Ends the transaction on the program's side. The loss must still be known after this
        // call, because FailureText reads it from the connection only afterwards.
        c.RollbackTrans();
        const QString lost = FailureText(QStringLiteral("出错！"), c);
        EXPECT_TRUE(lost.startsWith(QStringLiteral("出错！\r\n") + LostSessionLine() + QStringLiteral("\r\n")))
            << lost.toStdString();
        EXPECT_TRUE(lost.endsWith(c.ErrorDescription().trimmed())) << lost.toStdString();

        // The next action runs on a new session and fails for its own reason.
        EXPECT_FALSE(c.Execute(QStringLiteral("SELECT * FROM 没有这个表")));
        // The lost state belongs to the latest statement. If it stayed set, a plain refusal would
        // be reported as a lost session.
        EXPECT_FALSE(c.LastOutcome().SessionEnded());
    }
}
