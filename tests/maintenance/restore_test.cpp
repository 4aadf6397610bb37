// 数据恢复: the round trip through the window on both backends, every
// failure leaving the live data as it was, migration of an older backup and
// the carried-over backup list.

#include "tests/maintenance/maintenancetest.h"

#include "components/ui/process.h"
#include "components/ui/windowregistry.h"
#include "database/schema.h"
#include "maintenance/backup.h"
#include "maintenance/backuplistwindow.h"
#include "maintenance/databasemaintenance.h"
#include "maintenance/maintenancewindows.h"
#include "maintenance/postgresmaintenance.h"
#include "shell/startup.h"
#include "shell/warehousemainwindow.h"
#include "tests/support/controls.h"
#include "tests/support/ownserver.h"
#include "tests/support/waituntil.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QThread>
#include <QUuid>

#include <sqlite3.h>

using namespace maintenancetest;
using maintenance::BackupFilePath;

namespace {

const QString kWarning = QStringLiteral("将要进行数据还原操作，还原后数据不可恢复，请确定要这么做吗？");

// The values are ones a careless round trip would change: 12345678901234.5678 has 18 digits, more
// than a double keeps; NULL stands next to empty text; there are small negative numbers, an
// apostrophe, consecutive commas and a time on a leap day.
void FillFixtureRows()
{
    Exec(MainConnection,
         QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 简称, 级别, 上级, 单价, 上限, 下限, 备注) VALUES "
                        "('G001', '中文名称', 'O''Brien', 1, '0', 12345678901234.5678, -0.0001, 0, NULL), "
                        "('G002', '第二', '', 1, '0', 0.5, NULL, NULL, 'x,,y')"));
    Exec(MainConnection, QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
                                        "('20001', '80001', 'G001', 'B1', 12345678901234.5678, 0), "
                                        "('20001', '80001', 'G002', '', -0.0001, NULL)"));
    Exec(MainConnection, QStringLiteral("INSERT INTO 系统日志 (公司, 部门, 操作员, 操作事件, 时间) VALUES "
                                        "('总公司', '信息部', 'O''Brien', '中文', '2024-02-29 23:59:59')"));
}

// Holds the rows as text, independent of the connection they were read from, so it can still be
// compared after the database has been replaced.
struct Snapshot {
    QStringList goods, stock, log;
    bool operator==(const Snapshot &) const = default;
};

// Reads whatever database MainConnection is on at the moment of the call. The fixed sort orders
// make two snapshots comparable even if a restore stored the rows in another physical order. A
// table that cannot be read fails the test and gives an empty list.
Snapshot Take()
{
    return {TableRows(MainConnection, QStringLiteral("商品信息"), QStringLiteral("ID")),
            TableRows(MainConnection, QStringLiteral("库存信息"), QStringLiteral("商品编号, 发票号")),
            TableRows(MainConnection, QStringLiteral("系统日志"), QStringLiteral("ID"))};
}

// A backup of the live database into folder/day.trn, written by the worker
// side directly (no window, no row).
void WriteBackup(const QString &folder, const QString &day)
{
    QString error;
    // The backup is taken from the target of MainConnection, so it holds the rows as they are at
    // this call; tests change the live data afterwards to tell the two apart.
    auto maintenance = maintenance::DatabaseMaintenance::For(MainConnection.target());
    ASSERT_TRUE(maintenance::WriteBackupFile(*maintenance, folder, day, {}, &error)) << S(error);
}

// Adds the list entry alone. Whether a file exists for the day is up to the test, which is how an
// entry with a missing file is set up.
void AddDay(const QString &day)
{
    Exec(MainConnection, QStringLiteral("INSERT INTO 备份信息 (备份记录) VALUES (?)"), {day});
}

// Looks for the day in column 1, since the number in column 0 depends on what else is listed.
// Gives the first match, or null when the day is not there.
QTreeWidgetItem *RowOf(QTreeWidget *list, const QString &day)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(1) == day)
            return list->topLevelItem(i);
    return nullptr;
}

// Highlights the day's row and clicks 还原.
void ClickRestore(BackupListWindow &window, const QString &day)
{
    QTreeWidgetItem *row = RowOf(window.List(), day);
    // A failed ASSERT leaves this helper but not the calling test, which then goes on without a
    // click and finds the expected boxes missing.
    ASSERT_TRUE(row) << S(day);
    window.List()->setCurrentItem(row);
    testsupport::Click(&window, "Button_增加");
}

