// "Load.dat": statements run once after sign-in, in document order, and are
// removed from the file.

#include "components/db/sqlitefunctions.h"
#include "services/dataaccess.h"
#include "services/gbk.h"
#include "services/pendingstatements.h"
#include "services/xmlsettings.h"
#include "tests/shell/startup/startupfixture.h"

#include <QDir>
#include <QDomDocument>

#include <sqlite3.h>

#include <gtest/gtest.h>

using startuptest::ReadFile;
using startuptest::SignInDatabase;
using startuptest::WriteFile;

namespace {

// Base64 is taken over the GBK bytes, so decoding must undo base64 first and convert from GBK
// second; Base64DecodeXor with key 0 gives the statement back.
QByteArray Encoded(const QString &statement)
{
    return services::ToGbk(statement).toBase64();
}

// A "Load.dat" whose children hold the given (already encoded) texts.
QByteArray LoadFile(const QList<QByteArray> &children, const QByteArray &root = "Load")
{
    // Root name and child texts go in unescaped, which suits base64 because its alphabet has no
    // XML markup characters; a text holding < or & would break the document.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">\n";
    int i = 0;
    for (const QByteArray &child : children) {
        // The counter rises before it is used, so tags run SQL1, SQL2 and so on in list order.
        const QByteArray tag = "SQL" + QByteArray::number(++i);
        xml += "  <" + tag + ">" + child + "</" + tag + ">\n";
    }
    return xml + "</" + root + ">\n";
}

QString LoadPath(const SignInDatabase &f)
{
    return QDir(f.folder()).filePath(QStringLiteral("Load.dat"));
}

} // namespace

TEST(PendingStatements, Base64IgnoresEveryKindOfWhitespace)
{
    const QString statement = QStringLiteral("INSERT INTO 测试 (名称) VALUES ('张三') -- 一条语句");
    const QByteArray gbk = services::ToGbk(statement);
    const QString line = QString::fromLatin1(gbk.toBase64());
    // Cuts after every 10 characters, which is two and a half base64 groups of four, so breaks
    // fall inside groups and decoding each piece separately would give wrong bytes.
    auto split = [&line](const QString &separator) {
        QStringList pieces;
        for (qsizetype i = 0; i < line.size(); i += 10)
            pieces << line.mid(i, 10);
        return pieces.join(separator);
    };
    // The last variant also has whitespace before the first and after the last character, where
    // join puts none.
    const QString variants[] = {line, split(QStringLiteral("\r\n")), split(QStringLiteral("\n")),
                                split(QStringLiteral("\n\t\t")), split(QStringLiteral(" ")),
                                QStringLiteral("\n    ") + split(QStringLiteral("\r\n    ")) + QStringLiteral("\n")};
    for (const QString &v : variants) {
        EXPECT_EQ(Base64Decode(v), gbk) << v.toStdString();
        EXPECT_EQ(Base64DecodeXor(v, 0), statement) << v.toStdString();
    }
}

TEST(PendingStatements, XorBytes)
{
    // The length is passed because the first byte is zero; read as a C string the array would be
    // empty.
    const QByteArray bytes("\x00\x01\x7f\x80\xff", 5);
    EXPECT_EQ(XorBytes(0, bytes), bytes);
    EXPECT_EQ(XorBytes(0xFF, bytes), QByteArray("\xff\xfe\x80\x7f\x00", 5));
    EXPECT_EQ(XorBytes(0x1A5, bytes), XorBytes(0xA5, bytes)); // only the low byte counts
    // The key is applied to the GBK bytes before base64, so decoding has to run base64, then XOR,
    // then GBK; 0x5A applied twice cancels out.
    EXPECT_EQ(Base64DecodeXor(QString::fromLatin1(XorBytes(0x5A, services::ToGbk(QStringLiteral("名称"))).toBase64()), 0x5A),
              QStringLiteral("名称"));
}

