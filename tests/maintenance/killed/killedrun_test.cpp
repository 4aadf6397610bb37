// A backup or a restore whose program is killed at any of its steps (a
// second program, killed where it stops): every workstation can still sign
// in, to the data as it was before or as the backup had it, and what the
// killed run left behind goes at the next start-up, backup or restore.

#include "tests/maintenance/maintenancetest.h"

#include "maintenance/backup.h"
#include "maintenance/databasemaintenance.h"
#include "maintenance/maintenancewindows.h"
#include "maintenance/postgresmaintenance.h"
#include "services/openers.h"
#include "services/password.h"
#include "shell/loginwindow.h"
#include "tests/support/waituntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>

using namespace maintenancetest;

namespace {

const QString kPassword = QStringLiteral("口令1");
const QString kDay = QStringLiteral("20240301");

// The name the second program's sessions carry on the server.
const QString kChildSessions = QStringLiteral("vedarud-killed-run");

// Starts the second program and kills it once it says it reached `step`.
// What it printed.
QString RunUntilKilled(const QStringList &arguments, const QString &programFolder, const QString &step)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VEDARUD_HOME"), programFolder);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PGAPPNAME"), kChildSessions + QString::number(QCoreApplication::applicationPid()));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(MAINTENANCE_CHILD), arguments);
    QString said;
    while (!said.contains(QStringLiteral("at ") + step) && !said.contains(QStringLiteral("done"))
           && !said.contains(QStringLiteral("failed")) && child.waitForReadyRead(60000))
        said += QString::fromUtf8(child.readAllStandardOutput());
    child.kill();
    child.waitForFinished();
    return said;
}

// The server notices a killed program's sessions a moment later; their
// locks (the restore's among them) go with them.
void WaitForKilledSessions()
{
    const std::unique_ptr<db::Connection> admin = testsupport::OpenServerAdmin();
    const QString name = kChildSessions + QString::number(QCoreApplication::applicationPid());
    const bool gone = testsupport::WaitUntil([&] {
        QSqlQuery left;
        return !admin->ExecNative(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = ?"),
                                  {name}, &left)
               || !left.next() || left.value(0).toInt() == 0;
    });
    if (!gone)
        ADD_FAILURE() << "the killed program's sessions stay";
}

// The goods and stock as a workstation reads them.
QStringList GoodsAndStock()
{
    return TableRows(MainConnection, QStringLiteral("商品信息"), QStringLiteral("编号"))
           + TableRows(MainConnection, QStringLiteral("库存信息"), QStringLiteral("商品编号"));
}

// A workstation signs in on the database of the configured name.
void ExpectSignIn()
{
    MainConnection.Close();
    ASSERT_TRUE(MainConnection.Open(BuildConnectionString())) << S(MainConnection.ErrorDescription());
    QString password = kPassword;
    EXPECT_TRUE(VerifyLogin(QStringLiteral("王小明"), password, nullptr, false));
}

// What a killed run may leave: staging files or databases of a restore,
// ".part" files of a backup.
QStringList KilledRunLeftovers(Fixture &f, const QString &backupFolder)
{
    QStringList found = QDir(f.folder()).entryList({QStringLiteral("*.restore.*")}, QDir::Files | QDir::Hidden);
    found += QDir(backupFolder).entryList({QStringLiteral("*.part*")}, QDir::Files | QDir::Hidden);
    if (f.dialect() == db::Dialect::PostgreSQL) {
        const maintenance::RestoreDatabases names = maintenance::RestoreDatabaseNames(f.database().target().database);
        QSqlQuery q;
        const std::unique_ptr<db::Connection> admin = testsupport::OpenServerAdmin();
        if (admin->ExecNative(QStringLiteral("SELECT datname FROM pg_database WHERE datname IN (?, ?)"),
                              {names.staging, names.replaced}, &q))
            while (q.next())
                found << q.value(0).toString();
    }
    return found;
}

// The start-up's clean-up, as the program runs it.
void StartUpCleanUp(db::Dialect dialect)
{
    if (dialect == db::Dialect::PostgreSQL)
        WaitForKilledSessions();
    RegisterMaintenanceWindows();
    EXPECT_TRUE(CallRoutine(QString::fromLatin1(routines::RemoveMaintenanceLeftovers)));
}

void AddGoods()
{
    Exec(MainConnection, QStringLiteral("UPDATE 员工信息 SET 密码 = ? WHERE 编号 = '1000001'"), {PasswordDigest(kPassword)});
    Exec(MainConnection, QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 级别, 上级, 单价) VALUES "
                                        "('G001', '红茶', 1, '0', 12.5), ('G002', '绿茶', 1, '0', 8)"));
    Exec(MainConnection, QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
                                        "('20001', '80001', 'G001', 'B1', 10, 12), ('20001', '80001', 'G002', '', 4, 8)"));
}

} // namespace

