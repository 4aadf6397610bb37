// 数据备份: the day's file and row, the questions, and every way it fails,
// on both backends.

#include "tests/maintenance/maintenancetest.h"

#include "maintenance/backup.h"
#include "maintenance/databasemaintenance.h"
#include "maintenance/maintenancewindows.h"
#include "maintenance/progresswindow.h"
#include "services/permissions.h"
#include "shell/warehousemainwindow.h"
#include "tests/support/smallfilesystem.h"

#include <QAbstractButton>
#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace maintenancetest;

namespace {

// These tests run the backup from the main window's button and menu, through the request that
// checks permission and asks first, and by direct call. Each prepares a folder setting and queues
// the expected dialogs with their answers before starting the backup, because the answers are
// needed while it runs. It then compares what is left behind: files in the folder, recorded days
// and log rows. Failures come from real conditions, such as a blocked path or a tiny disk, or from
// hooks that step in at a chosen moment.
const QString kAsk = QStringLiteral("将备份数据库，请确定要这么做吗？");
const QString kAgain = QStringLiteral("今天已做备份，是否重新备份？");
const QString kDone = QStringLiteral("备份成功");

// Hashes the whole file, so a change of content shows even when name and size stay the same. A
// file that cannot be opened gives an empty array, which never equals a real digest.
QByteArray Digest(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1)
                                       : QByteArray();
}

// A backup folder that cannot be made (a file stands in its way); the
// setting names it and the folder is returned.
QString UnmakableBackupFolder(Fixture &f)
{
    // A plain file takes the name that the path below needs as a directory, so creating the folder
    // fails whatever rights the test runs with.
    QFile blocking(f.folder() + QStringLiteral("/blocked"));
    EXPECT_TRUE(blocking.open(QIODevice::WriteOnly));
    blocking.close();
    return f.SetBackupFolder(QStringLiteral("blocked/backups"), false);
}

// Removes the test hooks when a test ends.
struct HookGuard {
    // Also runs when an ASSERT leaves the test early. The hooks are shared by the whole program
    // and their lambdas refer to locals of the test, so they must not stay installed for the next
    // backend or test.
    ~HookGuard()
    {
        maintenance::SetMaintenanceHooks({});
        maintenance::SetProgressObserver({});
    }
};

} // namespace

