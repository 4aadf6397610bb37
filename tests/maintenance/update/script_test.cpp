// The replacement script, run with /bin/sh on a temporary install: files
// staged by a real download run are swapped in all together or not at all.

#include "components/ui/process.h"
#include "maintenance/updaterun.h"
#include "tests/maintenance/update/testhttpserver.h"
#include "tests/maintenance/update/updatetest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

using updatetest::Md5;
using updatetest::Payload;
using updatetest::ReadAll;
using updatetest::Route;
using updatetest::ScopedUpdateFolders;
using updatetest::TestHttpServer;
using updatetest::WriteFile;

namespace {

// The file's mode bits as chmod writes them.
unsigned Mode(const QString &path)
{
    // 07777 cuts off the file type bits that stat puts in the same field. A failed stat gives 0,
    // which equals none of the modes the tests expect, so a missing file fails the comparison.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

// The tests go through the same chain: Serve sets a route and gives the list entry, Stage
// downloads the entries, WriteScript turns the pending list into a script and Run executes it. The
// target files can be changed between staging and running to provoke a failure.
class ReplaceScript : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.ok()); }

    // Serves `content` for a listed file and returns its entry.
    UpdateFileEntry Serve(const QString &url, const QString &name, const QByteArray &content)
    {
        // The digest is taken from the served content itself, so the entry matches what the
        // download run receives.
        UpdateFileEntry e{name, url, Md5(content), QStringLiteral("0"), QStringLiteral("3.2")};
        Route r;
        r.body = content;
        // The route key is built by the same function that makes the file addresses, with "/" as
        // the base; this matches the server.Url("/") that Stage passes on.
        server.SetRoute(UpdateFileUrl(QStringLiteral("/"), e).toUtf8(), r);
        return e;
    }
    // Stages the entries through a download run; every one must arrive.
    std::vector<PendingReplacement> Stage(const std::vector<UpdateFileEntry> &entries)
    {
        const UpdateRunResult r = RunUpdateDownloads(server.Url("/"), folders.install(), entries);
        EXPECT_TRUE(r.complete);
        return r.pending;
    }
    // Writes the script into the temporary folder and runs it (no process to
    // wait for unless `pid` is given); true when it ended with 0.
    QString WriteScript(const std::vector<PendingReplacement> &pending)
    {
        const QString path = folders.temporary() + QStringLiteral("/replace.sh");
        EXPECT_TRUE(WriteFile(path, ReplaceScriptText(pending).toUtf8()));
        return path;
    }
    int Run(const QString &script, const QString &pid = QString())
    {
        // Blocks until the shell has ended and returns its exit code, so the files can be checked
        // right after. A shell that cannot be started gives a negative value, which no test takes
        // for success.
        return QProcess::execute(QStringLiteral("/bin/sh"), {script, pid});
    }
    // Leftovers of a swap anywhere below the root.
    QStringList Leftovers() const
    {
        // The list must be empty after a finished swap and after one that was undone, so both
        // kinds of test end with it.
        QStringList found;
        for (const QString &f : folders.Contents())
            if (f.endsWith(QLatin1String(".Uptemp")) || f.endsWith(QLatin1String(".Upold")))
                found << f;
        return found;
    }

    TestHttpServer server;
    ScopedUpdateFolders folders;
};