TEST(KilledRun, RestoreKilledAtEachStepLeavesADatabaseToSignInTo)
{
    FOR_EACH_BACKEND(dialect)
    {
        const bool sqlite = dialect == db::Dialect::SQLite;
        // Whether the data is the backup's once the run was killed there.
        const std::vector<std::pair<const char *, bool>> steps =
            sqlite ? std::vector<std::pair<const char *, bool>>{{"staging made", false},
                                                                 {"staging prepared", false},
                                                                 {"copy begun", false}}
                   : std::vector<std::pair<const char *, bool>>{{"staging made", false},   {"staging loaded", false},
                                                                 {"staging prepared", false}, {"sessions ended", false},
                                                                 {"swap begun", false},     {"swapped", true}};
        for (const auto &[stepName, restored] : steps) {
            const QString step = QString::fromLatin1(stepName);
            SCOPED_TRACE(stepName);
            Fixture f(dialect);
            ASSERT_TRUE(f.ok()) << f.error();
            const QString folder = f.SetBackupFolder();
            AddGoods();
            QString error;
            ASSERT_TRUE(maintenance::WriteBackupFile(*maintenance::DatabaseMaintenance::For(MainConnection.target()),
                                                     folder, kDay, {}, &error))
                << S(error);
            const QStringList backedUp = GoodsAndStock();
            Exec(MainConnection, QStringLiteral("DELETE FROM 库存信息 WHERE 商品编号 = 'G001'"));
            Exec(MainConnection, QStringLiteral("UPDATE 商品信息 SET 名称 = '改过' WHERE 编号 = 'G002'"));
            const QStringList live = GoodsAndStock();

            const QString said = RunUntilKilled(
                {QStringLiteral("restore"), step, f.database().connectionText(), maintenance::BackupFilePath(folder, kDay)},
                f.folder(), step);
            ASSERT_TRUE(said.contains(QStringLiteral("at ") + step)) << S(said);

            ExpectSignIn();
            EXPECT_EQ(GoodsAndStock(), restored ? backedUp : live);
            StartUpCleanUp(dialect);
            EXPECT_TRUE(KilledRunLeftovers(f, folder).isEmpty()) << S(KilledRunLeftovers(f, folder).join(' '));

            // The next restore works.
            if (step == QLatin1String("copy begun") || step == QLatin1String("swap begun")) {
                const db::ConnectionTarget target = MainConnection.target();
                MainConnection.Close();
                EXPECT_TRUE(maintenance::RestoreBackupFile(*maintenance::DatabaseMaintenance::For(target),
                                                           maintenance::BackupFilePath(folder, kDay), {}, &error))
                    << S(error);
                ExpectSignIn();
                EXPECT_EQ(GoodsAndStock(), backedUp);
            }
        }
    }
}

TEST(KilledRun, BackupKilledAtEachStepLeavesNoRowWithoutItsFile)
{
    FOR_EACH_BACKEND(dialect)
    {
        for (const char *stepName : {"backup written", "backup checked", "backup in place"}) {
            const QString step = QString::fromLatin1(stepName);
            SCOPED_TRACE(stepName);
            Fixture f(dialect);
            ASSERT_TRUE(f.ok()) << f.error();
            const QString folder = f.SetBackupFolder();
            AddGoods();
            const QStringList live = GoodsAndStock();

            const QString said =
                RunUntilKilled({QStringLiteral("backup"), step, f.database().connectionText()}, f.folder(), step);
            ASSERT_TRUE(said.contains(QStringLiteral("at ") + step)) << S(said);

            ExpectSignIn();
            EXPECT_EQ(GoodsAndStock(), live);
            EXPECT_TRUE(f.BackupDays().isEmpty()) << "no row names a backup that is not there";
            const QString dayFile = Today() + QStringLiteral(".trn");
            const bool placed = step == QLatin1String("backup in place");
            StartUpCleanUp(dialect);
            EXPECT_EQ(FilesIn(folder), placed ? QStringList{dayFile} : QStringList{});

            // The next backup of the day asks nothing (no row) and records it.
            Boxes boxes;
            boxes.ExpectMessage(QStringLiteral("备份成功"), ui::Answer::OK);
            BackupDatabase();
            EXPECT_TRUE(boxes.Clean());
            EXPECT_EQ(f.BackupDays(), QStringList{Today()});
            EXPECT_EQ(FilesIn(folder), QStringList{dayFile});
        }
    }
}

// A ".part" of a killed run goes with the next backup; one of a run still
// under way (here: this process's own tag on a living process) stays, and
// so does one another workstation writes into a shared folder.
TEST(KilledRun, OnlyTheLeftoversOfEndedRunsAreRemoved)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    const QString folder = f.SetBackupFolder();
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted());
    const QString host = maintenance::RunTag().mid(maintenance::RunTag().indexOf(QLatin1Char('@')) + 1);
    const QString running = kDay + QStringLiteral(".trn.%1@%2.abc123.part").arg(sleeper.processId()).arg(host);
    const QString elsewhere = kDay + QStringLiteral(".trn.1@another-host.abc123.part");
    const QString ended = kDay + QStringLiteral(".trn.%1@%2.abc123.part-journal").arg(sleeper.processId()).arg(host);
    const QString earlierVersion = kDay + QStringLiteral(".trn.Ab12Cd.part");
    for (const QString &name : {running, elsewhere, earlierVersion}) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    maintenance::RemoveBackupLeftovers(folder);
    QStringList kept{running, elsewhere};
    kept.sort();
    EXPECT_EQ(FilesIn(folder), kept);

    sleeper.kill();
    sleeper.waitForFinished();
    {
        QFile file(QDir(folder).filePath(ended));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    maintenance::RemoveBackupLeftovers(folder);
    EXPECT_EQ(FilesIn(folder), QStringList{elsewhere});
}
