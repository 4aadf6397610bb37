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
#include "shell/warehousemainwindow.h"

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
