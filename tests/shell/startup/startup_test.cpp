// The start-up sequence, run in-process: connection, the modal sign-in
// (driven from inside its event loop), the pending statements and the main
// window opened by name (probe windows stand in for the main windows).

#include "components/base/databasefiles.h"
#include "components/ui/windowregistry.h"
#include "components/db/sqlvalues.h"
#include "database/newdatabase.h"
#include "database/schema.h"
#include "services/clientdat.h"
#include "services/dataaccess.h"
#include "services/gbk.h"
#include "services/loginrecord.h"
#include "services/openers.h"
#include "services/xmlsettings.h"
#include "shell/loginwindow.h"
#include "shell/startup.h"
#include "tests/shell/startup/startupfixture.h"
#include "tests/support/controls.h"
#include "tests/support/olderdatabase.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/waituntil.h"

#include <QCheckBox>
#include <QDir>
#include <QDomDocument>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

using startuptest::ReadFile;
using startuptest::SignInDatabase;
using startuptest::WriteFile;

namespace {

// Runs `action` on the sign-in window as soon as its modal loop runs. A
// window still open after 20 seconds is closed, so a broken flow fails
// instead of hanging.
class LoginDriver {
public:
    explicit LoginDriver(std::function<void(LoginWindow *)> action) : m_action(std::move(action))
    {
        m_connection = QObject::connect(
            ui::WindowRegistry::instance(), &ui::WindowRegistry::windowOpened,
            [this](const QString &className, QWidget *window) {
                if (className != QLatin1String("LoginWindow"))
                    return;
                ++opened;
                auto *login = qobject_cast<LoginWindow *>(window);
                ASSERT_NE(login, nullptr);
                tickedAtOpening = login->findChild<QCheckBox *>(QStringLiteral("选择框1"))->isChecked();
                QObject::connect(login, &QDialog::finished, login,
                                 [this, login](int result) { signedIn = result == QDialog::Accepted && login->signedIn(); });
                QTimer::singleShot(testsupport::kWaitCeilingMs, login, [login] {
                    ADD_FAILURE() << "the sign-in window was left open";
                    login->close();
                });
                m_action(login);
            });
    }
    ~LoginDriver() { QObject::disconnect(m_connection); }

    int opened = 0;
    bool tickedAtOpening = false;
    bool signedIn = false; // the window ended having signed a user in

private:
    std::function<void(LoginWindow *)> m_action;
    QMetaObject::Connection m_connection;
};

void Submit(LoginWindow *window, const QString &name, const QString &password, bool warehouse = true)
{
    window->findChild<QLineEdit *>(QStringLiteral("Edit_用户名"))->setText(name);
    window->findChild<QLineEdit *>(QStringLiteral("Edit_密码"))->setText(password);
    window->findChild<QCheckBox *>(QStringLiteral("选择框1"))->setChecked(warehouse);
    testsupport::Click(window, "图形按钮1");
}

// A stand-in for a main window: counts its openings and what the database
// held at that moment.
struct ProbeWindow {
    int opened = 0;
    QStringList unitsAtOpening;
};

void RegisterProbe(const QString &className, ProbeWindow &probe, SignInDatabase &f)
{
    ui::RegisterWindow(className, [&probe, &f](QWidget *) -> QWidget * {
        ++probe.opened;
        probe.unitsAtOpening = f.Column(QStringLiteral("SELECT 名称 FROM 单位信息 ORDER BY 编号"));
        return new QWidget;
    });
}

QByteArray PendingUnits()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Load>\n  <a>"
        + services::ToGbk(QStringLiteral("INSERT INTO 单位信息 (编号, 名称) VALUES ('1', '个')")).toBase64()
        + "</a>\n  <b>"
        + services::ToGbk(QStringLiteral("INSERT INTO 单位信息 (编号, 名称) VALUES ('2', 'box')")).toBase64()
        + "</b>\n</Load>\n";
}

// A TCP port on 127.0.0.1 on which nothing listens.
int ClosedPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 1;
    if (::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

// Runs a program to its end; its exit code (-1 when it did not end by
// itself) and, in `output`, what it wrote.
int RunProgram(const QString &program, const QStringList &arguments, QString *output,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProcessEnvironment(environment);
    p.start(program, arguments);
    const bool ended = p.waitForFinished(120000);
    *output = QString::fromUtf8(p.readAll());
    return ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// An embedded database made by the creation tool in `folder`, without
// "Client.dat", holding one unit named after the database.
void MakeEmbeddedDatabase(const QString &folder, const QString &name)
{
    QString out;
    ASSERT_EQ(RunProgram(QStringLiteral(VEDARUD_CREATEDB_PATH),
                         {QStringLiteral("--database"), name, QStringLiteral("--folder"), folder,
                          QStringLiteral("--no-client-dat")},
                         &out),
              0)
        << out.toStdString();
    db::ConnectionTarget target;
    target.database = database::EmbeddedDatabaseFile(folder, name);
    db::Connection c;
    ASSERT_TRUE(c.OpenTarget(target)) << c.ErrorDescription().toStdString();
    ASSERT_TRUE(c.Execute(QStringLiteral("INSERT INTO 单位信息 (编号, 名称) VALUES ('1', ") + db::SqlQuote(name)
                          + QStringLiteral(")")))
        << c.ErrorDescription().toStdString();
}

// The start-up as a user makes it, signing in as admin; the database
// MainConnection then has open, by the unit MakeEmbeddedDatabase put in it
// ("" when the program did not get as far as a main window).
QString StartAndSignIn()
{
    int opened = 0;
    ui::RegisterWindow(QStringLiteral("WarehouseMainWindow"), [&opened](QWidget *) -> QWidget * {
        ++opened;
        return new QWidget;
    });
    auto boxes = startuptest::StrictBoxes();
    LoginDriver driver([](LoginWindow *w) { Submit(w, QStringLiteral("admin"), QStringLiteral("admin")); });
    RunStartup();
    EXPECT_TRUE(boxes->Messages().empty());
    if (opened != 1 || !driver.signedIn)
        return QString();
    db::Recordset units;
    units.ActiveConnection(&MainConnection);
    if (!units.Open(QStringLiteral("SELECT 名称 FROM 单位信息")) || units.Eof())
        return QString();
    return units.Fields(0).ToText();
}

class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterCoreWindows();
        ui::SetModalStyle(ui::ModalStyle::Blocking);
    }
    void TearDown() override
    {
        for (const QString &name : {QStringLiteral("WarehouseMainWindow"), QStringLiteral("AssetMainWindow")}) {
            ui::UnloadWindow(name);
            ui::UnregisterWindow(name);
        }
        MainConnection.Close();
    }
};

} // namespace

