// The window "备份信息": the list, deleting ticked entries and which row a
// restore takes.

#include "tests/maintenance/maintenancetest.h"
#include "tests/support/controls.h"

#include "maintenance/backup.h"
#include "maintenance/backuplistwindow.h"
#include "services/permissions.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

using namespace maintenancetest;

namespace {

using testsupport::Click;

// Joins columns 0 and 1 of each top-level row, so one comparison checks the order, the numbering
// and the names together; the row numbered 3 for O'Brien reads "3 O'Brien". An empty list gives an
// empty result.
QStringList Shown(QTreeWidget *list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + QLatin1Char(' ') + list->topLevelItem(i)->text(1);
    return rows;
}

} // namespace

// The days are inserted so that text order and insertion order differ: sorted by name, O'Brien
// would stand at one end, but the list has to show it third, in reverse order of insertion. A
// trigger then makes one of three ticked deletions fail, which shows how the window goes on after
// a refusal.
TEST(BackupList, NewestFirstNumberedFromOneAndTickedRowsDeletedFromTheLast)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    f.SetPermissions({QStringLiteral("51")});
    // The apostrophe in O'Brien goes in as a bound value. That row is ticked below, so the
    // window's own delete has to cope with the quote as well.
    for (const char *day : {"20240101", "O'Brien", "20240103", "20240104"})
        Exec(MainConnection, QStringLiteral("INSERT INTO 备份信息 (备份记录) VALUES (?)"), {QString::fromUtf8(day)});
    // The database refuses to delete one entry.
    Exec(MainConnection, QStringLiteral("CREATE TRIGGER 保留 BEFORE DELETE ON 备份信息 WHEN old.备份记录 = '20240101' "
                                        "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    BackupListWindow w;
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("备份信息"));
    auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("选择夹1"));
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("备份记录"));
    QTreeWidget *list = w.List();
    EXPECT_EQ(list->objectName(), QStringLiteral("超级列表框1"));
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("ID"));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("备份名称"));
    EXPECT_EQ(Shown(list), (QStringList{"1 20240104", "2 20240103", "3 O'Brien", "4 20240101"}));

    // Rows count from 0 here and from 1 in the list: rows 1, 2 and 3 are the entries numbered 2, 3
    // and 4. Number 1, 20240104, stays unticked.
    for (int row : {1, 2, 3})
        list->topLevelItem(row)->setCheckState(0, Qt::Checked);
    {
        // The block ends this recorder before the next one is made, so each click is checked
        // against its own script. After No all four rows are still there, and their ticks serve
        // the second click.
        Boxes boxes;
        boxes.ExpectMessage(QStringLiteral("确定要删除被勾选的记录吗？"), ui::Answer::No);
        Click(&w, "Button_删除");
        EXPECT_TRUE(boxes.Clean());
        EXPECT_EQ(list->topLevelItemCount(), 4);
    }
    Boxes boxes;
    boxes.ExpectMessage(QStringLiteral("确定要删除被勾选的记录吗？"), ui::Answer::Yes);
    Click(&w, "Button_删除");
    EXPECT_TRUE(boxes.Clean()) << "no message and no log line follow";
    // The trigger aborts the deletion of 20240101, so number 4 stays in the list and in the table,
    // while 2 and 3 go from both. One refused entry does not hold back the others.
    EXPECT_EQ(Shown(list), (QStringList{"1 20240104", "4 20240101"})) << "numbers are not renumbered";
    // BackupDays reads in ID order, oldest first, which is the reverse of what the list shows.
    EXPECT_EQ(f.BackupDays(), (QStringList{"20240101", "20240104"}));
    EXPECT_EQ(Count(MainConnection, QStringLiteral("SELECT ID FROM 系统日志")), 0);
}