TEST(Backup, FromTheMenuWritesTheDaysFileAndOneRowAndAsksBeforeASecond)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        RegisterMaintenanceWindows();
        f.SetPermissions({QStringLiteral("50")});
        // The folder is configured but not there yet, as in a new program
        // folder: the backup makes it.
        const QString folder = f.SetBackupFolder(QStringLiteral("backups\\"), false);
        ASSERT_FALSE(QFileInfo::exists(folder));
        // The setting ends in a backslash, but the file is expected directly inside the returned
        // folder, named after the day.
        const QString file = folder + QStringLiteral("/") + Today() + QStringLiteral(".trn");
        HookGuard guard;
        QList<int> shown;
        maintenance::SetProgressObserver([&](int p) { shown << p; });

        WarehouseMainWindow window;
        auto *button = window.findChild<QAbstractButton *>(QStringLiteral("超级按钮39"));
        ASSERT_TRUE(button);
        {
            // Each step has its own Boxes in its own block, so the dialogs expected in one step
            // cannot be used up by another.
            Boxes boxes;
            boxes.ExpectMessage(kAsk, ui::Answer::Yes);
            boxes.ExpectMessage(kDone, ui::Answer::OK);
            button->click();
            EXPECT_TRUE(boxes.Clean());
            // Index 0 is the question and index 1 the success message, whose icon is checked next.
            ASSERT_EQ(boxes.Messages().size(), 2u);
            EXPECT_EQ(boxes.Messages()[1].request.icon, ui::Icon::Information);
        }
        EXPECT_EQ(FilesIn(folder), QStringList{Today() + QStringLiteral(".trn")}) << "no .part is left";
        EXPECT_EQ(f.BackupDays(), QStringList{Today()});
        EXPECT_EQ(f.LogRows(QStringLiteral("备份数据库：成功")), 1);
        ASSERT_FALSE(shown.isEmpty());
        // Progress has to finish at 100 and may repeat a value, but never go back.
        EXPECT_EQ(shown.last(), 100);
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << "the bar only rises";
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        // The first five bytes tell the formats apart: an SQLite database file starts with "SQLite
        // format 3", a pg_dump custom archive with "PGDMP".
        EXPECT_TRUE(in.read(5) == (dialect == db::Dialect::SQLite ? QByteArray("SQLit") : QByteArray("PGDMP")));
        in.close();

        // Same day again, No: file and row untouched, nothing logged.
        const QByteArray first = Digest(file);
        // This row makes the database differ from the first backup. Without it, a rewritten file
        // could have the same digest and the check after the second backup would prove nothing.
        Exec(MainConnection, QStringLiteral("INSERT INTO 系统日志 (操作事件) VALUES ('between')"));
        {
            Boxes boxes;
            boxes.ExpectMessage(kAsk, ui::Answer::Yes);
            boxes.ExpectMessage(kAgain, ui::Answer::No);
            // The menu action is used here instead of the button, so both ways in are covered.
            window.findChild<QAction *>(QStringLiteral("系统维护/数据备份"))->trigger();
            EXPECT_TRUE(boxes.Clean());
        }
        // Answering No to the second question has to stop the run before the existing file is
        // touched.
        EXPECT_EQ(Digest(file), first);
        EXPECT_EQ(f.LogRows(QStringLiteral("备份数据库：成功")), 1);

        // Yes: the file is written anew, still one row.
        {
            Boxes boxes;
            boxes.ExpectMessage(kAsk, ui::Answer::Yes);
            boxes.ExpectMessage(kAgain, ui::Answer::Yes);
            boxes.ExpectMessage(kDone, ui::Answer::OK);
            button->click();
            EXPECT_TRUE(boxes.Clean());
        }
        EXPECT_NE(Digest(file), first) << "the second backup holds the row added in between";
        // A repeated backup keeps the single row for the day and replaces the file under the same
        // name.
        EXPECT_EQ(f.BackupDays(), QStringList{Today()});
        EXPECT_EQ(FilesIn(folder), QStringList{Today() + QStringLiteral(".trn")});
    }
}

TEST(Backup, RefusedOrWithoutAFolderNothingHappens)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    {
        // The backup needs permission 50. Codes 5 and 500 share its digits but must not grant it,
        // so the comparison has to be on the whole code.
        f.SetPermissions({QStringLiteral("5"), QStringLiteral("500")});
        f.SetBackupFolder();
        Boxes boxes;
        boxes.ExpectMessage(PermissionDeniedText(), ui::Answer::OK);
        RequestDatabaseBackup();
        EXPECT_TRUE(boxes.Clean());
    }
    f.SetPermissions({QStringLiteral("50")});
    {
        Boxes boxes;
        // No second dialog is queued: answering No ends the request without any closing message.
        boxes.ExpectMessage(kAsk, ui::Answer::No);
        RequestDatabaseBackup();
        EXPECT_TRUE(boxes.Clean());
    }
    // The first entries write a blank setting; the null entry removes config.dat itself, so the
    // key is absent altogether.
    const char *unset[] = {"", "   ", nullptr};
    for (const char *setting : unset) {
        SCOPED_TRACE(setting ? setting : "(no Bakpath)");
        if (setting)
            f.WriteConfig({{QStringLiteral("Bakpath"), QString::fromUtf8(setting)}});
        else
            QFile::remove(f.folder() + QStringLiteral("/config.dat"));
        Boxes boxes;
        // The question comes before the folder is looked up, so the user confirms first and only
        // then learns that no folder is set.
        boxes.ExpectMessage(kAsk, ui::Answer::Yes);
        boxes.ExpectMessage(QStringLiteral("备份目录未设置，请先设定。"), ui::Answer::OK);
        RequestDatabaseBackup();
        EXPECT_TRUE(boxes.Clean());
        EXPECT_EQ(boxes.LastMessage()->request.icon, ui::Icon::Information);
    }
    // A refusal, a No or an unset folder does not count as a failed backup: no day is recorded and
    // no failure is logged.
    EXPECT_TRUE(f.BackupDays().isEmpty());
    EXPECT_EQ(f.LogRows(QStringLiteral("备份数据库：失败")), 0);
}