// Every failed open at start-up says "连接服务器失败!重检查服务是否启动!" and,
// beneath it, why: where "Client.dat" was looked for (with the creation
// tool's commands) when it is missing or unreadable, otherwise the server's
// reason (a stopped server, a login it refuses - the test server trusts
// every password, so a login it does not know stands for a wrong one). The
// program ends and writes nothing.
TEST_F(Startup, NoDatabaseEndsTheProgramSayingWhy)
{
    const QString server = qEnvironmentVariable("VEDARUD_TEST_PG");
    const struct {
        const char *what;
        QStringList settings;  // empty: no "Client.dat"
        QByteArray bytes;      // written as "Client.dat" instead, when given
        QStringList cause;     // texts the lines beneath the first hold
    } all[] = {
        {"no Client.dat", {}, {}, {QStringLiteral("找不到连接设置文件\"Client.dat\"，查找位置："),
                                   QStringLiteral("/Client.dat"), QStringLiteral("vedarud-createdb"),
                                   QStringLiteral(" --sqlite --folder "), QStringLiteral(" --existing --pg ")}},
        {"unreadable Client.dat", {}, QByteArray("not a settings file"),
         {QStringLiteral("连接设置文件\"Client.dat\"无法读取或内容无效："), QStringLiteral("--force-client-dat")}},
        {"missing embedded database file",
         {QStringLiteral("(local)"), QStringLiteral("sa"), QString(), QStringLiteral("vedarud")}, {},
         {QStringLiteral("数据库文件“"), QStringLiteral("/vedarud.db”不存在。")}},
        {"PostgreSQL server stopped",
         {QStringLiteral("127.0.0.1,%1").arg(ClosedPort()), QStringLiteral("postgres"), QStringLiteral("x"),
          QStringLiteral("vedarud")},
         {}, {QStringLiteral("Connection refused")}},
        {"PostgreSQL refuses the login",
         {server, QStringLiteral("nobody_of_vedarud"), QStringLiteral("wrong"), QStringLiteral("postgres")}, {},
         {QStringLiteral("role \"nobody_of_vedarud\" does not exist")}},
    };
    for (const auto &c : all) {
        SCOPED_TRACE(c.what);
        if (c.settings.value(0) == server && server.isEmpty())
            continue; // no PostgreSQL test server
        startuptest::TempProgramFolder home;
        if (!c.settings.isEmpty()) {
            QString error;
            ASSERT_TRUE(services::WriteClientDat(home.file(QStringLiteral("Client.dat")), c.settings, &error))
                << error.toStdString();
        }
        if (!c.bytes.isEmpty())
            ASSERT_TRUE(WriteFile(home.file(QStringLiteral("Client.dat")), c.bytes));
        const QStringList before = startuptest::FolderEntries(home.path());
        auto boxes = startuptest::StrictBoxes();
        boxes->ExpectMessage(ui::Answer::OK);
        LoginDriver driver([](LoginWindow *w) { w->close(); });

        RunStartup();
        EXPECT_TRUE(boxes->Clean());
        ASSERT_EQ(boxes->Messages().size(), 1u);
        EXPECT_EQ(boxes->Messages().front().request.icon, ui::Icon::Information);
        const QStringList lines = boxes->Messages().front().request.text.split(QStringLiteral("\r\n"));
        ASSERT_GE(lines.size(), 2) << lines.join('|').toStdString();
        EXPECT_EQ(lines.front(), QStringLiteral("连接服务器失败!重检查服务是否启动!"));
        const QString cause = lines.mid(1).join(QLatin1Char('\n'));
        for (const QString &part : c.cause)
            EXPECT_TRUE(cause.contains(part)) << part.toStdString() << " in " << cause.toStdString();
        if (c.settings.isEmpty())
            EXPECT_TRUE(cause.contains(home.path())) << cause.toStdString();
        EXPECT_EQ(driver.opened, 0);
        EXPECT_TRUE(ProgramEnded());
        EXPECT_EQ(ProgramExitCode(), 0);
        EXPECT_FALSE(MainConnection.IsOpen());
        EXPECT_EQ(startuptest::FolderEntries(home.path()), before);
    }
}

TEST_F(Startup, CancelledSignInEndsTheProgram)
{
    FOR_EACH_BACKEND(dialect)
    {
        const struct {
            const char *what;
            std::function<void(LoginWindow *)> action;
        } cases[] = {
            {"图形按钮2", [](LoginWindow *w) { testsupport::Click(w, "图形按钮2"); }},
            {"close box", [](LoginWindow *w) { w->close(); }},
            {"wrong password, then close box",
             [](LoginWindow *w) {
                 Submit(w, QStringLiteral("admin"), QStringLiteral("nope"));
                 EXPECT_TRUE(w->isVisible());
                 w->close();
             }},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            SignInDatabase f(dialect);
            ASSERT_TRUE(f.ok()) << f.error().toStdString();
            ASSERT_TRUE(f.WriteClientDat()) << f.error().toStdString();
            const QString load = QDir(f.folder()).filePath(QStringLiteral("Load.dat"));
            ASSERT_TRUE(WriteFile(load, PendingUnits()));
            ProbeWindow warehouse, assets;
            RegisterProbe(QStringLiteral("WarehouseMainWindow"), warehouse, f);
            RegisterProbe(QStringLiteral("AssetMainWindow"), assets, f);
            auto boxes = startuptest::StrictBoxes();
            // Only the wrong password is answered, with the refusal.
            if (QByteArray(c.what).startsWith("wrong"))
                boxes->ExpectMessage(QString::fromUtf8(kLoginRefusedText), ui::Answer::OK);
            LoginDriver driver(c.action);

            RunStartup();
            EXPECT_EQ(driver.opened, 1);
            EXPECT_FALSE(driver.signedIn);
            EXPECT_TRUE(ProgramEnded());
            EXPECT_EQ(ProgramExitCode(), 0);
            EXPECT_EQ(ReadFile(load), PendingUnits());
            EXPECT_EQ(f.Count(QStringLiteral("单位信息")), 0);
            EXPECT_EQ(f.Count(QStringLiteral("系统日志")), 0);
            EXPECT_EQ(warehouse.opened + assets.opened, 0);
            EXPECT_TRUE(boxes->Clean());
            MainConnection.Close();
        }
    }
}

