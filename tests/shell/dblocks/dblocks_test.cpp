// The embedded database keeps SQLite's locks whatever the program does in
// the folder that holds it. POSIX record locks belong to the process and go
// when it closes any descriptor of the file; a program that lost them lets
// the next program that opens and closes the database delete its
// write-ahead log, and the work committed afterwards is gone after a crash.
//
// Each test runs the README's default setup: the embedded "vedarud.db" in
// the program folder, opened from the connection settings. The file dialogs
// are real (no test hook) unless a road picks through the hook, and the
// other program is a process of its own (dblocks_child).
//
// A file the user names that is the database, or its "-wal", "-shm" or
// "-journal", under any spelling, is refused before anything opens it, on
// every road (tests/shell/dblocks/dbroads.h).

#include "components/base/databasefiles.h"
#include "components/ui/desktop.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "maintenance/backup.h"
#include "maintenance/backuplistwindow.h"
#include "maintenance/maintenancewindows.h"
#include "reports/reportdesignerwindow.h"
#include "reports/reporthosting.h"
#include "services/connectionsettings.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "services/xmlsettings.h"
#include "shell/warehousemainwindow.h"
#include "tests/database/dbtesthelpers.h"
#include "tests/shell/dblocks/dblockshelpers.h"
#include "tests/shell/dblocks/dbroads.h"
#include "tests/support/controls.h"
#include "tests/support/testdb.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPrintDialog>
#include <QProcess>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using dbtest::Exec;
using dbtest::S;

// Far beyond what the other program needs: only a hanging one hits it.
constexpr int kChildGuardMs = 120000;

// The program folder with the embedded database, MainConnection open on it
// the way the program opens it, and 王小明 signed in. The fixture's own
// connection is closed: the locks this process holds are the program's.
class EmbeddedProgram {
public:
    EmbeddedProgram() : t(db::Dialect::SQLite)
    {
        if (!t.ok())
            return;
        t.connection().Close();
        ConnectionSettings = {QString(), QString(), QString(), QStringLiteral("vedarud")};
        m_open = MainConnection.Open(BuildConnectionString());
        if (!m_open)
            return;
        Exec(MainConnection,
             QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 职位, 允许登录, 权限) VALUES "
                            "('1000001', '王小明', '系统管理员', 1, '50$51')"));
        登录信息 = LoginRecord();
        登录信息.员工 = {QStringLiteral("1000001"), QStringLiteral("王小明")};
        登录信息.职位 = QStringLiteral("系统管理员");
        登录信息.公司 = {QStringLiteral("20001"), QStringLiteral("总公司")};
        登录信息.部门 = {QStringLiteral("30001"), QStringLiteral("信息部")};
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << S(p); });
    }
    ~EmbeddedProgram()
    {
        EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join(QLatin1Char('\n')));
        MainConnection.Close();
        登录信息 = LoginRecord();
        ConnectionSettings = ConnectionSettingsData();
    }
    EmbeddedProgram(const EmbeddedProgram &) = delete;
    EmbeddedProgram &operator=(const EmbeddedProgram &) = delete;

    bool ok() const { return t.ok() && m_open; }
    std::string error() const { return S(t.ok() ? MainConnection.ErrorDescription() : t.error()); }
    QString folder() const { return t.folder(); }
    QString database() const { return t.target().database; }

    // Copies a template the build lays beside the program into Reports/.
    void AddTemplate(const QString &name)
    {
        QDir(folder()).mkpath(QStringLiteral("Reports"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VEDARUD_TEMPLATE_DIR "/") + name,
                                QDir(folder()).filePath(QStringLiteral("Reports/") + name)))
            << S(name);
    }

    testsupport::TestDatabase t;
    ui::DialogRecorder boxes;

private:
    bool m_open = false;
};

// Runs the other program to its end; its output (trimmed), or "failed: ..."
// with what it said.
QString RunChild(const QStringList &arguments)
{
    QProcess child;
    child.start(QStringLiteral(DBLOCKS_CHILD), arguments);
    if (!child.waitForFinished(kChildGuardMs)) {
        child.kill();
        child.waitForFinished();
        return QStringLiteral("failed: the other program did not end");
    }
    const QString out = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return out + QLatin1Char(' ') + QString::fromUtf8(child.readAllStandardError());
    return out;
}

// Another program opens the database, reads, and closes it.
QString QueryFromOtherProgram(const QString &database, const QString &sql)
{
    return RunChild({QStringLiteral("query"), database, sql});
}

