// The access layer on both backends: opening, recordsets, statements,
// transactions, failures and stored-procedure calls.

#include "components/base/databasefiles.h"
#include "components/db/command.h"
#include "components/db/connection.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace db;

namespace {

// Two rows that differ in 备注: NULL in the first, an empty text in the second. A failed ASSERT here
// leaves this helper but not the calling test, which then goes on without the table.
void MakeGoodsTable(Connection &c)
{
    ASSERT_TRUE(c.Execute(QStringLiteral(
        "CREATE TABLE 商品信息 (ID INTEGER, 编号 TEXT, 名称 TEXT, 单价 NUMERIC(19,4), 备注 TEXT)")))
        << c.ErrorDescription().toStdString();
    // Two statements in one call; both must run, since the tests count on two rows.
    ASSERT_TRUE(c.Execute(QStringLiteral(
        "insert into 商品信息 (ID,编号,名称,单价,备注) values (1,'13000001','螺丝',12.5,NULL);"
        "insert into 商品信息 (ID,编号,名称,单价,备注) values (2,'13000002','螺母',3,'')")))
        << c.ErrorDescription().toStdString();
}

} // namespace

TEST(ConnectionText, LocalServerIsTheEmbeddedFile)
{
    const QString folder = QStringLiteral("/opt/prog");
    // A catalog without an extension gets ".db" (仓库 becomes /opt/prog/仓库.db), while
    // "data/stock.sqlite" keeps its own. The port may follow a comma or a colon, and is 0 when the
    // text names none.
    const struct {
        const char *text;
        Dialect dialect;
        const char *host;
        int port;
        const char *database;
    } cases[] = {
        {"Provider=SQLOLEDB.1;Password=p;User ID=sa;Initial Catalog=仓库;Data Source=127.0.0.1;"
         "Tag with column collation when possible=False;Integrated Security=SSPI",
         Dialect::SQLite, "", 0, "/opt/prog/仓库.db"},
        {"Initial Catalog=data/stock.sqlite;Data Source=127.0.0.1;Integrated Security=SSPI",
         Dialect::SQLite, "", 0, "/opt/prog/data/stock.sqlite"},
        {"Password=p;User ID=sa;Initial Catalog=stock;Data Source=db.example,5433", Dialect::PostgreSQL,
         "db.example", 5433, "stock"},
        {"Password=p;User ID=sa;Initial Catalog=stock;Data Source=10.1.1.2:6000", Dialect::PostgreSQL,
         "10.1.1.2", 6000, "stock"},
        {"Password=p;User ID=sa;Initial Catalog=stock;Data Source=server", Dialect::PostgreSQL, "server",
         0, "stock"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const ConnectionTarget t = ParseConnectionText(QString::fromUtf8(c.text), folder);
        EXPECT_EQ(t.dialect, c.dialect);
        EXPECT_EQ(t.host, QString::fromUtf8(c.host));
        EXPECT_EQ(t.port, c.port);
        EXPECT_EQ(t.database, QString::fromUtf8(c.database));
    }
}

// Three targets that must fail: a path with no file, an empty path, and a file that is not a
// database.
TEST(Connection, MissingOrForeignFileIsNotOpenedNorCreated)
{
    testsupport::TestDatabase t(Dialect::SQLite, false);
    ASSERT_TRUE(t.ok());
    const QString missing = QDir(t.folder()).filePath(QStringLiteral("none.db"));
    Connection c;
    // Just the path is set below; the other fields keep their defaults.
    ConnectionTarget target;
    target.database = missing;
    EXPECT_FALSE(c.OpenTarget(target));
    EXPECT_FALSE(c.ErrorDescription().isEmpty());
    // SQLite by default creates a missing file when it opens one, so a failed open alone would not
    // prove that nothing was left on disk.
    EXPECT_FALSE(QFile::exists(missing));

    // SQLite takes an empty name as a request for a temporary database and would open it, so the
    // layer has to refuse it itself.
    target.database.clear();
    EXPECT_FALSE(c.OpenTarget(target));

    const QString junk = QDir(t.folder()).filePath(QStringLiteral("junk.db"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes without SQLite's header. SQLite reads a file lazily, so the plain open succeeds
    // and the mismatch shows at the first access; OpenTarget has to touch the content to fail
    // here.
    f.write(QByteArray(4096, 'x'));
    f.close();
    target.database = junk;
    EXPECT_FALSE(c.OpenTarget(target));
    EXPECT_FALSE(c.IsOpen());
}

// Every connection of the embedded file holds it, so that no path the user
// names may open it: the fixture's, a second and a report's read-only one.
// It is free once the last of them closed; a file that failed to open, or
// a server database, holds nothing.
TEST(Connection, TheEmbeddedFileIsHeldWhileAnyConnectionHasItOpen)
{
    testsupport::TestDatabase t(Dialect::SQLite, false);
    ASSERT_TRUE(t.ok());
    const QString file = t.target().database;
    // The held name is the canonical path, so the expected one is resolved too: the temporary
    // folder may itself be reached through a link.
    EXPECT_EQ(base::HeldDatabaseFiles(), QStringList{QFileInfo(file).canonicalFilePath()});
    std::unique_ptr<Connection> second = t.openSecond();
    ASSERT_TRUE(second && second->IsOpen());
    Connection reader;
    reader.SetReadOnly(true);
    ASSERT_TRUE(reader.OpenTarget(t.target())) << reader.ErrorDescription().toStdString();
    // Two of the three connections close, which leaves the read-only one as the sole holder; the
    // refusal below must still stand, and for the "-wal" name as well as for the database itself.
    t.connection().Close();
    second->Close();
    EXPECT_FALSE(base::DatabaseFileRefusal(file + QStringLiteral("-wal")).isEmpty());
    reader.Close();
    EXPECT_EQ(base::DatabaseFileRefusal(file + QStringLiteral("-wal")), QString());
    EXPECT_TRUE(base::HeldDatabaseFiles().isEmpty());

    // Copied from the working target, so that the file's content is the one reason for the
    // failure.
    ConnectionTarget junk = t.target();
    junk.database = QDir(t.folder()).filePath(QStringLiteral("junk.db"));
    QFile f(junk.database);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    // Whatever hold the attempt took must be given back when the open fails, or the list would
    // keep a file nobody has open.
    Connection failed;
    EXPECT_FALSE(failed.OpenTarget(junk));
    EXPECT_TRUE(base::HeldDatabaseFiles().isEmpty());
}

// The text takes the whole way through parsing and opening on both backends, and
// ConnectionString() gives it back unchanged. The CREATE TABLE shows that the connection works and
// is not merely marked open.
TEST(Connection, OpensFromTheConnectionText)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        Connection c;
        ASSERT_TRUE(c.Open(t.connectionText())) << c.ErrorDescription().toStdString();
        EXPECT_EQ(c.dialect(), dialect);
        EXPECT_EQ(c.ConnectionString(), t.connectionText());
        EXPECT_TRUE(c.Execute(QStringLiteral("CREATE TABLE x (a TEXT)")));
    }
}

// Covers how a value is reached (by name, by index), how NULL and unknown names read, and where
// the cursor stands after each move.
TEST(Recordset, ReadsChineseNamesAndValues)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        Connection &c = t.connection();
        MakeGoodsTable(c);
        Recordset rs;
        rs.ActiveConnection(&c);
        // PostgreSQL has no bracketed names, so the layer must translate [编号] and the like before
        // the statement reaches it.
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT [ID],[编号],[名称],[单价],[备注] FROM [商品信息] order by ID")))
            << c.ErrorDescription().toStdString();
        EXPECT_EQ(rs.RecordCount(), 2);
        // A freshly opened recordset with rows stands on the first one, so both ends are false
        // without a MoveFirst.
        EXPECT_FALSE(rs.Bof());
        EXPECT_FALSE(rs.Eof());
        // Names are found whatever their case (PostgreSQL folds ID to id).
        EXPECT_EQ(rs.Fields(QStringLiteral("ID")).ToInt(), 1);
        EXPECT_EQ(rs.Fields(QStringLiteral("id")).ToInt(), 1);
        EXPECT_EQ(rs.Fields(QStringLiteral("名称")).ToText(), QStringLiteral("螺丝"));
        // The column has four decimals, and PostgreSQL hands over 12.5000; the trailing zeros are
        // dropped.
        EXPECT_EQ(rs.Fields(QStringLiteral("单价")).ToText(), QStringLiteral("12.5"));
        EXPECT_DOUBLE_EQ(rs.Fields(QStringLiteral("单价")).ToNumber(), 12.5);
        // The first row's 备注 is NULL: it reads as an empty text and as 0, so callers need no check
        // of their own. An unknown column gives a null value in the same way instead of a failure.
        EXPECT_EQ(rs.Fields(QStringLiteral("备注")).ToText(), QString());
        EXPECT_EQ(rs.Fields(QStringLiteral("备注")).ToNumber(), 0.0);
        EXPECT_TRUE(rs.Fields(QStringLiteral("没有")).IsNull());
        rs.MoveNext();
        // Indexes start at 0 in the order of the select list, so 2 is 名称.
        EXPECT_EQ(rs.Item(2).ToText(), QStringLiteral("螺母"));
        EXPECT_EQ(rs.Fields(QStringLiteral("单价")).ToText(), QStringLiteral("3"));
        rs.MoveNext();
        EXPECT_TRUE(rs.Eof());
        // Reading past the last row gives null, and MoveFirst brings the cursor back from there.
        EXPECT_TRUE(rs.Fields(0).IsNull());
        rs.MoveFirst();
        EXPECT_EQ(rs.Fields(1).ToText(), QStringLiteral("13000001"));
    }
}