TEST_F(Startup, SignInOpensTheChosenSystem)
{
    FOR_EACH_BACKEND(dialect)
    {
        for (const bool ticked : {true, false}) {
            SCOPED_TRACE(ticked ? "warehouse" : "fixed assets");
            SignInDatabase f(dialect);
            ASSERT_TRUE(f.ok()) << f.error().toStdString();
            ASSERT_TRUE(f.WriteClientDat()) << f.error().toStdString();
            ASSERT_TRUE(WriteFile(QDir(f.folder()).filePath(QStringLiteral("Load.dat")), PendingUnits()));
            ProbeWindow warehouse, assets;
            RegisterProbe(QStringLiteral("WarehouseMainWindow"), warehouse, f);
            RegisterProbe(QStringLiteral("AssetMainWindow"), assets, f);
            SystemMode = AssetSystem; // a new run starts with the warehouse system whatever came before
            auto boxes = startuptest::StrictBoxes();
            LoginDriver driver([ticked](LoginWindow *w) {
                Submit(w, QStringLiteral("admin"), QStringLiteral("admin"), ticked);
            });

            RunStartup();
            EXPECT_EQ(driver.opened, 1);
            EXPECT_TRUE(driver.tickedAtOpening);
            EXPECT_TRUE(driver.signedIn);
            EXPECT_FALSE(ProgramEnded());
            ProbeWindow &chosen = ticked ? warehouse : assets;
            ProbeWindow &other = ticked ? assets : warehouse;
            EXPECT_EQ(chosen.opened, 1);
            EXPECT_EQ(other.opened, 0);
            // The pending statements ran before the main window was asked for.
            EXPECT_EQ(chosen.unitsAtOpening, (QStringList{QStringLiteral("个"), QStringLiteral("box")}));
            const QString expectedWindow = ticked ? QStringLiteral("WarehouseMainWindow") : QStringLiteral("AssetMainWindow");
            ASSERT_TRUE(ui::IsWindowLoaded(expectedWindow));
            EXPECT_EQ(ui::LoadedWindow(expectedWindow)->parent(), nullptr);
            EXPECT_TRUE(ui::LoadedWindow(expectedWindow)->isVisible());
            EXPECT_FALSE(ui::LoadedWindow(expectedWindow)->isModal());
            EXPECT_EQ(f.Column(QStringLiteral("SELECT 操作事件 FROM 系统日志")),
                      QStringList{ticked ? QStringLiteral("登录仓库管理系统") : QStringLiteral("登录固定资产管理系统")});
            EXPECT_EQ(登录信息.员工.名称, QStringLiteral("admin"));
            EXPECT_TRUE(boxes->Messages().empty());
            for (const QString &name : {QStringLiteral("WarehouseMainWindow"), QStringLiteral("AssetMainWindow")}) {
                ui::UnloadWindow(name);
                ui::UnregisterWindow(name);
            }
            MainConnection.Close();
        }
    }
}

// What a backup or restore killed half way left behind is cleared at the
// next start, on the open connection, before anyone signs in.
TEST_F(Startup, LeftoversOfKilledMaintenanceGoBeforeTheSignIn)
{
    SignInDatabase f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error().toStdString();
    ASSERT_TRUE(f.WriteClientDat()) << f.error().toStdString();
    int calls = 0;
    bool connected = false;
    bool signInShown = true;
    const QString routine = QString::fromLatin1(routines::RemoveMaintenanceLeftovers);
    RegisterRoutine(routine, [&] {
        ++calls;
        connected = MainConnection.IsOpen();
        signInShown = ui::IsWindowLoaded(QStringLiteral("LoginWindow"));
    });
    auto boxes = startuptest::StrictBoxes();
    LoginDriver driver([](LoginWindow *w) { w->close(); });
    RunStartup();
    UnregisterRoutine(routine);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(connected);
    EXPECT_FALSE(signInShown);
    EXPECT_EQ(driver.opened, 1);
    MainConnection.Close();
}

// "Client.dat" naming the database of `t`.
bool WriteClientDatFor(const testsupport::TestDatabase &t, QString *error)
{
    const db::ConnectionTarget &target = t.target();
    const QStringList settings = target.dialect == db::Dialect::SQLite
        ? QStringList{QStringLiteral("(local)"), QStringLiteral("sa"), QString(), QFileInfo(target.database).completeBaseName()}
        : QStringList{target.host + QLatin1Char(',') + QString::number(target.port), target.user, target.password,
                      target.database};
    return services::WriteClientDat(QDir(t.folder()).filePath(QStringLiteral("Client.dat")), settings, error);
}

// A user starts the new program on a database the first release made and
// has used since: the database is upgraded (and said so) before the sign-in
// window opens, then the user signs in with the account it always had and
// works on the rows it always had.
TEST_F(Startup, AnOlderDatabaseIsUpgradedBeforeTheSignIn)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, /*withSchema=*/false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        QString error;
        ASSERT_TRUE(testsupport::CreateOlderDatabase(t.connection(), 1, &error)) << error.toStdString();
        ASSERT_TRUE(WriteClientDatFor(t, &error)) << error.toStdString();
        int mainWindows = 0;
        ui::RegisterWindow(QStringLiteral("WarehouseMainWindow"), [&mainWindows](QWidget *) -> QWidget * {
            ++mainWindows;
            return new QWidget;
        });
        auto boxes = startuptest::StrictBoxes();
        const QString told = QStringLiteral("数据库已从版本1升级到版本%1。").arg(database::SchemaVersion());
        boxes->ExpectMessage(told, ui::Answer::OK);
        QStringList toldBeforeSignIn;
        int versionAtSignIn = 0;
        LoginDriver driver([&](LoginWindow *w) {
            toldBeforeSignIn = boxes->MessageTexts();
            versionAtSignIn = database::StoredSchemaVersion(MainConnection, nullptr);
            Submit(w, QStringLiteral("admin"), QStringLiteral("admin"));
        });

        // On a server the upgrade waits to have the database to itself.
        t.connection().Close();
        RunStartup();
        ASSERT_TRUE(t.connection().OpenTarget(t.target())) << t.connection().ErrorDescription().toStdString();
        EXPECT_TRUE(boxes->Clean());
        EXPECT_EQ(toldBeforeSignIn, QStringList{told});
        EXPECT_EQ(versionAtSignIn, database::SchemaVersion());
        EXPECT_TRUE(driver.signedIn);
        EXPECT_FALSE(ProgramEnded());
        EXPECT_EQ(mainWindows, 1);
        db::Connection &c = t.connection();
        EXPECT_EQ(testsupport::QueryRows(c, QStringLiteral("SELECT 编号, 单据类型, 状态 FROM 库单信息 ORDER BY 编号")),
                  (QStringList{QStringLiteral("CKD240106001|2|0"), QStringLiteral("RKD240105001|1|1")}));
        EXPECT_EQ(testsupport::QueryRows(c, QStringLiteral("SELECT 商品编号, 数量, 过账前数量 FROM 库房明细 ORDER BY ID")),
                  (QStringList{QStringLiteral("50002|8|NULL"), QStringLiteral("50001|-3|NULL")}));
        EXPECT_EQ(testsupport::QueryRows(c, QStringLiteral("SELECT 操作事件 FROM 系统日志 ORDER BY ID")),
                  (QStringList{QStringLiteral("登录仓库管理系统"), QStringLiteral("登录仓库管理系统")}));
        // The program's own connection works on the new schema.
        EXPECT_TRUE(MainConnection.Execute(QStringLiteral("SELECT 令牌 FROM 提交令牌"))) << MainConnection.ErrorDescription().toStdString();
        const QStringList copies = QDir(QDir(t.folder()).filePath(QStringLiteral("Backup"))).entryList(QDir::Files);
        EXPECT_EQ(copies.size(), dialect == db::Dialect::SQLite ? 1 : 0) << copies.join(' ').toStdString();
        ui::UnloadWindow(QStringLiteral("WarehouseMainWindow"));
        ui::UnregisterWindow(QStringLiteral("WarehouseMainWindow"));
        MainConnection.Close();
    }
}

