// Starting other programs and the screen lock.

#include "components/ui/process.h"
#include "services/openers.h"
#include "services/plugins.h"
#include "tests/shell/warehousemain/warehousetest.h"
#include "tests/support/waituntil.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace warehousetest;

namespace {

// Puts PATH on one folder while it lives.
class PathOnly {
public:
    // PATH belongs to the whole process, so the change is seen by all code that runs while the
    // object lives. The old value is read in the initialiser, before the body overwrites it.
    explicit PathOnly(const QString &folder) : m_old(qgetenv("PATH")) { qputenv("PATH", folder.toLocal8Bit()); }
    ~PathOnly() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

// A failed ASSERT leaves only this helper, not the test that called it; the test then goes on and
// fails at its own checks.
void MakeExecutable(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

TEST(Process, CalculatorAndTextEditorComeFromPathOrNothing)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    ui::ProcessRecorder starts;
    {
        // The inner scope gives PATH back before the results are examined. Both passes use the
        // same folder, first empty and then with the two tools, so a lookup that remembered its
        // first answer would fail the second pass.
        PathOnly path(bin.path());
        StartCalculator();
        StartTextEditor();
        EXPECT_TRUE(starts.Starts().empty()) << "nothing installed: nothing started, nothing shown";

        MakeExecutable(bin.filePath(QStringLiteral("galculator")));
        MakeExecutable(bin.filePath(QStringLiteral("mousepad")));
        StartCalculator();
        StartTextEditor();
    }
    // Exactly two starts also proves that the first pass added none. Their order follows the
    // calls: calculator, then editor.
    ASSERT_EQ(starts.Starts().size(), 2u);
    EXPECT_EQ(starts.Starts()[0].program, bin.filePath(QStringLiteral("galculator")));
    EXPECT_EQ(starts.Starts()[1].program, bin.filePath(QStringLiteral("mousepad")));
}

// No ProcessRecorder is alive here, so the script really runs as a separate process.
TEST(Process, RealDetachedStartAndFailure)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString marker = bin.filePath(QStringLiteral("started.txt"));
    const QString script = bin.filePath(QStringLiteral("tool"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("#!/bin/sh\necho \"$VEDARUD_PROCESS_TEST\" > '%1'\n").arg(marker).toLocal8Bit());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Set before the start, because a child process receives its environment when it is created.
    // The script writes the value into the marker file, which shows that it was inherited.
    qputenv("VEDARUD_PROCESS_TEST", "same environment");

    EXPECT_TRUE(ui::StartDetachedProgram(script));
    // The tool runs on its own: wait until it has written its line, not only
    // created the file (a loaded machine may take a while).
    EXPECT_TRUE(testsupport::WaitUntil([&] { return QFileInfo(marker).size() > 0; }));
    QFile result(marker);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    // trimmed() drops the newline that echo adds.
    EXPECT_EQ(result.readAll().trimmed(), QByteArray("same environment"));
    EXPECT_FALSE(ui::StartDetachedProgram(bin.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(ui::StartDetachedProgram(QString()));
}

TEST(Process, LockScreenCallsSysLockOrStaysSilent)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    ui::DialogRecorder boxes;
    // The module is looked up under this fixed name, so each stage below copies a different
    // library to the same path.
    const QString module = PluginModulePath(QStringLiteral("Lockdll.dll"));
    const QString calls = f.database().folder() + QStringLiteral("/lock-calls.txt");

    LockScreen(); // no module
    EXPECT_FALSE(QFile::exists(calls));

    ASSERT_TRUE(QFile::copy(QStringLiteral(NO_ENTRY_LOCK_MODULE), module));
    LockScreen(); // no export SysLock
    EXPECT_FALSE(QFile::exists(calls));
    // QFile::copy does not overwrite an existing file, so without this removal the next copy would
    // fail.
    QFile::remove(module);

    ASSERT_TRUE(QFile::copy(QStringLiteral(LOCK_MODULE), module));
    LockScreen();
    QFile file(calls);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The module appends one line per call, so a single line means one call in all three stages
    // together.
    EXPECT_EQ(file.readAll(), QByteArray("locked\n"));
    EXPECT_TRUE(boxes.Messages().empty()) << "the screen lock never shows a message";
}