class PendingStatementsOnDatabase : public ::testing::Test {
protected:
    // MainConnection outlives the test body, so it is closed here, which also happens when a
    // failed ASSERT leaves the body early.
    void TearDown() override { MainConnection.Close(); }
};

TEST_F(PendingStatementsOnDatabase, RunInDocumentOrderAndLeaveAnEmptyRoot)
{
    FOR_EACH_BACKEND(dialect)
    {
        SignInDatabase f(dialect);
        ASSERT_TRUE(f.ok()) << f.error().toStdString();
        ASSERT_TRUE(f.Exec(QStringLiteral("CREATE TABLE 待执行测试 (值 INTEGER)")));
        // ApplyPendingSql is handed no connection, so the global one has to be open on this
        // database before it is called.
        ASSERT_TRUE(f.OpenMainConnection());
        // Only document order gives 10, 2: the update runs between the inserts.
        ASSERT_TRUE(WriteFile(LoadPath(f),
                              LoadFile({Encoded(QStringLiteral("INSERT INTO 待执行测试 (值) VALUES (1)")),
                                        Encoded(QStringLiteral("UPDATE 待执行测试 SET 值 = 值 * 10")),
                                        Encoded(QStringLiteral("INSERT INTO 待执行测试 (值) VALUES (2)"))},
                                       "Statements")));
        auto boxes = startuptest::StrictBoxes();
        ApplyPendingSql();
        // Step by step: 1 is inserted, becomes 10, then 2 is added. With the update last the rows
        // would be 20 and 10, with it first 2 and 1.
        EXPECT_EQ(f.Column(QStringLiteral("SELECT 值 FROM 待执行测试 ORDER BY 值 DESC")),
                  (QStringList{QStringLiteral("10"), QStringLiteral("2")}));

        QDomDocument document;
        ASSERT_TRUE(services::LoadXmlFile(LoadPath(f), &document));
        // The root was written as "Statements", so this shows that another root name is accepted
        // and survives the rewrite; only the children go.
        EXPECT_EQ(document.documentElement().tagName(), QStringLiteral("Statements"));
        EXPECT_FALSE(document.documentElement().hasChildNodes());

        ApplyPendingSql(); // nothing runs twice
        // A second run of the same three statements would leave four rows.
        EXPECT_EQ(f.Column(QStringLiteral("SELECT COUNT(*) FROM 待执行测试")), QStringList{QStringLiteral("2")});
        EXPECT_TRUE(boxes->Messages().empty());
    }
}