QByteArray RandomBytes(int n)
{
    QByteArray bytes(n, '\0');
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// Opening for writing empties an existing file, and the destructor of QFile flushes and closes it.
// With empty bytes the result is a file of length zero.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Staging files or databases a restore left behind.
QStringList StagingLeftovers(Fixture &f)
{
    // On SQLite the staging files lie in the program folder next to the live file; hidden ones are
    // looked for too.
    if (f.dialect() == db::Dialect::SQLite)
        return QDir(f.folder()).entryList({QStringLiteral("*.restore.*")}, QDir::Files | QDir::Hidden);
    QStringList names;
    // The two names are derived from this fixture's database, so databases of other tests on the
    // same server are not counted. pg_database covers the whole server and can be read from the
    // admin connection while the restored database is left alone.
    const maintenance::RestoreDatabases leftovers = maintenance::RestoreDatabaseNames(f.database().target().database);
    const std::unique_ptr<db::Connection> admin = testsupport::OpenServerAdmin();
    QSqlQuery q;
    if (admin->ExecNative(QStringLiteral("SELECT datname FROM pg_database WHERE datname IN (?, ?)"),
                          {leftovers.staging, leftovers.replaced}, &q))
        while (q.next())
            names << q.value(0).toString();
    return names;
}

// Restores the day's backup through the list window as a user does (Yes
// to the warning): the text of the box that ends it.
QString RestoreFromTheList(const QString &day)
{
    Boxes boxes;
    boxes.ExpectMessage(kWarning, ui::Answer::Yes);
    // The closing box differs from test to test, so it is answered with OK automatically and its
    // text is handed back for the caller to judge.
    boxes.SetAutoAnswerOk(true);
    BackupListWindow window;
    window.show();
    ClickRestore(window, day);
    EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join(QLatin1Char('\n')));
    // The first message is the warning. If no second one came there is no outcome to report, and
    // the empty text matches none of the callers' expectations.
    return boxes.Messages().size() > 1 ? boxes.LastMessageText() : QString();
}

const QString kRestored = QStringLiteral("数据库还原成功！");

// The hooks belong to the whole process, not to a window or a fixture. Clearing them in a
// destructor also works when an ASSERT leaves the test early; otherwise the next test's restore
// would run into this one's hook.
struct RestoreHookGuard {
    ~RestoreHookGuard() { maintenance::SetMaintenanceHooks({}); }
};

// A login role of the test server, dropped when the test ends (declare it
// before the fixture, so that the database goes first).
class Role {
public:
    Role(db::Dialect dialect, const QString &options)
    {
        // Roles are shared by all databases of a server, so twelve random hex digits keep tests
        // that run side by side from colliding. On SQLite the object has a name but creates
        // nothing.
        m_name = QStringLiteral("vt_role_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        if (dialect == db::Dialect::PostgreSQL && Admin())
            Exec(m_admin, QStringLiteral("CREATE ROLE %1 LOGIN %2").arg(m_name, options));
    }
    ~Role()
    {
        // An unopened connection means that no role was made. PostgreSQL refuses to drop a role
        // that still owns a database, hence the order of declaration asked for above.
        if (m_admin.IsOpen())
            m_admin.ExecNative(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_name));
    }
    const QString &name() const { return m_name; }

private:
    bool Admin()
    {
        // The probe just supplies the server's address and login. The role's own connection goes
        // to the postgres database, so it does not depend on the probe or on the fixture's
        // database and can stay open until the role is dropped.
        testsupport::TestDatabase probe(db::Dialect::PostgreSQL, false);
        db::ConnectionTarget t = probe.target();
        t.database = QStringLiteral("postgres");
        return m_admin.OpenTarget(t);
    }
    QString m_name;
    db::Connection m_admin;
};

// Lets `role` use every table of the fixture's database (run as postgres).
void Grant(const QString &role)
{
    // In PostgreSQL rights on a table do not extend to sequences, so these need a grant of their
    // own. Both statements cover the objects that exist at the time of the call, not tables
    // created later.
    Exec(MainConnection, QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1").arg(role));
    Exec(MainConnection, QStringLiteral("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %1").arg(role));
}

// Signs the program in as `role`.
void SignInAs(const QString &role)
{
    // The role is changed in ConnectionSettings, not just for this one connection, because the
    // program's reconnect after a restore builds its connection text from there too.
    ConnectionSettings.loginName = role;
    MainConnection.Close();
    ASSERT_TRUE(MainConnection.Open(BuildConnectionString())) << S(MainConnection.ErrorDescription());
}

} // namespace

