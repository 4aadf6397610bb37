// A restore run on another workstation of a PostgreSQL database: this
// workstation (the program's connection, its main window and an entry
// window open) learns of it at its next action, says so, and its open lists
// show the restored rows - whichever of its connections meets the restored
// database first: the program's own, the goods search's worker, a report's,
// the work tips count's. The other workstation is a connection of its own
// on the same test server that runs the restore. This workstation's own
// restore tells nothing.

#include "tests/maintenance/maintenancetest.h"

#include "basedata/goodswindow.h"
#include "components/db/queryworker.h"
#include "components/grid/flexgrid.h"
#include "components/report/report.h"
#include "components/ui/windowregistry.h"
#include "documents/documentwindows.h"
#include "documents/entrywindow.h"
#include "documents/worktips.h"
#include "maintenance/backup.h"
#include "maintenance/backuplistwindow.h"
#include "maintenance/databasemaintenance.h"
#include "maintenance/maintenancewindows.h"
#include "services/connectionsettings.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "services/loginrecord.h"
#include "shell/warehousemainwindow.h"
#include "tests/support/controls.h"
#include "tests/support/pgrelay.h"
#include "tests/support/waituntil.h"
#include "widgets/controlfill.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QLineEdit>
#include <QTreeWidget>

#include <optional>
#include <utility>

using namespace maintenancetest;

namespace {

QStringList ComboTexts(QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; combo && i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

const QString kNotice = QStringLiteral("服务器上的数据库已被还原，打开的列表已按还原后的数据重新载入。");

// Another workstation's 数据恢复 of today's backup in `folder`: a
// connection of its own to the test server, which ends this workstation's
// sessions with the database they worked on.
void RestoreElsewhere(const QString &folder)
{
    maintenance::MaintenanceOptions options;
    options.masterConnectionText = BuildMasterConnectionString();
    auto restore = maintenance::DatabaseMaintenance::For(MainConnection.target(), options);
    QString error;
    ASSERT_TRUE(maintenance::RestoreBackupFile(*restore, maintenance::BackupFilePath(folder, Today()), {}, &error))
        << S(error);
}

// The world of the goods tests: 铅笔 and 圆珠笔 and one asset in the
// backup, 蜡笔 and a second asset added after it (a restore takes them
// away). Returns the backup folder.
QString GoodsBeforeAndAfterTheBackup(Fixture &f)
{
    f.SetPermissions({QStringLiteral("27"), QStringLiteral("50"), QStringLiteral("51")});
    const QString folder = f.SetBackupFolder();
    // Every goods item is listed to this user, whatever its category.
    Exec(MainConnection, QStringLiteral("UPDATE 员工信息 SET 可搜隐藏商品 = 1 WHERE 编号 = '1000001'"));
    Exec(MainConnection, QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 简称, 级别, 上级) VALUES "
                                        "('G1', '铅笔', 'qb', 1, '0'), ('G2', '圆珠笔', 'yzb', 1, '0')"));
    Exec(MainConnection, QStringLiteral("INSERT INTO 固定资产 (资产编号) VALUES ('Z1')"));
    QString error;
    auto backup = maintenance::DatabaseMaintenance::For(MainConnection.target());
    EXPECT_TRUE(maintenance::WriteBackupFile(*backup, folder, Today(), {}, &error)) << S(error);
    Exec(MainConnection, QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 简称, 级别, 上级) VALUES "
                                        "('G3', '蜡笔', 'lb', 1, '0')"));
    Exec(MainConnection, QStringLiteral("INSERT INTO 固定资产 (资产编号) VALUES ('Z2')"));
    return folder;
}

const QStringList kAllGoods{QStringLiteral("铅笔"), QStringLiteral("圆珠笔"), QStringLiteral("蜡笔")};
const QStringList kRestoredGoods{QStringLiteral("铅笔"), QStringLiteral("圆珠笔")};

