// Permission checks and the system log, on both databases.

#include "components/ui/dialogrecorder.h"
#include "services/permissions.h"
#include "services/systemlog.h"
#include "services/texthelpers.h"
#include "tests/services/servicetest.h"

#include <QDateTime>

using namespace servicetest;

namespace {

void AddEmployee(db::Connection &c, const QString &number, const QVariant &granted)
{
    Exec(c, QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 权限) VALUES (?, ?, ?)"),
         {number, QString(QStringLiteral("员工") + number), granted});
}

// Fails the test on any box the script did not ask for.
void Strict(ui::DialogRecorder &boxes)
{
    boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
}

} // namespace

TEST(Permissions, OnePieceMustEqualTheCodeExactly)
{
    const struct {
        const char *granted;
        const char *code;
        bool expected;
    } cases[] = {
        {"29$30$36", "3", false},  {"29$30$36", "30", true}, {"29$30$36", " 30", false},
        {"29$30$36", "36", true},  {"29$30$36", "29", true}, {"29$30$36", "30 ", false},
        {"29$30$36", "030", false}, {"29$30$36", "", false}, {"29$$36", "", false},
        {"", "30", false},         {"", "", false},
    };
    FOR_EACH_BACKEND(dialect)
    {
        MainDatabase m(dialect);
        ASSERT_TRUE(m.ok()) << m.error();
        ui::DialogRecorder boxes;
        Strict(boxes);
        int n = 0;
        for (const auto &c : cases) {
            const QString number = QStringLiteral("100%1").arg(++n);
            AddEmployee(MainConnection, number, QString::fromUtf8(c.granted));
            SCOPED_TRACE(std::string(c.granted) + " / '" + c.code + "'");
            EXPECT_EQ(HasPermission(number, QString::fromUtf8(c.code)), c.expected);
        }
        AddEmployee(MainConnection, QStringLiteral("2000"), QVariant()); // 权限 NULL
        EXPECT_FALSE(HasPermission(QStringLiteral("2000"), QStringLiteral("30")));
        EXPECT_FALSE(HasPermission(QStringLiteral("没有这个人"), QStringLiteral("30")));
        EXPECT_TRUE(boxes.Messages().empty());
    }
}

// An employee number is a value in the query, never SQL.
TEST(Permissions, EmployeeNumberIsQuoted)
{
    FOR_EACH_BACKEND(dialect)
    {
        MainDatabase m(dialect);
        ASSERT_TRUE(m.ok()) << m.error();
        const QString odd = QStringLiteral("1' OR '1'='1");
        AddEmployee(MainConnection, QStringLiteral("1001"), QStringLiteral("30"));
        AddEmployee(MainConnection, odd, QStringLiteral("31"));
        EXPECT_TRUE(HasPermission(odd, QStringLiteral("31")));
        EXPECT_FALSE(HasPermission(odd, QStringLiteral("30")));
        EXPECT_FALSE(HasPermission(QStringLiteral("x'; DROP TABLE 员工信息; --"), QStringLiteral("30")));
        EXPECT_EQ(Count(MainConnection, QStringLiteral("SELECT 编号 FROM 员工信息")), 2);
    }
}

// Every check reads the list again: a revoked code is refused at once, and
// the refusal is shown once per refused check.
TEST(Permissions, RevokedCodeIsRefusedAtTheNextCheck)
{
    FOR_EACH_BACKEND(dialect)
    {
        MainDatabase m(dialect);
        ASSERT_TRUE(m.ok()) << m.error();
        AddEmployee(MainConnection, QStringLiteral("1000001"), QStringLiteral("29$42"));
        登录信息.员工.编号 = QStringLiteral("1000001");
        ui::DialogRecorder boxes;
        Strict(boxes);

        EXPECT_TRUE(RequirePermission(QStringLiteral("42")));
        EXPECT_TRUE(boxes.Messages().empty());

        Exec(MainConnection, QStringLiteral("UPDATE 员工信息 SET 权限 = '29' WHERE 编号 = '1000001'"));
        boxes.ExpectMessage(QStringLiteral("权限不足,如工作需要,请联系管理员进行分配！"), ui::Answer::OK);
        EXPECT_FALSE(RequirePermission(QStringLiteral("42")));
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].request.icon, ui::Icon::Information);
        EXPECT_EQ(boxes.Messages()[0].request.buttons, ui::Buttons::OK);
        EXPECT_TRUE(boxes.Clean());
        EXPECT_TRUE(RequirePermission(QStringLiteral("29")));
        EXPECT_EQ(boxes.Messages().size(), 1u);
    }
}

