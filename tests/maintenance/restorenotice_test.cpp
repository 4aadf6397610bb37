// A restore run on another workstation of a PostgreSQL database: this
// workstation (the program's connection, its main window and an entry
// window open) learns of it at its next action, says so, and its open lists
// show the restored rows - whichever of its connections meets the restored
// database first: the program's own, the goods search's worker, a report's,
// the work tips count's. The other workstation is a connection of its own
// on the same test server that runs the restore. This workstation's own
// restore tells nothing. A write whose lost answer met the restore is told
// in one box, whichever road it took.

#include "tests/maintenance/maintenancetest.h"

#include "assets/asseteditwindow.h"
#include "assets/assetloanrecords.h"
#include "assets/assetoperationwindow.h"
#include "basedata/basedatakinds.h"
#include "basedata/basedatawindow.h"
#include "basedata/goodswindow.h"
#include "basedata/namedialog.h"
#include "basedata/permissionsettingswindow.h"
#include "components/db/queryworker.h"
#include "components/grid/flexgrid.h"
#include "components/report/report.h"
#include "components/ui/windowregistry.h"
#include "database/procedures.h"
#include "documents/documentwindows.h"
#include "documents/entrywindow.h"
#include "documents/stockposting.h"
#include "documents/worktips.h"
#include "maintenance/backup.h"
#include "maintenance/backuplistwindow.h"
#include "maintenance/databasemaintenance.h"
#include "maintenance/maintenancewindows.h"
#include "reports/documentbrowser.h"
#include "services/connectionsettings.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "services/loginrecord.h"
#include "shell/startup.h"
#include "shell/warehousemainwindow.h"
#include "tests/assets/listwindow.h"
#include "tests/documents/approval/approvaltesthelpers.h"
#include "tests/documents/stocktake/stocktakefixture.h"
#include "tests/support/controls.h"
#include "tests/support/pgrelay.h"
#include "tests/support/waituntil.h"
#include "widgets/controlfill.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTreeWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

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

// While it lives, the next answer `relay` cuts (CutNextCommit, Unknown) is
// lost while another workstation restores the backup in `folder` before
// this one reaches the server again - the backup made just then (after the
// write) with `backUpFirst`. Error() is empty once the restore has run.
class RestoreWhileTheAnswerIsLost {
public:
    RestoreWhileTheAnswerIsLost(testsupport::PgRelay &relay, const db::ConnectionTarget &direct,
                                const QString &folder, bool backUpFirst)
        : m_wait(20000, [this, &relay, direct, folder, backUpFirst](int pauses) {
            if (pauses == 1) {
                m_error.clear();
                maintenance::MaintenanceOptions options;
                options.masterConnectionText = BuildMasterConnectionString();
                auto restore = maintenance::DatabaseMaintenance::For(direct, options);
                auto backup = maintenance::DatabaseMaintenance::For(direct);
                if (!backUpFirst || maintenance::WriteBackupFile(*backup, folder, Today(), {}, &m_error))
                    maintenance::RestoreBackupFile(*restore, maintenance::BackupFilePath(folder, Today()), {},
                                                   &m_error);
                relay.AcceptAgain();
            }
            return true;
        })
    {
    }
    const QString &Error() const { return m_error; }

private:
    QString m_error = QStringLiteral("not run");
    testsupport::LostAnswerWaitScope m_wait;
};