// Stored numbers read back as the same texts on both backends (PostgreSQL
// hands NUMERIC over as exact text, SQLite as a double), grid and reports
// alike; on PostgreSQL money keeps every stored digit.
TEST(Recordset, NumberTextsAreTheSameOnEveryBackend)
{
    // "stored" is put into the INSERT unquoted, so "NULL" becomes the SQL keyword. "-0.0000" must
    // come back as "0", without its sign.
    const struct {
        const char *stored;
        const char *text;
    } cases[] = {
        {"12.5", "12.5"},       {"3", "3"},         {"0", "0"},           {"-0.0000", "0"},
        {"-7.25", "-7.25"},     {"0.0001", "0.0001"}, {"100", "100"},     {"1000.1", "1000.1"},
        {"-0.5", "-0.5"},       {"12345678.9012", "12345678.9012"},       {"NULL", ""},
    };
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        Connection &c = t.connection();
        ASSERT_TRUE(c.Execute(QStringLiteral("CREATE TABLE 库存 (ID INTEGER, 数量 NUMERIC(19,4))")));
        int id = 0;
        // IDs count up from 1 in the order of the cases, so that "order by ID" lines the rows up
        // with them in the loop below.
        for (const auto &row : cases)
            ASSERT_TRUE(c.Execute(QStringLiteral("insert into 库存 (ID, 数量) values (%1, %2)").arg(++id).arg(QLatin1String(row.stored))));
        Recordset rs;
        // A computed value of more decimals than stored is rounded to four.
        ASSERT_TRUE(rs.Open(QStringLiteral("select 数量, 数量 / 3 as 三分 from 库存 order by ID"), &c));
        ASSERT_EQ(rs.RecordCount(), int(std::size(cases)));
        for (const auto &row : cases) {
            EXPECT_EQ(rs.Fields(0).ToText(), QLatin1String(row.text)) << row.stored;
            // The text of a NULL is empty, so IsNull() is what tells it from a stored value; "0"
            // must not count as null.
            EXPECT_EQ(rs.Fields(0).IsNull(), QLatin1String(row.stored) == QLatin1String("NULL")) << row.stored;
            rs.MoveNext();
        }
        rs.MoveFirst();
        // The first row: 12.5 / 3 = 4.16666..., rounded to 4.1667.
        EXPECT_EQ(rs.Fields(1).ToText(), QStringLiteral("4.1667"));
        // One step on from the first row: 3 / 3 = 1, shown without decimals.
        rs.Move(1);
        EXPECT_EQ(rs.Fields(1).ToText(), QStringLiteral("1"));
        // These numbers have up to 19 significant digits, more than a double can hold, so SQLite
        // could not return them exactly and is left out.
        if (dialect == Dialect::PostgreSQL) {
            ASSERT_TRUE(c.Execute(QStringLiteral("insert into 库存 (ID, 数量) values (99, 987654321012345.6789)")));
            ASSERT_TRUE(rs.Open(QStringLiteral("select 数量 from 库存 where ID = 99"), &c));
            EXPECT_EQ(rs.Fields(0).ToText(), QStringLiteral("987654321012345.6789"));
            // A computed value of more than four decimals is rounded as
            // text: a double would get the last digits wrong.
            ASSERT_TRUE(rs.Open(QStringLiteral("select CAST('12345678901234.56789' AS NUMERIC(30,5)), "
                                               "CAST('-2.50005' AS NUMERIC(10,5)), "
                                               "CAST('9999.99995' AS NUMERIC(12,5))"),
                                &c));
            // The fifth decimal, 9, lifts .5678 to .5679.
            EXPECT_EQ(rs.Fields(0).ToText(), QStringLiteral("12345678901234.5679"));
            // A half is rounded away from zero, also for a negative number.
            EXPECT_EQ(rs.Fields(1).ToText(), QStringLiteral("-2.5001"));
            // The carry runs through all the nines and adds a digit in front.
            EXPECT_EQ(rs.Fields(2).ToText(), QStringLiteral("10000"));
        }
    }
}

