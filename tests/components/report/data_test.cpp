// Report data on a fresh database: the report's own read-only query, a
// replaced query, records filled in code, refused statements and failures.

#include "components/db/recordset.h"
#include "components/report/report.h"
#include "components/report/viewer.h"
#include "components/ui/dialogrecorder.h"
#include "tests/components/report/reporttesthelpers.h"
#include "tests/support/testdb.h"

#include <QTableView>

#include <gtest/gtest.h>

namespace {

// Puts in three rows, two for warehouse 80001 and one for 80002. G002 goes in before G001, so a
// result in product order can only come from the query's ORDER BY and not from the order of
// insertion. The tests below count on exactly 3 rows and on the quantities 12.5, 4 and 7. The
// result of Execute is returned for callers to assert.
bool AddStock(db::Connection &c)
{
    return c.Execute(QStringLiteral(
               "INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
               "('20001', '80001', 'G002', '', 12.5, 3), ('20001', '80001', 'G001', '', 4, 2.25), "
               "('20001', '80002', 'G003', '', 7, 10)"));
}

// Counts through a recordset of its own on the given connection. A failed query gives -1, which no
// COUNT can return, so a failure never passes for an empty table.
int StockRows(db::Connection &c)
{
    db::Recordset rs;
    if (!rs.Open(QStringLiteral("SELECT COUNT(*) AS n FROM 库存信息"), &c))
        return -1;
    return rs.Fields(0).ToInt();
}

// Reads one field of all records the last run left in the report, in record order and as text. The
// index of the field is looked up once, before the loop. The tests call it after Start, Refresh or
// Generate has filled the recordset.
QStringList Column(report::Report &r, const QString &field)
{
    report::ReportRecordset &rs = r.DetailGrid().Recordset();
    QStringList values;
    const int f = rs.FieldIndex(field);
    for (int i = 0; i < rs.RecordCount(); ++i)
        values.append(rs.Value(i, f));
    return values;
}

// Refusals by the report are compared with this prefix plus their full text. Errors of the
// database are checked for the prefix alone, because the rest differs between the backends.
const QString kFailurePrefix = QStringLiteral("程序出错了，出错信息：\r\n");

} // namespace

TEST(ReportData, ReadOnlyConnectionReadsButNeverWrites)
{
    FOR_EACH_BACKEND(dialect)
    {
        // Each pass builds a new database, so the row counts start over and nothing carries over
        // from the dialect before.
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        ASSERT_TRUE(AddStock(t.connection()));
        db::Connection reader;
        // Marked read-only before it is opened. The connection of t stays an ordinary writer on
        // the same database, which lets the test compare the two.
        reader.SetReadOnly(true);
        ASSERT_TRUE(reader.Open(t.connectionText())) << reader.ErrorDescription().toStdString();
        db::Recordset rs;
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT 商品编号 FROM 库存信息"), &reader));
        EXPECT_EQ(rs.RecordCount(), 3);
        EXPECT_FALSE(reader.Execute(QStringLiteral("DELETE FROM 库存信息")));
        EXPECT_FALSE(reader.ErrorDescription().isEmpty());
        // Starting a transaction must work on a read-only connection and must not bring writing
        // back, so the UPDATE inside it is expected to fail as the DELETE outside did.
        ASSERT_TRUE(reader.BeginTrans()) << reader.ErrorDescription().toStdString();
        EXPECT_FALSE(reader.Execute(QStringLiteral("UPDATE 库存信息 SET 数量 = 0")));
        EXPECT_TRUE(reader.RollbackTrans());
        // Counted through the writer's connection, so the 3 is what the database holds and not
        // just what the reader sees.
        EXPECT_EQ(StockRows(t.connection()), 3);
        // The writer's connection is not affected.
        EXPECT_TRUE(t.connection().Execute(QStringLiteral("UPDATE 库存信息 SET 单价 = 1 WHERE 商品编号 = 'G003'")));
    }
}

