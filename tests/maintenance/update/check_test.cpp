// The update list and the file check: versions, which entries are examined,
// where their files live, the second server, refused lists and "ver.up".

#include "maintenance/updatelist.h"
#include "tests/maintenance/update/testhttpserver.h"
#include "tests/maintenance/update/updatetest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using updatetest::Md5;
using updatetest::ListXml;
using updatetest::ReadAll;
using updatetest::Route;
using updatetest::ScopedUpdateFolders;
using updatetest::TestHttpServer;
using updatetest::WriteFile;

namespace {

// A version counts as the number at the start of its text: "3.1.2" gives 3.1, " 2.5 beta" gives
// 2.5, and text without a leading number gives 0. Full-width digits and points are read like the
// ordinary ones.
TEST(UpdateVersions, NumberAtTheStart)
{
    const std::pair<const char *, double> cases[] = {
        {"3.1", 3.1},   {"3.1.2", 3.1}, {"３．２", 3.2}, {" 2.5 beta", 2.5},
        {"text", 0.0},  {"", 0.0},      {"12", 12.0},   {".5", 0.5},
    };
    for (const auto &[text, number] : cases)
        EXPECT_DOUBLE_EQ(VersionNumber(QString::fromUtf8(text)), number) << text;

    // Two versions are in full-width characters, and the separators are one full-width and one
    // ordinary comma, so both kinds must split the list.
    const QByteArray list = ListXml(QStringLiteral("３．２，３．１,3.0"), {});
    EXPECT_EQ(FilterNewerVersions(list, 0.0), (QStringList{"3.2", "3.1", "3.0"}));
    // The comparison is strict: with 3.1 installed, 3.1 itself drops out along with 3.0. The
    // versions that stay keep the order of the list and come back in half-width form.
    EXPECT_EQ(FilterNewerVersions(list, 3.1), QStringList{"3.2"});
    EXPECT_TRUE(FilterNewerVersions(list, 3.2).isEmpty());
    EXPECT_EQ(FirstListedVersion(list), QStringLiteral("3.2")) << "half-width forms";
    // Text that is not XML and XML without a version both give "0", so the caller gets a number in
    // either case.
    EXPECT_EQ(FirstListedVersion("not xml"), QStringLiteral("0"));
    EXPECT_EQ(FirstListedVersion("<u><Files/></u>"), QStringLiteral("0"));
}

// The flag decides between two roots on the local side: "1" means the program folder, while "0"
// and an empty flag mean the install directory. The url is added below that root with its
// backslashes turned into slashes.
TEST(UpdatePaths, FolderAndFlag)
{
    ScopedUpdateFolders folders;
    const QString install = folders.install();
    const QString program = folders.program();
    struct Case {
        const char *url;
        const char *flag;
        QString target;
        const char *address;
    } cases[] = {
        {"\\", "1", program + "/a.dll", "a.dll"},
        {"\\", "0", install + "/a.dll", "a.dll"},
        {"\\", "", install + "/a.dll", "a.dll"},
        {"\\Reports\\", "0", install + "/Reports/a.dll", "Reports/a.dll"},
        {"\\x y\\报表\\", "1", program + "/x y/报表/a.dll", "x%20y/%E6%8A%A5%E8%A1%A8/a.dll"},
    };
    for (const Case &c : cases) {
        UpdateFileEntry e;
        e.name = QStringLiteral("a.dll");
        e.url = QString::fromUtf8(c.url);
        e.flag = QString::fromUtf8(c.flag);
        EXPECT_EQ(UpdateTargetPath(e, install), c.target) << c.url << " " << c.flag;
        // The address on the server depends on url and name but not on the flag. Blanks and
        // Chinese characters are percent-encoded as UTF-8, while the slashes between folders stay
        // as they are: "\x y\报表\" becomes "x%20y/%E6%8A%A5%E8%A1%A8/".
        EXPECT_EQ(UpdateFileUrl(QStringLiteral("http://h/update/qvzt/"), e),
                  QStringLiteral("http://h/update/qvzt/") + QString::fromUtf8(c.address));
    }
}

// Gives each test its own HTTP server and its own pair of install and program folders. A test
// writes local files, serves a list, runs the check with Settings() and then looks at the result
// and at "ver.up". GoogleTest builds a new fixture object for every test, so routes and folders do
// not carry over between tests, though they do between the cases of a loop.
class UpdateCheck : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // server that did not start.
    void SetUp() override { ASSERT_TRUE(server.ok()); }