// What a second program finds after this one worked in the folder: this
// process still holds its locks on the database and its "-shm", and a second
// program opening and closing the database leaves the write-ahead log in
// place (it sees this process at work) and reads what this one committed.
void ExpectTheDatabaseStillHeld(const QString &database, const QString &sql, const QString &committed)
{
    EXPECT_GT(dblocks::LocksHeld(database), 0) << "locks on the database file";
    EXPECT_GT(dblocks::LocksHeld(database + QStringLiteral("-shm")), 0) << "locks on -shm";
    EXPECT_EQ(QueryFromOtherProgram(database, sql), committed);
    EXPECT_TRUE(QFile::exists(database + QStringLiteral("-wal"))) << "the other program removed the write-ahead log";
    EXPECT_TRUE(QFile::exists(database + QStringLiteral("-shm")));
}

// Lists the folder in a real dialog of the given kind and cancels it.
void ListInRealDialog(ui::FileDialogKind kind, const QString &folder)
{
    dblocks::FolderDialogDriver driver(folder);
    EXPECT_EQ(ui::ChooseFileName(kind, QStringLiteral("选择"), QStringLiteral("报表模板(*.grf)")), QString());
    EXPECT_TRUE(driver.Listed());
    EXPECT_TRUE(driver.Problems().isEmpty()) << S(driver.Problems().join(QLatin1Char('\n')));
}

void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

} // namespace

// 报表中心 › 报表模板设计器, 打开: the user types the program folder into the
// dialog, looks at what is there (the database among it) and opens a
// template.
TEST(EmbeddedDatabaseLocks, TheDesignersOpenOnTheProgramFolderKeepsTheLocks)
{
    EmbeddedProgram p;
    ASSERT_TRUE(p.ok()) << p.error();
    p.AddTemplate(QStringLiteral("Stock_I.grf"));
    RegisterReportDesignerWindow();
    {
        WarehouseMainWindow main;
        main.show();
        QAction *item = main.findChild<QAction *>(QStringLiteral("报表中心/报表模板设计器"));
        ASSERT_NE(item, nullptr);
        item->trigger();
        QPointer<QWidget> opened = ui::LoadedWindow(QStringLiteral("ReportDesignerWindow"));
        auto *w = qobject_cast<ReportDesignerWindow *>(opened.data());
        ASSERT_NE(w, nullptr);

        const QString chosen = QDir(p.folder()).filePath(QStringLiteral("Reports/Stock_I.grf"));
        dblocks::FolderDialogDriver driver(p.folder(), chosen);
        testsupport::PressToolbarButton(w->Designer(), QStringLiteral("打开"));
        EXPECT_TRUE(driver.Listed());
        EXPECT_TRUE(driver.Problems().isEmpty()) << S(driver.Problems().join(QLatin1Char('\n')));
        EXPECT_TRUE(w->templateOpened());
        EXPECT_EQ(w->Designer()->Report()->Title(), QStringLiteral("库存状况"));
        w->close();
        Flush();
    }
    ui::UnloadWindow(QStringLiteral("ReportDesignerWindow"));

    Exec(MainConnection, QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 允许登录) VALUES ('1000003', '李四', 0)"));
    ExpectTheDatabaseStillHeld(p.database(), QStringLiteral("SELECT 名称 FROM 员工信息 WHERE 编号 = '1000003'"),
                               QStringLiteral("李四"));
}

// 报表中心 › 报表模板设计器, 打开: the user types the database's own name into
// the dialog on the program folder. The designer says it cannot take it and
// opens nothing; the program keeps its locks.
TEST(EmbeddedDatabaseLocks, TheDesignerRefusesTheDatabaseTypedIntoItsOpenDialog)
{
    EmbeddedProgram p;
    ASSERT_TRUE(p.ok()) << p.error();
    RegisterReportDesignerWindow();
    {
        WarehouseMainWindow main;
        main.show();
        QAction *item = main.findChild<QAction *>(QStringLiteral("报表中心/报表模板设计器"));
        ASSERT_NE(item, nullptr);
        item->trigger();
        QPointer<QWidget> opened = ui::LoadedWindow(QStringLiteral("ReportDesignerWindow"));
        auto *w = qobject_cast<ReportDesignerWindow *>(opened.data());
        ASSERT_NE(w, nullptr);

        p.boxes.ExpectMessage(QStringLiteral("不能选择正在使用的数据库文件：") + p.database(), ui::Answer::OK);
        dblocks::FolderDialogDriver driver(p.folder(), QStringLiteral("vedarud.db"));
        testsupport::PressToolbarButton(w->Designer(), QStringLiteral("打开"));
        EXPECT_TRUE(driver.Listed());
        EXPECT_TRUE(driver.Problems().isEmpty()) << S(driver.Problems().join(QLatin1Char('\n')));
        EXPECT_FALSE(w->templateOpened());
        EXPECT_TRUE(w->Designer()->Report()->FilePath().isEmpty());
        w->close();
        Flush();
    }
    ui::UnloadWindow(QStringLiteral("ReportDesignerWindow"));

    Exec(MainConnection, QStringLiteral("UPDATE 员工信息 SET 名称 = '王晓明' WHERE 编号 = '1000001'"));
    ExpectTheDatabaseStillHeld(p.database(), QStringLiteral("SELECT 名称 FROM 员工信息 WHERE 编号 = '1000001'"),
                               QStringLiteral("王晓明"));
}