// Backs up, changes, adds and deletes rows, then restores through the menu and the list window.
// The changes must be gone, but the backup list must keep the day recorded after the backup, and
// new rows must continue the ID sequence. A second session stays open throughout, to see what the
// restore does to it.
TEST(Restore, RoundTripFromTheMenuBringsEveryRowBackAndKeepsTheListWhole)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        RegisterMaintenanceWindows();
        // The menu action has to return while the list window is still open, because the following
        // lines look that window up and click in it.
        ui::SetModalStyle(ui::ModalStyle::NonBlocking);
        f.SetPermissions({QStringLiteral("50"), QStringLiteral("51")});
        f.SetBackupFolder();
        FillFixtureRows();
        const Snapshot before = Take();
        {
            Boxes boxes;
            boxes.ExpectMessage(QStringLiteral("备份成功"), ui::Answer::OK);
            BackupDatabase();
            ASSERT_TRUE(boxes.Clean());
        }
        // Taken before G009 is added. After the restore G010 must get a higher ID than this, which
        // shows that the ID counter came back along with the rows; one starting again at 1 would
        // run into the restored IDs.
        const int lastGoodsId = Value(MainConnection, QStringLiteral("SELECT MAX(ID) FROM 商品信息")).toInt();

        // Work goes on after the backup; a later day is recorded.
        Exec(MainConnection, QStringLiteral("UPDATE 商品信息 SET 名称 = '改过', 单价 = 1 WHERE 编号 = 'G001'"));
        Exec(MainConnection, QStringLiteral("DELETE FROM 库存信息 WHERE 商品编号 = 'G002'"));
        Exec(MainConnection, QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 级别) VALUES ('G009', '新加', 1)"));
        // This entry has no backup file and is younger than the backup, so it can survive the
        // restore just by being carried over from the live database.
        AddDay(QStringLiteral("20991231"));
        // Another session of the same login is ended by the restore.
        auto other = f.database().openSecond();
        ASSERT_TRUE(other->IsOpen());
        // SQLite has no server processes, so 0 stands in there and is not looked at again.
        const int otherPid = dialect == db::Dialect::PostgreSQL ? testsupport::BackendPid(*other) : 0;

        WarehouseMainWindow main;
        main.findChild<QAction *>(QStringLiteral("系统维护/数据恢复"))->trigger();
        // The window may be destroyed when it closes itself after the restore. QPointer turns null
        // in that case, so the later check can accept a deleted window as well as a hidden one.
        QPointer<BackupListWindow> window = qobject_cast<BackupListWindow *>(ui::LoadedWindow(QStringLiteral("BackupListWindow")));
        ASSERT_TRUE(window);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("备份信息"));
        ASSERT_EQ(window->List()->topLevelItemCount(), 2);
        EXPECT_EQ(window->List()->topLevelItem(0)->text(1), QStringLiteral("20991231")) << "newest first";
        {
            Boxes boxes;
            boxes.ExpectMessage(kWarning, ui::Answer::Yes);
            boxes.ExpectMessage(QStringLiteral("数据库还原成功！"), ui::Answer::OK);
            ClickRestore(*window, Today());
            EXPECT_TRUE(boxes.Clean()) << "the success is said before the list closes";
            ASSERT_EQ(boxes.Messages().size(), 2u);
            EXPECT_EQ(boxes.Messages()[0].request.title, QStringLiteral("警告"));
            EXPECT_EQ(boxes.Messages()[1].request.icon, ui::Icon::Information);
        }
        EXPECT_TRUE(!window || !window->isVisible()) << "the list closes after a restore";
        // Takes the window out of the registry so that the round for the next backend does not
        // find this one under the same name.
        ui::UnloadWindow(QStringLiteral("BackupListWindow"));
        ASSERT_TRUE(MainConnection.IsOpen());

        const Snapshot after = Take();
        EXPECT_EQ(after.goods, before.goods);
        EXPECT_EQ(after.stock, before.stock);
        // Just the leading rows are compared, as the log grows after the restore, by the success
        // line for one.
        EXPECT_EQ(after.log.mid(0, before.log.size()), before.log);
        EXPECT_EQ(f.LogRows(QStringLiteral("还原数据库：成功")), 1);
        EXPECT_EQ(f.LogRows(QStringLiteral("尝试还原数据库")), 0) << "written into the replaced database";
        // Both days come from the live list. A backup's file is in place before its row is added,
        // so the file restored here does not contain the row for today either.
        EXPECT_EQ(f.BackupDays(), (QStringList{Today(), QStringLiteral("20991231")}));
        Exec(MainConnection, QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 级别) VALUES ('G010', '再加', 1)"));
        EXPECT_GT(Value(MainConnection, QStringLiteral("SELECT ID FROM 商品信息 WHERE 编号 = 'G010'")).toInt(),
                  lastGoodsId);
        if (dialect == db::Dialect::PostgreSQL) {
            // Its next call works, on a new session of the restored database.
            EXPECT_EQ(Value(*other, QStringLiteral("SELECT count(*) FROM 商品信息 WHERE 编号 = 'G009'")).toInt(), 0);
            EXPECT_NE(testsupport::BackendPid(*other), otherPid) << "the other session was ended";
        }
        EXPECT_TRUE(StagingLeftovers(f).isEmpty()) << S(StagingLeftovers(f).join(' '));
    }
}

