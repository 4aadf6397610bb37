// Text and value helpers: server time, date texts, OLE dates, and the
// pinyin initials of the client and of the database function f_GetPy.

#include "components/ui/dialogrecorder.h"
#include "database/pinyin.h"
#include "database/schema.h"
#include "services/texthelpers.h"
#include "tests/services/servicetest.h"
#include "tests/support/olderdatabase.h"

#include <QRegularExpression>

using namespace servicetest;

namespace {

const struct {
    const char *text;
    const char *initials;
} kPinyinCases[] = {
    {" 中国　", "zg"},
    {"ＡＢ12", "AB12"},
    {"爱", "爱"},
    {"张三", "zs"},
    {"镕a中", "镕az"},
    {"", ""},
    {"　 　", ""},
    {"宽带 网络", "kd wl"},
    {"重庆Ｃｈｏｎｇ　ｑｉｎｇ", "zqChong qing"},
    {"嗯哦呃", "嗯哦呃"},
    {"＂＇［］｛｝＼＄％", "\"'[]{}\\$%"},
    {"ABC", "ABC"},
    {"👍中", "👍z"},
};

} // namespace

TEST(PinyinInitials, ClientForm)
{
    for (const auto &c : kPinyinCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToPinyinInitials(QString::fromUtf8(c.text)), QString::fromUtf8(c.initials));
    }
}

// The table holds every GB2312 hanzi; 134 of them read without an initial
// and stay, the others become one letter of the initials.
TEST(PinyinInitials, EveryGb2312HanziHasItsEntry)
{
    const QString all = database::Gb2312Hanzi();
    ASSERT_EQ(all.size(), 6763);
    const QString initials = ToPinyinInitials(all);
    ASSERT_EQ(initials.size(), all.size());
    int letters = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar out = initials.at(i);
        if (out == all.at(i))
            continue;
        ++letters;
        EXPECT_TRUE(QStringLiteral("bpmfdtnlgkhjqxrzcsyw").contains(out)) << S(all.mid(i, 1));
    }
    EXPECT_EQ(letters, 6763 - 134);
    // First and last of GB2312, and a few readings that start with zh/ch/sh.
    EXPECT_EQ(ToPinyinInitials(QStringLiteral("啊齄")), QStringLiteral("啊z"));
    EXPECT_EQ(ToPinyinInitials(QStringLiteral("中出书")), QStringLiteral("zcs"));
}

// SELECT dbo.f_GetPy(x) through the access layer equals ToPinyinInitials(x),
// also for one text of every GB2312 hanzi and every full-width form.
TEST(PinyinInitials, DatabaseFunctionMatchesTheClient)
{
    QStringList texts;
    for (const auto &c : kPinyinCases)
        texts << QString::fromUtf8(c.text);
    texts << database::Gb2312Hanzi();
    QString fullWidth;
    for (char16_t u = 0xFF01; u <= 0xFF5E; ++u)
        fullWidth += QChar(u);
    texts << fullWidth + QChar(char16_t(0x3000)) + QStringLiteral("x");
    FOR_EACH_BACKEND(dialect)
    {
        MainDatabase m(dialect);
        ASSERT_TRUE(m.ok()) << m.error();
        for (const QString &text : texts) {
            SCOPED_TRACE(S(text.left(20)));
            db::Recordset rs;
            NewRecordset(rs);
            ASSERT_TRUE(rs.Open("SELECT dbo.f_GetPy(" + db::SqlQuote(text) + ") AS 简称"))
                << S(MainConnection.ErrorDescription());
            EXPECT_FALSE(rs.Fields(0).IsNull());
            EXPECT_EQ(rs.Fields(QStringLiteral("简称")).ToText(), ToPinyinInitials(text));
        }
        db::Recordset rs;
        NewRecordset(rs);
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT dbo.f_GetPy(NULL) AS a, f_GetPy('中国') AS b")))
            << S(MainConnection.ErrorDescription());
        EXPECT_TRUE(rs.Fields(QStringLiteral("a")).IsNull());
        EXPECT_EQ(rs.Fields(QStringLiteral("b")).ToText(), QStringLiteral("zg"));
        // The pinyin search of the pickers, on a table column.
        Exec(MainConnection, QStringLiteral("INSERT INTO 员工信息 (编号, 名称) VALUES ('1', '张三'), ('2', '李四')"));
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT 名称 FROM 员工信息 WHERE LOWER(dbo.f_GetPy(名称)) "
                                           "LIKE LOWER('%ZS%')")));
        ASSERT_EQ(rs.RecordCount(), 1);
        EXPECT_EQ(rs.Fields(0).ToText(), QStringLiteral("张三"));
    }
}