// Every road given the database's files under some spelling: each refuses
// with the message and opens nothing, the program keeps its locks, and a
// second program that opens and closes the database afterwards leaves the
// write-ahead log and sees what the program committed.
TEST(EmbeddedDatabaseLocks, EveryRoadRefusesTheDatabasesFiles)
{
    for (const dblocks::Road &road : dblocks::Roads()) {
        SCOPED_TRACE(S(road.name));
        EmbeddedProgram p;
        ASSERT_TRUE(p.ok()) << p.error();
        QString error;
        ASSERT_TRUE(dblocks::SignInAdministrator(&error)) << S(error);
        const QString pick = road.pick(p.database());
        EXPECT_EQ(road.drive(pick), QStringList());
        Exec(MainConnection, QStringLiteral("UPDATE 员工信息 SET 名称 = '王晓明' WHERE 编号 = '1000001'"));
        ExpectTheDatabaseStillHeld(p.database(), QStringLiteral("SELECT 名称 FROM 员工信息 WHERE 编号 = '1000001'"),
                                   QStringLiteral("王晓明"));
        EXPECT_EQ(base::HeldDatabaseFiles(), QStringList{QFileInfo(p.database()).canonicalFilePath()})
            << "the report's own connections let the database go";
    }
}

// Backup into the program folder, a spreadsheet and a PDF exported there,
// the database restored from that backup, and the folder listed by open and
// save dialogs before and after.
TEST(EmbeddedDatabaseLocks, BackupExportPdfAndRestoreInTheListedFolderKeepTheLocks)
{
    EmbeddedProgram p;
    ASSERT_TRUE(p.ok()) << p.error();
    p.AddTemplate(QStringLiteral("Stock_I.grf"));
    WriteXmlSetting(services::ConfigFilePath(), QStringLiteral("Config"), QStringLiteral("Bakpath"), p.folder());
    Exec(MainConnection, QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 级别) VALUES ('13000010', '红茶', 1)"));
    Exec(MainConnection, QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES ('80001', '主仓')"));
    Exec(MainConnection, QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) "
                                        "VALUES ('20001', '80001', '13000010', 'B1', 10, 12)"));
    RegisterMaintenanceWindows();
    ui::SetModalStyle(ui::ModalStyle::NonBlocking);

    ListInRealDialog(ui::FileDialogKind::Open, p.folder());

    p.boxes.ExpectMessage(QStringLiteral("备份成功"), ui::Answer::OK);
    BackupDatabase();
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    EXPECT_TRUE(QFile::exists(maintenance::BackupFilePath(p.folder(), day)));

    {
        report::Report r;
        ASSERT_TRUE(LoadReportTemplate(r, ReportTemplatePath(QStringLiteral("Stock_I.grf"))));
        SetReportConnectionAndQuery(r, BuildConnectionString(), QStringLiteral("SELECT * FROM 库存状况"));
        EXPECT_TRUE(r.ExportDirect(1, QDir(p.folder()).filePath(QStringLiteral("库存状况.xls"))));
        EXPECT_TRUE(r.ExportDirect(5, QDir(p.folder()).filePath(QStringLiteral("库存状况.pdf"))));
    }
    EXPECT_TRUE(QFile::exists(QDir(p.folder()).filePath(QStringLiteral("库存状况.xlsx"))));
    EXPECT_TRUE(QFile::exists(QDir(p.folder()).filePath(QStringLiteral("库存状况.pdf"))));

    Exec(MainConnection, QStringLiteral("UPDATE 库存信息 SET 数量 = 3"));
    {
        WarehouseMainWindow main;
        QAction *item = main.findChild<QAction *>(QStringLiteral("系统维护/数据恢复"));
        ASSERT_NE(item, nullptr);
        item->trigger();
        QPointer<BackupListWindow> window =
            qobject_cast<BackupListWindow *>(ui::LoadedWindow(QStringLiteral("BackupListWindow")));
        ASSERT_TRUE(window);
        QTreeWidget *list = window->List();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(1) == day)
                list->setCurrentItem(list->topLevelItem(i));
        ASSERT_NE(list->currentItem(), nullptr);
        p.boxes.ExpectMessage(QStringLiteral("将要进行数据还原操作，还原后数据不可恢复，请确定要这么做吗？"),
                              ui::Answer::Yes);
        p.boxes.ExpectMessage(QStringLiteral("数据库还原成功！"), ui::Answer::OK);
        testsupport::Click(window, "Button_增加");
        ui::UnloadWindow(QStringLiteral("BackupListWindow"));
    }
    ui::SetModalStyle(ui::ModalStyle::Blocking);
    ASSERT_TRUE(MainConnection.IsOpen());
    EXPECT_EQ(testsupport::QueryRows(MainConnection, QStringLiteral("SELECT 数量 FROM 库存信息")),
              QStringList{QStringLiteral("10")})
        << "restored";

    ListInRealDialog(ui::FileDialogKind::Save, p.folder());
    ListInRealDialog(ui::FileDialogKind::Open, p.folder());

    Exec(MainConnection, QStringLiteral("UPDATE 库存信息 SET 数量 = 7"));
    ExpectTheDatabaseStillHeld(p.database(), QStringLiteral("SELECT 数量 FROM 库存信息"), QStringLiteral("7"));
}