// A database that a newer program has upgraded: the older program names
// both versions and offers the online update before anyone signs in, and
// ends either way.
TEST_F(Startup, ANewerDatabaseEndsTheProgramBeforeTheSignIn)
{
    FOR_EACH_BACKEND(dialect)
    {
        SignInDatabase f(dialect);
        ASSERT_TRUE(f.ok()) << f.error().toStdString();
        ASSERT_TRUE(f.WriteClientDat()) << f.error().toStdString();
        const int newer = database::SchemaVersion() + 1;
        ASSERT_TRUE(f.Exec(QStringLiteral("INSERT INTO 数据库版本 (版本, 说明) VALUES (?, '新程序')"), {newer}));
        int updates = 0;
        bool connectedDuringUpdate = false;
        const QString routine = QString::fromLatin1(routines::StartOnlineUpdate);
        RegisterRoutine(routine, [&] {
            ++updates;
            connectedDuringUpdate = MainConnection.IsOpen();
        });
        auto boxes = startuptest::StrictBoxes();
        boxes->ExpectMessage(QStringLiteral("数据库版本为%1，本程序只支持到版本%2，请先升级本程序。\r\n是否现在在线升级？")
                                 .arg(newer)
                                 .arg(database::SchemaVersion()),
                             ui::Answer::Yes);
        LoginDriver driver([](LoginWindow *w) { w->close(); });
        RunStartup();
        UnregisterRoutine(routine);
        EXPECT_TRUE(boxes->Clean());
        EXPECT_EQ(updates, 1);
        EXPECT_TRUE(connectedDuringUpdate);
        EXPECT_EQ(driver.opened, 0);
        EXPECT_TRUE(ProgramEnded());
        EXPECT_EQ(ProgramExitCode(), 0);
        EXPECT_EQ(f.Column(QStringLiteral("SELECT MAX(版本) FROM 数据库版本")), QStringList{QString::number(newer)});
        MainConnection.Close();
    }
}

// A version that cannot be read (here: a login without the right to read
// 数据库版本) is a failed connection: the start-up's text with the server's
// reason, and the program ends before the sign-in.
TEST_F(Startup, AVersionThatCannotBeReadEndsTheProgramWithTheServersReason)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL server";
    SignInDatabase f(db::Dialect::PostgreSQL);
    ASSERT_TRUE(f.ok()) << f.error().toStdString();
    const QString role = QStringLiteral("vt_nobody_") + QString::number(QCoreApplication::applicationPid());
    const std::unique_ptr<db::Connection> admin = testsupport::OpenServerAdmin();
    ASSERT_TRUE(admin->ExecNative(QStringLiteral("CREATE ROLE %1 LOGIN").arg(role))) << admin->ErrorDescription().toStdString();
    const db::ConnectionTarget &t = f.database().target();
    QString error;
    ASSERT_TRUE(services::WriteClientDat(QDir(f.folder()).filePath(QStringLiteral("Client.dat")),
                                         {t.host + QLatin1Char(',') + QString::number(t.port), role, QString(), t.database},
                                         &error))
        << error.toStdString();
    auto boxes = startuptest::StrictBoxes();
    boxes->ExpectMessage(ui::Answer::OK);
    LoginDriver driver([](LoginWindow *w) { w->close(); });
    RunStartup();
    MainConnection.Close();
    admin->ExecNative(QStringLiteral("DROP ROLE %1").arg(role));
    EXPECT_TRUE(boxes->Clean());
    ASSERT_EQ(boxes->Messages().size(), 1u);
    const QString text = boxes->Messages().front().request.text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("连接服务器失败!重检查服务是否启动!\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("permission denied for table 数据库版本"))) << text.toStdString();
    EXPECT_EQ(driver.opened, 0);
    EXPECT_TRUE(ProgramEnded());
}

// VEDARUD_HOME naming `folder` while the object lives.
class HomeAt {
public:
    explicit HomeAt(const QString &folder)
        : m_had(qEnvironmentVariableIsSet("VEDARUD_HOME")), m_old(qgetenv("VEDARUD_HOME"))
    {
        qputenv("VEDARUD_HOME", QFile::encodeName(folder));
    }
    ~HomeAt()
    {
        if (m_had)
            qputenv("VEDARUD_HOME", m_old);
        else
            qunsetenv("VEDARUD_HOME");
    }

private:
    bool m_had;
    QByteArray m_old;
};

// The creation tool's embedded database "vedarud.db" in `folder`, with its
// "Client.dat" and "config.dat".
void MakeProgramFolder(const QString &folder)
{
    QString out;
    ASSERT_EQ(RunProgram(QStringLiteral(VEDARUD_CREATEDB_PATH), {QStringLiteral("--sqlite"), QStringLiteral("--folder"), folder},
                         &out),
              0)
        << out.toStdString();
}

// The file system's rights of the calling thread are those of `uid` while
// the object lives (a root test cannot be refused a file otherwise); not
// root: nothing changes.
class FileRightsOf {
public:
    explicit FileRightsOf(uid_t uid) : m_switched(::geteuid() == 0)
    {
        if (!m_switched)
            return;
        ::setfsgid(uid);
        ::setfsuid(uid);
        EXPECT_EQ(uid_t(::setfsuid(uid_t(-1))), uid);
    }
    ~FileRightsOf()
    {
        if (!m_switched)
            return;
        ::setfsuid(0);
        ::setfsgid(0);
    }

private:
    bool m_switched;
};