// Gives each kind of bad backup its own day and restores them one after another from a single
// window. This also shows that a failure leaves the window and the connection fit for the next
// attempt.
TEST(Restore, EveryFailureSaysWhyAndLeavesTheLiveDataAsItWas)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        f.SetPermissions({QStringLiteral("51")});
        const QString folder = f.SetBackupFolder();
        FillFixtureRows();
        RestoreHookGuard guard;
        const bool sqlite = dialect == db::Dialect::SQLite;

        // The order matters: the good backup is written at the current schema version, then the
        // version row is raised by one for 20000106 and removed again. The live database is back
        // at the current version before the restores begin.
        WriteBackup(folder, QStringLiteral("20000107"));
        // A backup whose schema is newer than this program.
        Exec(MainConnection, QStringLiteral("INSERT INTO 数据库版本 (版本, 说明) VALUES (?, 'newer')"),
             {database::SchemaVersion() + 1});
        WriteBackup(folder, QStringLiteral("20000106"));
        Exec(MainConnection, QStringLiteral("DELETE FROM 数据库版本 WHERE 版本 = ?"), {database::SchemaVersion() + 1});
        {
            QFile good(BackupFilePath(folder, QStringLiteral("20000107")));
            ASSERT_TRUE(good.open(QIODevice::ReadOnly));
            // Half of the file still begins with the right signature, so it gets past the check of
            // the backup's kind and fails later, with a reason from the database's own tools.
            const QByteArray bytes = good.readAll();
            WriteFile(BackupFilePath(folder, QStringLiteral("20000102")), bytes.left(bytes.size() / 2));
        }
        WriteFile(BackupFilePath(folder, QStringLiteral("20000103")), RandomBytes(8192));
        // Puts the other backend's signature in front: PGDMP when testing SQLite, the SQLite
        // header when testing PostgreSQL. The length 16 is given because the header ends in a zero
        // byte, at which QByteArray would otherwise stop, keeping 15.
        WriteFile(BackupFilePath(folder, QStringLiteral("20000104")),
                  (sqlite ? QByteArray("PGDMP") : QByteArray("SQLite format 3\0", 16)) + RandomBytes(4096));
        {
            // An SQLite database, but not one of ours.
            db::ConnectionTarget t;
            t.database = BackupFilePath(folder, QStringLiteral("20000105"));
            // A file of length zero is a valid empty SQLite database, so the connection can open
            // it and create its table there.
            WriteFile(t.database, QByteArray());
            db::Connection foreign;
            ASSERT_TRUE(foreign.OpenTarget(t));
            Exec(foreign, QStringLiteral("CREATE TABLE 别的 (a TEXT)"));
            // Without a write-ahead log the table is in the main file itself, the one file that
            // the restore reads as the backup.
            Exec(foreign, QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        // 20000101 gets an entry although no file was written for it; it is the case of the
        // missing backup.
        for (const char *day : {"20000101", "20000102", "20000103", "20000104", "20000105", "20000106", "20000107"})
            AddDay(QString::fromLatin1(day));
        const Snapshot before = Take();
        const QString notOurs = QStringLiteral("备份文件不是本系统的数据库，或版本比程序新");
        const QString otherKind = QStringLiteral("备份文件不是当前数据库类型的备份");

        // The expected reason can depend on the backend. 20000105 is an SQLite file: on SQLite its
        // kind is right but its content is foreign, while on PostgreSQL it already fails as the
        // wrong kind.
        const struct {
            const char *day;
            QString reason; // empty: any text from the database's own tools
            bool faultBeforeSwap;
        } cases[] = {
            {"20000101", QStringLiteral("找不到备份文件：") + BackupFilePath(folder, QStringLiteral("20000101")), false},
            {"20000102", QString(), false},
            {"20000103", otherKind, false},
            {"20000104", otherKind, false},
            {"20000105", sqlite ? notOurs : otherKind, false},
            {"20000106", notOurs, false},
            {"20000107", QStringLiteral("模拟的故障"), true},
        };
        BackupListWindow window;
        window.show();
        for (const auto &c : cases) {
            SCOPED_TRACE(c.day);
            // Each round sets fresh hooks, so the fault cannot leak from one case into the next. A
            // text returned by beforeSwap makes the restore fail with that text as its reason; an
            // empty one would let it go on.
            maintenance::MaintenanceHooks hooks;
            if (c.faultBeforeSwap)
                hooks.beforeSwap = [] { return QStringLiteral("模拟的故障"); };
            maintenance::SetMaintenanceHooks(hooks);
            Boxes boxes;
            boxes.ExpectMessage(kWarning, ui::Answer::Yes);
            boxes.ExpectMessage(ui::Answer::OK);
            ClickRestore(window, QString::fromLatin1(c.day));
            // The next line reads the second message, so the test must not go on without one.
            ASSERT_EQ(boxes.Messages().size(), 2u);
            const ui::MessageRequest &box = boxes.Messages()[1].request;
            EXPECT_EQ(box.title, QStringLiteral("还原失败！"));
            if (c.reason.isEmpty()) {
                EXPECT_TRUE(box.text.startsWith(QStringLiteral("失败描述:\r\n"))) << S(box.text);
                // The prefix is 7 characters long, four for the words, the colon, \r and \n, so
                // more than 8 means that at least two characters of reason follow.
                EXPECT_GT(box.text.size(), 8) << "the tool's own reason follows";
            } else {
                EXPECT_EQ(box.text, QStringLiteral("失败描述:\r\n") + c.reason);
            }
            ASSERT_TRUE(MainConnection.IsOpen()) << "the program's connection is back";
            EXPECT_TRUE(window.isVisible()) << "the list stays open";
            // The log is left out of the comparison because each attempt adds a line to it.
            const Snapshot now = Take();
            EXPECT_EQ(now.goods, before.goods);
            EXPECT_EQ(now.stock, before.stock);
            EXPECT_TRUE(StagingLeftovers(f).isEmpty()) << S(StagingLeftovers(f).join(' '));
        }
        // All seven attempts are found in the live database, because none of them replaced it.
        // After a successful restore the count is 0, as the round trip test shows.
        EXPECT_EQ(f.LogRows(QStringLiteral("尝试还原数据库")), int(std::size(cases)));
    }
}