// 打印 in a report's print preview, the PDF printer, and the "..." of its
// file name on the program folder: a file dialog that Qt opens by itself.
TEST(EmbeddedDatabaseLocks, ThePrintDialogsFileBrowserKeepsTheLocks)
{
    EmbeddedProgram p;
    ASSERT_TRUE(p.ok()) << p.error();
    p.AddTemplate(QStringLiteral("Stock_I.grf"));
    report::Report r;
    ASSERT_TRUE(LoadReportTemplate(r, ReportTemplatePath(QStringLiteral("Stock_I.grf"))));
    SetReportConnectionAndQuery(r, BuildConnectionString(), QStringLiteral("SELECT * FROM 库存状况"));
    ASSERT_TRUE(r.PrintPreview(false));
    QPointer<QWidget> preview = r.PreviewWindow();
    ASSERT_TRUE(preview);
    QAction *print = nullptr;
    for (QAction *a : preview->findChildren<QAction *>())
        if (a->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print"))
            print = a;
    ASSERT_NE(print, nullptr);

    dblocks::FolderDialogDriver driver(p.folder());
    dblocks::WhenShown<QPrintDialog> printDialog([](QPrintDialog *dialog) {
        auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
        auto *browse = dialog->findChild<QAbstractButton *>(QStringLiteral("fileBrowser"));
        if (printers && browse) {
            printers->setCurrentIndex(
                printers->findText(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)")));
            EXPECT_TRUE(browse->isEnabled());
            browse->click();
        } else {
            ADD_FAILURE() << "no PDF printer or file browser in the print dialog";
        }
        dialog->reject();
    });
    print->trigger();
    EXPECT_TRUE(printDialog.Seen());
    EXPECT_TRUE(driver.Listed());
    EXPECT_TRUE(driver.Problems().isEmpty()) << S(driver.Problems().join(QLatin1Char('\n')));
    preview->close();
    Flush();

    Exec(MainConnection, QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 允许登录) VALUES ('1000003', '李四', 0)"));
    ExpectTheDatabaseStillHeld(p.database(), QStringLiteral("SELECT 名称 FROM 员工信息 WHERE 编号 = '1000003'"),
                               QStringLiteral("李四"));
}

namespace {

// A world the other program can save a stock-in in: 张三 signed in, his
// warehouse, a supplier, a method and 红茶. The connection is closed after:
// the other program is the only one at work on the database.
void SeedStockInWorld(db::Connection &c)
{
    Exec(c, QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 离职, 允许登录) VALUES ('1000002', '张三', 0, 1)"));
    Exec(c, QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES ('80001', '主仓')"));
    Exec(c, QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80001', '1000002')"));
    Exec(c, QStringLiteral("INSERT INTO 供应商信息 (编号, 名称, 级别, 上级) VALUES ('150000', '供货商', 0, '0'), "
                           "('150001', 'O''Brien 商行', 1, '150000')"));
    Exec(c, QStringLiteral("INSERT INTO 操作方式 (编号, 名称, 类型) VALUES ('160001', '采购入库', 1)"));
    Exec(c, QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 规格, 单位, 单价, 级别, 隐藏) VALUES "
                           "('13000010', '红茶', '500g', '盒', 12.5, 1, 0)"));
    c.Close();
}

// The other program at work, answering line by line; killed when the test
// ends, whatever happened.
class ChildAtWork {
public:
    explicit ChildAtWork(const QStringList &arguments) { m_program.start(QStringLiteral(DBLOCKS_CHILD), arguments); }
    ~ChildAtWork()
    {
        m_program.kill();
        m_program.waitForFinished();
    }

    bool started() { return m_program.waitForStarted(kChildGuardMs); }

    QString nextLine()
    {
        while (!m_program.canReadLine())
            if (!m_program.waitForReadyRead(kChildGuardMs))
                return QStringLiteral("failed: no answer; ") + QString::fromUtf8(m_program.readAllStandardError());
        return QString::fromUtf8(m_program.readLine()).trimmed();
    }

    // Has it save a stock-in of 5 红茶, kills it (SIGKILL) once it says
    // so, and checks that the stock-in is stored whole afterwards.
    void SaveKillAndFindTheStockIn(const db::ConnectionTarget &target)
    {
        m_program.write("save\n");
        const QString saved = nextLine();
        ASSERT_TRUE(saved.startsWith(QStringLiteral("saved "))) << S(saved);
        const QString number = saved.mid(6);
        m_program.kill();
        ASSERT_TRUE(m_program.waitForFinished(kChildGuardMs));

        db::Connection after;
        ASSERT_TRUE(after.OpenTarget(target)) << S(after.ErrorDescription());
        EXPECT_EQ(testsupport::QueryRows(after, QStringLiteral("SELECT 编号 FROM 库单信息")), QStringList{number});
        EXPECT_EQ(testsupport::QueryRows(after, QStringLiteral("SELECT 商品编号, 数量 FROM 库房明细 WHERE 单据编号 = '")
                                                    + number + QStringLiteral("'")),
                  QStringList{QStringLiteral("13000010|5")});
        EXPECT_EQ(testsupport::QueryRows(after, QStringLiteral("SELECT 数量 FROM 库存信息 WHERE 商品编号 = '13000010'")),
                  QStringList{QStringLiteral("5")});
    }

private:
    QProcess m_program;
};

// Nothing is stored yet, and a second program opening and closing the
// database left the write-ahead log of the one at work in place.
void ExpectNothingStoredAndTheLogKept(const QString &database)
{
    EXPECT_EQ(QueryFromOtherProgram(database, QStringLiteral("SELECT COUNT(*) FROM 库单信息")), QStringLiteral("0"));
    EXPECT_TRUE(QFile::exists(database + QStringLiteral("-wal"))) << "the other program removed the write-ahead log";
}

} // namespace

// The program lists its folder in a file dialog; another program opens and
// closes the database; the program saves a stock-in and is killed. The
// stock-in is there afterwards.
TEST(EmbeddedDatabaseLocks, AStockInSavedAfterTheFileDialogSurvivesAKill)
{
    testsupport::TestDatabase t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    SeedStockInWorld(t.connection());

    const QString database = t.target().database;
    ChildAtWork program({QStringLiteral("save"), database, t.folder()});
    ASSERT_TRUE(program.started());
    ASSERT_EQ(program.nextLine(), QStringLiteral("listed"));
    ExpectNothingStoredAndTheLogKept(database);
    program.SaveKillAndFindTheStockIn(t.target());
}

// The program is given the database's files on every road, another program
// opens and closes the database, the program saves a stock-in and is killed:
// the stock-in is there afterwards.
TEST(EmbeddedDatabaseLocks, AStockInSavedAfterEveryRoadSurvivesAKill)
{
    testsupport::TestDatabase t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << S(t.error());
    SeedStockInWorld(t.connection());

    const QString database = t.target().database;
    ChildAtWork program({QStringLiteral("roads"), database});
    ASSERT_TRUE(program.started());
    for (const dblocks::Road &road : dblocks::Roads())
        EXPECT_EQ(program.nextLine(), QStringLiteral("road ") + road.name + QStringLiteral(": ok"));
    ASSERT_EQ(program.nextLine(), QStringLiteral("roads done"));
    ExpectNothingStoredAndTheLogKept(database);
    program.SaveKillAndFindTheStockIn(t.target());
}
