// Connection settings and BuildConnectionString.

#include "components/base/programfolder.h"
#include "services/clientdat.h"
#include "services/connectionsettings.h"
#include "services/gbk.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Checks how a connection string is built from four settings and how those settings are read from
// Client.dat. The string tests pass their settings in directly and compare the resulting text, for
// local servers with the whole string below. The file tests share a fixture that points the
// program folder at a temporary folder and puts the environment and the global ConnectionSettings
// back afterwards. They write a file where the case has one, call LoadConnectionSettings and then
// look at the global, because that is where a load leaves its result.
const QString kPrefixLocal = QStringLiteral(
    "Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;"
    "Initial Catalog=仓库;Data Source=127.0.0.1;Use Procedure for Prepare=1;"
    "Auto Translate=True;Packet Size=4096;Use Encryption for Data=False;"
    "Tag with column collation when possible=False;Integrated Security=SSPI");

// Login, password and database are the values spelled out in kPrefixLocal, so a test that varies
// the server can still compare whole strings.
ConnectionSettingsData settings(const QString &server)
{
    return ConnectionSettingsData{server, QStringLiteral("sa"), QStringLiteral("pw"),
                                  QStringLiteral("仓库")};
}

} // namespace

TEST(BuildConnectionString, LocalServers)
{
    for (const QString &server : {QStringLiteral("(LOCAL)"), QStringLiteral("(local)"),
                                 QStringLiteral("(Local)"), QStringLiteral("."), QString()}) {
        SCOPED_TRACE(server.toStdString());
        EXPECT_TRUE(IsLocalServer(server));
        const QString text = BuildConnectionString(settings(server));
        EXPECT_TRUE(text.contains(QStringLiteral(";Data Source=127.0.0.1;")));
        EXPECT_TRUE(text.endsWith(QStringLiteral(";Integrated Security=SSPI")));
        // Login name and password are still written beside integrated security.
        EXPECT_EQ(text, kPrefixLocal);
    }
}

TEST(BuildConnectionString, OtherServersUnchanged)
{
    for (const QString &server :
         {QStringLiteral("db.example.com"), QStringLiteral("10.0.0.5,1433"),
          QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), QStringLiteral(" . "),
          QStringLiteral(".."), QStringLiteral("(local)x"), QStringLiteral("服务器")}) {
        SCOPED_TRACE(server.toStdString());
        EXPECT_FALSE(IsLocalServer(server));
        const QString text = BuildConnectionString(settings(server));
        // This form ends without a semicolon. The local form adds ";Integrated Security=SSPI",
        // which brings its own separator.
        EXPECT_EQ(text,
                  QStringLiteral("Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;"
                                 "User ID=sa;Initial Catalog=仓库;Data Source=")
                      + server
                      + QStringLiteral(";Use Procedure for Prepare=1;Auto Translate=True;"
                                       "Packet Size=4096;Use Encryption for Data=False;"
                                       "Tag with column collation when possible=False"));
        EXPECT_TRUE(text.endsWith(QStringLiteral("Tag with column collation when possible=False")));
        EXPECT_FALSE(text.contains(QStringLiteral("Integrated Security")));
    }
}