TEST_F(ReplaceScript, ReplacesEveryFileAndKeepsModeBits)
{
    const QString dir = folders.install();
    ASSERT_TRUE(WriteFile(dir + "/tool.sh", "old tool"));
    // These flags make 0750, an unusual mode on purpose: a script that gave the new file a default
    // mode would not hit it by chance.
    ASSERT_TRUE(QFile::setPermissions(dir + "/tool.sh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                            | QFile::ReadGroup | QFile::ExeGroup));
    ASSERT_TRUE(WriteFile(dir + "/secret.dat", "old secret"));
    ASSERT_TRUE(QFile::setPermissions(dir + "/secret.dat", QFile::ReadOwner | QFile::WriteOwner));
    // The entry named like the running program has no old file in the install folder to take a
    // mode from, so the 0755 checked below comes from the name alone; the other new file gets
    // 0644.
    const QString own = QFileInfo(ui::OwnProgramFile()).fileName();
    // Two files with an old version and different modes, one new file in a subfolder, and the
    // program's own file.
    const std::vector<UpdateFileEntry> entries = {
        Serve("\\", "tool.sh", "new tool"),
        Serve("\\", "secret.dat", "new secret"),
        Serve("\\Reports\\", "mx.grf", "new report"),
        Serve("\\", own, "new program"),
    };
    const auto pending = Stage(entries);
    ASSERT_EQ(pending.size(), 4u);
    EXPECT_EQ(ReadAll(dir + "/tool.sh"), "old tool") << "nothing is replaced before the script runs";

    const QString script = WriteScript(pending);
    EXPECT_EQ(Run(script), 0);
    EXPECT_EQ(ReadAll(dir + "/tool.sh"), "new tool");
    EXPECT_EQ(ReadAll(dir + "/secret.dat"), "new secret");
    EXPECT_EQ(ReadAll(dir + "/Reports/mx.grf"), "new report");
    EXPECT_EQ(ReadAll(dir + "/" + own), "new program");
    EXPECT_EQ(Mode(dir + "/tool.sh"), 0750);
    EXPECT_EQ(Mode(dir + "/secret.dat"), 0600);
    EXPECT_EQ(Mode(dir + "/Reports/mx.grf"), 0644) << "a new file";
    EXPECT_EQ(Mode(dir + "/" + own), 0755) << "the program's own file";
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(script)) << "the script removes itself";
}

TEST_F(ReplaceScript, AFailedSwapPutsEverythingBack)
{
    const QString dir = folders.install();
    ASSERT_TRUE(WriteFile(dir + "/a.dll", "old a"));
    ASSERT_TRUE(WriteFile(dir + "/c.dll", "old c"));
    // The entry that fails has others on both sides, with and without an old file, so the undo has
    // to restore old files and remove a new one.
    const auto pending = Stage({
        Serve("\\", "a.dll", "new a"),
        Serve("\\", "new.dll", "new file"), // no old file: removed again
        Serve("\\", "b.dll", "new b"),      // its target becomes a folder below
        Serve("\\", "c.dll", "new c"),
    });
    ASSERT_EQ(pending.size(), 4u);
    // Made after staging, so the download run succeeds and only the swap meets the folder where
    // b.dll should go. The file inside shows that the folder is left as it was.
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("b.dll")));
    ASSERT_TRUE(WriteFile(dir + "/b.dll/inside", "kept"));

    // The script ends with 0 even though the swap was undone. The exit code does not tell whether
    // files were replaced; only their contents do.
    EXPECT_EQ(Run(WriteScript(pending)), 0);
    EXPECT_EQ(ReadAll(dir + "/a.dll"), "old a");
    EXPECT_EQ(ReadAll(dir + "/c.dll"), "old c");
    EXPECT_FALSE(QFile::exists(dir + "/new.dll"));
    EXPECT_EQ(ReadAll(dir + "/b.dll/inside"), "kept");
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
}