TEST(ReportData, TheTemplatesOwnQueryAndAReplacedQueryWithRefresh)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        ASSERT_TRUE(AddStock(t.connection()));

        report::Report r;
        // Setting the query in the model stands for a query that came with the template. One name
        // is in square brackets and the other is bare, and both forms have to work on every
        // dialect in the loop.
        r.Model().recordset.query =
            QStringLiteral("SELECT [商品编号], 数量 FROM 库存信息 ORDER BY 商品编号");
        r.Model().recordset.fields = {{QStringLiteral("商品编号"), 1}, {QStringLiteral("数量"), 4}};
        r.Model().grid.columns = {testsupport::Column(QStringLiteral("商品编号"), 3),
                                  testsupport::Column(QStringLiteral("数量"), 2)};
        // The connection text is not part of the model, so it is given to the running recordset
        // separately, before the viewer starts the report.
        r.DetailGrid().Recordset().SetConnectionString(t.connectionText());
        int ended = 0;
        QObject::connect(&r, &report::Report::ProcessEnd, [&] { ++ended; });

        report::DisplayViewer viewer;
        viewer.SetReport(&r);
        ui::DialogRecorder boxes;
        // Problems the recorder finds with message boxes become test failures here, as this run
        // should show none.
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
        viewer.Start();
        EXPECT_EQ(Column(r, QStringLiteral("商品编号")),
                  QStringList({QStringLiteral("G001"), QStringLiteral("G002"), QStringLiteral("G003")}));
        // The quantities follow the product order: inserted as 12.5, 4, 7, they come back as 4,
        // 12.5, 7. Whole numbers are read as "4", without decimals.
        EXPECT_EQ(Column(r, QStringLiteral("数量")),
                  QStringList({QStringLiteral("4"), QStringLiteral("12.5"), QStringLiteral("7")}));
        EXPECT_EQ(viewer.TableView()->model()->rowCount(), 3);

        // The new query takes effect only when the report runs again, which Refresh does on the
        // same viewer. Just G003 is in warehouse 80002, so one row remains; records added to the
        // old ones would give 4.
        r.DetailGrid().Recordset().SetQuerySQL(
            QStringLiteral("SELECT 商品编号, 数量 FROM 库存信息 WHERE 仓库编号 = '80002'"));
        viewer.Refresh();
        EXPECT_EQ(Column(r, QStringLiteral("商品编号")), QStringList{QStringLiteral("G003")});
        EXPECT_EQ(viewer.TableView()->model()->rowCount(), 1);
        // One end for Start and one for Refresh.
        EXPECT_EQ(ended, 2);
        EXPECT_TRUE(boxes.Messages().empty());
    }
}

TEST(ReportData, FetchRecordAppendsTheRecordsOfTheHandler)
{
    report::Report r;
    // The three handlers write into one list, so it shows the order of the signals as well as how
    // often each fired.
    QStringList order;
    QObject::connect(&r, &report::Report::Initialize, [&] { order.append(QStringLiteral("Initialize")); });
    QObject::connect(&r, &report::Report::FetchRecord, [&] { order.append(QStringLiteral("FetchRecord")); });
    QObject::connect(&r, &report::Report::ProcessEnd, [&] { order.append(QStringLiteral("ProcessEnd")); });
    QList<QStringList> records;
    for (int i = 0; i < 7; ++i)
        records.append({QString::number(i), QStringLiteral("值%1").arg(i)});
    // Must come before Generate, because the fields and records are supplied when FetchRecord
    // fires during the run.
    testsupport::FillOnFetch(r, {QStringLiteral("序号"), QStringLiteral("值")}, records);
    ASSERT_TRUE(r.Generate());
    // FetchRecord is listed once although seven records are added: it fires once for the run and
    // not once for each record. The list is compared before the second Generate, which would add
    // to it.
    EXPECT_EQ(order, QStringList({QStringLiteral("Initialize"), QStringLiteral("FetchRecord"),
                                  QStringLiteral("ProcessEnd")}));
    EXPECT_EQ(r.DetailGrid().Recordset().RecordCount(), 7);
    EXPECT_EQ(Column(r, QStringLiteral("值")).last(), QStringLiteral("值6"));
    // A second run starts from no records.
    ASSERT_TRUE(r.Generate());
    // Records kept from the first run would make this 14.
    EXPECT_EQ(r.DetailGrid().Recordset().RecordCount(), 7);
}

