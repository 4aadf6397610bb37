// The statement cache of a connection and the scope without statement
// savepoints, on both backends.

#include "components/db/connection.h"
#include "components/db/recordset.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

using namespace db;

namespace {

const QString kInsert = QStringLiteral("INSERT INTO 缓存表 (ID, 名称) VALUES (?, ?)");

void MakeTable(Connection &c)
{
    ASSERT_TRUE(c.ExecNative(QStringLiteral("CREATE TABLE 缓存表 (ID INTEGER PRIMARY KEY, 名称 TEXT)")))
        << c.ErrorDescription().toStdString();
}

// "ID:名称" of every row, by ID.
QStringList Rows(Connection &c)
{
    Recordset rs;
    EXPECT_TRUE(rs.Open(QStringLiteral("SELECT ID, 名称 FROM 缓存表 ORDER BY ID"), &c))
        << c.ErrorDescription().toStdString();
    QStringList rows;
    for (; !rs.Eof(); rs.MoveNext())
        rows << rs.Fields(0).ToText() + QLatin1Char(':') + rs.Fields(1).ToText();
    return rows;
}

// Statements the PostgreSQL session holds prepared.
int ServerPreparedStatements(Connection &c)
{
    Recordset rs;
    EXPECT_TRUE(rs.Open(QStringLiteral("SELECT count(*) FROM pg_prepared_statements"), &c));
    return rs.Fields(0).ToInt();
}

} // namespace

TEST(StatementCache, SameTextWithOtherValuesIsPreparedOnceAndTheCacheIsBounded)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        Connection &c = t.connection();
        MakeTable(c);
        const qint64 before = c.PreparedStatementCount();
        for (int id = 1; id <= 3; ++id) {
            qint64 affected = 0;
            ASSERT_TRUE(c.ExecNative(kInsert, {id, QStringLiteral("名%1").arg(id)}, nullptr, &affected))
                << c.ErrorDescription().toStdString();
            EXPECT_EQ(affected, 1);
        }
        EXPECT_EQ(c.PreparedStatementCount() - before, 1);
        EXPECT_EQ(Rows(c), (QStringList{"1:名1", "2:名2", "3:名3"}));
        if (dialect == Dialect::PostgreSQL)
            EXPECT_EQ(ServerPreparedStatements(c), c.CachedStatementCount());

        // The session's lost statements are prepared again.
        if (dialect == Dialect::PostgreSQL) {
            ASSERT_TRUE(c.ExecNative(QStringLiteral("DEALLOCATE ALL")));
            ASSERT_TRUE(c.ExecNative(kInsert, {9, QStringLiteral("名9")})) << c.ErrorDescription().toStdString();
            ASSERT_TRUE(c.ExecNative(QStringLiteral("DELETE FROM 缓存表 WHERE ID = ?"), {9}));
        }

        // Many different texts: the cache keeps the recent ones only, and
        // on the server no more than it keeps.
        for (int k = 0; k < 100; ++k) {
            ASSERT_TRUE(c.ExecNative(QStringLiteral("UPDATE 缓存表 SET 名称 = ? WHERE ID = %1").arg(k), {QStringLiteral("x")}));
        }
        EXPECT_LT(c.CachedStatementCount(), 100);
        if (dialect == Dialect::PostgreSQL)
            EXPECT_EQ(ServerPreparedStatements(c), c.CachedStatementCount());
        qint64 prepared = c.PreparedStatementCount();
        ASSERT_TRUE(c.ExecNative(QStringLiteral("UPDATE 缓存表 SET 名称 = ? WHERE ID = 99"), {QStringLiteral("y")}));
        EXPECT_EQ(c.PreparedStatementCount(), prepared) << "the most recent statement is kept";
        ASSERT_TRUE(c.ExecNative(kInsert, {4, QStringLiteral("名4")}));
        EXPECT_EQ(c.PreparedStatementCount(), prepared + 1) << "the oldest statement went";

        // Reopened, the connection starts with an empty cache.
        ASSERT_TRUE(c.OpenTarget(t.target()));
        EXPECT_EQ(c.CachedStatementCount(), 0);
        prepared = c.PreparedStatementCount();
        ASSERT_TRUE(c.ExecNative(kInsert, {5, QStringLiteral("名5")})) << c.ErrorDescription().toStdString();
        EXPECT_EQ(c.PreparedStatementCount(), prepared + 1);
        EXPECT_EQ(Rows(c).size(), 5);
    }
}