    // An empty secondary path leaves the second address empty, which stands for no second server,
    // instead of turning it into an address on the test server.
    UpdateSettingsRecord Settings(const QByteArray &primary = "/p/", const QByteArray &secondary = {}) const
    {
        UpdateSettingsRecord s;
        s.productTitle = QStringLiteral("Quorvel仓库管理系统");
        s.installDirectory = folders.install();
        s.primaryBaseUrl = server.Url(primary);
        s.secondaryBaseUrl = secondary.isEmpty() ? QString() : server.Url(secondary);
        return s;
    }
    // The base must end with a slash, because the file name is appended to it directly. Serving
    // again under the same base sets the route anew, which the loops below use to change the list
    // from case to case.
    void ServeList(const QByteArray &list, const QByteArray &base = "/p/")
    {
        Route r;
        r.body = list;
        server.SetRoute(base + "UpdateList.xml", r);
    }
    QString VerUp() const { return QString::fromUtf8(ReadAll(folders.install() + "/ver.up")); }
    // Keeps the order of the result, so comparisons with a list of names check the order as well.
    QStringList Names(const UpdateCheckResult &r) const
    {
        QStringList names;
        for (const UpdateFileEntry &e : r.files)
            names << e.name;
        return names;
    }

    TestHttpServer server;
    ScopedUpdateFolders folders;
};

// The MD5 is taken from the content given here, which stands for the server's file. Whether an
// entry counts as changed therefore depends on what the test wrote locally: "old" on disk against
// "new" here differs. The initialiser is positional and has to follow the field order name, url,
// md5, flag, ver.
UpdateFileEntry Entry(const char *name, const char *url, const QByteArray &content, const char *ver,
                      const char *flag = "0")
{
    return {QString::fromUtf8(name), QString::fromUtf8(url), Md5(content), QString::fromUtf8(flag),
            QString::fromUtf8(ver)};
}