// The lock is taken inside beforeSwap, after the backup has been checked and prepared, so it is
// the copy into the live file that meets it. The restore must give up after its busy timeout and
// leave the file as it was.
TEST(Restore, SQLiteGivesUpWhenAnotherConnectionHoldsTheWriteLock)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    f.SetPermissions({QStringLiteral("51")});
    const QString folder = f.SetBackupFolder();
    FillFixtureRows();
    WriteBackup(folder, QStringLiteral("20000107"));
    AddDay(QStringLiteral("20000107"));
    // Live data and backup have to differ; otherwise a copy that went through despite the lock
    // would not be noticed.
    Exec(MainConnection, QStringLiteral("DELETE FROM 库存信息"));
    const Snapshot before = Take();

    // Another workstation starts writing once the checks are done, just
    // before the copy into the live file.
    RestoreHookGuard guard;
    // Declared outside the hook because the lock must outlast it: the transaction stays open
    // during the whole restore and is ended further down.
    sqlite3 *writer = nullptr;
    maintenance::MaintenanceHooks hooks;
    hooks.beforeSwap = [&] {
        sqlite3_open_v2(QFile::encodeName(f.database().target().database).constData(), &writer,
                        SQLITE_OPEN_READWRITE, nullptr);
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without any row being written. The
        // empty text returned next lets the restore carry on and meet the lock by itself.
        sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        return QString();
    };
    maintenance::SetMaintenanceHooks(hooks);
    // The timeout is a global, so its value is kept and put back right after the click. 200 ms
    // makes the restore give up quickly.
    const int saved = RestoreBusyTimeoutMs;
    RestoreBusyTimeoutMs = 200;
    BackupListWindow window;
    window.show();
    Boxes boxes;
    boxes.ExpectMessage(kWarning, ui::Answer::Yes);
    boxes.ExpectMessage(ui::Answer::OK);
    ClickRestore(window, QStringLiteral("20000107"));
    RestoreBusyTimeoutMs = saved;
    EXPECT_TRUE(boxes.LastMessageText().startsWith(QStringLiteral("失败描述:\r\n"))) << S(boxes.LastMessageText());
    EXPECT_TRUE(boxes.LastMessageText().contains(QStringLiteral("locked"))) << S(boxes.LastMessageText());
    // A null handle would mean that the hook never ran and the failure had another cause.
    ASSERT_TRUE(writer);
    // ROLLBACK succeeds just while a transaction is open, which confirms that the lock was held
    // until now.
    EXPECT_EQ(sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);
    EXPECT_EQ(Take().stock, before.stock);
    EXPECT_EQ(Take().goods, before.goods);
    EXPECT_TRUE(StagingLeftovers(f).isEmpty());
}