TEST(BuildConnectionString, EveryPlaceholderReplacedEverywhere)
{
    // The password has the shape of a placeholder but matches none of the known ones, so it has to
    // come through unchanged.
    const ConnectionSettingsData s{QStringLiteral("host"), QStringLiteral("用户"),
                                   QStringLiteral("p{$x}w"), QStringLiteral("数据")};
    const QString text = BuildConnectionString(s);
    // {$本地验证} has no setting of its own, yet it must be gone for a server that is not local as
    // well.
    for (const char *placeholder : {"{$服务器}", "{$登录名}", "{$密码}", "{$数据库名}", "{$本地验证}"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(placeholder))) << placeholder;
    EXPECT_TRUE(text.contains(QStringLiteral(";Password=p{$x}w;")));
    EXPECT_TRUE(text.contains(QStringLiteral(";User ID=用户;")));
    EXPECT_TRUE(text.contains(QStringLiteral(";Initial Catalog=数据;")));
    EXPECT_TRUE(text.contains(QStringLiteral(";Data Source=host;")));

    // A setting that holds a placeholder itself: the replacements run in the
    // Part's order (server, login, password, database), each on all
    // occurrences, case-sensitive.
    const ConnectionSettingsData t{QStringLiteral("srv-{$登录名}"), QStringLiteral("L"),
                                   QStringLiteral("{$数据库名}|{$数据库名}"),
                                   QStringLiteral("D")};
    // The server step puts "srv-{$登录名}" into the text, and the login step after it turns that into
    // "srv-L". The password goes in third with two database placeholders, and the last step makes
    // them "D|D". Another order of steps would leave some of these standing.
    const QString u = BuildConnectionString(t);
    EXPECT_TRUE(u.contains(QStringLiteral(";Data Source=srv-L;"))) << u.toStdString();
    EXPECT_TRUE(u.contains(QStringLiteral("Password=D|D;"))) << u.toStdString();
    // Case-sensitive: "(LOCAL)" counts as local through the lower-case rule,
    // but a placeholder in other letters is not a placeholder.
    const ConnectionSettingsData v{QStringLiteral("h"), QStringLiteral("{$登录名}"),
                                   QStringLiteral("x"), QStringLiteral("y")};
    // A step does not look again at the text it has just put in, and no later step handles the
    // login placeholder, so a login name that is its own placeholder stays.
    EXPECT_TRUE(BuildConnectionString(v).contains(QStringLiteral("User ID={$登录名};")));
}

// A fresh program folder (VEDARUD_HOME) and empty settings per test.
class ConnectionSettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Whether the variable is set is kept apart from its value, because qgetenv gives an empty
        // array both for an unset and for an empty variable.
        m_hadHome = qEnvironmentVariableIsSet(base::kProgramFolderVariable);
        m_oldHome = qgetenv(base::kProgramFolderVariable);
        qputenv(base::kProgramFolderVariable, m_dir.path().toLocal8Bit());
        // The settings are a global shared by the whole test process, so they are copied before
        // they are emptied.
        m_saved = ConnectionSettings;
        ConnectionSettings = ConnectionSettingsData();
    }
    void TearDown() override
    {
        // An unset variable must be unset again; writing back the empty old value would leave it
        // set.
        if (m_hadHome)
            qputenv(base::kProgramFolderVariable, m_oldHome);
        else
            qunsetenv(base::kProgramFolderVariable);
        ConnectionSettings = m_saved;
    }
    QString path() const { return m_dir.filePath(QStringLiteral("Client.dat")); }
    // The file object closes when the function returns, so the bytes are on disk before a test
    // loads them. A failed assertion here leaves only this helper, not the calling test.
    void writeBytes(const QByteArray &bytes)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A file whose payload is `text` (any number of pieces).
    void writePayload(const QString &text)
    {
        // The length stored in front counts GBK bytes, not characters, so the text is converted
        // first.
        const QByteArray payload = services::ToGbk(text);
        QByteArray block(4, '\0');
        qToLittleEndian<quint32>(quint32(payload.size()), block.data());
        block += payload;
        // DES works on blocks of 8 bytes. "srv$A^$sa$A^$pw" is 15 bytes, 19 with the length, so 5
        // zero bytes fill it up to 24. The outer remainder adds nothing when the size already
        // fits.
        block.append((8 - block.size() % 8) % 8, '\0');
        writeBytes(services::DesEcb(block, true));
    }
    static bool isEmpty(const ConnectionSettingsData &s)
    {
        return s.server.isEmpty() && s.loginName.isEmpty() && s.password.isEmpty()
            && s.databaseName.isEmpty();
    }

    QTemporaryDir m_dir;
    bool m_hadHome = false;
    QByteArray m_oldHome;
    ConnectionSettingsData m_saved;
};

TEST_F(ConnectionSettingsFile, LoadsFourPieces)
{
    QString error;
    // The pieces are stored by position: server, login name, password, database name.
    ASSERT_TRUE(WriteClientDat(path(), {"(local)", "管理员", "密码", "仓库"}, &error));
    LoadConnectionSettings();
    EXPECT_EQ(ConnectionSettings.server, QStringLiteral("(local)"));
    EXPECT_EQ(ConnectionSettings.loginName, QStringLiteral("管理员"));
    EXPECT_EQ(ConnectionSettings.password, QStringLiteral("密码"));
    EXPECT_EQ(ConnectionSettings.databaseName, QStringLiteral("仓库"));
    EXPECT_TRUE(BuildConnectionString().endsWith(QStringLiteral(";Integrated Security=SSPI")));
    EXPECT_TRUE(BuildConnectionString().contains(QStringLiteral("Initial Catalog=仓库;")));
}