// One start-up as a user makes it: the sign-in window, should it open,
// gets `action`; the one box it shows is answered OK (another is a
// failure).
struct OneStart {
    QString box;          // the box's text; "" when none was shown
    bool signInShown = false;
    bool signedIn = false;
};
OneStart StartWithOneBox(const std::function<void(LoginWindow *)> &action)
{
    auto boxes = startuptest::StrictBoxes();
    boxes->ExpectMessage(ui::Answer::OK);
    LoginDriver driver(action);
    RunStartup();
    EXPECT_TRUE(boxes->Clean());
    EXPECT_EQ(boxes->Messages().size(), 1u);
    return {boxes->Messages().empty() ? QString() : boxes->Messages().front().request.text, driver.opened > 0,
            driver.signedIn};
}

void Close(LoginWindow *w) { w->close(); }
void SignInAsAdmin(LoginWindow *w) { Submit(w, QStringLiteral("admin"), QStringLiteral("admin")); }

// An embedded database that does not open at start-up: below the headline
// the box names the file and why, in the user's words (SQLite's follow);
// the program ends before the sign-in and leaves the folder as it was.
// The folder read-only is a read-only mount (root is refused too); the
// file without rights is read by another account; the lock is held by
// another program.
TEST_F(Startup, AnEmbeddedDatabaseThatDoesNotOpenIsNamedWithTheReason)
{
    testsupport::SmallFileSystem readOnly(16 * 1024 * 1024);
    SKIP_UNLESS_MOUNTED(readOnly);
    ASSERT_NO_FATAL_FAILURE(MakeProgramFolder(readOnly.path()));
    ASSERT_TRUE(readOnly.MakeReadOnly()) << readOnly.why().toStdString();

    const auto file = [](const QString &folder) { return QDir(folder).filePath(QStringLiteral("vedarud.db")); };
    QProcess holder;
    const struct {
        const char *what;
        // Makes a program folder whose database fails so; "" when the folder is made elsewhere.
        std::function<void(const QString &folder)> prepare;
        std::function<QString(const QString &folder)> reason;
        bool anotherAccount = false;
        bool sqliteWords = true;
    } cases[] = {
        {"folder read-only", {},
         [](const QString &folder) {
             return QStringLiteral("数据库文件夹“%1”是只读的（所在的文件系统以只读方式挂载），数据库不能写入。"
                                   "请把数据库放到可以写入的文件夹，或把该文件系统改为可读写。")
                 .arg(folder);
         }},
        {"file missing",
         [](const QString &folder) {
             QString error;
             ASSERT_TRUE(services::WriteClientDat(QDir(folder).filePath(QStringLiteral("Client.dat")),
                                                  {QStringLiteral("(local)"), QStringLiteral("sa"), QString(), QStringLiteral("vedarud")},
                                                  &error))
                 << error.toStdString();
         },
         [&](const QString &folder) {
             return QStringLiteral("数据库文件“%1”不存在。请检查连接设置文件\"Client.dat\"中的数据库名，或把数据库文件放回文件夹“%2”。")
                 .arg(file(folder), folder);
         },
         false, false},
        {"no right to the file",
         [&](const QString &folder) {
             ASSERT_NO_FATAL_FAILURE(MakeProgramFolder(folder));
             // Another account may use the folder and read the settings, not the database.
             const auto mode = [](const QString &path, mode_t m) {
                 ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), m), 0) << path.toStdString();
             };
             mode(folder, 0777);
             for (const QString &name : startuptest::FolderEntries(folder))
                 mode(QDir(folder).filePath(name), 0644);
             mode(file(folder), 0);
         },
         [&](const QString &folder) {
             return QStringLiteral("本程序没有读写数据库文件“%1”的权限。请让运行本程序的账户可以读写该文件。").arg(file(folder));
         },
         true},
        {"locked by another program",
         [&](const QString &folder) {
             ASSERT_NO_FATAL_FAILURE(MakeProgramFolder(folder));
             holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
             holder.start(QStringLiteral("python3"),
                          {QStringLiteral("-c"),
                           QStringLiteral("import sqlite3, sys\n"
                                          "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                          "c.execute('PRAGMA locking_mode=EXCLUSIVE')\n"
                                          "c.execute('BEGIN EXCLUSIVE')\n"
                                          "print('locked', flush=True)\n"
                                          "sys.stdin.read()\n"),
                           file(folder)});
             ASSERT_TRUE(holder.waitForStarted()) << holder.errorString().toStdString();
             while (!holder.canReadLine() && holder.waitForReadyRead(testsupport::kWaitCeilingMs)) {
             }
             ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));
         },
         [&](const QString &folder) {
             return QStringLiteral("数据库文件“%1”正被另一个程序锁定（独占使用）。请关闭该程序后再启动本程序。").arg(file(folder));
         }},
        {"not a database",
         [&](const QString &folder) {
             ASSERT_NO_FATAL_FAILURE(MakeProgramFolder(folder));
             ASSERT_TRUE(QFile::remove(file(folder)));
             ASSERT_TRUE(WriteFile(file(folder), QByteArray(8192, 'x')));
         },
         [&](const QString &folder) { return QStringLiteral("文件“%1”不是数据库文件，或已损坏。").arg(file(folder)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        startuptest::TempProgramFolder temporary;
        const QString folder = c.prepare ? temporary.path() : readOnly.path();
        const HomeAt home(folder);
        if (c.prepare)
            ASSERT_NO_FATAL_FAILURE(c.prepare(folder));
        const QStringList before = startuptest::FolderEntries(folder);
        const OneStart start = [&] {
            const FileRightsOf rights(c.anotherAccount ? uid_t(65534) : ::geteuid());
            return StartWithOneBox(Close);
        }();
        const QStringList after = startuptest::FolderEntries(folder);
        holder.closeWriteChannel();
        holder.waitForFinished();
        const QStringList lines = start.box.split(QStringLiteral("\r\n"));
        ASSERT_GE(lines.size(), 2) << lines.join('|').toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("连接服务器失败!重检查服务是否启动!"));
        EXPECT_EQ(lines[1], c.reason(folder)) << lines.join('\n').toStdString();
        // SQLite's own words follow, where SQLite had any.
        EXPECT_EQ(lines.size(), c.sqliteWords ? 3 : 2) << lines.join('\n').toStdString();
        if (c.sqliteWords && lines.size() > 2)
            EXPECT_TRUE(lines[2].startsWith(QStringLiteral("（SQLite："))) << lines[2].toStdString();
        EXPECT_FALSE(start.signInShown);
        EXPECT_TRUE(ProgramEnded());
        EXPECT_FALSE(MainConnection.IsOpen());
        EXPECT_EQ(after, before);
    }
}