// Two logins fail at different points: one is turned away before anything happens, the other gets
// as far as ending the sessions and has to be taken back. In both cases the data, the connection
// and the staging databases are checked in the same way.
TEST(Restore, PostgreSqlNeedsCreateDbAndOwnershipAndNeverStrandsTheDatabase)
{
    if (testsupport::Backends().size() < 2)
        GTEST_SKIP() << "no PostgreSQL test server";
    const db::Dialect pg = db::Dialect::PostgreSQL;
    Role clerk(pg, QString());
    Role owner(pg, QStringLiteral("CREATEDB"));
    Role other(pg, QString());
    Fixture f(pg);
    ASSERT_TRUE(f.ok()) << f.error();
    f.SetPermissions({QStringLiteral("51")});
    const QString folder = f.SetBackupFolder();
    FillFixtureRows();
    WriteBackup(folder, QStringLiteral("20000107"));
    AddDay(QStringLiteral("20000107"));
    Exec(MainConnection, QStringLiteral("DELETE FROM 库存信息"));
    // Ownership and grants are given while MainConnection still uses the fixture's own login;
    // after the first SignInAs the clerk could not give them.
    Exec(MainConnection, QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(f.database().target().database, owner.name()));
    Grant(clerk.name());
    Grant(owner.name());
    const Snapshot before = Take();

    // The snapshot it compares with was taken after the stock was deleted, so stock rows showing
    // up again would mean that the backup had been swapped in after all.
    const auto restoreFails = [&](const QString &expected) {
        const QString failure = RestoreFromTheList(QStringLiteral("20000107"));
        EXPECT_TRUE(failure.contains(expected)) << S(failure);
        ASSERT_TRUE(MainConnection.IsOpen());
        EXPECT_EQ(Take().stock, before.stock);
        EXPECT_EQ(Take().goods, before.goods);
        EXPECT_TRUE(StagingLeftovers(f).isEmpty()) << S(StagingLeftovers(f).join(' '));
    };

    // A login without CREATEDB that does not own the database: refused
    // before anything changes.
    SignInAs(clerk.name());
    restoreFails(QStringLiteral("登录名没有建库权限或不是数据库的所有者"));

    // The owner with CREATEDB may restore, but cannot end another role's
    // session: the swap is undone and the database takes connections again.
    SignInAs(owner.name());
    // A third role that neither owns the database nor shares the owner's login. PostgreSQL lets an
    // ordinary role end just the sessions of roles it belongs to, so the owner cannot end this
    // one.
    db::ConnectionTarget otherTarget = f.database().target();
    otherTarget.user = other.name();
    db::Connection otherSession;
    ASSERT_TRUE(otherSession.OpenTarget(otherTarget)) << S(otherSession.ErrorDescription());
    // Left open, this session would also stand in the owner's way and could bring the server's
    // message about superusers instead of the one expected below.
    f.database().connection().Close(); // the fixture's own superuser session
    restoreFails(QStringLiteral("terminate"));
    EXPECT_TRUE(otherSession.ExecNative(QStringLiteral("SELECT 1"))) << "that session goes on";
    db::Connection fresh;
    EXPECT_TRUE(fresh.OpenTarget(f.database().target())) << S(fresh.ErrorDescription());
    fresh.Close();
    otherSession.Close();
}

namespace {

// The server runs autovacuum every second while it lives (the default
// minute would keep a new database waiting).
class FrequentAutovacuum {
public:
    FrequentAutovacuum() { Set(QStringLiteral("ALTER SYSTEM SET autovacuum_naptime = 1")); }
    ~FrequentAutovacuum() { Set(QStringLiteral("ALTER SYSTEM RESET autovacuum_naptime")); }

private:
    // ALTER SYSTEM just writes the setting to the server's configuration; pg_reload_conf makes the
    // running server take it up. The setting holds for the whole server, not for one database,
    // which is why the destructor resets it.
    static void Set(const QString &statement)
    {
        const std::unique_ptr<db::Connection> admin = testsupport::OpenServerAdmin();
        EXPECT_TRUE(admin->ExecNative(statement) && admin->ExecNative(QStringLiteral("SELECT pg_reload_conf()")))
            << S(admin->ErrorDescription());
    }
};

// Counts the server's own worker processes by their backend type. A failed query counts as no
// worker, so a caller that waits simply asks again.
bool AutovacuumWorksOn(const QString &database)
{
    const std::unique_ptr<db::Connection> admin = testsupport::OpenServerAdmin();
    QSqlQuery q;
    return admin->ExecNative(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = ? "
                                            "AND backend_type = 'autovacuum worker'"),
                             {database}, &q)
        && q.next() && q.value(0).toInt() > 0;
}