TEST(ReportData, StatementsOtherThanOneSelectAreRefusedAndChangeNothing)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        ASSERT_TRUE(AddStock(t.connection()));
        struct Case {
            QString sql;
            bool refusedBeforeRunning; // the message names the refusal
        };
        // The order of the cases matters. The last repeats the earlier WITH ... DELETE after
        // set_config has tried to turn writing on, so a setting that outlived its query would show
        // there as lost rows.
        const Case cases[] = {
            {QStringLiteral("DELETE FROM 库存信息"), true},
            {QStringLiteral("SELECT 1; DELETE FROM 库存信息"), true},
            {QStringLiteral("select * from 库存信息;;delete from 库存信息 --"), true},
            {QStringLiteral("UPDATE 库存信息 SET 数量 = 0"), true},
            {QStringLiteral("/* SELECT */ DROP TABLE 库存信息"), true},
            // One statement that still tries to write: the read-only
            // connection stops it (SQLite has no such statement at all).
            {QStringLiteral("WITH d AS (DELETE FROM 库存信息 RETURNING *) SELECT * FROM d"), false},
            // Switching the session back to writing lasts only for the
            // query's own read-only transaction.
            {QStringLiteral("SELECT set_config('default_transaction_read_only', 'off', false)"), false},
            {QStringLiteral("WITH d AS (DELETE FROM 库存信息 RETURNING *) SELECT * FROM d"), false},
        };
        // One report serves all the cases, so an effect of one statement on the next would be
        // noticed.
        report::Report r;
        r.DetailGrid().Recordset().SetConnectionString(t.connectionText());
        int ended = 0;
        QObject::connect(&r, &report::Report::ProcessEnd, [&] { ++ended; });
        int expectedEnds = 0;
        for (const Case &c : cases) {
            SCOPED_TRACE(c.sql.toStdString());
            r.DetailGrid().Recordset().SetQuerySQL(c.sql);
            ui::DialogRecorder boxes;
            // Boxes are answered without being announced, because for the cases marked false it
            // depends on the backend whether one appears.
            boxes.SetAutoAnswerOk(true);
            const bool ran = r.Generate();
            // Counted for refused statements too: ProcessEnd has to fire once for each Generate,
            // whether or not the query ran.
            ++expectedEnds;
            if (c.refusedBeforeRunning) {
                EXPECT_FALSE(ran);
                EXPECT_EQ(boxes.MessageTexts(),
                          QStringList{kFailurePrefix + QStringLiteral("报表查询只能是一条SELECT语句")});
            }
            // A case marked false may succeed or fail depending on the backend. If it fails, it
            // must show exactly one box and leave no records behind.
            if (!ran) {
                ASSERT_EQ(boxes.Messages().size(), 1u);
                EXPECT_TRUE(boxes.Messages()[0].request.text.startsWith(kFailurePrefix));
                EXPECT_EQ(boxes.Messages()[0].request.icon, ui::Icon::Information);
                EXPECT_EQ(r.DetailGrid().Recordset().RecordCount(), 0);
            }
            // Checked after each case, so SCOPED_TRACE names the statement that changed the table.
            EXPECT_EQ(StockRows(t.connection()), 3);
        }
        EXPECT_EQ(ended, expectedEnds);
    }
}

TEST(ReportData, AFailingQueryShowsTheErrorAndProcessEndStillFires)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        report::Report r;
        r.DetailGrid().Recordset().SetConnectionString(t.connectionText());
        // The fresh database has no such table, so this passes as a single SELECT and fails only
        // in the database.
        r.DetailGrid().Recordset().SetQuerySQL(QStringLiteral("SELECT * FROM 折旧查询没有"));
        int ended = 0;
        QObject::connect(&r, &report::Report::ProcessEnd, [&] { ++ended; });
        ui::DialogRecorder boxes;
        boxes.SetAutoAnswerOk(true);
        // Has to exist before PrintPreview so that a preview opened by the run would be counted.
        testsupport::PreviewCatcher previews;
        EXPECT_FALSE(r.PrintPreview(true));
        EXPECT_EQ(ended, 1);
        ASSERT_EQ(boxes.Messages().size(), 1u);
        const QString text = boxes.Messages()[0].request.text;
        EXPECT_TRUE(text.startsWith(kFailurePrefix));
        EXPECT_GT(text.size(), kFailurePrefix.size()); // the database's own description
        EXPECT_EQ(r.DetailGrid().Recordset().RecordCount(), 0);
        // No empty preview that would look like "no data".
        EXPECT_EQ(previews.count, 0);

        // A connection text that opens nothing is a failure of its own.
        r.DetailGrid().Recordset().SetConnectionString(
            QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
                           "Initial Catalog=nowhere-at-all;Data Source=127.0.0.1"));
        // The query itself is valid now, so the failure can only come from the connection.
        r.DetailGrid().Recordset().SetQuerySQL(QStringLiteral("SELECT 1 AS x"));
        // Drops the first failure so that the size check below counts only the new box. The
        // automatic answer is then set again for that box.
        boxes.Clear();
        boxes.SetAutoAnswerOk(true);
        EXPECT_FALSE(r.Generate());
        // The counter goes on from the first failure, so 2 means that this run ended with its
        // signal as well.
        EXPECT_EQ(ended, 2);
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_TRUE(boxes.Messages()[0].request.text.startsWith(kFailurePrefix));
    }
}