// Saves the stock-in typed in `w` (through `relay`) while the COMMIT's
// answer is lost and another workstation restores (see
// RestoreWhileTheAnswerIsLost). The confirmation and one more box are
// answered; the text of that box, or "" (with a failure added) when the
// restore failed or the boxes went otherwise.
QString SaveWhileAnotherRestores(EntryWindow *w, testsupport::PgRelay &relay, const db::ConnectionTarget &direct,
                                 const QString &folder, bool backUpFirst, Boxes &boxes)
{
    const RestoreWhileTheAnswerIsLost restore(relay, direct, folder, backUpFirst);
    const QString &restoreError = restore.Error();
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

    // The other workstation restores while this one cannot reach the server.
    const RestoreWhileTheAnswerIsLost restore(relay, direct, folder, false);
    const QString &restoreError = restore.Error();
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


// ---- every road that writes, its answer lost while another workstation restores

namespace {

// The rows of every road below, one set for each of the two restores ("K":
// a backup taken after the write, which the restored database keeps; "N":
// one taken before it, without it): the stock-in's of PrepareStockIns, and
// for the approvals, the browser, the stocktake, the assets, the units and
// the permissions rows of their own.
void PrepareEveryRoad(Fixture &f)
{
    PrepareStockIns();
    RegisterProgramWindows();
    database::RegisterDatabaseProcedures();
    f.SetPermissions(QStringLiteral("7$11$12$13$15$18$20$22$23$24$36$37$45$55$94$95").split(u'$'));
    for (const char *sql : {
             "INSERT INTO 公司信息 (编号, 名称) VALUES ('20001', '总公司')",
             "INSERT INTO 部门信息 (编号, 名称, 上级) VALUES ('30001', '信息部', '20001'), ('30002', '行政部', '20001')",
             "UPDATE 员工信息 SET 上级 = '30001', 店面编号 = '20001', 离职 = 0 WHERE 编号 = '1000001'",
             "INSERT INTO 员工信息 (编号, 名称, 上级, 店面编号, 离职, 允许登录, 可搜隐藏商品) VALUES "
             "('1000003', '王五', '30002', '20001', 0, 1, 0)",
             "INSERT INTO 仓库信息 (编号, 名称) VALUES ('80001', '一号仓')",
             "INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80001', '1000001')",
             "INSERT INTO 商品信息 (编号, 名称, 单位, 单价, 级别, 隐藏) VALUES ('13000010', '红茶', '盒', 12, 1, 0), "
             "('13000011', '绿茶', '盒', 8, 1, 0)",
             "INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
             "('20001', '80001', '13000010', 'B1', 100, 12), ('20001', '80001', '13000011', 'S', 6, 8)",
             "INSERT INTO 资产来源 (编号, 名称) VALUES ('1', '购置')",
             "INSERT INTO 使用情况 (编号, 名称) VALUES ('1', '在用')",
             "INSERT INTO 资产查看权限 (部门编号, 员工编号) VALUES ('30001', '1000001'), ('30002', '1000001')",
             "INSERT INTO 单位信息 (编号, 名称) VALUES ('U1', '单位甲'), ('U2', '单位乙'), ('UDK', '删甲'), "
             "('UDN', '删乙')",
         })
        Exec(MainConnection, QString::fromUtf8(sql));
    // A sale waiting at its one step, which lets the approver edit it, and
    // production receipts at a step of their own.
    const QString saleFlow = QStringLiteral("20240105001");
    const QString receiptFlow = QStringLiteral("20240105002");
    approvaltest::AddFlow(MainConnection, saleFlow, {QStringLiteral("{1000001$}{9*}")});
    approvaltest::AddFlow(MainConnection, receiptFlow, {QStringLiteral("{1000001$}")});
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    for (const QString &v : {QStringLiteral("K"), QStringLiteral("N")}) {
        approvaltest::StoreDocument(MainConnection, QStringLiteral("XSD") + v, 9, saleFlow, 1,
                                    QStringLiteral("{1000001$}{9*}"),
                                    {{QStringLiteral("13000010"), -2, 12, QStringLiteral("B1")}});
        Exec(MainConnection, QStringLiteral("UPDATE 库单信息 SET 供应商编号 = '150001', 方式 = '销售出库' WHERE 编号 = ?"),
             {QString(QStringLiteral("XSD") + v)});
        for (const QString &end : {QStringLiteral("A"), QStringLiteral("R")})
            approvaltest::StoreDocument(MainConnection, QStringLiteral("SCD") + v + end, 11, receiptFlow, 1,
                                        QStringLiteral("{1000001$}"),
                                        {{QStringLiteral("13000011"), 5, 2, QStringLiteral("P1")}});
        // Stock-ins of today, posted, for the browser's reversal and deletion.
        for (const QString &end : {QStringLiteral("1"), QStringLiteral("2")}) {
            const QString document = QStringLiteral("RKD") + v + end;
            approvaltest::StoreDocument(MainConnection, document, 1, QString(), 0, QString(),
                                        {{QStringLiteral("13000010"), 5, 2, QStringLiteral("R") + v + end}}, 1);
            Exec(MainConnection, QStringLiteral("UPDATE 库单信息 SET 用户时间 = ? WHERE 编号 = ?"), {today, document});
            ASSERT_TRUE(MainConnection.BeginTrans());
            ASSERT_FALSE(PostStoredDocumentLines(document));
            ASSERT_TRUE(MainConnection.CommitTrans());
        }
        // An asset for each operation (its letter first), and a loan of one.
        QStringList assets;
        for (const char *operation : {"T", "L", "R", "D", "X", "E", "B"})
            assets << QStringLiteral("('W%1%2','30001','20001',1,'13000010','1','1','80001','1000001',1)")
                          .arg(QString::fromUtf8(operation), v);
        Exec(MainConnection, QStringLiteral("INSERT INTO 固定资产 (资产编号,使用部门编号,公司编号,状态,物品编号,资产来源,"
                                            "使用情况编号,存放地点编号,使用人编号,资产数量) VALUES ")
                                 + assets.join(u','));
        Exec(MainConnection, QStringLiteral("INSERT INTO 资产借还信息 (编号,资产编号,借出日期,借出部门,借出人,借用部门,借用人,"
                                            "借用数量,已还数量,是否归还) VALUES (?,?,'2026-03-01','信息部','王小明','行政部',"
                                            "'王五',1,0,0)"),
             {QString(QStringLiteral("L") + v), QString(QStringLiteral("WB") + v)});
    }
}

// One value of a query on the program's connection ("" for no row).
QString FirstValue(const QString &sql, const QVariantList &values)
{
    QSqlQuery q;
    if (!MainConnection.ExecNative(sql, values, &q)) {
        ADD_FAILURE() << S(MainConnection.ErrorDescription());
        return QStringLiteral("<failed>");
    }
    return q.next() ? q.value(0).toString() : QString();
}

// A road as the user takes it, for the restore `v` ("K" or "N"): `open`
// opens its window the way the user does and fills it in, and gives the
// text of the statement whose answer is lost (empty: the COMMIT); `button`
// is the one that writes. Read afterwards: the action's subject as the
// texts name it, and whether the action is stored.
struct RestoreRoad {
    const char *name;
    QString done;   // its own success text; "" when it tells nothing of its own
    QString failed; // the first line of its failure box; "" when the restore's lines come first
    const char *verb;
    int questions; // asked before it writes, answered 是
    std::function<QByteArray(const QString &v)> open;
    const char *button;
    std::function<QString(const QString &v)> subject;
    std::function<bool(const QString &v)> stored;
};

// What a road tells after the restore: its own first line, then that the
// database was restored, then what the restored database holds of it.
QString RestoreRoadLead(const QString &first)
{
    return first.isEmpty() ? kNotice : first + QStringLiteral("\r\n") + kNotice;
}
QString KeptByTheRestore(const QString &subject, const QString &verb)
{
    return subject + QStringLiteral("已") + verb + QStringLiteral("，还原后的数据库中保留了这次") + verb + QStringLiteral("。");
}
QString NotInTheRestore(const QString &subject, const QString &verb)
{
    return QStringLiteral("还原后的数据库中没有") + subject + QStringLiteral("的这次") + verb
        + QStringLiteral("，如仍需要，请重新操作。");
}

} // namespace

// Every road that writes, from its window's own button, its answer lost
// while another workstation restores the database before this workstation
// reaches the server again: once with a backup taken after the write (the
// restored database keeps it), once with one taken before (it is not in
// it). The user is told in one box - the road's own success or failure
// text, that the database was restored, and what the restored database
// holds of that action - and the program's own notice of the restore does
// not follow it.
TEST(Restore, AWriteWhoseLostAnswerMetARestoreIsToldInOneBoxOnEveryRoad)
{
    if (testsupport::Backends().size() < 2)
        GTEST_SKIP() << "no PostgreSQL test server";
    Fixture f(db::Dialect::PostgreSQL);
    ASSERT_TRUE(f.ok()) << f.error();
    const QString folder = f.SetBackupFolder();
    ASSERT_NO_FATAL_FAILURE(PrepareEveryRoad(f));
    const db::ConnectionTarget direct = MainConnection.target();
    testsupport::PgRelay relay(direct);
    ASSERT_TRUE(relay.ok());
    ASSERT_TRUE(MainConnection.OpenTarget(relay.Through(direct)));

    WarehouseMainWindow main;
    assettest::ListWindow assets;
    assets.choose(assets.item(QStringLiteral("固定资产")));
    const basedata::BaseDataKind *unitKind = basedata::FindBaseDataKindByText(QStringLiteral("物品单位"));
    ASSERT_NE(unitKind, nullptr);

    // The window the road acts in, and the number or text it names.
    QPointer<QWidget> window;
    QString named;
    const auto loaded = [&window](const QString &name) {
        window = ui::LoadedWindow(name);
        EXPECT_TRUE(window) << S(name);
        if (window)
            window->show();
        return window.data();
    };
    const auto reads = [](const char *sql, const QString &expected, const char *prefix = "",
                          const char *suffix = "") {
        return [=](const QString &v) {
            return FirstValue(QString::fromUtf8(sql), {QString(QString::fromUtf8(prefix) + v + QString::fromUtf8(suffix))})
                == expected;
        };
    };
    const auto subject = [](const char *prefix, const char *suffix = "") {
        return [=](const QString &v) -> QString { return QString::fromUtf8(prefix) + v + QString::fromUtf8(suffix); };
    };
    // An asset operation from the asset main window's toolbar, on the asset
    // of its letter.
    const auto operation = [&](const char *action, const char *windowName, const char *letter,
                               std::function<void(assets::AssetOperationWindow &)> fill = {}) {
        return [&, action, windowName, letter, fill](const QString &v) {
            EXPECT_TRUE(assets.select(QStringLiteral("W") + QString::fromUtf8(letter) + v));
            assets.window->findChild<QAction *>(QString::fromUtf8(action))->trigger();
            auto *w = qobject_cast<assets::AssetOperationWindow *>(loaded(QString::fromUtf8(windowName)));
            if (w && fill)
                fill(*w);
            return QByteArray();
        };
    };
    // 物品单位 from the main window's picture button, a unit's row current.
    const auto units = [&](const QString &unit) {
        testsupport::Click(&main, "超级按钮16");
        auto *w = qobject_cast<basedata::BaseDataWindow *>(ui::LoadedWindow(basedata::BaseDataWindowClass()));
        const QString name = FirstValue(QStringLiteral("SELECT 名称 FROM 单位信息 WHERE 编号 = ?"), {unit});
        for (int row = 1; w && row < w->listGrid()->Rows(); ++row)
            if (w->rowName(row) == name)
                w->listGrid()->Row(row);
        EXPECT_TRUE(w && w->listGrid()->Row() > 0) << S(unit);
        window = w;
        return w;
    };
    // 修改 of a unit: the dialog with the new name typed; the old name.
    const auto rename = [&](const QString &unit, const QString &name) {
        basedata::BaseDataWindow *w = units(unit);
        const QString old = w ? w->rowName(w->listGrid()->Row()) : QString();
        testsupport::Click(w, "Button_修改");
        if (auto *dialog = qobject_cast<basedata::NameDialog *>(loaded(QStringLiteral("EditUnitWindow"))))
            dialog->nameBox()->setText(name);
        return old;
    };

    // 仓库管理 › 单据查询 → 查询 (this month's documents): the browser, the
    // stock-in of the restore and the action current.
    const auto browse = [&](const char *end) {
        return [&, end](const QString &v) {
            main.findChild<QAction *>(QStringLiteral("仓库管理/单据查询"))->trigger();
            testsupport::Click(ui::LoadedWindow(QStringLiteral("DocumentQueryWindow")), "Button_查询");
            auto *browser = dynamic_cast<DocumentListWindow *>(loaded(QStringLiteral("DocumentBrowserWindow")));
            grid::FlexGrid *g = browser ? browser->listGrid() : nullptr;
            for (int row = 1; g && row < g->Rows(); ++row)
                if (g->TextMatrix(row, 1) == QStringLiteral("RKD") + v + QString::fromUtf8(end))
                    g->Row(row);
            EXPECT_TRUE(g && g->Row() > 0);
            return QByteArray();
        };
    };

    const std::vector<RestoreRoad> roads = {
        {"stock-in, from the main window's menu", QStringLiteral("入库单保存成功！"), QStringLiteral("保存库单信息出错！"),
         "保存", 1,
         [&](const QString &) {
             main.findChild<QAction *>(QStringLiteral("仓库管理/物品入库/其它入库"))->trigger();
             auto *w = qobject_cast<EntryWindow *>(loaded(QStringLiteral("StockInWindow")));
             named = w ? w->findChild<QLineEdit *>(QStringLiteral("Edit_单号"))->text() : QString();
             EXPECT_TRUE(w && TypeStockIn(w));
             return QByteArray();
         },
         "Button_保存", [&named](const QString &) -> QString { return QStringLiteral("单据") + named; },
         [&named](const QString &) {
             return FirstValue(QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 编号 = ?"), {named}) == QStringLiteral("1");
         }},
        {"stocktake", QStringLiteral("盘点单据保存成功！"), QStringLiteral("保存库单信息出错！"), "保存", 1,
         [&](const QString &v) {
             main.findChild<QAction *>(QStringLiteral("仓库管理/仓库盘点"))->trigger();
             auto *w = qobject_cast<StocktakeWindow *>(loaded(QStringLiteral("StocktakeWindow")));
             stocktaketest::QueryWarehouse(w, QStringLiteral("80001"));
             EXPECT_TRUE(stocktaketest::Type(w, QStringLiteral("13000011"), QStringLiteral("S"), "盘点数量",
                                             v == QStringLiteral("K") ? QStringLiteral("7") : QStringLiteral("8")));
             testsupport::Click(w, "Button_保存");
             window = stocktaketest::DifferenceWindow();
             return QByteArray();
         },
         "Button_保存",
         [&](const QString &) -> QString {
             // Saved, the window has gone with its number: the stocktake
             // stored last.
             auto *d = qobject_cast<StocktakeDifferenceWindow *>(window.data());
             named = d ? d->number()
                       : FirstValue(QStringLiteral("SELECT 编号 FROM 库单信息 WHERE 单据类型 = ? ORDER BY 编号 DESC"), {6});
             return QStringLiteral("单据") + named;
         },
         [&named](const QString &) {
             return FirstValue(QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 编号 = ?"), {named}) == QStringLiteral("1");
         }},
        {"approval with editing, its last step", QStringLiteral("更新库存信息成功！"),
         QStringLiteral("销售单审核出错！请联系管理员"), "审核", 0,
         [&](const QString &v) {
             window = approvaltest::Open(9, QStringLiteral("XSD") + v);
             auto *w = qobject_cast<ApprovalWindow *>(window.data());
             EXPECT_TRUE(w && w->documentGrid()->EditCell(1, w->ColumnByTitle(QStringLiteral("数量")), QStringLiteral("5")));
             return QByteArray();
         },
         "Button_审核", subject("单据XSD"), reads("SELECT 状态 FROM 库单信息 WHERE 编号 = ?", QStringLiteral("1"), "XSD")},
        {"final approval", QStringLiteral("更新库存信息成功！"), QStringLiteral("生产单审核出错！请联系管理员"), "审核", 0,
         [&](const QString &v) {
             window = approvaltest::Open(11, QStringLiteral("SCD") + v + QStringLiteral("A"));
             return QByteArray();
         },
         "Button_审核", subject("单据SCD", "A"),
         reads("SELECT 状态 FROM 库单信息 WHERE 编号 = ?", QStringLiteral("1"), "SCD", "A")},
        {"rejection", QStringLiteral("拒批成功，单据已作废！"), QStringLiteral("单据拒批出错！请联系管理员"), "拒批", 1,
         [&](const QString &v) {
             window = approvaltest::Open(11, QStringLiteral("SCD") + v + QStringLiteral("R"));
             // The conditional write of 单据拒批, sent on its own.
             return QStringLiteral("'1000001', 'SCD%1R'").arg(v).toUtf8();
         },
         "Button_拒批", subject("单据SCD", "R"),
         reads("SELECT 状态 FROM 库单信息 WHERE 编号 = ?", QStringLiteral("2"), "SCD", "R")},
        {"reversal, from the browser", QStringLiteral("所选单据反冲成功，相应物料库存被恢复。"),
         QStringLiteral("反冲单据失败了，麻烦通知管理员作个记录，谢谢。"), "反冲", 1, browse("1"), "Button_单据反冲",
         subject("单据RKD", "1"), reads("SELECT 状态 FROM 库单信息 WHERE 编号 = ?", QStringLiteral("3"), "RKD", "1")},
        {"deletion, from the browser", QStringLiteral("所选单据成功删除，相应物料库存也被恢复。"),
         QStringLiteral("删除失败了，麻烦通知管理员作个记录，谢谢。"), "删除", 1, browse("2"), "Button_删除单据",
         subject("单据RKD", "2"), reads("SELECT COUNT(*) FROM 库单信息 WHERE 编号 = ?", QStringLiteral("0"), "RKD", "2")},
        {"asset edited and saved", QStringLiteral("固定资产保存成功。"), QStringLiteral("固定资产保存失败！错误信息:"), "保存",
         1,
         [&](const QString &v) {
             EXPECT_TRUE(assets.select(QStringLiteral("WE") + v));
             assets.window->findChild<QAction *>(QStringLiteral("工具条1/修改"))->trigger();
             if (auto *w = qobject_cast<assets::AssetEditWindow *>(loaded(QString::fromUtf8(assets::kAssetEditWindow))))
                 w->Edit(QStringLiteral("Edit_备注"))->setText(QStringLiteral("改") + v);
             return QByteArray();
         },
         "Button_保存", subject("固定资产WE"), [](const QString &v) {
             return FirstValue(QStringLiteral("SELECT 备注 FROM 固定资产 WHERE 资产编号 = ?"), {QString(QStringLiteral("WE") + v)})
                 == QStringLiteral("改") + v;
         }},
        {"lending", QStringLiteral("固定资产借用申请成功,请等待上级的审核！"), QStringLiteral("固定资产借用出错,请与管理员联系！"),
         "借出", 0, operation("工具条1/借出", "AssetLendWindow", "L"), "Button_保存", subject("固定资产WL"),
         reads("SELECT COUNT(*) FROM 资产借还信息 WHERE 资产编号 = ?", QStringLiteral("1"), "WL")},
        {"return, from the loan list", QStringLiteral("归还资产成功！"),
         QStringLiteral("保存归还信息出错,请重试!如再次出现,请记录本次操作与管理人员联系.谢谢！"), "归还", 0,
         [&](const QString &v) {
             assets.window->MenuItem(QStringLiteral("资产管理/资产归还"))->trigger();
             auto *list = qobject_cast<assets::AssetLoanRecordsWindow *>(loaded(QStringLiteral("AssetLoanRecordsWindow")));
             for (int row = 1; list && row < list->LoanGrid()->Rows(); ++row)
                 if (list->LoanGrid()->TextMatrix(row, 1) == QStringLiteral("L") + v)
                     list->LoanGrid()->Row(row);
             testsupport::Click(list, "Cbutton_归还");
             if (auto *w = qobject_cast<assets::AssetOperationWindow *>(loaded(QStringLiteral("AssetReturnWindow"))))
                 w->SetText("Edit_现还数量", QStringLiteral("1"));
             return QByteArray();
         },
         "Button_保存", subject("固定资产WB"), reads("SELECT 是否归还 FROM 资产借还信息 WHERE 编号 = ?", QStringLiteral("1"), "L")},
        {"transfer", QStringLiteral("固定资产转移成功！"), QStringLiteral("固定资产转移出错,请与管理员联系！"), "调拨", 0,
         operation("工具条1/调拨", "AssetTransferWindow", "T",
                   [](assets::AssetOperationWindow &w) {
                       w.SetText("Edit_转入部门", QStringLiteral("行政部"), QStringLiteral("30002"));
                   }),
         "Button_保存", subject("固定资产WT"),
         reads("SELECT 使用部门编号 FROM 固定资产 WHERE 资产编号 = ?", QStringLiteral("30002"), "WT")},
        {"repair, its one INSERT sent on its own", QStringLiteral("维修信息保存成功。"), QStringLiteral("保存失败！"), "维修", 1,
         [&](const QString &v) {
             operation("工具条1/维修", "AssetRepairWindow", "R")(v);
             return QByteArray("维修信息");
         },
         "Button_保存", subject("固定资产WR"), reads("SELECT COUNT(*) FROM 维修信息 WHERE 资产编号 = ?", QStringLiteral("1"), "WR")},
        {"disposal", QString(), QStringLiteral("资产清理出错了!"), "报废", 1,
         operation("工具条1/清理", "AssetDisposalWindow", "D",
                   [](assets::AssetOperationWindow &w) {
                       w.SetText("Edit_清理人员", QStringLiteral("王五"), QStringLiteral("1000003"));
                       w.Combo(QStringLiteral("CB_清理方式"))->setCurrentIndex(0);
                   }),
         "Button_清理", subject("固定资产WD"), reads("SELECT 状态 FROM 固定资产 WHERE 资产编号 = ?", QStringLiteral("3"), "WD")},
        {"asset deletion", QString(), QStringLiteral("资产删除出错了!"), "删除", 1,
         operation("工具条1/删除", "AssetDeleteWindow", "X"), "Button_删除", subject("固定资产WX"),
         reads("SELECT 状态 FROM 固定资产 WHERE 资产编号 = ?", QStringLiteral("2"), "WX")},
        {"unit added", QString(), unitKind->addFailure, "保存", 0,
         [&](const QString &v) {
             testsupport::Click(units(QStringLiteral("U1")), "Button_增加");
             if (auto *dialog = qobject_cast<basedata::NameDialog *>(loaded(QStringLiteral("AddUnitWindow"))))
                 dialog->nameBox()->setText(QStringLiteral("箱") + v);
             return QStringLiteral("'箱%1'").arg(v).toUtf8();
         },
         "按钮1", subject("物品单位 箱"), reads("SELECT COUNT(*) FROM 单位信息 WHERE 名称 = ?", QStringLiteral("1"), "箱")},
        {"unit renamed, its UPDATE sent on its own", QString(), unitKind->editFailure, "保存", 0,
         [&](const QString &v) {
             rename(QStringLiteral("U1"), QStringLiteral("改名") + v);
             return QStringLiteral("'改名%1'").arg(v).toUtf8();
         },
         "按钮1", subject("物品单位 改名"),
         [](const QString &v) {
             return FirstValue(QStringLiteral("SELECT 名称 FROM 单位信息 WHERE 编号 = ?"), {QStringLiteral("U1")})
                 == QStringLiteral("改名") + v;
         }},
        {"the rename's log line, sent on its own", QString(), QString(), "保存", 0,
         [&](const QString &v) {
             named = QStringLiteral("修改物品单位信息:") + rename(QStringLiteral("U2"), QStringLiteral("记名") + v)
                 + QStringLiteral("->记名") + v;
             return named.toUtf8();
         },
         "按钮1", [](const QString &) { return QStringLiteral("本次操作"); },
         [&named](const QString &) {
             return FirstValue(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 = ?"), {named}) == QStringLiteral("1");
         }},
        {"units deleted", QString(), QStringLiteral("删除数据出错！"), "保存", 1,
         [&](const QString &v) {
             basedata::BaseDataWindow *w = units(QStringLiteral("UD") + v);
             EXPECT_TRUE(w && w->listGrid()->ToggleCheck(w->listGrid()->Row(), 0));
             return QByteArray();
         },
         "Button_删除", [](const QString &) { return QStringLiteral("本次操作"); },
         reads("SELECT COUNT(*) FROM 单位信息 WHERE 编号 = ?", QStringLiteral("0"), "UD")},
        {"permissions of an employee", QStringLiteral("用户权限设置成功."), QStringLiteral("保存事务失败."), "保存", 0,
         [&](const QString &) {
             const ui::OpenResult opened = ui::OpenWindow(
                 QStringLiteral("PermissionSettingsWindow"), ui::OpenMode::Modeless, nullptr,
                 ui::WindowArgs(PermissionSettingsArgs{{QStringLiteral("1000003"), QStringLiteral("王五")}}));
             window = opened.window;
             if (auto *search = window ? window->findChild<QCheckBox *>() : nullptr)
                 search->setChecked(!search->isChecked());
             return QByteArray();
         },
         "Button_保存设置", [](const QString &) { return QStringLiteral("员工王五的权限"); },
         [](const QString &v) {
             // K ticks the box, N clears it again.
             return FirstValue(QStringLiteral("SELECT 可搜隐藏商品 FROM 员工信息 WHERE 编号 = '1000003'"), {})
                 == (v == QStringLiteral("K") ? QStringLiteral("1") : QStringLiteral("0"));
         }},
    };

    const QString reason = QStringLiteral("server closed the connection unexpectedly");
    for (const RestoreRoad &road : roads) {
        for (const bool kept : {true, false}) {
            const QString v = kept ? QStringLiteral("K") : QStringLiteral("N");
            SCOPED_TRACE(std::string(road.name) + (kept ? ", kept by the restore" : ", not in the restored database"));
            Boxes boxes;
            const QByteArray statement = road.open(v);
            ASSERT_TRUE(window);
            boxes.SetAutoAnswerOk(true);
            if (!kept) {
                // The backup the other workstation restores: made before the write.
                QString error;
                auto backup = maintenance::DatabaseMaintenance::For(direct);
                ASSERT_TRUE(maintenance::WriteBackupFile(*backup, folder, Today(), {}, &error)) << S(error);
            }
            {
                const RestoreWhileTheAnswerIsLost restore(relay, direct, folder, kept);
                relay.CutNextCommit(testsupport::PgRelay::Cut::Unknown, statement);
                for (int i = 0; i < road.questions; ++i)
                    boxes.ExpectMessage(ui::Answer::Yes);
                // The browser's buttons are its toolbar's actions.
                if (auto *action = window->findChild<QAction *>(QString::fromUtf8(road.button)))
                    action->trigger();
                else
                    testsupport::Click(window, road.button);
                EXPECT_TRUE(relay.CutDone());
                EXPECT_TRUE(restore.Error().isEmpty()) << S(restore.Error());
            }
            // The program's own notice of the restore would show now.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join(u'\n'));
            QStringList told;
            for (const ui::RecordedMessage &box : boxes.Messages())
                if (box.request.buttons == ui::Buttons::OK)
                    told << box.request.text;
            EXPECT_EQ(told.size(), 1) << S(told.join(QStringLiteral("\n----\n")));
            const QString said = told.value(0);
            const QString verb = QString::fromUtf8(road.verb);
            if (kept) {
                const QString expected =
                    RestoreRoadLead(road.done) + QStringLiteral("\r\n") + KeptByTheRestore(road.subject(v), verb);
                EXPECT_EQ(said, expected);
            } else {
                const QString expected = RestoreRoadLead(road.failed) + QStringLiteral("\r\n")
                    + NotInTheRestore(road.subject(v), verb) + QStringLiteral("\r\n");
                EXPECT_TRUE(said.startsWith(expected)) << S(said) << "\nexpected first:\n" << S(expected);
                EXPECT_TRUE(said.contains(reason)) << S(said);
            }
            EXPECT_EQ(road.stored(v), kept);

            // The road's windows go (a failed one stays open with what was typed).
            ui::DialogRecorder closing;
            for (const QString &name : ui::RegisteredWindowNames())
                if (name != QStringLiteral("WarehouseMainWindow") && name != QStringLiteral("AssetMainWindow"))
                    ui::UnloadWindow(name);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}