// Waits for an autovacuum worker in the database: the server starts one at
// its next nap's end, also after a restore's attempt asked the last one to
// leave.
bool AutovacuumComesTo(const QString &database)
{
    return testsupport::WaitUntil([&] { return AutovacuumWorksOn(database); });
}

} // namespace

// The owner of the database (with CREATEDB, no superuser) restores while a
// real autovacuum worker works on the database: the server's processes are
// not the restore's to end. Another superuser's session is: the restore
// stops with the server's reason, and the database takes connections.
TEST(Restore, PostgreSqlOwnerRestoresWhileAutovacuumWorks)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    // A server of the test's own: on the shared one the autovacuum workers
    // serve every database of every test, and when they come here is
    // anybody's guess (other tests set and reset the nap too).
    testsupport::OwnServer server;
    ASSERT_TRUE(server.ok()) << S(server.error());
    // The variable is switched before the roles and the fixture are made, so that they use the
    // test's own server. The guard is declared before them and thus runs after they are destroyed:
    // their clean-up still reaches that server, and later tests get the shared one back.
    const QByteArray shared = qgetenv("VEDARUD_TEST_PG");
    qputenv("VEDARUD_TEST_PG", QStringLiteral("127.0.0.1:%1").arg(server.Target().port).toLocal8Bit());
    const auto sharedAgain = qScopeGuard([&] { qputenv("VEDARUD_TEST_PG", shared); });
    const db::Dialect pg = db::Dialect::PostgreSQL;
    Role owner(pg, QStringLiteral("CREATEDB"));
    Fixture f(pg);
    ASSERT_TRUE(f.ok()) << f.error();
    f.SetPermissions({QStringLiteral("51")});
    const QString folder = f.SetBackupFolder();
    FillFixtureRows();
    WriteBackup(folder, QStringLiteral("20000107"));
    AddDay(QStringLiteral("20000107"));
    // Two snapshots are needed: the failed restore must leave the state with the stock deleted,
    // the successful one must bring back the state with the stock.
    const Snapshot backedUp = Take();
    Exec(MainConnection, QStringLiteral("DELETE FROM 库存信息"));
    const Snapshot changed = Take();
    const QString name = f.database().target().database;
    Exec(MainConnection, QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(name, owner.name()));
    Grant(owner.name());

    // A slow vacuum of a large table with many dead rows.
    FrequentAutovacuum frequent;
    // With threshold and scale factor at 0 a few dead rows are enough to start a vacuum. A cost
    // limit of 1 with a delay of 100 ms makes the worker sleep again and again, so that it is
    // still busy when the restore comes.
    Exec(MainConnection, QStringLiteral("CREATE TABLE 清理测试 (a INTEGER) WITH (autovacuum_vacuum_threshold = 0, "
                                        "autovacuum_vacuum_scale_factor = 0, autovacuum_vacuum_cost_delay = 100, "
                                        "autovacuum_vacuum_cost_limit = 1)"));
    Exec(MainConnection, QStringLiteral("INSERT INTO 清理测试 SELECT generate_series(1, 300000)"));
    // Deletes every second row, 150000 of 300000, so dead rows are spread over the whole table and
    // the worker has all of it to go through.
    Exec(MainConnection, QStringLiteral("DELETE FROM 清理测试 WHERE a % 2 = 0"));
    // The restore must not begin before a worker is there, or the test could pass without having
    // met one.
    ASSERT_TRUE(AutovacuumComesTo(name)) << "no autovacuum worker came";

    SignInAs(owner.name());
    f.database().connection().Close(); // the fixture's own superuser session
    {
        // This session of the fixture's superuser is the obstacle for the first attempt. It closes
        // at the end of the block, so the second attempt faces the autovacuum worker without it.
        db::ConnectionTarget superTarget = f.database().target();
        db::Connection superSession;
        ASSERT_TRUE(superSession.OpenTarget(superTarget)) << S(superSession.ErrorDescription());
        const QString failure = RestoreFromTheList(QStringLiteral("20000107"));
        EXPECT_TRUE(failure.startsWith(QStringLiteral("失败描述:\r\n"))) << S(failure);
        EXPECT_TRUE(failure.contains(QStringLiteral("superuser"))) << S(failure);
        ASSERT_TRUE(MainConnection.IsOpen());
        EXPECT_EQ(Take().stock, changed.stock);
        EXPECT_TRUE(superSession.ExecNative(QStringLiteral("SELECT 1"))) << "that session goes on";
        db::Connection fresh;
        EXPECT_TRUE(fresh.OpenTarget(superTarget)) << "the database takes connections: " << S(fresh.ErrorDescription());
    }
    EXPECT_TRUE(StagingLeftovers(f).isEmpty()) << S(StagingLeftovers(f).join(' '));

    // The failed attempt may have made the worker leave, so the test waits for one again; the
    // second restore has to succeed with it present.
    ASSERT_TRUE(AutovacuumComesTo(name)) << "the worker is at it again";
    EXPECT_EQ(RestoreFromTheList(QStringLiteral("20000107")), kRestored);
    ASSERT_TRUE(MainConnection.IsOpen());
    EXPECT_EQ(Take().stock, backedUp.stock);
    EXPECT_EQ(Take().goods, backedUp.goods);
    EXPECT_TRUE(StagingLeftovers(f).isEmpty()) << S(StagingLeftovers(f).join(' '));
}