// An embedded database that opens but cannot keep what the user saves:
// on a disk with less room than a database keeps free, the start-up says
// which folder, how much room there is and how much is needed, and ends
// before the sign-in (it used to let the user sign in, show SQLite's bare
// "database or disk is full" for the log line, and fail the first save).
TEST_F(Startup, AnEmbeddedDatabaseOnAFullDiskEndsTheProgramBeforeTheSignIn)
{
    testsupport::SmallFileSystem small(6 * 1024 * 1024);
    SKIP_UNLESS_MOUNTED(small);
    ASSERT_NO_FATAL_FAILURE(MakeProgramFolder(small.path()));
    const HomeAt home(small.path());
    const OneStart start = StartWithOneBox(SignInAsAdmin);
    // The room as the start-up found it: the program's connection still
    // has the database open, with its "-wal" and "-shm".
    const base::FolderRoom room = base::RoomInFolder(small.path());
    EXPECT_LT(room.available, base::kDatabaseSpareRoom);
    EXPECT_EQ(start.box, QStringLiteral("数据库“%1”不能正常保存数据，本程序不能启动：\r\n"
                                        "数据库文件夹“%2”所在的磁盘只剩 %3 可用空间，数据库使用时至少要留 16.0 MB。请先清理该磁盘。")
                             .arg(small.file(QStringLiteral("vedarud.db")), small.path(), base::SizeText(room.available)));
    EXPECT_FALSE(start.signInShown);
    EXPECT_TRUE(ProgramEnded());
    EXPECT_EQ(ProgramExitCode(), 0);
    MainConnection.Close();
    db::ConnectionTarget target;
    target.database = small.file(QStringLiteral("vedarud.db"));
    db::Connection c;
    ASSERT_TRUE(c.OpenTarget(target)) << c.ErrorDescription().toStdString();
    EXPECT_EQ(testsupport::QueryRows(c, QStringLiteral("SELECT COUNT(*) FROM 系统日志")), QStringList{QStringLiteral("0")});
}

// A database file the program's account may only read opens (SQLite
// falls back to reading it), but nothing could be saved: the start-up
// names the file and ends before the sign-in.
TEST_F(Startup, AnEmbeddedDatabaseThatOpensOnlyForReadingEndsTheProgramBeforeTheSignIn)
{
    startuptest::TempProgramFolder folder;
    ASSERT_NO_FATAL_FAILURE(MakeProgramFolder(folder.path()));
    const QString database = folder.file(QStringLiteral("vedarud.db"));
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    for (const QString &name : startuptest::FolderEntries(folder.path()))
        ASSERT_EQ(::chmod(QFile::encodeName(folder.file(name)).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(database).constData(), 0444), 0);
    const OneStart start = [] {
        const FileRightsOf rights(65534);
        return StartWithOneBox(SignInAsAdmin);
    }();
    EXPECT_EQ(start.box, QStringLiteral("数据库“%1”不能正常保存数据，本程序不能启动：\r\n"
                                        "本程序没有读写数据库文件“%1”的权限。请让运行本程序的账户可以读写该文件。")
                             .arg(database));
    EXPECT_FALSE(start.signInShown);
    EXPECT_TRUE(ProgramEnded());
    MainConnection.Close();
}

// The copy an embedded database gets before its upgrade must leave the
// room a database keeps free on the backup folder's disk: on a disk with
// less, the upgrade is refused naming the folder and the room needed, the
// database stays as it was and nothing is left in the folder; on a disk
// with enough the same start upgrades (the copy there) and signs in.
TEST_F(Startup, AnUpgradeWhoseCopyWouldFillTheBackupDiskIsRefused)
{
    const struct {
        const char *what;
        qint64 size;
        bool refused;
    } cases[] = {
        {"small disk", 4 * 1024 * 1024, true},
        {"disk with room", 64 * 1024 * 1024, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::SmallFileSystem backups(c.size);
        SKIP_UNLESS_MOUNTED(backups);
        testsupport::TestDatabase t(db::Dialect::SQLite, /*withSchema=*/false);
        ASSERT_TRUE(t.ok()) << t.error().toStdString();
        QString error;
        ASSERT_TRUE(testsupport::CreateOlderDatabase(t.connection(), 1, &error)) << error.toStdString();
        ASSERT_TRUE(WriteClientDatFor(t, &error)) << error.toStdString();
        ASSERT_TRUE(WriteXmlSettingChecked(services::ConfigFilePath(), QStringLiteral("Config"), QStringLiteral("Bakpath"),
                                           backups.path()));
        int mainWindows = 0;
        ui::RegisterWindow(QStringLiteral("WarehouseMainWindow"), [&mainWindows](QWidget *) -> QWidget * {
            ++mainWindows;
            return new QWidget;
        });
        const OneStart start = StartWithOneBox(SignInAsAdmin);
        const QString &text = start.box;
        const QStringList copies = QDir(backups.path()).entryList(QDir::Files);
        if (c.refused) {
            const QString head = QStringLiteral("升级数据库前无法备份数据库，数据库没有升级：\r\n备份文件夹“%1”所在磁盘的可用空间不足：复制数据库需要 ")
                                     .arg(backups.path());
            EXPECT_TRUE(text.startsWith(head)) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("，另留 16.0 MB），那里只有 "))) << text.toStdString();
            EXPECT_FALSE(start.signInShown);
            EXPECT_TRUE(ProgramEnded());
            EXPECT_EQ(database::StoredSchemaVersion(t.connection(), nullptr), 1);
            EXPECT_TRUE(copies.isEmpty()) << copies.join(' ').toStdString();
        } else {
            EXPECT_EQ(text, QStringLiteral("数据库已从版本1升级到版本%1。").arg(database::SchemaVersion()));
            EXPECT_TRUE(start.signedIn);
            EXPECT_EQ(mainWindows, 1);
            EXPECT_EQ(database::StoredSchemaVersion(t.connection(), nullptr), database::SchemaVersion());
            EXPECT_EQ(copies.size(), 1) << copies.join(' ').toStdString();
        }
        ui::UnloadWindow(QStringLiteral("WarehouseMainWindow"));
        ui::UnregisterWindow(QStringLiteral("WarehouseMainWindow"));
        MainConnection.Close();
    }
}