// The goods window is one instance: a test that ends early must not leave
// it (with its worker on a dropped database) to the next.
struct GoodsWindowUnloaded {
    ~GoodsWindowUnloaded()
    {
        ui::UnloadWindow(QStringLiteral("GoodsWindow"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// 基础数据 › 物品信息.
QPointer<basedata::GoodsWindow> OpenGoodsWindow(WarehouseMainWindow &main)
{
    main.findChild<QAction *>(QStringLiteral("基础数据/物品信息"))->trigger();
    return qobject_cast<basedata::GoodsWindow *>(ui::LoadedWindow(QStringLiteral("GoodsWindow")));
}

QStringList GoodsNames(basedata::GoodsWindow *w)
{
    QStringList names;
    grid::FlexGrid *g = w->goodsGrid();
    for (int r = 1; r < g->Rows(); ++r)
        names << g->TextMatrix(r, 1);
    return names;
}

// Types into the goods window's search box and lets the typing pause: the
// search runs on the window's worker connection.
QStringList SearchGoods(basedata::GoodsWindow *w, const QString &text)
{
    w->searchBox()->setText(text);
    w->RunPendingSearch();
    return GoodsNames(w);
}

// The goods list of the whole tree, read on the program's connection.
QStringList ListAllGoods(basedata::GoodsWindow *w)
{
    w->ListCategoryGoods(w->categoryTree()->topLevelItem(0));
    return GoodsNames(w);
}

// A report over the goods, on the report engine's own connection.
QStringList ReportGoods(report::Report &r)
{
    report::ReportRecordset &rs = r.DetailGrid().Recordset();
    rs.SetConnectionString(BuildConnectionString());
    rs.SetQuerySQL(QStringLiteral("SELECT 名称 FROM 商品信息 WHERE 级别 = 1 ORDER BY 编号"));
    QStringList names;
    if (!r.Generate())
        return {QStringLiteral("<failed>")};
    for (int i = 0; i < rs.RecordCount(); ++i)
        names << rs.Value(i, rs.FieldIndex(QStringLiteral("名称")));
    return names;
}

// The start-up count of the work tips, on a connection the counting thread
// opens for it: the assets counted.
int CountAssets()
{
    std::optional<WorkTipCounts> counted;
    QObject context;
    if (!CountWorkTipsInBackground(SignedInIdentity(), &context, [&](const WorkTipCounts &c) { counted = c; }))
        return -2;
    const QDeadlineTimer deadline(testsupport::kWaitCeilingMs); // a safety net
    while (!counted && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return counted ? counted->assets : -3;
}

// The entry windows registered and shown without blocking, and what a
// stock-in needs: a warehouse the signed-in user may see, a supplier, a way
// and a goods item.
void PrepareStockIns()
{
    RegisterDocumentWindows();
    ui::SetModalStyle(ui::ModalStyle::NonBlocking);
    const QString user = 登录信息.员工.编号;
    Exec(MainConnection, QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES ('89001', '主仓')"));
    Exec(MainConnection, QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('89001', ?)"), {user});
    Exec(MainConnection, QStringLiteral("INSERT INTO 供应商信息 (编号, 名称, 级别, 上级) VALUES ('150001', '商行', 1, '0')"));
    Exec(MainConnection, QStringLiteral("INSERT INTO 操作方式 (编号, 名称, 类型) VALUES ('160001', '采购入库', 1)"));
    Exec(MainConnection, QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 单价, 级别, 隐藏) VALUES "
                                        "('13000012', '饼干', 3.75, 1, 0)"));
}

// Types a stock-in of two biscuits into the shown window `w`: warehouse
// 主仓, supplier and way of PrepareStockIns. False when a box is missing.
bool TypeStockIn(EntryWindow *w)
{
    for (const auto &[combo, code] : {std::pair{"CB_仓库", 89001}, std::pair{"CB_供应商", 150001},
                                      std::pair{"CB_方式", 160001}}) {
        QComboBox *box = w->findChild<QComboBox *>(QString::fromUtf8(combo));
        if (!box)
            return false;
        SelectComboItemByData(box, code);
        if (box->currentIndex() < 0)
            return false;
    }
    w->AddPickedGoodsRow({QStringLiteral("13000012"), QStringLiteral("饼干"), QString(), QStringLiteral("包"),
                          QStringLiteral("3.75"), QString(), QString(), QString(), QString()});
    return w->documentGrid()->EditCell(1, w->ColumnByTitle(QStringLiteral("数量")), QStringLiteral("2"));
}

// Saves the stock-in typed in `w` (through `relay`) while the COMMIT's
// answer is lost and another workstation restores the backup in `folder`
// before this one reaches the server again - the backup made just then
// (after the COMMIT) with `backUpFirst`. The confirmation and one more box
// are answered; the text of that box, or "" (with a failure added) when the
// restore failed or the boxes went otherwise.
QString SaveWhileAnotherRestores(EntryWindow *w, testsupport::PgRelay &relay, const db::ConnectionTarget &direct,
                                 const QString &folder, bool backUpFirst, Boxes &boxes)
{
    QString restoreError = QStringLiteral("not run");
    const testsupport::LostAnswerWaitScope wait(20000, [&](int pauses) {
        if (pauses == 1) {
            restoreError.clear();
            maintenance::MaintenanceOptions options;
            options.masterConnectionText = BuildMasterConnectionString();
            auto restore = maintenance::DatabaseMaintenance::For(direct, options);
            auto backup = maintenance::DatabaseMaintenance::For(direct);
            if (!backUpFirst || maintenance::WriteBackupFile(*backup, folder, Today(), {}, &restoreError))
                maintenance::RestoreBackupFile(*restore, maintenance::BackupFilePath(folder, Today()), {},
                                               &restoreError);
            relay.AcceptAgain();
        }
        return true;
    });
    relay.CutNextCommit(testsupport::PgRelay::Cut::Unknown);
    boxes.ExpectMessage(QStringLiteral("请确认本次入库明细是否正确,继续请点击是。"), ui::Answer::Yes);
    boxes.ExpectMessage(ui::Answer::OK);
    testsupport::Click(w, "Button_保存");
    EXPECT_TRUE(relay.CutDone());
    EXPECT_TRUE(restoreError.isEmpty()) << S(restoreError);
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join(QLatin1Char('\n')));
    if (!restoreError.isEmpty() || boxes.Messages().size() != 2u) {
        ADD_FAILURE() << "one box after the confirmation: " << S(boxes.MessageTexts().join(QLatin1Char('\n')));
        return QString();
    }
    return boxes.LastMessageText();
}

} // namespace

// One workstation and its connections to the database; each row restores
// once more and lets another connection meet the new database first (a
// report is made anew for every print of asset cards, the count for every
// look at the work tips). That one shows the restored rows and the notice
// comes, once; every other connection then shows them without a word.
TEST(Restore, AnotherWorkstationsRestoreIsToldOnceByTheFirstConnectionThatMeetsIt)
{
    if (testsupport::Backends().size() < 2)
        GTEST_SKIP() << "no PostgreSQL test server";
    basedata::RegisterGoodsWindows();
    ui::SetModalStyle(ui::ModalStyle::NonBlocking);
    {
        Fixture f(db::Dialect::PostgreSQL);
        ASSERT_TRUE(f.ok()) << f.error();
        const QString folder = GoodsBeforeAndAfterTheBackup(f);
        Boxes boxes;
        GoodsWindowUnloaded unloaded;
        WarehouseMainWindow main;
        QPointer<basedata::GoodsWindow> goods = OpenGoodsWindow(main);
        ASSERT_TRUE(goods);
        // A worker connection as the goods search opens it, and a report
        // that stays open (as in 库存状况).
        QObject receiver;
        db::QueryWorker worker(MainConnection.target(), &receiver, [] {});
        const auto workerGoods = [&] {
            std::optional<db::QueryResult> r =
                worker.Wait(worker.Run(QStringLiteral("SELECT 名称 FROM 商品信息 WHERE 级别 = 1 ORDER BY 编号")));
            QStringList names;
            for (; r && r->ok && !r->records.Eof(); r->records.MoveNext())
                names << r->records.Fields(0).ToText();
            return names;
        };
        report::Report report;

        enum class First { Worker, Program, NewReport, WorkTipsCount };
        const struct {
            const char *name;
            First first;
        } cases[] = {
            {"a search worker's connection", First::Worker},
            {"the program's connection", First::Program},
            {"a report's connection opened after the restore", First::NewReport},
            {"the work tips count's, opened after the restore", First::WorkTipsCount},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            // Work after the backup, seen by every connection; then the
            // other workstation restores.
            Exec(MainConnection, QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 简称, 级别, 上级) "
                                                "SELECT 'G3', '蜡笔', 'lb', 1, NULL WHERE NOT EXISTS "
                                                "(SELECT 1 FROM 商品信息 WHERE 编号 = 'G3')"));
            Exec(MainConnection, QStringLiteral("DELETE FROM 固定资产 WHERE 资产编号 = 'Z2'"));
            Exec(MainConnection, QStringLiteral("INSERT INTO 固定资产 (资产编号) VALUES ('Z2')"));
            EXPECT_EQ(CountAssets(), 2);
            EXPECT_EQ(SearchGoods(goods, QStringLiteral("b")), kAllGoods);
            EXPECT_EQ(workerGoods(), kAllGoods);
            EXPECT_EQ(ReportGoods(report), kAllGoods);
            RestoreElsewhere(folder);
            QCoreApplication::processEvents();
            EXPECT_TRUE(boxes.Messages().empty()) << "nothing is told before this workstation acts";

            boxes.ExpectMessage(kNotice, ui::Answer::OK);
            switch (c.first) {
            case First::Worker: EXPECT_EQ(workerGoods(), kRestoredGoods); break;
            case First::Program: EXPECT_EQ(ListAllGoods(goods), kRestoredGoods); break;
            case First::NewReport: {
                report::Report fresh;
                EXPECT_EQ(ReportGoods(fresh), kRestoredGoods);
                break;
            }
            case First::WorkTipsCount: EXPECT_EQ(CountAssets(), 1); break;
            }
            QCoreApplication::processEvents();
            EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join(QLatin1Char('\n')));
            EXPECT_EQ(boxes.MessageTexts(), QStringList{kNotice});

            EXPECT_EQ(SearchGoods(goods, QStringLiteral("qb")), QStringList{QStringLiteral("铅笔")});
            EXPECT_EQ(ListAllGoods(goods), kRestoredGoods);
            EXPECT_EQ(workerGoods(), kRestoredGoods);
            EXPECT_EQ(ReportGoods(report), kRestoredGoods);
            EXPECT_EQ(CountAssets(), 1);
            QCoreApplication::processEvents();
            EXPECT_EQ(boxes.MessageTexts(), QStringList{kNotice}) << "told once";
            boxes.Clear();
        }
    }
    ui::SetModalStyle(ui::ModalStyle::Blocking);
}

