// A restore run on another workstation of a PostgreSQL database: this
// workstation (the program's connection, its main window and an entry
// window open) learns of it at its next action, says so, and its open lists
// show the restored rows. The other workstation is a connection of its own
// on the same test server that runs the restore.

#include "tests/maintenance/maintenancetest.h"

#include "components/ui/windowregistry.h"
#include "documents/documentwindows.h"
#include "maintenance/backup.h"
#include "maintenance/databasemaintenance.h"
#include "services/connectionsettings.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "shell/warehousemainwindow.h"
#include "tests/support/pgrelay.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>

using namespace maintenancetest;

namespace {

QStringList ComboTexts(QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; combo && i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

TEST(Restore, AnotherWorkstationsRestoreIsToldAndTheOpenListsFollow)
{
    if (testsupport::Backends().size() < 2)
        GTEST_SKIP() << "no PostgreSQL test server";
    Fixture f(db::Dialect::PostgreSQL);
    ASSERT_TRUE(f.ok()) << f.error();
    RegisterDocumentWindows();
    ui::SetModalStyle(ui::ModalStyle::NonBlocking);
    f.SetPermissions({QStringLiteral("55"), QStringLiteral("59")});
    const QString folder = f.SetBackupFolder();
    const QString user = 登录信息.员工.编号;
    Exec(MainConnection, QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES ('89001', '主仓')"));
    Exec(MainConnection, QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('89001', ?)"), {user});
    const QString identity = MainConnection.DatabaseIdentity();
    EXPECT_FALSE(identity.isEmpty());
    {
        QString error;
        auto backup = maintenance::DatabaseMaintenance::For(MainConnection.target());
        ASSERT_TRUE(maintenance::WriteBackupFile(*backup, folder, Today(), {}, &error)) << S(error);
    }
    // Work after the backup: a warehouse the restore takes away.
    Exec(MainConnection, QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES ('89002', '后加仓')"));
    Exec(MainConnection, QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('89002', ?)"), {user});

    Boxes boxes;
    {
        WarehouseMainWindow main;
        main.findChild<QAction *>(QStringLiteral("仓库管理/物品入库/其它入库"))->trigger();
        QWidget *stockIn = ui::LoadedWindow(QStringLiteral("StockInWindow"));
        ASSERT_NE(stockIn, nullptr);
        QComboBox *warehouses = stockIn->findChild<QComboBox *>(QStringLiteral("CB_仓库"));
        ASSERT_NE(warehouses, nullptr);
        EXPECT_EQ(ComboTexts(warehouses), (QStringList{QStringLiteral("主仓"), QStringLiteral("后加仓")}));

        // The other workstation restores the morning's backup: this
        // workstation's session is ended with the database it worked on.
        {
            maintenance::MaintenanceOptions options;
            options.masterConnectionText = BuildMasterConnectionString();
            auto restore = maintenance::DatabaseMaintenance::For(MainConnection.target(), options);
            QString error;
            ASSERT_TRUE(maintenance::RestoreBackupFile(*restore, maintenance::BackupFilePath(folder, Today()), {},
                                                       &error))
                << S(error);
        }
        EXPECT_EQ(ComboTexts(warehouses), (QStringList{QStringLiteral("主仓"), QStringLiteral("后加仓")}))
            << "nothing shows before this workstation acts";

        // The next action from the menu meets the restored database.
        boxes.ExpectMessage(QStringLiteral("服务器上的数据库已被还原，打开的列表已按还原后的数据重新载入。"),
                            ui::Answer::OK);
        main.findChild<QAction *>(QStringLiteral("仓库管理/物品出库/其它出库"))->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join(QLatin1Char('\n')));
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages().front().request.icon, ui::Icon::Information);
        EXPECT_EQ(ComboTexts(warehouses), QStringList{QStringLiteral("主仓")});
        EXPECT_NE(MainConnection.DatabaseIdentity(), identity);
        QWidget *stockOut = ui::LoadedWindow(QStringLiteral("StockOutWindow"));
        ASSERT_NE(stockOut, nullptr);
        EXPECT_EQ(ComboTexts(stockOut->findChild<QComboBox *>(QStringLiteral("CB_仓库"))),
                  QStringList{QStringLiteral("主仓")});

        // Told once: later actions go on without a word.
        main.findChild<QAction *>(QStringLiteral("仓库管理/物品出库/其它出库"))->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes.Messages().size(), 1u);
        for (const char *name : {"StockInWindow", "StockOutWindow"})
            ui::UnloadWindow(QString::fromUtf8(name));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ui::SetModalStyle(ui::ModalStyle::Blocking);
}

// A save whose COMMIT went through just before another workstation restored
// the database, its answer lost: the look-up meets the restored database
// and says so - neither "not saved" nor "not known". The save's own rows
// are then whatever the backup holds.
TEST(Restore, ASaveCommittedJustBeforeAnotherWorkstationsRestoreSaysSo)
{
    if (testsupport::Backends().size() < 2)
        GTEST_SKIP() << "no PostgreSQL test server";
    Fixture f(db::Dialect::PostgreSQL);
    ASSERT_TRUE(f.ok()) << f.error();
    const QString folder = f.SetBackupFolder();
    const db::ConnectionTarget direct = MainConnection.target();
    {
        QString error;
        auto backup = maintenance::DatabaseMaintenance::For(direct);
        ASSERT_TRUE(maintenance::WriteBackupFile(*backup, folder, Today(), {}, &error)) << S(error);
    }
    testsupport::PgRelay relay(direct);
    ASSERT_TRUE(relay.ok());
    ASSERT_TRUE(MainConnection.OpenTarget(relay.Through(direct)));
    ASSERT_TRUE(MainConnection.CommitTokens());
    const QString identity = MainConnection.DatabaseIdentity();

    QString restoreError = QStringLiteral("not run");
    const testsupport::LostAnswerWaitScope wait(20000, [&](int pauses) {
        if (pauses == 1) {
            // The other workstation restores while this one cannot reach
            // the server.
            maintenance::MaintenanceOptions options;
            options.masterConnectionText = BuildMasterConnectionString();
            auto restore = maintenance::DatabaseMaintenance::For(direct, options);
            restoreError.clear();
            maintenance::RestoreBackupFile(*restore, maintenance::BackupFilePath(folder, Today()), {}, &restoreError);
            relay.AcceptAgain();
        }
        return true;
    });
    relay.CutNextCommit(testsupport::PgRelay::Cut::Unknown);
    ASSERT_TRUE(MainConnection.BeginTrans());
    ASSERT_TRUE(MainConnection.Execute(QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES ('89003', '刚存仓')")));
    EXPECT_FALSE(MainConnection.CommitTrans());
    EXPECT_TRUE(relay.CutDone());
    EXPECT_TRUE(restoreError.isEmpty()) << S(restoreError);
    EXPECT_TRUE(MainConnection.DatabaseReplacedMeanwhile());
    EXPECT_FALSE(MainConnection.OutcomeUnknown());
    EXPECT_NE(MainConnection.DatabaseIdentity(), identity);
    const QString said = FailureText(QStringLiteral("保存库单信息出错！"), MainConnection,
                                     WriteAction{WriteKind::DocumentSave, QStringLiteral("RKD1")});
    EXPECT_TRUE(said.startsWith(QStringLiteral("保存库单信息出错！\r\n") + DatabaseReplacedText() + QStringLiteral("\r\n")))
        << S(said);
    EXPECT_FALSE(said.contains(LostSessionLine()));
    // The restored database is the backup's: the save is not in it.
    EXPECT_EQ(testsupport::QueryRows(MainConnection, QStringLiteral("SELECT 名称 FROM 仓库信息 WHERE 编号 = '89003'")),
              QStringList{});
    Boxes boxes;
    boxes.SetAutoAnswerOk(true);
    QCoreApplication::processEvents();
}