TEST(Permissions, FailedQueryRefusesWithoutMessage)
{
    FOR_EACH_BACKEND(dialect)
    {
        MainDatabase m(dialect);
        ASSERT_TRUE(m.ok()) << m.error();
        AddEmployee(MainConnection, QStringLiteral("1000001"), QStringLiteral("30"));
        ASSERT_TRUE(HasPermission(QStringLiteral("1000001"), QStringLiteral("30")));
        Exec(MainConnection, QStringLiteral("ALTER TABLE 员工信息 RENAME COLUMN 权限 TO 旧权限"));
        ui::DialogRecorder boxes;
        Strict(boxes);
        EXPECT_FALSE(HasPermission(QStringLiteral("1000001"), QStringLiteral("30")));
        EXPECT_TRUE(boxes.Messages().empty());
    }
}

// --- System log -----------------------------------------------------------

namespace {

struct LogRow {
    QString company, department, user, event, time;
};

std::vector<LogRow> LogRows()
{
    db::Recordset rs;
    NewRecordset(rs);
    std::vector<LogRow> rows;
    if (!rs.Open(QStringLiteral("SELECT 公司, 部门, 操作员, 操作事件, CONVERT(varchar(19), 时间, 120) "
                                "AS 时间 FROM 系统日志 ORDER BY ID"))) {
        ADD_FAILURE() << S(MainConnection.ErrorDescription());
        return rows;
    }
    for (; !rs.Eof(); rs.MoveNext())
        rows.push_back({rs.Fields(QStringLiteral("公司")).ToText(),
                        rs.Fields(QStringLiteral("部门")).ToText(),
                        rs.Fields(QStringLiteral("操作员")).ToText(),
                        rs.Fields(QStringLiteral("操作事件")).ToText(),
                        rs.Fields(QStringLiteral("时间")).ToText()});
    return rows;
}

// A "yyyy-MM-dd HH:mm:ss" text read as a wall-clock time (no zone of the
// workstation involved).
QDateTime ReadTime(const QString &text)
{
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
    EXPECT_TRUE(date.isValid() && time.isValid() && text.size() == 19) << S(text);
    return QDateTime(date, time, Qt::UTC);
}

// Seconds between two such texts.
qint64 SecondsBetween(const QString &a, const QString &b)
{
    return qAbs(ReadTime(a).secsTo(ReadTime(b)));
}

// Whether the time `t` lies from `first` to `last`.
bool Between(const QString &first, const QString &t, const QString &last)
{
    return ReadTime(first) <= ReadTime(t) && ReadTime(t) <= ReadTime(last);
}

} // namespace

TEST(SystemLog, RowCarriesTheLoginAndTheEventAsTyped)
{
    FOR_EACH_BACKEND(dialect)
    {
        MainDatabase m(dialect);
        ASSERT_TRUE(m.ok()) << m.error();
        登录信息.公司.名称 = QStringLiteral("O'Brien & Söhne 公司");
        登录信息.部门.名称 = QStringLiteral("'; DROP TABLE 系统日志; --");
        登录信息.员工.名称 = QStringLiteral("O'Brien");
        ui::DialogRecorder boxes;
        Strict(boxes);
        const QString before = GetServerTime();
        ASSERT_TRUE(WriteSystemLog(QStringLiteral("'; DROP TABLE x; --")));
        ASSERT_TRUE(WriteSystemLog(QStringLiteral("登录仓库管理系统")));
        const QString after = GetServerTime();
        const std::vector<LogRow> rows = LogRows();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].company, 登录信息.公司.名称);
        EXPECT_EQ(rows[0].department, 登录信息.部门.名称);
        EXPECT_EQ(rows[0].user, QStringLiteral("O'Brien"));
        EXPECT_EQ(rows[0].event, QStringLiteral("'; DROP TABLE x; --"));
        EXPECT_EQ(rows[1].event, QStringLiteral("登录仓库管理系统"));
        // The server's moment of the writing.
        EXPECT_TRUE(Between(before, rows[0].time, after)) << S(before) << " " << S(rows[0].time) << " " << S(after);
        EXPECT_TRUE(boxes.Messages().empty());
    }
}

