// Values written into SQL text: quoting, numbers, dates and the empty-value
// rule, checked as text and through a real INSERT on every backend.

#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "tests/support/testdb.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <cmath>

using namespace db;

TEST(SqlValues, QuoteDoublesEveryQuote)
{
    EXPECT_EQ(SqlQuote(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(SqlQuote(QString()), QStringLiteral("''"));
    EXPECT_EQ(SqlQuote(QStringLiteral("''")), QStringLiteral("''''''"));
    EXPECT_EQ(SqlQuote(QStringLiteral("仓库'一")), QStringLiteral("'仓库''一'"));
}

// A number text is written as its number; a text that is no number has no
// SQL text at all (never "0"): the save that holds it is refused, and a
// debug build stops there, since only what a number door read reaches a
// statement.
TEST(SqlValues, NumberTextsAreWrittenAsTheirNumberAndNoNumberIsNeverZero)
{
    const struct {
        const char *typed;
        double number;
        const char *sql; // nullptr: none
    } cases[] = {
        {"", 0, nullptr},       {"abc", 0, nullptr},      {" 12.5 ", 12.5, "12.5"},
        {"-3", -3, "-3"},       {"1e3", 1000, "1000"},    {"0.00001", 0.00001, "0"},
        {"1,5", 0, nullptr},    {"12.34567", 12.34567, "12.3457"},
        {"1; DROP TABLE x", 0, nullptr},
        {"１２．５", 0, "12.5"}, {"－３", 0, "-3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_DOUBLE_EQ(ToNumber(typed), c.number);
        if (c.sql)
            EXPECT_EQ(SqlNumber(typed), QString::fromUtf8(c.sql));
        else
            EXPECT_DEBUG_DEATH(EXPECT_EQ(SqlNumber(typed), std::nullopt), "no number door read");
    }
}

// Decimal texts of more places than kept are rounded digit by digit: a
// carry runs through every digit, a negative value that rounds to nothing
// is "0", and a long value keeps digits a double would lose.
TEST(SqlValues, DecimalTextsRoundExactlyAsText)
{
    const struct {
        const char *text;
        const char *rounded;
    } cases[] = {
        {"12.34567", "12.3457"},
        {"12.34564", "12.3456"},
        {"2.50005", "2.5001"},
        {"-2.50005", "-2.5001"},
        {"9.99995", "10"},
        {"-999.999951", "-1000"},
        {"-0.00004", "0"},
        {"0.00005", "0.0001"},
        {"1.000049999", "1"},
        {"12345678901234.56789", "12345678901234.5679"},
        {"98765432109876543.21098765", "98765432109876543.211"},
        {".123456", "0.1235"},
        {"7", "7"},
        {"3.10000", "3.1"},
        {"NaN", "NaN"},
        {"1e5", "1e5"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RoundDecimalText(QString::fromLatin1(c.text)), QString::fromLatin1(c.rounded));
    }
    EXPECT_EQ(RoundDecimalText(QStringLiteral("1.2345"), 2), QStringLiteral("1.23"));
    EXPECT_EQ(RoundDecimalText(QStringLiteral("1.995"), 2), QStringLiteral("2"));
}

// Numbers are read the way QString::toDouble reads them (a text it refuses,
// or an infinite value, counts as 0), also on the short way for plain
// decimals; a number is written with at most four decimals.
TEST(SqlValues, NumbersReadAsQtReadsThemAndWrittenWithFourDecimals)
{
    const char *const texts[] = {"0",      "12",    "-12.5",  "+5",    "+-5",   "-+5",  ".5",     "5.",
                                 "-.25",   "1e3",   "1E-2",   "2.5e+3", "e5",    "5e",   "1e400",  "-1e400",
                                 "1-2",    "--1",   "-",      "+",      ".",     "0x10", "1,5",    "١٢",
                                 "１２",   "inf",   "nan",    "0.1",    "0.30000000000000004",
                                 "123456789012345678901234567890", "9007199254740993"};
    for (const char *t : texts) {
        SCOPED_TRACE(t);
        const QString text = QString::fromUtf8(t);
        bool ok = false;
        const double qt = text.toDouble(&ok);
        const double expected = ok && std::isfinite(qt) ? qt : 0.0;
        EXPECT_EQ(ToNumber(text), expected);
        EXPECT_EQ(ToNumber(QStringLiteral("  ") + text + QStringLiteral(" ")), expected);
    }
    const struct {
        double value;
        const char *text;
    } written[] = {{0.0, "0"},           {-0.0, "0"},         {-0.00004, "0"},   {12.5, "12.5"},
                   {1.23456, "1.2346"},  {-1.23455, "-1.2346"}, {1e15, "1000000000000000"},
                   {999999999999999.9999, "1000000000000000"}, {0.1 + 0.2, "0.3"}};
    for (const auto &w : written)
        EXPECT_EQ(NumberText(w.value), QString::fromLatin1(w.text)) << w.value;
}

TEST(SqlValues, DatesAreIsoText)
{
    EXPECT_EQ(SqlDate(QDate(2024, 1, 5)), QStringLiteral("'2024-01-05'"));
    EXPECT_EQ(SqlDateTime(QDateTime(QDate(2024, 1, 5), QTime(7, 8, 9))),
              QStringLiteral("'2024-01-05 07:08:09'"));
}

TEST(SqlValues, SetListWritersGiveNullForEmptyValues)
{
    const struct {
        const char *typed;
        const char *text;
        const char *number; // nullptr: none (refused)
    } cases[] = {
        {"", "NULL", "NULL"},
        {"  ", "NULL", "NULL"},
        {"O'Brien", "'O''Brien'", nullptr},
        {" 12.5 ", "' 12.5 '", "12.5"},
        {"0", "'0'", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(SqlTextOrNull(typed), QString::fromUtf8(c.text));
        if (c.number)
            EXPECT_EQ(SqlNumberOrNull(typed), QString::fromUtf8(c.number));
        else
            EXPECT_DEBUG_DEATH(EXPECT_EQ(SqlNumberOrNull(typed), std::nullopt), "no number door read");
    }
    // A value the door read: NULL for none.
    EXPECT_EQ(SqlNumberOrNull(std::optional<base::Decimal>()), QStringLiteral("NULL"));
    EXPECT_EQ(SqlNumberOrNull(base::Decimal::FromText(QStringLiteral("12.5"))), QStringLiteral("12.5"));
    EXPECT_EQ(SqlDateOrNull(QDate()), QStringLiteral("NULL"));
    EXPECT_EQ(SqlDateOrNull(QDate(2024, 2, 29)), QStringLiteral("'2024-02-29'"));
}

TEST(SqlValues, NullifyEmptyValuesWorksOnTokens)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"values ('a','','b',,,1)", "values ('a',NULL,'b',NULL,NULL,1)"},
        {"values ('a,,b','x')", "values ('a,,b','x')"},
        {"values ('O''Brien','')", "values ('O''Brien',NULL)"},
        {"values ('''','')", "values ('''',NULL)"},
        {"values (N'',N'x')", "values (NULL,N'x')"},
        {"values ('', '' , 'c')", "values (NULL, NULL , 'c')"},
        {"values (1, ,2)", "values (1, NULL,2)"},
        {"values ('it''s,,fine','')", "values ('it''s,,fine',NULL)"},
        // Literals made only of quotes are values, never empty ones.
        {"values ('a,,b','''')", "values ('a,,b','''')"},
        {"values ('''''',1)", "values ('''''',1)"},
        // An empty text that is not a whole value of a list stays a text.
        {"update t set a='' where b=''", "update t set a='' where b=''"},
        {"values (''+'x','a'+'')", "values (''+'x','a'+'')"},
        {"values ('' /* empty */ , --\n '')", "values (NULL /* empty */ , --\n NULL)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(NullifyEmptySqlValues(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

// The values a user may type come back exactly as typed after an INSERT built
// the way the windows build theirs; the empty one is stored as NULL.
TEST(SqlValues, TypedTextsSurviveAnInsert)
{
    const QStringList typed = {
        QStringLiteral("O'Brien"),
        QStringLiteral("a,,b"),
        QStringLiteral("'; DROP TABLE 员工信息; --"),
        QStringLiteral("仓库 ''二'' 号"),
        QStringLiteral("''"),
        QString(),
    };
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        Connection &c = t.connection();
        ASSERT_TRUE(c.Execute(QStringLiteral("CREATE TABLE 员工信息 (ID INTEGER, 名称 TEXT, 数量 NUMERIC(19,4), 备注 TEXT)")));
        for (int i = 0; i < typed.size(); ++i) {
            const QString sql = "insert into [员工信息] ([ID],[名称],[数量],[备注]) values (" + QString::number(i)
                                + "," + SqlQuote(typed[i]) + ",," + SqlQuote(QString()) + ")";
            ASSERT_TRUE(c.Execute(NullifyEmptySqlValues(sql))) << c.ErrorDescription().toStdString();
        }
        Recordset rs;
        ASSERT_TRUE(rs.Open(QStringLiteral("select ID, 名称, 数量, 备注 from 员工信息 order by ID"), &c));
        ASSERT_EQ(rs.RecordCount(), typed.size());
        for (int i = 0; i < typed.size(); ++i, rs.MoveNext()) {
            EXPECT_EQ(rs.Fields(QStringLiteral("名称")).ToText(), typed[i]);
            EXPECT_TRUE(rs.Fields(QStringLiteral("数量")).IsNull());
            EXPECT_TRUE(rs.Fields(QStringLiteral("备注")).IsNull());
        }
        Recordset nulls;
        ASSERT_TRUE(nulls.Open(QStringLiteral("select count(*) as n from 员工信息 where 名称 is null"), &c));
        EXPECT_EQ(nulls.Fields(0).ToInt(), 1);
    }
}

// A bound text loses its NUL characters as a quoted one does (on either
// server a bound NUL ends the text, or the statement); bound bytes (pictures,
// documents) keep every byte, NULs included. Both ways a value is bound: a
// statement without rows (kept prepared) and a query that gives rows.
TEST(SqlValues, BoundTextsLoseTheirNulAndBytesStayExact)
{
    const QChar nul(0);
    const struct {
        QString bound;
        QString stored;
    } texts[] = {
        {QStringLiteral("图片") + nul + QStringLiteral("说明"), QStringLiteral("图片说明")},
        {nul + QStringLiteral("O'Brien") + nul + nul, QStringLiteral("O'Brien")},
        {QString(nul), QString()},
        {QStringLiteral("无"), QStringLiteral("无")},
    };
    const QByteArray bytes("\0\xff\xd8\xff\xe0JFIF\0\0'\\\0", 14);
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        Connection &c = t.connection();
        const QString blob = dialect == Dialect::PostgreSQL ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
        ASSERT_TRUE(c.Execute(QStringLiteral("CREATE TABLE 图片 (ID INTEGER, 说明 TEXT, 数据 ") + blob + ")"));
        for (int i = 0; i < int(std::size(texts)); ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(c.ExecuteWithValues(QStringLiteral("INSERT INTO 图片 (ID, 说明, 数据) VALUES (?, ?, ?)"),
                                            {i, texts[i].bound, bytes}))
                << c.ErrorDescription().toStdString();
            QSqlQuery found;
            ASSERT_TRUE(c.ExecNative(QStringLiteral("SELECT ID FROM 图片 WHERE 说明 = ?"), {texts[i].bound}, &found))
                << c.ErrorDescription().toStdString();
            ASSERT_TRUE(found.next());
            EXPECT_EQ(found.value(0).toInt(), i);
        }
        Recordset rs;
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT 说明, 数据 FROM 图片 ORDER BY ID"), &c));
        ASSERT_EQ(rs.RecordCount(), int(std::size(texts)));
        for (const auto &text : texts) {
            EXPECT_EQ(rs.Fields(0).ToText(), text.stored);
            EXPECT_EQ(rs.Fields(1).Value().toByteArray(), bytes);
            rs.MoveNext();
        }
    }
}

// Backslashes are plain characters in a quoted text and in a bound one,
// also on a PostgreSQL server configured with standard_conforming_strings
// off: there a doubled quote after a backslash would end the literal and
// run the rest as SQL, and a bound text would be stored with its
// backslashes doubled.
TEST(SqlValues, BackslashesStayPlainOnEveryServer)
{
    const QStringList typed = {
        QStringLiteral("C:\\仓库\\"),
        QStringLiteral("x\\'); DELETE FROM 备忘; --"),
        QStringLiteral("\\\\'\\n"),
    };
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        ASSERT_TRUE(t.connection().Execute(QStringLiteral("CREATE TABLE 备忘 (ID INTEGER, 内容 TEXT)")));
        if (dialect == Dialect::PostgreSQL) {
            ASSERT_TRUE(t.connection().ExecNative(
                QStringLiteral("ALTER DATABASE \"%1\" SET standard_conforming_strings = off")
                    .arg(t.target().database)))
                << t.connection().ErrorDescription().toStdString();
        }
        const std::unique_ptr<Connection> c = t.openSecond();
        ASSERT_TRUE(c && c->IsOpen());
        for (int i = 0; i < typed.size(); ++i) {
            const QString sql = "insert into 备忘 (ID, 内容) values (" + QString::number(i) + ","
                                + SqlQuote(typed[i]) + ")";
            ASSERT_TRUE(c->Execute(sql)) << c->ErrorDescription().toStdString();
            ASSERT_TRUE(c->ExecuteWithValues(QStringLiteral("insert into 备忘 (ID, 内容) values (?, ?)"),
                                             {typed.size() + i, typed[i]}))
                << c->ErrorDescription().toStdString();
        }
        Recordset rs;
        ASSERT_TRUE(rs.Open(QStringLiteral("select 内容 from 备忘 order by ID"), c.get()));
        ASSERT_EQ(rs.RecordCount(), 2 * typed.size());
        for (int i = 0; i < 2 * typed.size(); ++i, rs.MoveNext())
            EXPECT_EQ(rs.Fields(0).ToText(), typed[i % typed.size()]) << (i < typed.size() ? "quoted" : "bound");
        c->Close();
    }
}

// SQLite keeps NUMERIC values as REAL: the money functions compute in
// exact ten-thousandths and give back the value nearest to the result, so
// sums and averages never drift (0.1 + 0.2 is 0.3, a large batch keeps its
// last decimal).
TEST(SqlValues, SqliteMoneyFunctionsAreExact)
{
    testsupport::TestDatabase t(db::Dialect::SQLite, false);
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    const struct {
        const char *expression;
        const char *value; // as the access layer reads it
    } cases[] = {
        {"money_add(0.1, 0.2) = 0.3", "1"},
        {"money_add('99999999999.9998', 0.0001)", "99999999999.9999"},
        {"money_sub(90000000000.1234, '0.0001')", "90000000000.1233"},
        {"money_sub('5', 5)", "0"},
        {"money(' 12.34567 ')", "12.3457"},
        {"money(NULL)", "0"},
        {"money_cmp(0.3, money_add(0.1, 0.2))", "0"},
        {"money_cmp('99999999999.9998', 99999999999.9999)", "-1"},
        {"money_average(10, 4, 10, 6)", "5"},
        {"money_average(0, 4, 10, 6)", "6"},
        {"money_average(3, NULL, 1, 10)", "2.5"},
        {"money_average(90000000000.1234, 0.0001, 9999999999.8765, 0.0003)", "0.0001"},
        {"typeof(money_add(2.5, 2.5))", "integer"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(testsupport::QueryRows(t.connection(), QStringLiteral("SELECT ") + QString::fromUtf8(c.expression)),
                  QStringList{QString::fromUtf8(c.value)});
    }
    EXPECT_FALSE(t.connection().ExecNative(QStringLiteral("SELECT money_add('abc', 1)")));
    EXPECT_TRUE(t.connection().ErrorDescription().contains(QStringLiteral("not a number")))
        << t.connection().ErrorDescription().toStdString();
}