TEST_F(PendingStatementsOnDatabase, FailingStatementIsDroppedSilently)
{
    FOR_EACH_BACKEND(dialect)
    {
        SignInDatabase f(dialect);
        ASSERT_TRUE(f.ok()) << f.error().toStdString();
        ASSERT_TRUE(f.Exec(QStringLiteral("CREATE TABLE 待执行测试 (值 INTEGER)")));
        ASSERT_TRUE(f.OpenMainConnection());
        // Two different failures sit between two good statements: one is refused by the database
        // for a table that does not exist, the other is not valid base64.
        ASSERT_TRUE(WriteFile(LoadPath(f),
                              LoadFile({Encoded(QStringLiteral("INSERT INTO 待执行测试 (值) VALUES (1)")),
                                        Encoded(QStringLiteral("INSERT INTO 没有这个表 (值) VALUES (2)")),
                                        "@@not base64@@",
                                        Encoded(QStringLiteral("INSERT INTO 待执行测试 (值) VALUES (3)"))})));
        auto boxes = startuptest::StrictBoxes();
        ApplyPendingSql();
        // Row 3 shows that a failure costs only its own statement. On PostgreSQL it also shows
        // that no failed transaction was left open, since the server would refuse whatever
        // followed in it.
        EXPECT_EQ(f.Column(QStringLiteral("SELECT 值 FROM 待执行测试 ORDER BY 值")),
                  (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
        QDomDocument document;
        ASSERT_TRUE(services::LoadXmlFile(LoadPath(f), &document));
        // Failed statements leave the file like the others, so they are not tried again at a later
        // start.
        EXPECT_FALSE(document.documentElement().hasChildNodes());
        EXPECT_TRUE(boxes->Messages().empty());
    }
}

TEST_F(PendingStatementsOnDatabase, LineBreaksAndIndentationDecodeToTheSameStatement)
{
    FOR_EACH_BACKEND(dialect)
    {
        SignInDatabase f(dialect);
        ASSERT_TRUE(f.ok()) << f.error().toStdString();
        ASSERT_TRUE(f.Exec(QStringLiteral("CREATE TABLE 待执行测试 (名称 TEXT)")));
        ASSERT_TRUE(f.OpenMainConnection());
        // The doubled quote is SQL escaping and is stored as one. The statement is 67 GBK bytes,
        // hence 92 base64 characters: five pieces of 16 and one of 12 once split.
        const QByteArray line =
            Encoded(QStringLiteral("INSERT INTO 待执行测试 (名称) VALUES ('仓库甲 O''Brien 1234567890')"));
        auto split = [&line](const QByteArray &separator) {
            QByteArray out;
            for (qsizetype i = 0; i < line.size(); i += 16)
                out += (i ? separator : QByteArray()) + line.mid(i, 16);
            return out;
        };
        // An XML parser turns CR LF into LF, so the decoder may not see the CR here;
        // Base64IgnoresEveryKindOfWhitespace hands it one directly.
        const struct {
            const char *what;
            QByteArray text;
        } cases[] = {
            {"one line", line},
            {"CR LF", split("\r\n")},
            {"LF", split("\n")},
            {"tab-indented", "\n\t\t" + split("\n\t\t") + "\n\t"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            // Without this, the row of the previous case would satisfy the check even if the
            // current text decoded to nothing. The file is written anew too, because each run
            // empties it.
            ASSERT_TRUE(f.Exec(QStringLiteral("DELETE FROM 待执行测试")));
            ASSERT_TRUE(WriteFile(LoadPath(f), LoadFile({c.text})));
            ApplyPendingSql();
            EXPECT_EQ(f.Column(QStringLiteral("SELECT 名称 FROM 待执行测试")),
                      QStringList{QStringLiteral("仓库甲 O'Brien 1234567890")});
        }
    }
}

TEST_F(PendingStatementsOnDatabase, GbkTSqlAndBatches)
{
    FOR_EACH_BACKEND(dialect)
    {
        SignInDatabase f(dialect);
        ASSERT_TRUE(f.ok()) << f.error().toStdString();
        ASSERT_TRUE(f.Exec(QStringLiteral("CREATE TABLE 待执行测试 (名称 TEXT, 时间 TEXT)")));
        ASSERT_TRUE(f.OpenMainConnection());
        // The first child is T-SQL: brackets, N'', CONVERT and GETDATE must be translated before
        // either backend can run it, and style 23 means yyyy-mm-dd. The other two hold two
        // statements each, and the semicolon inside 'a; b' must not split them.
        ASSERT_TRUE(WriteFile(
            LoadPath(f),
            LoadFile({Encoded(QStringLiteral("INSERT INTO [待执行测试] ([名称],[时间]) VALUES "
                                             "(N'甲乙丙', CONVERT(varchar(10), GETDATE(), 23))")),
                      Encoded(QStringLiteral("INSERT INTO 待执行测试 (名称) VALUES ('a; b');"
                                             "INSERT INTO 待执行测试 (名称) VALUES ('第二句')")),
                      Encoded(QStringLiteral("UPDATE 待执行测试 SET 时间 = 'x' WHERE 名称 = 'a; b'; "
                                             "UPDATE 待执行测试 SET 时间 = 'y' WHERE 名称 = '第二句'"))})));
        auto boxes = startuptest::StrictBoxes();
        ApplyPendingSql();
        // Joining with NULL gives NULL, so x and y appear only if both halves of the last batch
        // ran. Rows are expected in code point order: a, then 甲 (U+7532), then 第 (U+7B2C).
        EXPECT_EQ(f.Column(QStringLiteral("SELECT 名称 || '|' || 时间 FROM 待执行测试 ORDER BY 名称")),
                  (QStringList{QStringLiteral("a; b|x"), QStringLiteral("甲乙丙|")
                                   + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                               QStringLiteral("第二句|y")}));
        EXPECT_TRUE(boxes->Messages().empty());
    }
}

TEST_F(PendingStatementsOnDatabase, MissingOrBrokenFileIsLeftAlone)
{
    SignInDatabase f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error().toStdString();
    ASSERT_TRUE(f.OpenMainConnection());
    ApplyPendingSql();
    EXPECT_FALSE(QFile::exists(LoadPath(f)));

    // The SQL element is complete but the root is not closed, so the document does not parse; the
    // file must then keep its exact bytes.
    const QByteArray broken = "<Load><SQL>" + Encoded(QStringLiteral("SELECT 1")) + "</SQL>";
    ASSERT_TRUE(WriteFile(LoadPath(f), broken));
    ApplyPendingSql();
    EXPECT_EQ(ReadFile(LoadPath(f)), broken);
}

namespace {

// load_children(): the number of statements "Load.dat" holds on disk at the
// moment a statement runs.
void LoadChildrenFunction(sqlite3_context *context, int, sqlite3_value **)
{
    QDomDocument document;
    // Stays -1 when the file cannot be loaded, which keeps that apart from a loaded file with no
    // statements left (0).
    int n = -1;
    // SQLite calls this without any reference to the fixture, so the folder comes from
    // VEDARUD_HOME, which must name the folder LoadPath uses.
    if (services::LoadXmlFile(QDir(qEnvironmentVariable("VEDARUD_HOME")).filePath(QStringLiteral("Load.dat")),
                          &document)) {
        n = 0;
        for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull();
             e = e.nextSiblingElement())
            ++n;
    }
    sqlite3_result_int(context, n);
}

void InstallLoadChildren(sqlite3 *handle)
{
    // SQLite keeps functions per connection, so this has to run for the handle that executes the
    // statements. The 0 is the argument count.
    sqlite3_create_function(handle, "load_children", 0, SQLITE_UTF8, nullptr, LoadChildrenFunction,
                            nullptr, nullptr);
}

} // namespace

// A program that stops midway must not run the statements already done
// again: the file on disk loses each statement once it has run.
TEST_F(PendingStatementsOnDatabase, FileIsSavedAfterEachStatement)
{
    // Comes before the test opens its connections, because load_children() must exist on the one
    // that runs the statements.
    db::AddSqliteFunctionInstaller(InstallLoadChildren);
    SignInDatabase f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error().toStdString();
    ASSERT_TRUE(f.Exec(QStringLiteral("CREATE TABLE 待执行测试 (序号 INTEGER, 剩余 INTEGER)")));
    ASSERT_TRUE(f.OpenMainConnection());
    QList<QByteArray> children;
    for (int i = 1; i <= 3; ++i)
        children << Encoded(QStringLiteral("INSERT INTO 待执行测试 VALUES (%1, load_children())").arg(i));
    ASSERT_TRUE(WriteFile(LoadPath(f), LoadFile(children)));
    // A running statement still counts itself, so the first sees 3 and the last 1. Removal before
    // execution would give 2, 1, 0, and a single save at the end 3, 3, 3.
    ApplyPendingSql();
    // While statement i runs, the ones before it are gone from the file.
    EXPECT_EQ(f.Column(QStringLiteral("SELECT 剩余 FROM 待执行测试 ORDER BY 序号")),
              (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}));
}