// No rows is a successful open, not a failure.
TEST(Recordset, EmptyResultAndReopen)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        Connection &c = t.connection();
        MakeGoodsTable(c);
        Recordset rs;
        rs.ActiveConnection(&c);
        ASSERT_TRUE(rs.Open(QStringLiteral("select * from 商品信息 where 编号='none'")));
        EXPECT_EQ(rs.RecordCount(), 0);
        // Moving in an empty recordset must do no harm: the cursor is at both ends at once.
        rs.MoveFirst();
        EXPECT_TRUE(rs.Bof());
        EXPECT_TRUE(rs.Eof());
        // The columns are known even when no row came back.
        EXPECT_EQ(rs.FieldCount(), 5);
        // Opening an open recordset closes it first and reads the new rows.
        ASSERT_TRUE(rs.Open(QStringLiteral("select 名称 from 商品信息 order by ID desc")));
        // State is 1 while open and 0 once closed.
        EXPECT_EQ(rs.State(), 1);
        EXPECT_EQ(rs.RecordCount(), 2);
        EXPECT_EQ(rs.Fields(0).ToText(), QStringLiteral("螺母"));
        rs.Close();
        EXPECT_EQ(rs.State(), 0);
        // A closed recordset counts as being at its end, so a loop that runs until Eof() stops at
        // once.
        EXPECT_TRUE(rs.Eof());
    }
}