// On a server the upgrade at start-up wants the database to itself: a
// workstation of the older program left open and idle, and a monitoring
// tool, stop it, named with where they are connected from and since when;
// the program ends and the database is as it was. Once they are gone the
// same start upgrades and signs in.
TEST_F(Startup, AnUpgradeOnAServerNamesTheClientsStillConnected)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL server";
    testsupport::TestDatabase t(db::Dialect::PostgreSQL, /*withSchema=*/false);
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    QString error;
    ASSERT_TRUE(testsupport::CreateOlderDatabase(t.connection(), 1, &error)) << error.toStdString();
    ASSERT_TRUE(WriteClientDatFor(t, &error)) << error.toStdString();
    t.connection().Close();
    int mainWindows = 0;
    ui::RegisterWindow(QStringLiteral("WarehouseMainWindow"), [&mainWindows](QWidget *) -> QWidget * {
        ++mainWindows;
        return new QWidget;
    });
    {
        db::Connection idle;
        db::Connection tool;
        ASSERT_TRUE(idle.OpenTarget(t.target())) << idle.ErrorDescription().toStdString();
        ASSERT_TRUE(tool.OpenTarget(t.target())) << tool.ErrorDescription().toStdString();
        ASSERT_TRUE(tool.ExecNative(QStringLiteral("SET application_name = 'pgAdmin 4 - DB:vedarud'")));
        const OneStart start = StartWithOneBox(Close);
        const QString &text = start.box;
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 4) << text.toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("数据库升级需要独占使用数据库“%1”，但还有以下连接：").arg(t.target().database));
        const auto named = [&](db::Connection &c, const QString &application) {
            QSqlQuery q;
            EXPECT_TRUE(c.ExecNative(QStringLiteral("SELECT to_char(backend_start, 'YYYY-MM-DD HH24:MI:SS'), pg_backend_pid() "
                                                    "FROM pg_stat_activity WHERE pid = pg_backend_pid()"),
                                     {}, &q)
                        && q.next());
            return QStringLiteral("    %1，登录名 postgres，地址 127.0.0.1，%2 起连接（服务器进程 %3）")
                .arg(application, q.value(0).toString(), q.value(1).toString());
        };
        EXPECT_EQ(lines[1], named(idle, QStringLiteral("未设置程序名的程序（如旧版本的本程序）")));
        EXPECT_EQ(lines[2], named(tool, QStringLiteral("程序“pgAdmin 4 - DB:vedarud”")));
        EXPECT_TRUE(lines[3].endsWith(QStringLiteral("数据库未做任何改动。"))) << text.toStdString();
        EXPECT_FALSE(start.signInShown);
        EXPECT_TRUE(ProgramEnded());
        EXPECT_EQ(database::StoredSchemaVersion(idle, nullptr), 1);
        MainConnection.Close();
    }
    const OneStart start = StartWithOneBox(SignInAsAdmin);
    EXPECT_EQ(start.box, QStringLiteral("数据库已从版本1升级到版本%1。").arg(database::SchemaVersion()));
    EXPECT_TRUE(start.signedIn);
    EXPECT_EQ(mainWindows, 1);
    EXPECT_EQ(database::StoredSchemaVersion(MainConnection, nullptr), database::SchemaVersion());
    ui::UnloadWindow(QStringLiteral("WarehouseMainWindow"));
    ui::UnregisterWindow(QStringLiteral("WarehouseMainWindow"));
    MainConnection.Close();
}

TEST_F(Startup, WithoutAMainWindowTheProgramEndsAfterTheStatements)
{
    SignInDatabase f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error().toStdString();
    ASSERT_TRUE(f.WriteClientDat()) << f.error().toStdString();
    const QString load = QDir(f.folder()).filePath(QStringLiteral("Load.dat"));
    ASSERT_TRUE(WriteFile(load, PendingUnits()));
    auto boxes = startuptest::StrictBoxes();
    LoginDriver driver([](LoginWindow *w) { Submit(w, QStringLiteral("admin"), QStringLiteral("admin")); });

    RunStartup();
    EXPECT_TRUE(driver.signedIn);
    EXPECT_TRUE(ProgramEnded());
    EXPECT_EQ(ProgramExitCode(), 0);
    EXPECT_EQ(f.Column(QStringLiteral("SELECT 名称 FROM 单位信息 ORDER BY 编号")),
              (QStringList{QStringLiteral("个"), QStringLiteral("box")}));
    QDomDocument document;
    ASSERT_TRUE(services::LoadXmlFile(load, &document));
    EXPECT_FALSE(document.documentElement().hasChildNodes());
    QString remembered;
    ReadXmlSetting(services::ConfigFilePath(), QStringLiteral("Config/User"), QStringLiteral("Name"), remembered);
    EXPECT_EQ(remembered, QStringLiteral("admin"));
    EXPECT_TRUE(boxes->Messages().empty());
}