// The local file is different in every case, so the installed version alone decides the outcome.
// No "ver.up" and one with plain text both act as version 0, and "3.1.2" counts as 3.1, which is
// below 3.2.
TEST_F(UpdateCheck, InstalledVersionDecidesWhatIsExamined)
{
    // One entry of version 3.2 whose local file differs from the server's.
    struct Case {
        const char *name;
        const char *verUp; // nullptr: no "ver.up"
        const char *versions;
        bool listed;
    } cases[] = {
        {"no ver.up", nullptr, "3.2", true},
        {"equal", "3.2", "3.2", false},
        {"greater", "3.3", "3.2", false},
        {"3.1.2 reads 3.1", "3.1.2", "3.2", true},
        {"full-width list", "3.1", "３．２，３．１", true},
        {"text reads 0", "text", "3.2", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The folders are shared by all cases, and a check that finds nothing to update writes
        // "ver.up" itself, so the file of the previous case has to go first.
        QFile::remove(folders.install() + "/ver.up");
        if (c.verUp)
            ASSERT_TRUE(WriteFile(folders.install() + "/ver.up", c.verUp));
        ASSERT_TRUE(WriteFile(folders.install() + "/a.dll", "old"));
        ServeList(ListXml(QString::fromUtf8(c.versions), {Entry("a.dll", "\\", "new", "3.2")}));
        const UpdateCheckResult r = RunUpdateCheck(Settings());
        EXPECT_EQ(r.outcome, c.listed ? UpdateCheckOutcome::FilesListed : UpdateCheckOutcome::UpToDate);
        EXPECT_EQ(Names(r), c.listed ? QStringList{"a.dll"} : QStringList());
        // In the "greater" case this means that "ver.up" goes from 3.3 down to 3.2: the first
        // listed version is written even when it is lower than the installed one.
        if (!c.listed)
            EXPECT_EQ(VerUp(), QStringLiteral("3.2")) << "nothing to update: the first listed version";
    }
}

// Each of the four entries shows one rule. old.dll differs from the server's file and would be
// listed if it were examined, so its absence shows that the version is checked first. same.dll is
// examined but equal, and changed.dll and new.grf remain.
TEST_F(UpdateCheck, ListsChangedAndMissingFilesAboveTheInstalledVersion)
{
    ASSERT_TRUE(WriteFile(folders.install() + "/ver.up", "3.1"));
    ASSERT_TRUE(WriteFile(folders.install() + "/old.dll", "local"));
    ASSERT_TRUE(WriteFile(folders.install() + "/same.dll", "same content"));
    ASSERT_TRUE(WriteFile(folders.install() + "/changed.dll", "local"));
    // Md5() is turned to capitals here, so the entry passes as equal only if the comparison
    // ignores case.
    UpdateFileEntry upper = Entry("same.dll", "\\", "same content", "3.2");
    upper.md5 = upper.md5.toUpper();
    ServeList(ListXml(QStringLiteral("3.2,3.1"),
                      {
                          Entry("old.dll", "\\", "server", "3.1"), // not above 3.1: never examined
                          upper,                                   // equal content, MD5 in capitals
                          Entry("changed.dll", "\\", "server", "3.2"),
                          Entry("new.grf", "\\Reports\\季度\\", "server", "3.2"), // missing, two folders
                      }));
    const UpdateCheckResult r = RunUpdateCheck(Settings());
    ASSERT_EQ(r.outcome, UpdateCheckOutcome::FilesListed);
    EXPECT_EQ(Names(r), (QStringList{"changed.dll", "new.grf"}));
    EXPECT_EQ(r.files[1].url, QStringLiteral("\\Reports\\季度\\"));
    EXPECT_TRUE(QDir(folders.install() + "/Reports/季度").exists()) << "the folder of a missing file is made";
    EXPECT_EQ(VerUp(), QStringLiteral("3.1")) << "ver.up changes only when nothing needs updating";
    EXPECT_EQ(r.baseUrl, server.Url("/p/"));
}

TEST_F(UpdateCheck, FlagOnePointsAtTheProgramFolder)
{
    // Install directory and program folder differ; each file is right in one
    // of them only.
    ASSERT_TRUE(WriteFile(folders.program() + "/p.dll", "p-content"));
    ASSERT_TRUE(WriteFile(folders.install() + "/i.dll", "i-content"));
    ServeList(ListXml(QStringLiteral("3.2"),
                      {
                          Entry("p.dll", "\\", "p-content", "3.2", "1"), // equal in the program folder
                          Entry("i.dll", "\\", "i-content", "3.2", "1"), // missing in the program folder
                          Entry("p.dll", "\\", "p-content", "3.2", "2"), // missing in the install directory
                          Entry("i.dll", "\\", "i-content", "3.2", "0"), // equal in the install directory
                      }));
    const UpdateCheckResult r = RunUpdateCheck(Settings());
    ASSERT_EQ(r.outcome, UpdateCheckOutcome::FilesListed);
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(r.files.size(), 2u);
    EXPECT_EQ(r.files[0].name, QStringLiteral("i.dll"));
    EXPECT_EQ(r.files[0].flag, QStringLiteral("1"));
    EXPECT_EQ(r.files[1].name, QStringLiteral("p.dll"));
    EXPECT_EQ(r.files[1].flag, QStringLiteral("2"));
}

// Goes through four states of the servers in turn: the first answers 404, the first breaks off,
// neither delivers a list, and no first address is set. Each step builds on the routes left by the
// one before.
TEST_F(UpdateCheck, SecondServerWhenTheFirstFails)
{
    ASSERT_TRUE(WriteFile(folders.install() + "/a.dll", "old"));
    const QByteArray list = ListXml(QStringLiteral("3.2"), {Entry("a.dll", "\\", "new", "3.2")});
    Route broken;
    broken.status = 404;
    server.SetRoute("/p/UpdateList.xml", broken);
    ServeList(list, "/s/");
    UpdateCheckResult r = RunUpdateCheck(Settings("/p/", "/s/"));
    EXPECT_EQ(r.outcome, UpdateCheckOutcome::FilesListed);
    EXPECT_EQ(r.baseUrl, server.Url("/s/")) << "the files come from the server that answered";

    // A first server that breaks off midway: the second one's list is not
    // appended to the first one's bytes.
    Route partial;
    // The route has the right list but drops the connection after 40 bytes. If those bytes stayed
    // in front of the second server's list, the result would no longer be valid XML and the
    // outcome could not be FilesListed.
    partial.body = list;
    partial.dropAfter = 40;
    partial.dropTimes = 100;
    server.SetRoute("/p/UpdateList.xml", partial);
    r = RunUpdateCheck(Settings("/p/", "/s/"));
    EXPECT_EQ(r.outcome, UpdateCheckOutcome::FilesListed);
    EXPECT_EQ(r.baseUrl, server.Url("/s/"));

    // The first route still breaks off at this point, so removing the second one leaves no server
    // with a whole list.
    server.RemoveRoute("/s/UpdateList.xml");
    r = RunUpdateCheck(Settings("/p/", "/s/"));
    EXPECT_EQ(r.outcome, UpdateCheckOutcome::NoList) << "both down";

    // No first server configured: nothing is asked at all.
    ServeList(list, "/s/");
    // The second server is serving again before the requests are counted, so a check that fell
    // back to it would show up as a higher count. An empty first address ends the check even
    // though the second is set.
    const size_t asked = server.Requests().size();
    UpdateSettingsRecord none = Settings("/p/", "/s/");
    none.primaryBaseUrl.clear();
    EXPECT_EQ(RunUpdateCheck(none).outcome, UpdateCheckOutcome::NoList);
    EXPECT_EQ(server.Requests().size(), asked);
    EXPECT_TRUE(folders.TemporaryFiles().isEmpty()) << "the list files are removed";
}

// One bad entry is enough to refuse the list: no files are reported, no versions are taken from it
// and the disk stays as it was. Apart from the text that is not XML, each case takes a well-formed
// entry and spoils one attribute.
TEST_F(UpdateCheck, DamagedListsAreRefusedWhole)
{
    // A well-formed MD5 for the cases that test something else, so that they are not refused
    // because of the checksum.
    const QByteArray md5 = Md5("x").toLatin1();
    const std::pair<const char *, QByteArray> cases[] = {
        {"not XML", "<html><body>error 500"},
        {"no Name", "<u><version><ver>9</ver></version><Files><F url=\"\\a\\\" MD5=\"" + md5
                        + "\" ver=\"9\"/></Files></u>"},
        {"no url", "<u><version><ver>9</ver></version><Files><F Name=\"n\" MD5=\"" + md5
                       + "\" ver=\"9\"/></Files></u>"},
        {"no MD5", "<u><version><ver>9</ver></version><Files><F Name=\"n\" url=\"\\a\\\" ver=\"9\"/></Files></u>"},
        {"no ver", "<u><version><ver>9</ver></version><Files><F Name=\"n\" url=\"\\a\\\" MD5=\"" + md5
                       + "\"/></Files></u>"},
        {"short MD5", "<u><version><ver>9</ver></version><Files><F Name=\"n\" url=\"\\a\\\" MD5=\"abc\" "
                      "ver=\"9\"/></Files></u>"},
        {".. in url", "<u><version><ver>9</ver></version><Files><F Name=\"n\" url=\"\\..\\..\\escape\\\" MD5=\""
                          + md5 + "\" ver=\"9\"/></Files></u>"},
        {"./.. in url", "<u><version><ver>9</ver></version><Files><F Name=\"n\" url=\"\\a/..\\..\\\" MD5=\""
                            + md5 + "\" ver=\"9\"/></Files></u>"},
        {"url without \\", "<u><version><ver>9</ver></version><Files><F Name=\"n\" url=\"/tmp/\" MD5=\"" + md5
                               + "\" ver=\"9\"/></Files></u>"},
        {"/ in Name", "<u><version><ver>9</ver></version><Files><F Name=\"../../n\" url=\"\\a\\\" MD5=\"" + md5
                          + "\" ver=\"9\"/></Files></u>"},
    };
    for (const auto &[name, list] : cases) {
        SCOPED_TRACE(name);
        // Version 1.0 is below the 9 in the lists, so an accepted entry would be examined. Its
        // file is missing, which would put it in the result and create its folder; the checks
        // below would notice both.
        ASSERT_TRUE(WriteFile(folders.install() + "/ver.up", "1.0"));
        ServeList(list);
        EXPECT_FALSE(ParseUpdateList(list).ok);
        // With 0 as the installed version the 9 would pass the filter, so the empty result comes
        // from refusing the list and not from comparing versions.
        EXPECT_TRUE(FilterNewerVersions(list, 0).isEmpty());
        const UpdateCheckResult r = RunUpdateCheck(Settings());
        EXPECT_EQ(r.outcome, UpdateCheckOutcome::Damaged);
        EXPECT_TRUE(r.files.empty());
        EXPECT_EQ(VerUp(), QStringLiteral("1.0")) << "ver.up is untouched";
        EXPECT_EQ(folders.Contents(), QStringList{"install/ver.up"}) << "nothing created anywhere";
    }
}

// Also shows that the tag name of an entry does not matter: F and G are both read as files.
TEST_F(UpdateCheck, EveryElementStartsAFreshEntry)
{
    // The second element has no Flag: it does not take the first one's "1".
    ASSERT_TRUE(WriteFile(folders.install() + "/b.dll", "b"));
    const QByteArray list = "<u><version><ver>3.2</ver></version><Files>"
                            "<F Name=\"a.dll\" url=\"\\\" MD5=\"" + Md5("a").toLatin1() + "\" Flag=\"1\" ver=\"3.2\"/>"
                            "<G Name=\"b.dll\" url=\"\\\" MD5=\"" + Md5("b").toLatin1() + "\" ver=\"3.2\"/>"
                            "</Files></u>";
    const UpdateList parsed = ParseUpdateList(list);
    ASSERT_TRUE(parsed.ok) << parsed.problem.toStdString();
    ASSERT_EQ(parsed.files.size(), 2u);
    // Qt treats a null and an empty QString as equal, so this holds for either form of "no flag".
    EXPECT_EQ(parsed.files[1].flag, QString());
    ServeList(list);
    // There is no "ver.up", so both entries are examined. a.dll has flag "1" and is missing in the
    // program folder, so it is listed. If b.dll had taken over that flag, it would be looked for
    // there too and would be listed as missing.
    const UpdateCheckResult r = RunUpdateCheck(Settings());
    EXPECT_EQ(Names(r), QStringList{"a.dll"}) << "b.dll is equal in the install directory";
}

} // namespace