// A recordset opened again reuses the storage of its earlier rows only once
// nothing holds them: rows a grid (or a copy) still shows stay as they were
// read, and rows read into reused storage hold nothing of the earlier read.
TEST(Recordset, ReopenLeavesHeldRowsAlone)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        Connection &c = t.connection();
        MakeGoodsTable(c);
        Recordset rs;
        rs.ActiveConnection(&c);
        ASSERT_TRUE(rs.Open(QStringLiteral("select 编号, 名称 from 商品信息 order by ID")));
        // Shares ownership of the rows just read, as a grid showing them would.
        std::shared_ptr<const RecordsetData> shown = rs.Data();

        // Read again and again while the first rows are held.
        for (int round = 0; round < 3; ++round) {
            // Reads another column in the opposite order, so that writing into the held storage
            // would replace 13000001 in the first cell and show up below.
            ASSERT_TRUE(rs.Open(QStringLiteral("select 名称 from 商品信息 order by ID desc")));
            EXPECT_EQ(rs.Fields(0).ToText(), QStringLiteral("螺母"));
        }
        ASSERT_EQ(shown->rowCount, 2);
        EXPECT_EQ(shown->cell(0, 0).toString(), QStringLiteral("13000001"));
        EXPECT_EQ(shown->cell(1, 1).toString(), QStringLiteral("螺母"));

        // Let go of them: the next reads may fill their storage.
        shown.reset();
        // The reads change shape on purpose, from three cells to one and then to two, so that
        // leftovers of a larger read would be noticed.
        ASSERT_TRUE(rs.Open(QStringLiteral("select 编号, 名称, 备注 from 商品信息 where ID = 2")));
        ASSERT_TRUE(rs.Open(QStringLiteral("select ID from 商品信息 where ID = 1")));
        // The copy holds the row with ID 1 when rs is opened again, so that storage must not be
        // reused; the copy still reads "1" at the end.
        const Recordset copy = rs;
        ASSERT_TRUE(rs.Open(QStringLiteral("select 名称, 备注 from 商品信息 where ID = 2")));
        EXPECT_EQ(rs.RecordCount(), 1);
        // One row of two columns; a larger number would mean cells left from an earlier read.
        EXPECT_EQ(rs.Data()->cells.size(), 2);
        EXPECT_EQ(rs.Fields(0).ToText(), QStringLiteral("螺母"));
        EXPECT_EQ(rs.Fields(1).ToText(), QString());
        EXPECT_EQ(copy.RecordCount(), 1);
        EXPECT_EQ(copy.Fields(0).ToText(), QStringLiteral("1"));
    }
}