// Tick and highlight are put on different rows, and neither day has a backup file. The confirmed
// restore therefore ends with the "not found" message, and the path in it tells which row was
// taken.
TEST(BackupList, RestoreTakesTheHighlightedRowNotTheTickedOnes)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    const QString folder = f.SetBackupFolder();
    for (const char *day : {"20240101", "20240102"})
        Exec(MainConnection, QStringLiteral("INSERT INTO 备份信息 (备份记录) VALUES (?)"), {QString::fromUtf8(day)});
    BackupListWindow w;
    w.show();
    {
        // Code 5 is the beginning of 51 but grants neither button, so codes have to be compared
        // whole. The window is already open when the codes change here and below, so they have to
        // take effect at the next click.
        f.SetPermissions({QStringLiteral("5")});
        Boxes boxes;
        boxes.ExpectMessage(PermissionDeniedText(), ui::Answer::OK);
        boxes.ExpectMessage(PermissionDeniedText(), ui::Answer::OK);
        Click(&w, "Button_增加");
        Click(&w, "Button_删除");
        EXPECT_TRUE(boxes.Clean());
        // A refused click leaves no attempt in the log; the permission check comes before the
        // logging.
        EXPECT_EQ(f.LogRows(QStringLiteral("尝试还原数据库")), 0);
    }
    f.SetPermissions({QStringLiteral("51")});
    QTreeWidget *list = w.List();
    {
        Boxes boxes;
        boxes.ExpectMessage(QStringLiteral("请选择需要还原的记录项"), ui::Answer::OK);
        // Row 0 is 20240102, the newest. It is ticked but not made the current item, and the tick
        // stays on for the rest of the test.
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        Click(&w, "Button_增加");
        EXPECT_TRUE(boxes.Clean()) << "a tick is no choice";
        EXPECT_EQ(boxes.LastMessage()->request.icon, ui::Icon::None);
        EXPECT_EQ(f.LogRows(QStringLiteral("尝试还原数据库")), 1) << "the attempt is logged first";
    }
    {
        // Row 1 is 20240101. From here on the highlighted row and the ticked row differ.
        list->setCurrentItem(list->topLevelItem(1));
        Boxes boxes;
        boxes.ExpectMessage(QStringLiteral("将要进行数据还原操作，还原后数据不可恢复，请确定要这么做吗？"), ui::Answer::No);
        Click(&w, "Button_增加");
        EXPECT_TRUE(boxes.Clean());
        EXPECT_TRUE(MainConnection.IsOpen()) << "No changes nothing";
    }
    Boxes boxes;
    // The text of the warning was checked in the block above; here just the answer counts.
    boxes.ExpectMessage(ui::Answer::Yes);
    boxes.ExpectMessage(QStringLiteral("失败描述:\r\n找不到备份文件：") + maintenance::BackupFilePath(folder, QStringLiteral("20240101")),
                        ui::Answer::OK);
    Click(&w, "Button_增加");
    EXPECT_TRUE(boxes.Clean()) << "the highlighted 20240101, not the ticked 20240102";
    EXPECT_TRUE(MainConnection.IsOpen());
    EXPECT_TRUE(w.isVisible());
}

// A Bakpath of two spaces counts as not set. The user is still asked for confirmation first; the
// restore stops after the Yes, with the list of backups unchanged.
TEST(BackupList, WithoutABackupFolderTheRestoreStopsAndReconnects)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    f.SetPermissions({QStringLiteral("51")});
    f.WriteConfig({{QStringLiteral("Bakpath"), QStringLiteral("  ")}});
    Exec(MainConnection, QStringLiteral("INSERT INTO 备份信息 (备份记录) VALUES ('20240101')"));
    BackupListWindow w;
    w.show();
    w.List()->setCurrentItem(w.List()->topLevelItem(0));
    Boxes boxes;
    boxes.ExpectMessage(ui::Answer::Yes);
    boxes.ExpectMessage(QStringLiteral("备份目录未设置，请先设定。"), ui::Answer::OK);
    Click(&w, "Button_增加");
    EXPECT_TRUE(boxes.Clean());
    EXPECT_TRUE(MainConnection.IsOpen());
    EXPECT_EQ(f.BackupDays(), QStringList{"20240101"});
}

// Compares the connection text for the server's master catalogue word for word, once for a remote
// server and once for a local one, then parses it back. The configured catalogue 仓库 must not
// appear in it.
TEST(BackupList, MasterConnectionTextAndItsCatalogue)
{
    ConnectionSettingsData remote{QStringLiteral("db.example.org,5433"), QStringLiteral("sa"),
                                  QStringLiteral("p;w"), QStringLiteral("仓库")};
    EXPECT_EQ(BuildMasterConnectionString(remote),
              QStringLiteral("Provider=SQLOLEDB.1;Password=p;w;Persist Security Info=True;User ID=sa;"
                             "Initial Catalog=master;Data Source=db.example.org,5433;Use Procedure for Prepare=1;"
                             "Auto Translate=True;Packet Size=4096;Use Encryption for Data=False;"
                             "Tag with column collation when possible=False"));
    // The server name (LOCAL) with an empty login turns into the loopback address, and Integrated
    // Security=SSPI is added at the end; the remote text above has no such field.
    ConnectionSettingsData local{QStringLiteral("(LOCAL)"), QString(), QString(), QStringLiteral("仓库")};
    EXPECT_EQ(BuildMasterConnectionString(local),
              QStringLiteral("Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=;"
                             "Initial Catalog=master;Data Source=127.0.0.1;Use Procedure for Prepare=1;"
                             "Auto Translate=True;Packet Size=4096;Use Encryption for Data=False;"
                             "Tag with column collation when possible=False;Integrated Security=SSPI"));
    remote.password = QStringLiteral("pw");
    // Parsing splits the data source at the comma into host and port 5433, and turns the catalogue
    // master into postgres. The ordinary connection text of the same settings keeps its own
    // catalogue, as the last check shows.
    const db::ConnectionTarget t = db::ParseConnectionText(BuildMasterConnectionString(remote), QString());
    EXPECT_EQ(t.dialect, db::Dialect::PostgreSQL);
    EXPECT_EQ(t.database, QStringLiteral("postgres")) << "the server's maintenance database";
    EXPECT_EQ(t.host, QStringLiteral("db.example.org"));
    EXPECT_EQ(t.port, 5433);
    EXPECT_EQ(db::ParseConnectionText(BuildConnectionString(remote), QString()).database, QStringLiteral("仓库"));
}