// A database of an earlier version gets the function from the migration;
// on PostgreSQL it is the per-character lookup, also where the earlier
// version had installed the translate() form.
TEST(PinyinInitials, MigrationAddsTheFunction)
{
    FOR_EACH_BACKEND(dialect)
    {
        for (int from : {1, 2}) {
            SCOPED_TRACE(from);
            testsupport::TestDatabase t(dialect, /*withSchema=*/false);
            ASSERT_TRUE(t.ok()) << S(t.error());
            QString error;
            ASSERT_TRUE(testsupport::CreateOlderDatabase(t.connection(), from, &error)) << S(error);
            db::Connection &c = t.connection();
            if (dialect == db::Dialect::PostgreSQL)
                EXPECT_EQ(c.ExecNative(QStringLiteral("SELECT f_GetPy('中')")), from == 2);
            ASSERT_TRUE(database::MigrateSchema(c, &error)) << S(error);
            EXPECT_EQ(database::StoredSchemaVersion(c, &error), database::SchemaVersion());
            EXPECT_EQ(Value(c, QStringLiteral("SELECT f_GetPy(' 中国　')")).toString(), QStringLiteral("zg"));
            if (dialect == db::Dialect::PostgreSQL)
                EXPECT_EQ(Value(c, QStringLiteral("SELECT l.lanname FROM pg_proc p JOIN pg_language l "
                                                  "ON p.prolang = l.oid WHERE p.proname = 'f_getpy'"))
                              .toString(),
                          QStringLiteral("plpgsql"));
        }
    }
}

// --- Time and dates -------------------------------------------------------

TEST(FormatDateTime, PatternsInUse)
{
    const QDateTime at(QDate(2023, 12, 5), QTime(7, 8, 9));
    const struct {
        const char *pattern;
        const char *text;
    } cases[] = {
        {"yyyy-MM-dd", "2023-12-05"},
        {"yyyy-MM-dd 23:59:59", "2023-12-05 23:59:59"},
        {"yyyy-MM-01", "2023-12-01"},
        {"yyyy-MM-dd HH:mm:ss", "2023-12-05 07:08:09"},
        {"yyMMdd", "231205"},
        {"yyyyMMdd", "20231205"},
        {"", "2023/12/05 07:08:09"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatDateTime(at, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.text));
    }
    // Without a date: now on the workstation's clock.
    const QString before = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString formatted = FormatDateTime(QStringLiteral("yyyyMMdd"));
    const QString after = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    EXPECT_TRUE(formatted == before || formatted == after) << S(formatted);
}

TEST(OleDate, ClampAndConversion)
{
    EXPECT_EQ(ClampOleDate(-700000.0), -657434.0);
    EXPECT_EQ(ClampOleDate(3000000.0), 2958465.0);
    EXPECT_EQ(ClampOleDate(45265.5), 45265.5);
    EXPECT_EQ(ClampOleDate(std::nan("")), 0.0);
    const struct {
        double ole;
        const char *text;
    } cases[] = {
        {0.0, "1899-12-30 00:00:00"},      {45265.25, "2023-12-05 06:00:00"},
        {-1.25, "1899-12-29 06:00:00"},    {-657434.0, "0100-01-01 00:00:00"},
        {2958465.0, "9999-12-31 00:00:00"}, {1e9, "9999-12-31 00:00:00"},
        {45265.99999999, "2023-12-06 00:00:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ole);
        EXPECT_EQ(FormatDateTime(OleDateToDateTime(c.ole), QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                  QString::fromUtf8(c.text));
    }
}

TEST(GetServerTime, IsoTextOrNothing)
{
    const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    ui::DialogRecorder boxes;
    boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
    FOR_EACH_BACKEND(dialect)
    {
        MainDatabase m(dialect);
        ASSERT_TRUE(m.ok()) << m.error();
        // The server's clock to the second, before (cut) and after (a second
        // on: the server rounds the fraction) the reading.
        const QString serverSecond = dialect == db::Dialect::SQLite
            ? QStringLiteral("SELECT strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', ?)")
            : QStringLiteral("SELECT to_char(CAST(clock_timestamp() AS timestamp) + CAST(? AS interval), "
                             "'YYYY-MM-DD HH24:MI:SS')");
        const QString before = Value(MainConnection, serverSecond, {QStringLiteral("+0 seconds")}).toString();
        const QString time = GetServerTime();
        const QString after = Value(MainConnection, serverSecond, {QStringLiteral("+1 seconds")}).toString();
        EXPECT_TRUE(iso.match(time).hasMatch()) << S(time);
        // The text is the server's moment of the reading.
        EXPECT_LE(before, time);
        EXPECT_LE(time, after);
        MainConnection.Close();
        EXPECT_EQ(GetServerTime(), QString());
    }
    EXPECT_TRUE(boxes.Messages().empty());
}