// A failed query and a failed statement both report through their return value and
// ErrorDescription(), on either backend.
TEST(Connection, FailuresReturnFalseWithTheBackendsText)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        Connection &c = t.connection();
        Recordset rs;
        EXPECT_FALSE(rs.Open(QStringLiteral("select * from 不存在的表"), &c));
        // Taken before the next call on the connection, which sets the description anew. Both
        // backends name the missing table in their message.
        const QString text = c.ErrorDescription();
        EXPECT_TRUE(text.contains(QStringLiteral("不存在的表"))) << text.toStdString();
        // A failed open leaves the recordset closed.
        EXPECT_EQ(rs.State(), 0);

        EXPECT_FALSE(c.Execute(QStringLiteral("update 不存在的表 set a=1")));
        EXPECT_FALSE(c.ErrorDescription().isEmpty());
        // The next good call clears the description.
        EXPECT_TRUE(c.Execute(QStringLiteral("CREATE TABLE t (a INTEGER)")));
        EXPECT_TRUE(c.ErrorDescription().isEmpty());
    }
}

// An update without a condition touches both rows and gives 2. A delete that matches nothing still
// succeeds, and its 0 must replace the 2 left in `affected`.
TEST(Connection, ExecuteCountsAffectedRows)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        Connection &c = t.connection();
        MakeGoodsTable(c);
        QVariant affected;
        ASSERT_TRUE(c.Execute(QStringLiteral("update 商品信息 set 备注='x'"), &affected));
        EXPECT_EQ(affected.toInt(), 2);
        ASSERT_TRUE(c.Execute(QStringLiteral("delete from 商品信息 where 编号='none'"), &affected));
        EXPECT_EQ(affected.toInt(), 0);
    }
}

// First a transaction that is rolled back, then one that is committed, then the calls that have no
// transaction to end.
TEST(Connection, RolledBackTransactionLeavesNothing)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        Connection &c = t.connection();
        MakeGoodsTable(c);
        ASSERT_TRUE(c.BeginTrans());
        EXPECT_TRUE(c.InTransaction());
        EXPECT_FALSE(c.BeginTrans()) << "a second begin must not be taken as nested";
        // One row in and one row out: the table holds two rows before, during and after the
        // transaction, so the IDs and not the count tell the states apart.
        ASSERT_TRUE(c.Execute(QStringLiteral("insert into 商品信息 (ID,编号) values (3,'x')")));
        ASSERT_TRUE(c.Execute(QStringLiteral("delete from 商品信息 where ID=1")));
        {
            // Every row of a query inside the transaction is read.
            Recordset inside;
            ASSERT_TRUE(inside.Open(QStringLiteral("select ID from 商品信息 order by ID"), &c));
            ASSERT_EQ(inside.RecordCount(), 2);
            inside.MoveLast();
            // The uncommitted row is visible to its own connection: the IDs are 2 and 3 here.
            EXPECT_EQ(inside.Fields(0).ToInt(), 3);
        }
        ASSERT_TRUE(c.RollbackTrans());
        EXPECT_FALSE(c.InTransaction());
        Recordset rs;
        ASSERT_TRUE(rs.Open(QStringLiteral("select ID from 商品信息 order by ID"), &c));
        ASSERT_EQ(rs.RecordCount(), 2);
        // ID 1 is back, which proves that the delete was undone along with the insert.
        EXPECT_EQ(rs.Fields(0).ToInt(), 1);

        ASSERT_TRUE(c.BeginTrans());
        ASSERT_TRUE(c.Execute(QStringLiteral("insert into 商品信息 (ID,编号) values (3,'x')")));
        ASSERT_TRUE(c.CommitTrans());
        ASSERT_TRUE(rs.Open(QStringLiteral("select ID from 商品信息"), &c));
        // The two original rows and the committed one.
        EXPECT_EQ(rs.RecordCount(), 3);
        // With no transaction open, commit and rollback both return false.
        EXPECT_FALSE(c.CommitTrans());
        EXPECT_FALSE(c.RollbackTrans());
    }
}