TEST_F(ReplaceScript, AMissingStagedFileMeansNoSwapAtAll)
{
    const QString dir = folders.install();
    ASSERT_TRUE(WriteFile(dir + "/a.dll", "old a"));
    ASSERT_TRUE(WriteFile(dir + "/b.dll", "old b"));
    const auto pending = Stage({Serve("\\", "a.dll", "new a"), Serve("\\", "b.dll", "new b")});
    ASSERT_EQ(pending.size(), 2u);
    // The staged copy of the other file is still there, yet it must not be used alone: a mix of
    // old and new files would be a half-done update. It has to be cleaned up as well.
    ASSERT_TRUE(QFile::remove(pending[1].staged));
    EXPECT_EQ(Run(WriteScript(pending)), 0);
    EXPECT_EQ(ReadAll(dir + "/a.dll"), "old a");
    EXPECT_EQ(ReadAll(dir + "/b.dll"), "old b");
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(ReplaceScript, AFileListedTwiceIsSwappedInOnce)
{
    const QString dir = folders.install();
    ASSERT_TRUE(WriteFile(dir + "/a.dll", "old a"));
    const UpdateFileEntry e = Serve("\\", "a.dll", "new a");
    // The repeated entry is not next to its first listing, so comparing neighbours would not find
    // it. Three entries give two replacements, and the run still counts as complete.
    const auto pending = Stage({e, Serve("\\", "b.dll", "new b"), e});
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(Run(WriteScript(pending)), 0);
    EXPECT_EQ(ReadAll(dir + "/a.dll"), "new a");
    EXPECT_EQ(ReadAll(dir + "/b.dll"), "new b");
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(ReplaceScript, PathsWithSpacesQuotesAndChinese)
{
    // The apostrophe is the hard part: it would end a single-quoted shell word in the script
    // unless it is escaped.
    const QString folder = QStringLiteral("\\my app's 文件夹\\");
    const QString name = QStringLiteral("报 表's.grf");
    const QString target = folders.install() + QStringLiteral("/my app's 文件夹/") + name;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
    ASSERT_TRUE(WriteFile(target, "old"));
    // The content is full of shell syntax. The script may only move it as a file; if any of it
    // were run, touch would leave a file named pwned.
    const auto pending = Stage({Serve(folder, name, "new $(touch pwned) `x` \"q\"")});
    ASSERT_EQ(pending.size(), 1u);
    // The backslashes of the listed folder have become slashes below the install folder.
    EXPECT_EQ(pending[0].target, target);
    EXPECT_EQ(Run(WriteScript(pending)), 0);
    EXPECT_EQ(ReadAll(target), "new $(touch pwned) `x` \"q\"");
    EXPECT_TRUE(Leftovers().isEmpty());
    // The shell inherits the working folder of the test, so that is where a command that was run
    // by mistake would leave its file.
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/pwned"));
}

TEST_F(ReplaceScript, WaitsForTheProgramToEnd)
{
    const QString dir = folders.install();
    ASSERT_TRUE(WriteFile(dir + "/a.dll", "old a"));
    const auto pending = Stage({Serve("\\", "a.dll", "new a")});
    ASSERT_EQ(pending.size(), 1u);

    // The program runs until the test ends it.
    QProcess program;
    // Ten minutes is longer than the waits below need, so the program does not end by itself while
    // the script is being watched.
    program.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(program.waitForStarted());
    // The script, traced (sh -x): its steps show what it has done so far.
    QProcess script;
    // The shell writes its trace to standard error; merged, it arrives through readAll. Has to be
    // set before the start.
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-x"), WriteScript(pending), QString::number(program.processId())});
    ASSERT_TRUE(script.waitForStarted());
    // Two pauses: it has found the program running twice, a pause apart.
    QByteArray trace;
    const QDeadlineTimer ceiling(120000); // a safety net: the steps come long before
    // The count runs over all text so far, since a read may end in the middle of a line. The loop
    // also stops when the script ends early, so a script that does not wait fails the test instead
    // of hanging it.
    while (trace.count("sleep 0.2") < 2 && script.state() == QProcess::Running && !ceiling.hasExpired()) {
        script.waitForReadyRead(1000);
        trace += script.readAll();
    }
    ASSERT_GE(trace.count("sleep 0.2"), 2) << trace.constData();
    EXPECT_EQ(ReadAll(dir + "/a.dll"), "old a") << "replaced while the program still ran";
    EXPECT_TRUE(QFile::exists(pending[0].staged));

    // The program ends: the script swaps the file in and ends too.
    program.kill();
    // Waiting also collects the ended child. On Unix its process id exists until that happens, and
    // this id is what the script was given to watch.
    ASSERT_TRUE(program.waitForFinished(120000));
    ASSERT_TRUE(script.waitForFinished(120000)) << trace.constData();
    EXPECT_EQ(script.exitCode(), 0) << QByteArray(trace + script.readAll()).constData();
    EXPECT_EQ(ReadAll(dir + "/a.dll"), "new a");
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(ReplaceScript, WrittenAndStartedForTheProgram)
{
    // Takes note of the process starts, so the test can check the program and arguments handed
    // over.
    ui::ProcessRecorder starts;
    EXPECT_TRUE(WriteReplaceScript({}, 42).isEmpty()) << "nothing pending, nothing written";
    EXPECT_TRUE(starts.Starts().empty());

    // Built by hand: neither the target nor the staged file exists, as only the script's text,
    // mode and start are checked here.
    const PendingReplacement p{folders.install() + QStringLiteral("/报表.grf"),
                               folders.install() + QStringLiteral("/报表.grf.Uptemp"), QStringLiteral("报表.grf")};
    const QString path = WriteReplaceScript({p}, 4242);
    ASSERT_FALSE(path.isEmpty());
    const QFileInfo info(path);
    EXPECT_EQ(info.absolutePath(), QFileInfo(folders.temporary()).absoluteFilePath());
    EXPECT_TRUE(info.fileName().startsWith(QLatin1String("vedarud-update-")));
    EXPECT_TRUE(info.fileName().endsWith(QLatin1String(".sh")));
    // Owner only: no other user can read or change the script between writing and running it.
    EXPECT_EQ(Mode(path), 0700);
    EXPECT_TRUE(QString::fromUtf8(ReadAll(path)).contains(QStringLiteral("'") + p.target + QStringLiteral("'")));
    ASSERT_EQ(starts.Starts().size(), 1u);
    EXPECT_EQ(starts.Starts()[0].program, QStringLiteral("/bin/sh"));
    // The script comes first and the process id second, the same order Run uses, so the id is the
    // script's first argument.
    EXPECT_EQ(starts.Starts()[0].arguments, (QStringList{path, QStringLiteral("4242")}));

    // A script that cannot be started is not left behind.
    ui::ProcessRecorder failing(false);
    const QString none = WriteReplaceScript({p}, 4242);
    EXPECT_TRUE(none.isEmpty());
    // Only the script of the first call remains; the second one was written, failed to start and
    // was removed again.
    EXPECT_EQ(folders.TemporaryFiles(), QStringList{info.fileName()});
}

} // namespace