TEST_F(ConnectionSettingsFile, MissingFileLeavesSettingsEmpty)
{
    LoadConnectionSettings();
    EXPECT_TRUE(isEmpty(ConnectionSettings));
}

TEST_F(ConnectionSettingsFile, ThreePiecesLeaveSettingsEmpty)
{
    writePayload(QStringLiteral("srv$A^$sa$A^$pw"));
    // The file itself must decode to three pieces; otherwise the empty settings could come from an
    // unreadable file and not from the count.
    ASSERT_EQ(services::ReadClientDat(path()).size(), 3);
    LoadConnectionSettings();
    EXPECT_TRUE(isEmpty(ConnectionSettings));
}

TEST_F(ConnectionSettingsFile, FivePiecesLeaveSettingsEmpty)
{
    writePayload(QStringLiteral("srv$A^$sa$A^$pw$A^$db$A^$more"));
    // Five readable pieces show that extra ones are not just cut off.
    ASSERT_EQ(services::ReadClientDat(path()).size(), 5);
    LoadConnectionSettings();
    EXPECT_TRUE(isEmpty(ConnectionSettings));
}

TEST_F(ConnectionSettingsFile, InvalidFilesLeaveSettingsEmpty)
{
    QString error;
    const QByteArray good = services::EncodeClientDat({"s", "l", "p", "d"}, &error);
    ASSERT_FALSE(good.isEmpty());
    // A length of 0 with 4 bytes behind it: the block size is right, only the length is refused.
    QByteArray zeroLength(4, '\0');
    zeroLength.append(4, 'x');
    QByteArray tooLong(4, '\0');
    // The length claims 5 bytes, but only 4 follow it in the 8-byte block.
    qToLittleEndian<quint32>(5u, tooLong.data());
    tooLong.append(4, 'x');
    QByteArray tooShort(4, '\0');
    // With L = 4 the data would fit in 8 bytes, so 16 bytes carry a whole block too many: 16 >= 4
    // + 12.
    qToLittleEndian<quint32>(4u, tooShort.data());
    tooShort.append(12, 'x');
    const std::vector<std::pair<const char *, QByteArray>> files = {
        {"not a multiple of 8", good.left(good.size() - 1)},
        {"L = 0", services::DesEcb(zeroLength, true)},
        {"L > n - 4", services::DesEcb(tooLong, true)},
        {"n >= L + 12", services::DesEcb(tooShort, true)},
        {"empty file", QByteArray()},
    };
    for (const auto &[name, bytes] : files) {
        SCOPED_TRACE(name);
        writeBytes(bytes);
        // Reset for each file, so a file that was accepted by mistake fails its own case and not
        // the ones after it.
        ConnectionSettings = ConnectionSettingsData();
        LoadConnectionSettings();
        EXPECT_TRUE(isEmpty(ConnectionSettings));
    }
}

TEST_F(ConnectionSettingsFile, BadFileLeavesEarlierSettingsAsTheyWere)
{
    // Values set beforehand make "left alone" differ from "cleared", which the tests starting from
    // empty settings cannot tell apart.
    ConnectionSettings = ConnectionSettingsData{"a", "b", "c", "d"};
    writePayload(QStringLiteral("x$A^$y$A^$z"));
    LoadConnectionSettings();
    EXPECT_EQ(ConnectionSettings.server, QStringLiteral("a"));
    EXPECT_EQ(ConnectionSettings.databaseName, QStringLiteral("d"));
}

TEST_F(ConnectionSettingsFile, EmptyPiecesCount)
{
    // Four pieces, three of them empty: a valid file.
    writePayload(QStringLiteral("$A^$$A^$$A^$db"));
    LoadConnectionSettings();
    EXPECT_TRUE(ConnectionSettings.server.isEmpty());
    EXPECT_EQ(ConnectionSettings.databaseName, QStringLiteral("db"));
    // The empty server piece is then treated as a local server.
    EXPECT_TRUE(BuildConnectionString().contains(QStringLiteral("Data Source=127.0.0.1;")));
}