TEST(Backup, AFailureSaysWhyAndLeavesNoRowOfItsOwn)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        f.SetPermissions({QStringLiteral("50")});
        HookGuard guard;

        // The folder cannot be made: the day's first backup leaves no row.
        const QString missing = UnmakableBackupFolder(f);
        {
            Boxes boxes;
            boxes.ExpectMessage(QStringLiteral("备份失败\r\n无法创建备份目录：") + missing, ui::Answer::OK);
            // Called directly, the backup skips the permission check and the first question, so
            // only its outcome is shown. The question about a second backup on the same day
            // belongs to this function and still appears.
            BackupDatabase();
            EXPECT_TRUE(boxes.Clean());
        }
        EXPECT_TRUE(f.BackupDays().isEmpty());
        EXPECT_EQ(f.LogRows(QStringLiteral("备份数据库：失败")), 1);

        // A good backup, then a second one of the day whose file is damaged
        // before the check: the earlier file and its row stay, no ".part".
        const QString folder = f.SetBackupFolder();
        const QString file = folder + QStringLiteral("/") + Today() + QStringLiteral(".trn");
        {
            Boxes boxes;
            boxes.ExpectMessage(kDone, ui::Answer::OK);
            BackupDatabase();
            EXPECT_TRUE(boxes.Clean());
        }
        const QByteArray first = Digest(file);
        maintenance::MaintenanceHooks hooks;
        // The hook receives the path of the ".part" file once it is written and before it is
        // checked. ReadWrite keeps the content, so cutting it to half leaves a valid beginning
        // with the end missing, and checking the header alone would not notice.
        hooks.backupWritten = [](const QString &part) {
            QFile damaged(part);
            ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
            damaged.resize(damaged.size() / 2);
        };
        // Installed only after the good backup above, which would otherwise be damaged as well.
        maintenance::SetMaintenanceHooks(hooks);
        {
            Boxes boxes;
            boxes.ExpectMessage(kAgain, ui::Answer::Yes);
            boxes.ExpectMessage(QStringLiteral("备份失败\r\n备份文件校验失败"), ui::Answer::OK);
            BackupDatabase();
            EXPECT_TRUE(boxes.Clean());
        }
        // The finished file is replaced only after the new one passes its check, so a failed
        // repeat leaves the earlier backup byte for byte.
        EXPECT_EQ(Digest(file), first);
        EXPECT_EQ(FilesIn(folder), QStringList{Today() + QStringLiteral(".trn")});
        EXPECT_EQ(f.BackupDays(), QStringList{Today()});
        // One failure from the folder that could not be made and one from the damaged file; the
        // success in between is logged under another text.
        EXPECT_EQ(f.LogRows(QStringLiteral("备份数据库：失败")), 2);
    }
}