// A failed statement inside a transaction leaves the transaction usable: the
// caller decides, and what it wrote before and after is committed.
TEST(Connection, FailedStatementKeepsTheTransactionUsable)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        Connection &c = t.connection();
        MakeGoodsTable(c);
        ASSERT_TRUE(c.BeginTrans());
        ASSERT_TRUE(c.Execute(QStringLiteral("insert into 商品信息 (ID,编号) values (3,'a')")));
        // MakeGoodsTable made no such table. PostgreSQL by itself refuses further statements in a
        // transaction once one has failed, so the layer has to confine the failure to this
        // statement.
        EXPECT_FALSE(c.Execute(QStringLiteral("insert into 系统日志 (x) values (1)")));
        Recordset rs;
        // The same must hold for a query that fails, not just for Execute.
        EXPECT_FALSE(rs.Open(QStringLiteral("select nothing from nowhere"), &c));
        ASSERT_TRUE(c.Execute(QStringLiteral("insert into 商品信息 (ID,编号) values (4,'b')")))
            << c.ErrorDescription().toStdString();
        ASSERT_TRUE(c.CommitTrans()) << c.ErrorDescription().toStdString();
        ASSERT_TRUE(rs.Open(QStringLiteral("select ID from 商品信息 where ID>=3"), &c));
        // ID 3 from before the failures and ID 4 from after them.
        EXPECT_EQ(rs.RecordCount(), 2);
    }
}

// The rollback after a failure keeps the failure's description and code, so
// the message of a failed save can carry it; a rollback after no failure
// reports nothing. On PostgreSQL a deadlock (SQLSTATE 40P01) or a
// serialization failure (40001) is a conflict that may pass when run again.
TEST(Connection, RollbackKeepsTheFailureThatLedToIt)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        Connection &c = t.connection();
        MakeGoodsTable(c);
        ASSERT_TRUE(c.BeginTrans());
        EXPECT_FALSE(c.Execute(QStringLiteral("insert into 不存在的表 (x) values (1)")));
        // Copied before the rollback, so that the comparison is with what the failed insert
        // reported.
        const QString failure = c.ErrorDescription();
        const QString state = c.ErrorState();
        EXPECT_TRUE(failure.contains(QStringLiteral("不存在的表"))) << failure.toStdString();
        EXPECT_FALSE(state.isEmpty());
        // A missing table is no conflict: running the statement again would fail in the same way.
        EXPECT_FALSE(c.ErrorIsConflict());
        EXPECT_TRUE(c.RollbackTrans());
        EXPECT_EQ(c.ErrorDescription(), failure);
        EXPECT_EQ(c.ErrorState(), state);

        // The successful begin clears the earlier failure, so this rollback has none to keep and
        // leaves the description empty.
        ASSERT_TRUE(c.BeginTrans());
        EXPECT_TRUE(c.RollbackTrans());
        EXPECT_TRUE(c.ErrorDescription().isEmpty());
        EXPECT_FALSE(c.RollbackTrans());
        EXPECT_FALSE(c.ErrorDescription().isEmpty()) << "a rollback without a transaction says so";

        // The conflict codes are raised through a DO block, which SQLite does not have.
        if (dialect != Dialect::PostgreSQL)
            continue;
        for (const char *code : {"40P01", "40001"}) {
            ASSERT_TRUE(c.BeginTrans());
            // Raising the code directly gives the state of a real conflict without two sessions
            // having to block each other.
            EXPECT_FALSE(c.ExecNative(QStringLiteral(
                "DO $$ BEGIN RAISE EXCEPTION 'conflict' USING ERRCODE = '%1'; END $$").arg(QLatin1String(code))));
            EXPECT_TRUE(c.RollbackTrans());
            EXPECT_EQ(c.ErrorState(), QLatin1String(code));
            EXPECT_TRUE(c.ErrorIsConflict()) << code;
        }
    }
}

// Another workstation sees only committed rows and can write after the
// first one commits.
TEST(Connection, SecondWorkstationSeesCommittedRows)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        Connection &a = t.connection();
        MakeGoodsTable(a);
        // A separate connection to the same database, in the role of the other workstation.
        auto b = t.openSecond();
        ASSERT_TRUE(b->IsOpen()) << b->ErrorDescription().toStdString();
        ASSERT_TRUE(a.BeginTrans());
        ASSERT_TRUE(a.Execute(QStringLiteral("insert into 商品信息 (ID,编号) values (9,'a')")));
        Recordset rs;
        // Run while the first transaction is still open: the query must succeed without waiting
        // for it and must not find row 9.
        ASSERT_TRUE(rs.Open(QStringLiteral("select ID from 商品信息 where ID=9"), b.get()));
        EXPECT_EQ(rs.RecordCount(), 0);
        ASSERT_TRUE(a.CommitTrans());
        ASSERT_TRUE(rs.Open(QStringLiteral("select ID from 商品信息 where ID=9"), b.get()));
        EXPECT_EQ(rs.RecordCount(), 1);
        // SQLite admits one writer at a time, so this succeeds only if the commit released the
        // first connection's write lock.
        ASSERT_TRUE(b->BeginTrans()) << b->ErrorDescription().toStdString();
        ASSERT_TRUE(b->Execute(QStringLiteral("delete from 商品信息 where ID=9")));
        ASSERT_TRUE(b->CommitTrans());
    }
}