// Makes a backup count as old by adding a migration step numbered one above the current schema
// version, then calls the restore directly, without a window, to pass in that step and collect the
// progress values.
TEST(Restore, AnOlderBackupIsMigratedAndTheProgressRisesToTheEnd)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        const QString folder = f.SetBackupFolder();
        FillFixtureRows();
        WriteBackup(folder, QStringLiteral("20000201"));
        // Recorded after the backup was written, so the file does not contain this day.
        AddDay(QStringLiteral("20000202"));

        std::vector<database::MigrationStep> steps = database::MigrationSteps();
        const int newer = database::SchemaVersion() + 1;
        // The new column goes into 备份信息 itself, the table whose rows are carried over. The live
        // table lacks the column while the migrated one has it, and the carrying over has to cope
        // with that.
        steps.push_back({newer, QStringLiteral("备份说明"), QStringLiteral("ALTER TABLE 备份信息 ADD COLUMN 备注 TEXT;")});
        maintenance::MaintenanceOptions options;
        options.migrationSteps = steps;
        // The target is copied while the connection is open; the connection is then closed so that
        // the program's own session is out of the way of the restore.
        const db::ConnectionTarget live = MainConnection.target();
        MainConnection.Close();
        auto maintenance = maintenance::DatabaseMaintenance::For(live, options);
        QList<int> progress;
        QString error;
        EXPECT_TRUE(maintenance::RestoreBackupFile(*maintenance, BackupFilePath(folder, QStringLiteral("20000201")),
                                                   [&](int p) { progress << p; }, &error))
            << S(error);
        ASSERT_TRUE(MainConnection.Open(BuildConnectionString()));
        QString versionError;
        EXPECT_EQ(database::StoredSchemaVersion(MainConnection, &versionError), newer);
        // The query works just if the migration added the column, and the one row it finds is the
        // carried-over entry.
        EXPECT_EQ(Count(MainConnection, QStringLiteral("SELECT 备注 FROM 备份信息")), 1);
        EXPECT_EQ(f.BackupDays(), QStringList{QStringLiteral("20000202")}) << "the live list is carried over";
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_EQ(progress.first(), 0);
        EXPECT_EQ(progress.last(), 100);
        // Equal neighbours are allowed: progress may repeat a value between 0 and 100 but must not
        // fall back.
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    }
}

// The restore begins with the right target, and the settings change under it, so it is the
// reconnect at the end that fails. With no database to go on with, the program starts a new copy
// of itself and ends.
TEST(Restore, WhenTheDatabaseCannotBeOpenedAgainTheProgramStartsAfresh)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    f.SetPermissions({QStringLiteral("51")});
    const QString folder = f.SetBackupFolder();
    WriteBackup(folder, QStringLiteral("20000107"));
    AddDay(QStringLiteral("20000107"));
    RestoreHookGuard guard;
    maintenance::MaintenanceHooks hooks;
    // The program's settings name a database that is gone by the time it
    // reconnects.
    hooks.beforeSwap = [] {
        // Later connection texts are built from this changed name. The fixture's destructor resets
        // the settings, so the name does not reach the next test.
        ConnectionSettings.databaseName = QStringLiteral("gone");
        return QString();
    };
    maintenance::SetMaintenanceHooks(hooks);
    BackupListWindow window;
    window.show();
    // Has to exist before the click, as the new start happens during it.
    ui::ProcessRecorder starts;
    Boxes boxes;
    // The warning is the one box in the script: neither a success nor a failure message may appear
    // before the program starts again.
    boxes.ExpectMessage(kWarning, ui::Answer::Yes);
    ClickRestore(window, QStringLiteral("20000107"));
    EXPECT_TRUE(boxes.Clean());
    // Exactly one start, of the running program's own file, and then a normal end with exit code
    // 0.
    ASSERT_EQ(starts.Starts().size(), 1u);
    EXPECT_EQ(starts.Starts()[0].program, QCoreApplication::applicationFilePath());
    EXPECT_TRUE(ProgramEnded());
    EXPECT_EQ(ProgramExitCode(), 0);
    EXPECT_FALSE(MainConnection.IsOpen());
}