// "Client.dat" lost beside embedded databases (a folder whose name needs
// quoting in a shell): the start-up message names, for each database file
// in the folder, the command that writes "Client.dat" for it - not the one
// that creates a database, which would refuse - and, for an unreadable
// "Client.dat", with --force-client-dat. Run as the message gives it, the
// command makes the next start sign in on that database, as it was.
TEST_F(Startup, LostClientDatNamesTheCommandThatBringsTheDatabaseBack)
{
    const struct {
        const char *what;
        QStringList databases; // made in the folder, each with its own unit
        QByteArray clientDat;  // "": none
        QString chosen;        // the database whose command is run
    } cases[] = {
        {"one database", {QStringLiteral("vedarud")}, {}, QStringLiteral("vedarud")},
        {"two databases", {QStringLiteral("vedarud"), QStringLiteral("门店 二")}, {}, QStringLiteral("门店 二")},
        {"unreadable Client.dat", {QStringLiteral("vedarud")}, QByteArray("not a settings file"),
         QStringLiteral("vedarud")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        startuptest::TempProgramFolder home(QStringLiteral("程序 目录"));
        ASSERT_TRUE(home.ok());
        for (const QString &name : c.databases)
            ASSERT_NO_FATAL_FAILURE(MakeEmbeddedDatabase(home.path(), name));
        if (!c.clientDat.isEmpty())
            ASSERT_TRUE(WriteFile(home.file(QStringLiteral("Client.dat")), c.clientDat));

        auto boxes = startuptest::StrictBoxes();
        boxes->ExpectMessage(ui::Answer::OK);
        LoginDriver driver([](LoginWindow *w) { w->close(); });
        RunStartup();
        EXPECT_EQ(driver.opened, 0);
        EXPECT_TRUE(ProgramEnded());
        ASSERT_EQ(boxes->Messages().size(), 1u);
        const QStringList lines = boxes->Messages().front().request.text.split(QStringLiteral("\r\n"));
        QStringList commands;
        for (const QString &line : lines) {
            EXPECT_FALSE(line.contains(QStringLiteral(" --sqlite --folder"))) << line.toStdString();
            if (line.contains(QStringLiteral(" --existing --sqlite ")))
                commands << line.mid(line.indexOf(QStringLiteral("：")) + 1);
        }
        ASSERT_EQ(commands.size(), c.databases.size()) << lines.join('\n').toStdString();
        QString chosen;
        for (const QString &command : commands) {
            EXPECT_EQ(command.endsWith(QStringLiteral(" --force-client-dat")), !c.clientDat.isEmpty())
                << command.toStdString();
            if (command.contains(QStringLiteral("'") + c.chosen + QStringLiteral(".db'"))
                || command.contains(QStringLiteral(" ") + c.chosen + QStringLiteral(".db ")))
                chosen = command;
        }
        ASSERT_FALSE(chosen.isEmpty()) << commands.join('\n').toStdString();

        QString out;
        ASSERT_EQ(RunProgram(QStringLiteral("bash"), {QStringLiteral("-c"), chosen}, &out), 0)
            << chosen.toStdString() << "\n" << out.toStdString();
        MainConnection.Close();
        EXPECT_EQ(StartAndSignIn(), c.chosen);
        EXPECT_FALSE(ProgramEnded());
        ui::UnloadWindow(QStringLiteral("WarehouseMainWindow"));
        MainConnection.Close();
    }
}

// scripts/run.sh in a fresh copy of the tree, as a new user runs it (the set-up
// and the build stand in, and so does the program, which notes its starts):
// the first run creates vedarud.db and "Client.dat" and starts; with
// "Client.dat" gone, the next writes one for the same database and starts,
// and the program signs in on it; a vedarud.db that is no database of this
// program stops it with the tool's reason, the file as it was, and nothing
// starts.
TEST_F(Startup, RunCommandWritesALostClientDatAndStarts)
{
    QTemporaryDir clone;
    ASSERT_TRUE(clone.isValid());
    const QString root = clone.path();
    const QString bin = root + QStringLiteral("/build/bin");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/scripts")) && QDir().mkpath(bin));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEDARUD_SOURCE_DIR "/scripts/run.sh"), root + QStringLiteral("/scripts/run.sh")));
    const auto script = [](const QString &path, const QByteArray &text) {
        return WriteFile(path, text)
            && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    ASSERT_TRUE(script(root + QStringLiteral("/scripts/setup.sh"), "#!/bin/sh\nexit 0\n"));
    ASSERT_TRUE(script(root + QStringLiteral("/scripts/build.sh"), "#!/bin/sh\nexit 0\n"));
    ASSERT_TRUE(script(bin + QStringLiteral("/vedarud"), "#!/bin/sh\necho \"$VEDARUD_HOME\" >> \"$0.started\"\n"));
    ASSERT_TRUE(QFile::link(QStringLiteral(VEDARUD_CREATEDB_PATH), bin + QStringLiteral("/vedarud-createdb")));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"VEDARUD_HOME", "VEDARUD_BUILD_DIR", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const auto run = [&](QString *out) {
        return RunProgram(QStringLiteral("bash"), {root + QStringLiteral("/scripts/run.sh")}, out, environment);
    };
    const auto starts = [&] { return ReadFile(bin + QStringLiteral("/vedarud.started")).count('\n'); };
    const QString clientDat = bin + QStringLiteral("/Client.dat");
    const QString database = bin + QStringLiteral("/vedarud.db");

    QString out;
    ASSERT_EQ(run(&out), 0) << out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(database));
    EXPECT_EQ(services::ReadClientDat(clientDat),
              (QStringList{QStringLiteral("(local)"), QString(), QString(), QStringLiteral("vedarud")}));
    EXPECT_EQ(ReadFile(bin + QStringLiteral("/vedarud.started")), QFile::encodeName(bin) + "\n");

    // "Client.dat" lost: the same database again.
    {
        db::ConnectionTarget target;
        target.database = database;
        db::Connection c;
        ASSERT_TRUE(c.OpenTarget(target)) << c.ErrorDescription().toStdString();
        ASSERT_TRUE(c.Execute(QStringLiteral("INSERT INTO 单位信息 (编号, 名称) VALUES ('1', 'kept')")));
    }
    ASSERT_TRUE(QFile::remove(clientDat));
    ASSERT_EQ(run(&out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("\"Client.dat\" is missing"))) << out.toStdString();
    EXPECT_EQ(starts(), 2);
    {
        const bool hadHome = qEnvironmentVariableIsSet("VEDARUD_HOME");
        const QByteArray oldHome = qgetenv("VEDARUD_HOME");
        qputenv("VEDARUD_HOME", QFile::encodeName(bin));
        EXPECT_EQ(StartAndSignIn(), QStringLiteral("kept"));
        ui::UnloadWindow(QStringLiteral("WarehouseMainWindow"));
        MainConnection.Close();
        if (hadHome)
            qputenv("VEDARUD_HOME", oldHome);
        else
            qunsetenv("VEDARUD_HOME");
    }

    // A vedarud.db that is not this program's database: the tool's reason.
    ASSERT_TRUE(QFile::remove(clientDat));
    for (const QString &leftover : QDir(bin).entryList({QStringLiteral("vedarud.db*")}, QDir::Files))
        ASSERT_TRUE(QFile::remove(bin + QLatin1Char('/') + leftover));
    ASSERT_TRUE(WriteFile(database, "not a database"));
    EXPECT_NE(run(&out), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("the database cannot be used"))) << out.toStdString();
    EXPECT_EQ(starts(), 2);
    EXPECT_EQ(ReadFile(database), QByteArray("not a database"));
    EXPECT_FALSE(QFileInfo::exists(clientDat));
}

// EndProgram inside a running loop leaves it with the code; outside one it
// only records the code, and a later loop still runs.
TEST(EndProgram, LeavesARunningLoopOnly)
{
    EndProgram(3);
    EXPECT_TRUE(ProgramEnded());
    EXPECT_EQ(ProgramExitCode(), 3);

    QEventLoop loop;
    bool ran = false;
    QTimer::singleShot(0, &loop, [&] {
        ran = true;
        EndProgram(5);
    });
    QTimer::singleShot(5000, &loop, [&loop] { loop.exit(99); });
    EXPECT_EQ(loop.exec(), 5);
    EXPECT_TRUE(ran);
    EXPECT_EQ(ProgramExitCode(), 5);
}