// A copy of the embedded database must leave the room a database keeps
// free on its disk (it may be the database's own): on a disk with less,
// 数据备份 says which folder and how much room the copy needs, and leaves
// neither a file nor a day's row.
TEST(Backup, ACopyThatWouldFillItsDiskIsRefused)
{
    // The whole disk holds 4 MB, less than the 16.0 MB that must stay free, so the copy is refused
    // however small the database is.
    testsupport::SmallFileSystem small(4 * 1024 * 1024);
    SKIP_UNLESS_MOUNTED(small);
    Fixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    f.SetPermissions({QStringLiteral("50")});
    const QString folder = f.SetBackupFolder(small.path(), false);
    // The absolute path must be taken as it stands; otherwise the copy would go to a different
    // disk and the test would not reach the space check.
    ASSERT_EQ(folder, small.path());
    Boxes boxes;
    // Accepts any text, because the message contains sizes that vary from run to run. The fixed
    // parts are compared below.
    boxes.ExpectMessage(ui::Answer::OK);
    BackupDatabase();
    EXPECT_TRUE(boxes.Clean());
    const QString text = boxes.LastMessageText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("备份失败\r\n备份文件夹“%1”所在磁盘的可用空间不足：复制数据库需要 ").arg(folder)))
        << S(text);
    EXPECT_TRUE(text.contains(QStringLiteral("，另留 16.0 MB），那里只有 "))) << S(text);
    EXPECT_TRUE(FilesIn(folder).isEmpty()) << S(FilesIn(folder).join(' '));
    EXPECT_TRUE(f.BackupDays().isEmpty());
    EXPECT_EQ(f.LogRows(QStringLiteral("备份数据库：失败")), 1);
}

TEST(Backup, ARowAnotherWorkstationInsertedIsNotRemovedByOurFailure)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        UnmakableBackupFolder(f);
        auto second = f.database().openSecond();
        ASSERT_TRUE(second->IsOpen());
        // The result tells whether this call inserted the row: true for a new day, false when the
        // day was already there. A failing backup relies on it to decide whether the row is its
        // own to remove.
        EXPECT_TRUE(maintenance::RecordBackupDay(*second, QStringLiteral("20240105")));
        EXPECT_FALSE(maintenance::RecordBackupDay(MainConnection, QStringLiteral("20240105")))
            << "the day is already recorded: this run did not insert it";

        // The other workstation records today between our look-up and our
        // insert; our backup then fails.
        HookGuard guard;
        maintenance::MaintenanceHooks hooks;
        // Runs after our look-up found no row for today, so our own insert comes second and must
        // report false.
        hooks.dayRowChecked = [&] { maintenance::RecordBackupDay(*second, Today()); };
        maintenance::SetMaintenanceHooks(hooks);
        Boxes boxes;
        boxes.ExpectMessage(ui::Answer::OK);
        BackupDatabase();
        EXPECT_TRUE(boxes.LastMessageText().startsWith(QStringLiteral("备份失败")));
        // Today's row survives although our backup failed, because the other connection inserted
        // it.
        EXPECT_EQ(f.BackupDays(), (QStringList{QStringLiteral("20240105"), Today()}));
    }
}

TEST(Backup, PostgreSqlWithoutPgDumpSaysWhatToInstall)
{
    // A single backend means that only SQLite is available here.
    if (testsupport::Backends().size() < 2)
        GTEST_SKIP() << "no PostgreSQL test server";
    Fixture f(db::Dialect::PostgreSQL);
    ASSERT_TRUE(f.ok()) << f.error();
    f.SetBackupFolder();
    const QByteArray path = qgetenv("PATH");
    // PATH is narrowed to the fixture's folder, which holds no pg_dump, so the program cannot be
    // found even where it is installed.
    qputenv("PATH", QFile::encodeName(f.folder()));
    Boxes boxes;
    boxes.ExpectMessage(QStringLiteral("备份失败\r\n找不到 pg_dump，请安装 postgresql-client"), ui::Answer::OK);
    BackupDatabase();
    // Restored straight after the call and before the checks, since the environment belongs to the
    // whole process and later PostgreSQL backups need pg_dump.
    qputenv("PATH", path);
    EXPECT_TRUE(boxes.Clean());
    EXPECT_TRUE(f.BackupDays().isEmpty());
}