TEST(StatementCache, AFailedOrChangedStatementIsNotKept)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        Connection &c = t.connection();
        MakeTable(c);
        auto other = t.openSecond();
        ASSERT_TRUE(other->IsOpen());
        ASSERT_TRUE(c.ExecNative(kInsert, {1, QStringLiteral("a")}));

        // A duplicate key fails; the statement leaves the cache and the next
        // values run.
        EXPECT_FALSE(c.ExecNative(kInsert, {1, QStringLiteral("dup")}));
        EXPECT_FALSE(c.ErrorDescription().isEmpty());
        EXPECT_EQ(c.CachedStatementCount(), 0);
        ASSERT_TRUE(c.ExecNative(kInsert, {2, QStringLiteral("b")})) << c.ErrorDescription().toStdString();

        // Another workstation changes the table under the kept statement.
        ASSERT_TRUE(other->ExecNative(QStringLiteral("ALTER TABLE 缓存表 ADD COLUMN 备注 TEXT")));
        ASSERT_TRUE(c.ExecNative(kInsert, {3, QStringLiteral("c")})) << c.ErrorDescription().toStdString();

        // The table goes and comes back with its columns in another order.
        ASSERT_TRUE(other->ExecNative(QStringLiteral("DROP TABLE 缓存表")));
        const int kept = c.CachedStatementCount();
        EXPECT_FALSE(c.ExecNative(kInsert, {4, QStringLiteral("d")}));
        EXPECT_EQ(c.CachedStatementCount(), kept - 1);
        ASSERT_TRUE(other->ExecNative(QStringLiteral("CREATE TABLE 缓存表 (名称 TEXT, ID INTEGER PRIMARY KEY)")));
        ASSERT_TRUE(c.ExecNative(kInsert, {5, QStringLiteral("e")})) << c.ErrorDescription().toStdString();
        EXPECT_EQ(Rows(c), (QStringList{"5:e"}));
    }
}

// With statement savepoints off, a failed statement fails the transaction
// and its rollback leaves nothing; with them (the default) the transaction
// goes on after a failure.
TEST(StatementSavepoints, OffInsideTheScopeOnlyAndAFailureStillRollsEverythingBack)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        Connection &c = t.connection();
        MakeTable(c);
        EXPECT_TRUE(c.StatementSavepoints());
        ASSERT_TRUE(c.BeginTrans());
        {
            StatementSavepointsOff off(c);
            EXPECT_FALSE(c.StatementSavepoints());
            {
                StatementSavepointsOff nested(c);
            }
            EXPECT_FALSE(c.StatementSavepoints());
            ASSERT_TRUE(c.ExecNative(kInsert, {1, QStringLiteral("a")}));
            ASSERT_TRUE(c.Execute(QStringLiteral("INSERT INTO 缓存表 (ID, 名称) VALUES (2, 'b')")));
            EXPECT_FALSE(c.ExecNative(kInsert, {1, QStringLiteral("dup")}));
            // PostgreSQL has ended the transaction: no savepoint caught the failure.
            if (dialect == Dialect::PostgreSQL)
                EXPECT_FALSE(c.ExecNative(kInsert, {3, QStringLiteral("c")}));
        }
        EXPECT_TRUE(c.StatementSavepoints());
        c.RollbackTrans();
        EXPECT_TRUE(Rows(c).isEmpty());

        ASSERT_TRUE(c.BeginTrans());
        ASSERT_TRUE(c.ExecNative(kInsert, {1, QStringLiteral("a")}));
        EXPECT_FALSE(c.ExecNative(kInsert, {1, QStringLiteral("dup")}));
        ASSERT_TRUE(c.ExecNative(kInsert, {2, QStringLiteral("b")})) << c.ErrorDescription().toStdString();
        ASSERT_TRUE(c.CommitTrans()) << c.ErrorDescription().toStdString();
        EXPECT_EQ(Rows(c), (QStringList{"1:a", "2:b"}));
    }
}