// 系统维护 › 数据恢复 on this workstation, with the goods window and its
// search open: the restored rows everywhere, and no notice (the user knows).
TEST(Restore, ThisWorkstationsOwnRestoreTellsNothing)
{
    if (testsupport::Backends().size() < 2)
        GTEST_SKIP() << "no PostgreSQL test server";
    basedata::RegisterGoodsWindows();
    RegisterMaintenanceWindows();
    ui::SetModalStyle(ui::ModalStyle::NonBlocking);
    {
        Fixture f(db::Dialect::PostgreSQL);
        ASSERT_TRUE(f.ok()) << f.error();
        GoodsBeforeAndAfterTheBackup(f);
        Exec(MainConnection, QStringLiteral("INSERT INTO 备份信息 (备份记录) VALUES (?)"), {Today()});
        Boxes boxes;
        GoodsWindowUnloaded unloaded;
        WarehouseMainWindow main;
        QPointer<basedata::GoodsWindow> goods = OpenGoodsWindow(main);
        ASSERT_TRUE(goods);
        EXPECT_EQ(SearchGoods(goods, QStringLiteral("b")), kAllGoods);
        report::Report report;
        EXPECT_EQ(ReportGoods(report), kAllGoods);

        main.findChild<QAction *>(QStringLiteral("系统维护/数据恢复"))->trigger();
        QPointer<BackupListWindow> list =
            qobject_cast<BackupListWindow *>(ui::LoadedWindow(QStringLiteral("BackupListWindow")));
        ASSERT_TRUE(list);
        ASSERT_EQ(list->List()->topLevelItemCount(), 1);
        list->List()->setCurrentItem(list->List()->topLevelItem(0));
        boxes.ExpectMessage(QStringLiteral("将要进行数据还原操作，还原后数据不可恢复，请确定要这么做吗？"), ui::Answer::Yes);
        boxes.ExpectMessage(QStringLiteral("数据库还原成功！"), ui::Answer::OK);
        testsupport::Click(list.data(), "Button_增加");
        ui::UnloadWindow(QStringLiteral("BackupListWindow"));

        EXPECT_EQ(SearchGoods(goods, QString()), kRestoredGoods);
        EXPECT_EQ(ReportGoods(report), kRestoredGoods);
        EXPECT_EQ(CountAssets(), 1);
        EXPECT_EQ(ListAllGoods(goods), kRestoredGoods);
        QCoreApplication::processEvents();
        EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join(QLatin1Char('\n')));
        EXPECT_EQ(boxes.Messages().size(), 2u);
    }
    ui::SetModalStyle(ui::ModalStyle::Blocking);
}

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
    const db::NamedAction named(MainConnection, {WriteKind::DocumentSave, QStringLiteral("RKD1")});
    ASSERT_TRUE(MainConnection.BeginTrans());
    ASSERT_TRUE(MainConnection.Execute(QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES ('89003', '刚存仓')")));
    const db::Outcome committed = MainConnection.CommitTrans();
    EXPECT_FALSE(committed);
    EXPECT_TRUE(relay.CutDone());
    EXPECT_TRUE(restoreError.isEmpty()) << S(restoreError);
    EXPECT_TRUE(committed.DatabaseReplaced());
    EXPECT_EQ(committed.state(), db::Outcome::State::NotDone) << "the backup was taken before the save";
    EXPECT_NE(MainConnection.DatabaseIdentity(), identity);
    // The caller that shows the box takes the notice first.
    EXPECT_TRUE(TakeRestoreNotice(committed));
    const QString said = FailureText(QStringLiteral("保存库单信息出错！"), committed);
    EXPECT_TRUE(said.startsWith(QStringLiteral("保存库单信息出错！\r\n") + DatabaseReplacedText() + QStringLiteral("\r\n")
                                + QStringLiteral("还原后的数据库中没有单据RKD1的这次保存，如仍需要，请重新操作。\r\n")))
        << S(said);
    EXPECT_FALSE(said.contains(LostSessionLine()));
    // The restored database is the backup's: the save is not in it.
    EXPECT_EQ(testsupport::QueryRows(MainConnection, QStringLiteral("SELECT 名称 FROM 仓库信息 WHERE 编号 = '89003'")),
              QStringList{});
    // The failure text tells of the restore: no notice follows it.
    Boxes boxes;
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.Messages().empty()) << S(boxes.MessageTexts().join(QLatin1Char('\n')));
}

