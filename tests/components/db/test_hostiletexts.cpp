// The hostile texts (tests/support/hostiletexts.h) through the quoting
// helper and through bound values, on every backend: each is stored as the
// database layer promises, the engine ran exactly the one statement meant
// (as the engine's own log tells), and the text beside it stayed a text.

#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "tests/support/hostiletexts.h"
#include "tests/support/statementlog.h"
#include "tests/support/testdb.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace db;
using testsupport::HostileText;
using testsupport::HostileTexts;
using testsupport::InjectedText;

namespace {

std::string Str(const QString &text) { return text.toStdString(); }

// The literal of a text that needs nothing done to it but its quotes doubled.
QString Literal(const QString &text) { return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

// A statement's text as the engine shows it, shortened for a message.
std::string Shown(const QStringList &statements)
{
    QString text = statements.join(QLatin1Char('\n'));
    if (text.size() > 300)
        text = text.left(300) + QStringLiteral("…");
    return text.toStdString();
}

// The first line of a statement the engine ran, with its placeholders
// written "?" again (Qt numbers them its own way for each driver: ":0" for
// SQLite, "$1" for PostgreSQL, which shows the values on a second line).
QString Placeholders(const QString &ran)
{
    static const QRegularExpression numbered(QStringLiteral("(\\$\\d+|:\\d+)"));
    return ran.section(QLatin1Char('\n'), 0, 0).replace(numbered, QStringLiteral("?"));
}

// The bytes each row stores, read on the server (a reading through the
// driver may change a text: Qt's PostgreSQL driver drops a leading U+FEFF).
QStringList StoredBytes(Connection &c)
{
    const QString sql = c.dialect() == Dialect::PostgreSQL
        ? QStringLiteral("SELECT upper(encode(convert_to(内容, 'UTF8'), 'hex')) FROM 样本 ORDER BY ID")
        : QStringLiteral("SELECT hex(内容) FROM 样本 ORDER BY ID");
    QStringList rows;
    QSqlQuery q;
    if (!c.ExecNative(sql, {}, &q))
        ADD_FAILURE() << c.ErrorDescription().toStdString();
    while (q.next())
        rows << q.value(0).toString();
    return rows;
}

QList<int> Ids(QSqlQuery &q)
{
    QList<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

} // namespace

TEST(HostileTexts, StoredExactlyByTheOneStatementMeantQuotedOrBound)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << Str(t.error());
        Connection &c = t.connection();
        ASSERT_TRUE(c.Execute(QStringLiteral("CREATE TABLE 样本 (ID INTEGER, 内容 TEXT, 备注 TEXT)")));
        testsupport::StatementLog log(c);
        ASSERT_TRUE(log.ok()) << Str(log.error());

        const QString insert = QStringLiteral("INSERT INTO 样本 (ID, 内容, 备注) VALUES (%1, %2, %3)");
        const QString select = QStringLiteral("SELECT ID FROM 样本 WHERE 内容 = %1 AND 备注 = %2");
        const QString boundInsert = QStringLiteral("INSERT INTO 样本 (ID, 内容, 备注) VALUES (?, ?, ?)");
        const QString boundSelect = QStringLiteral("SELECT ID FROM 样本 WHERE 内容 = ? AND 备注 = ? ORDER BY ID");
        const QString injected = InjectedText();
        int id = 0;
        for (const HostileText &h : HostileTexts()) {
            SCOPED_TRACE(h.what);

            // Quoted into the statement text.
            const int quotedId = ++id;
            log.Clear();
            ASSERT_TRUE(c.Execute(insert.arg(quotedId).arg(SqlQuote(h.typed), SqlQuote(injected))))
                << Str(c.ErrorDescription());
            const QStringList meant{c.Translate(insert.arg(quotedId).arg(Literal(h.stored), Literal(injected)))};
            EXPECT_TRUE(log.Statements() == meant) << Shown(log.Statements()) << "\nmeant:\n" << Shown(meant);
            log.Clear();
            QSqlQuery found;
            ASSERT_TRUE(c.ExecNative(c.Translate(select.arg(SqlQuote(h.typed), SqlQuote(injected))), {}, &found))
                << Str(c.ErrorDescription());
            EXPECT_EQ(Ids(found), QList<int>{quotedId});
            const QStringList meantSelect{c.Translate(select.arg(Literal(h.stored), Literal(injected)))};
            EXPECT_TRUE(log.Statements() == meantSelect) << Shown(log.Statements()) << "\nmeant:\n" << Shown(meantSelect);

            // Bound to the statement.
            const int boundId = ++id;
            log.Clear();
            ASSERT_TRUE(c.ExecuteWithValues(boundInsert, {boundId, h.typed, injected})) << Str(c.ErrorDescription());
            QStringList ran = log.Statements();
            ASSERT_EQ(ran.size(), 1) << Shown(ran);
            EXPECT_EQ(Placeholders(ran.front()), c.Translate(boundInsert)) << Shown(ran);
            log.Clear();
            QSqlQuery boundFound;
            ASSERT_TRUE(c.ExecNative(c.Translate(boundSelect), {h.typed, injected}, &boundFound))
                << Str(c.ErrorDescription());
            EXPECT_EQ(Ids(boundFound), (QList<int>{quotedId, boundId}));
            ran = log.Statements();
            ASSERT_EQ(ran.size(), 1) << Shown(ran);
            EXPECT_EQ(Placeholders(ran.front()), c.Translate(boundSelect)) << Shown(ran);
            // The values Qt writes into PostgreSQL's EXECUTE stayed texts.
            EXPECT_FALSE(testsupport::OutsideLiterals(ran.front(), injected.trimmed())) << Shown(ran);
        }

        // Every row holds the text meant, and no other row is there.
        QStringList meant;
        for (const HostileText &h : HostileTexts())
            meant << QString::fromLatin1(h.stored.toUtf8().toHex().toUpper()) << QString::fromLatin1(h.stored.toUtf8().toHex().toUpper());
        const QStringList stored = StoredBytes(c);
        ASSERT_EQ(stored.size(), meant.size());
        for (qsizetype i = 0; i < meant.size(); ++i)
            EXPECT_EQ(stored[i], meant[i]) << HostileTexts()[size_t(i / 2)].what << (i % 2 ? " bound" : " quoted");
        EXPECT_EQ(testsupport::QueryRows(c, QStringLiteral("SELECT COUNT(*) FROM 样本 WHERE 备注 = ") + Literal(injected)),
                  QStringList{QString::number(id)});
    }
}

// The statement text itself is made well-formed on its way to the driver,
// whatever built it: a lone surrogate written into a statement by hand (no
// quoting helper) neither joins the quote after it nor reaches the server
// as "?".
TEST(HostileTexts, AStatementTextReachesTheDriverWellFormed)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, false);
        ASSERT_TRUE(t.ok()) << Str(t.error());
        Connection &c = t.connection();
        ASSERT_TRUE(c.Execute(QStringLiteral("CREATE TABLE 样本 (ID INTEGER, 内容 TEXT, 备注 TEXT)")));
        const QString handWritten = QStringLiteral("INSERT INTO 样本 (ID, 内容, 备注) VALUES (1, '甲") + QChar(0xD800)
            + QStringLiteral("', '") + InjectedText() + QStringLiteral("')");
        ASSERT_TRUE(c.Execute(handWritten)) << Str(c.ErrorDescription());
        EXPECT_EQ(testsupport::QueryRows(c, QStringLiteral("SELECT 内容, 备注 FROM 样本")),
                  QStringList{QStringLiteral("甲") + QChar(QChar::ReplacementCharacter) + QLatin1Char('|')
                              + InjectedText()});
    }
}