// The stored-procedure contract: parameters by position, the RETURN value
// read back, running inside the caller's transaction.
TEST(Command, StoredProcedureRunsInTheCallersTransaction)
{
    // Registered once, ahead of the loop: the same C++ function serves both backends. Position 0
    // is the RETURN value, so 编号 is 1, ID is 2 and 结果 is 3.
    RegisterProcedure(QStringLiteral("测试过程"), [](ProcedureCall &call) {
        const QString sql = "insert into 商品信息 (ID,编号,名称) values (" + QString::number(int(call.Number(2)))
                            + "," + SqlQuote(call.Text(1)) + ",'p')";
        // Returning false is how the procedure reports failure; the connection then still has the
        // failed insert's description.
        if (!call.connection.Execute(sql))
            return false;
        // With ID 7 this returns 70.
        call.SetReturn(int(call.Number(2)) * 10);
        call.SetOutput(3, QStringLiteral("done"));
        return true;
    });
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        Connection &c = t.connection();
        MakeGoodsTable(c);
        ASSERT_TRUE(c.BeginTrans());
        Command cmd;
        cmd.ActiveConnection(&c);
        // Registered without "dbo.", so the owner prefix must be dropped for the lookup to
        // succeed.
        cmd.CommandText(QStringLiteral("dbo.测试过程"));
        cmd.CommandType(adCmdStoredProc);
        cmd.Prepared(true);
        // The order of the Append calls sets the positions the procedure reads by, so a parameter
        // added in between would shift those after it.
        cmd.Append(Command::CreateParameter(QStringLiteral("RETURN"), adInteger, adParamReturnValue, 0));
        cmd.Append(Command::CreateParameter(QStringLiteral("@编号"), adVarChar, adParamInput, 50,
                                            QStringLiteral("P1")));
        cmd.Append(Command::CreateParameter(QStringLiteral("@ID"), adInteger, adParamInput, 0, 7));
        cmd.Append(Command::CreateParameter(QStringLiteral("@结果"), adVarChar, adParamOutput, 50));
        ASSERT_TRUE(cmd.Execute()) << c.ErrorDescription().toStdString();
        EXPECT_EQ(cmd.ParameterValue(QStringLiteral("RETURN")).toInt(), 70);
        EXPECT_EQ(cmd.ParameterValue(QStringLiteral("@结果")).toString(), QStringLiteral("done"));
        ASSERT_TRUE(c.RollbackTrans());
        Recordset rs;
        ASSERT_TRUE(rs.Open(QStringLiteral("select * from 商品信息 where ID=7"), &c));
        EXPECT_EQ(rs.RecordCount(), 0) << "the procedure's write must roll back with the caller";

        // A failing procedure is a failure, and leaves no result behind.
        ASSERT_TRUE(cmd.Execute());
        // Without its table the procedure's insert fails on the next run of the same command.
        c.Execute(QStringLiteral("drop table 商品信息"));
        EXPECT_FALSE(cmd.Execute());
        // The run before this one succeeded and left 70; a failed run must clear it, or a caller
        // could take the old result for a new one.
        EXPECT_FALSE(cmd.ParameterValue(QStringLiteral("RETURN")).isValid());
        EXPECT_FALSE(c.ErrorDescription().isEmpty());

        // A name that was not registered fails like any other statement, and the description names
        // it.
        Command unknown;
        unknown.ActiveConnection(&c);
        unknown.CommandText(QStringLiteral("没有这个过程"));
        unknown.CommandType(adCmdStoredProc);
        EXPECT_FALSE(unknown.Execute());
        EXPECT_TRUE(c.ErrorDescription().contains(QStringLiteral("没有这个过程")));
    }
}