// The same from a window: a stock-in saved in its window, the COMMIT's
// answer lost while another workstation restores the morning's backup. The
// user is told once - the save's failure box says that the database was
// restored, and no notice box follows it - and the open window's lists load
// the restored rows; the window stays with what was typed.
TEST(Restore, ASaveFromItsWindowThatMeetsARestoreIsToldOnce)
{
    if (testsupport::Backends().size() < 2)
        GTEST_SKIP() << "no PostgreSQL test server";
    Fixture f(db::Dialect::PostgreSQL);
    ASSERT_TRUE(f.ok()) << f.error();
    const QString folder = f.SetBackupFolder();
    const QString user = 登录信息.员工.编号;
    PrepareStockIns();
    const db::ConnectionTarget direct = MainConnection.target();
    {
        QString error;
        auto backup = maintenance::DatabaseMaintenance::For(direct);
        ASSERT_TRUE(maintenance::WriteBackupFile(*backup, folder, Today(), {}, &error)) << S(error);
    }
    // Work after the backup: a warehouse the restore takes away.
    Exec(MainConnection, QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES ('89002', '后加仓')"));
    Exec(MainConnection, QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('89002', ?)"), {user});
    testsupport::PgRelay relay(direct);
    ASSERT_TRUE(relay.ok());
    ASSERT_TRUE(MainConnection.OpenTarget(relay.Through(direct)));

    Boxes boxes;
    {
        const ui::OpenResult opened = ui::OpenWindow(QStringLiteral("StockInWindow"));
        auto *w = qobject_cast<EntryWindow *>(opened.window.data());
        ASSERT_NE(w, nullptr);
        w->show();
        QComboBox *warehouses = w->findChild<QComboBox *>(QStringLiteral("CB_仓库"));
        ASSERT_NE(warehouses, nullptr);
        ASSERT_EQ(ComboTexts(warehouses), (QStringList{QStringLiteral("主仓"), QStringLiteral("后加仓")}));
        ASSERT_TRUE(TypeStockIn(w));

        // The other workstation restores while this one cannot reach the
        // server.
        const QString said = SaveWhileAnotherRestores(w, relay, direct, folder, false, boxes);
        EXPECT_TRUE(said.startsWith(QStringLiteral("保存库单信息出错！\r\n") + DatabaseReplacedText() + QStringLiteral("\r\n")))
            << S(said);
        EXPECT_TRUE(said.contains(QStringLiteral("server closed the connection unexpectedly"))) << S(said);
        EXPECT_EQ(ComboTexts(warehouses), QStringList{QStringLiteral("主仓")}) << "the lists follow";
        EXPECT_EQ(ui::LoadedWindow(QStringLiteral("StockInWindow")), w);
        EXPECT_EQ(testsupport::QueryRows(MainConnection, QStringLiteral("SELECT COUNT(*) FROM 库单信息")),
                  QStringList{QStringLiteral("0")});

        // Later actions go on without a word.
        boxes.Clear();
        EXPECT_EQ(testsupport::QueryRows(MainConnection, QStringLiteral("SELECT 名称 FROM 仓库信息 ORDER BY 编号")),
                  QStringList{QStringLiteral("主仓")});
        QCoreApplication::processEvents();
        EXPECT_TRUE(boxes.Messages().empty());
        ui::UnloadWindow(QStringLiteral("StockInWindow"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ui::SetModalStyle(ui::ModalStyle::Blocking);
}

// A stock-in saved in its window, the COMMIT's answer lost; the other
// workstation backs the database up after the save had committed and
// restores that backup before this one reaches the server again. The
// restored database holds the save: it is told saved, in one box that says
// that the database was restored and keeps the document, and the window
// closes as after any save.
TEST(Restore, ASaveKeptByTheRestoredDatabaseIsToldSavedOnce)
{
    if (testsupport::Backends().size() < 2)
        GTEST_SKIP() << "no PostgreSQL test server";
    Fixture f(db::Dialect::PostgreSQL);
    ASSERT_TRUE(f.ok()) << f.error();
    const QString folder = f.SetBackupFolder();
    PrepareStockIns();
    const db::ConnectionTarget direct = MainConnection.target();
    testsupport::PgRelay relay(direct);
    ASSERT_TRUE(relay.ok());
    ASSERT_TRUE(MainConnection.OpenTarget(relay.Through(direct)));

    Boxes boxes;
    const ui::OpenResult opened = ui::OpenWindow(QStringLiteral("StockInWindow"));
    QPointer<EntryWindow> w = qobject_cast<EntryWindow *>(opened.window.data());
    ASSERT_NE(w, nullptr);
    w->show();
    const QString number = w->findChild<QLineEdit *>(QStringLiteral("Edit_单号"))->text();
    ASSERT_TRUE(TypeStockIn(w));

    // The other workstation backs up and restores while this one cannot
    // reach the server: the backup was taken after the COMMIT.
    const QString said = SaveWhileAnotherRestores(w, relay, direct, folder, true, boxes);
    EXPECT_EQ(said, QStringLiteral("入库单保存成功！\r\n") + DatabaseReplacedText() + QStringLiteral("\r\n单据") + number
                        + QStringLiteral("已保存，还原后的数据库中保留了这次保存。"));
    EXPECT_TRUE(w.isNull() || !ui::LoadedWindow(QStringLiteral("StockInWindow"))) << "closed as after any save";
    EXPECT_EQ(testsupport::QueryRows(MainConnection, QStringLiteral("SELECT 编号 FROM 库单信息")), QStringList{number});
    ui::UnloadWindow(QStringLiteral("StockInWindow"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::SetModalStyle(ui::ModalStyle::Blocking);
}