// The log time is the server's clock: with the server's zone hours away
// from the workstation's, the row follows the server.
TEST(SystemLog, TimeIsTheServersNotTheWorkstations)
{
    FOR_EACH_BACKEND(dialect)
    {
        if (dialect != db::Dialect::PostgreSQL)
            continue; // an embedded database has the workstation's clock
        MainDatabase m(dialect);
        ASSERT_TRUE(m.ok()) << m.error();
        // A zone at least 10 hours away from the local one.
        const int localHours = QDateTime::currentDateTime().offsetFromUtc() / 3600;
        const QString zone = localHours <= 0 ? QStringLiteral("Etc/GMT-12") // UTC+12
                                             : QStringLiteral("Etc/GMT+10"); // UTC-10
        Exec(MainConnection, QStringLiteral("SET TIME ZONE '%1'").arg(zone));
        const QString before = GetServerTime();
        ASSERT_TRUE(WriteSystemLog(QStringLiteral("修改登录密码")));
        const QString server = GetServerTime();
        const std::vector<LogRow> rows = LogRows();
        ASSERT_EQ(rows.size(), 1u);
        const QString workstation =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        EXPECT_TRUE(Between(before, rows[0].time, server))
            << S(before) << " / " << S(rows[0].time) << " / " << S(server);
        EXPECT_GE(SecondsBetween(rows[0].time, workstation), 9 * 3600)
            << S(rows[0].time) << " / " << S(workstation);
    }
}

// A failed log line shows the database's text with the warning icon and
// the action goes on: inside a transaction, what was written before and
// after it still commits.
TEST(SystemLog, FailureShowsTheProvidersTextAndTheTransactionGoesOn)
{
    FOR_EACH_BACKEND(dialect)
    {
        MainDatabase m(dialect);
        ASSERT_TRUE(m.ok()) << m.error();
        Exec(MainConnection, QStringLiteral("DROP TABLE 系统日志"));
        ui::DialogRecorder boxes;
        Strict(boxes);

        boxes.ExpectMessage(ui::Answer::OK);
        EXPECT_FALSE(WriteSystemLog(QStringLiteral("查看系统日志")));
        const QString description = MainConnection.ErrorDescription();
        EXPECT_TRUE(description.contains(QStringLiteral("系统日志"))) << S(description);
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].request.text, description);
        EXPECT_EQ(boxes.Messages()[0].request.icon, ui::Icon::Warning);

        ASSERT_TRUE(MainConnection.BeginTrans());
        Exec(MainConnection, QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES ('20001', '前')"));
        boxes.ExpectMessage(ui::Answer::OK);
        EXPECT_FALSE(WriteSystemLog(QStringLiteral("执行了压缩数据库")));
        Exec(MainConnection, QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES ('20002', '后')"));
        ASSERT_TRUE(MainConnection.CommitTrans()) << S(MainConnection.ErrorDescription());
        EXPECT_EQ(Count(MainConnection, QStringLiteral("SELECT 编号 FROM 公司信息")), 2);
        EXPECT_EQ(boxes.Messages().size(), 2u);
        EXPECT_TRUE(boxes.Clean());
    }
}

// A line written inside a transaction whose session the server ends: the
// line shows the reason, the transaction is gone, and neither the line nor
// what the transaction wrote stays - the line is not written again on the
// new session, where it would record an action that never happened.
TEST(SystemLog, ALineOfALostTransactionIsNotWrittenOnItsOwn)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    MainDatabase m(db::Dialect::PostgreSQL);
    ASSERT_TRUE(m.ok()) << m.error();
    ui::DialogRecorder boxes;
    Strict(boxes);
    ASSERT_TRUE(MainConnection.BeginTrans());
    Exec(MainConnection, QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES ('20001', '前')"));
    ASSERT_TRUE(testsupport::TerminateBackend(testsupport::BackendPid(MainConnection)));
    boxes.ExpectMessage(ui::Answer::OK);
    EXPECT_FALSE(WriteSystemLog(QStringLiteral("清理固定资产:轿车")));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_TRUE(boxes.Messages()[0].request.text.contains(QStringLiteral("terminating connection")))
        << S(boxes.Messages()[0].request.text);
    EXPECT_FALSE(MainConnection.InTransaction());
    EXPECT_FALSE(MainConnection.CommitTrans());
    EXPECT_EQ(Count(MainConnection, QStringLiteral("SELECT * FROM 系统日志")), 0);
    EXPECT_EQ(Count(MainConnection, QStringLiteral("SELECT * FROM 公司信息")), 0);
    EXPECT_TRUE(boxes.Clean());
}
