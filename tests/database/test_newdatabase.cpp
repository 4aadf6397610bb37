// Creating a new database with its first account (the library function and
// the tool vedarud-createdb), and the schema's migration steps.

#include "database/newdatabase.h"
#include "database/schema.h"
#include "services/clientdat.h"
#include "services/connectionsettings.h"
#include "services/password.h"
#include "services/xmlsettings.h"
#include "tests/database/dbtesthelpers.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

using namespace dbtest;
using db::Dialect;

namespace {

// The PostgreSQL server of the test command ("host:port" in
// VEDARUD_TEST_PG, user postgres, trust authentication).
bool PostgresServer(QString *host, int *port)
{
    const QString server = QString::fromLocal8Bit(qgetenv("VEDARUD_TEST_PG")).trimmed();
    if (server.isEmpty())
        return false;
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    *host = colon > 0 ? server.left(colon) : server;
    *port = colon > 0 ? server.mid(colon + 1).toInt() : 5432;
    return true;
}

// Options for a new database on the backend; PostgreSQL gets a unique name.
database::NewDatabaseOptions OptionsFor(Dialect dialect, const QString &folder)
{
    database::NewDatabaseOptions o;
    o.dialect = dialect;
    o.folder = folder;
    o.account.passwordDigest = services::PasswordDigest(QStringLiteral("admin"));
    if (dialect == Dialect::SQLite) {
        o.name = QStringLiteral("vedarud");
    } else {
        PostgresServer(&o.host, &o.port);
        o.user = QStringLiteral("postgres");
        o.name = QStringLiteral("Vt_New_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    }
    return o;
}

void DropPostgresDatabase(const database::NewDatabaseOptions &o)
{
    db::ConnectionTarget t;
    t.dialect = Dialect::PostgreSQL;
    t.host = o.host;
    t.port = o.port;
    t.user = o.user;
    t.database = QStringLiteral("postgres");
    db::Connection admin;
    if (admin.OpenTarget(t))
        admin.ExecNative(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(o.name));
}

// Drops a PostgreSQL database made by a test when the test ends.
struct DropLater {
    database::NewDatabaseOptions options;
    ~DropLater()
    {
        if (options.dialect == Dialect::PostgreSQL)
            DropPostgresDatabase(options);
    }
};

// VerifyLogin in its portable form.
bool SignIn(db::Connection &c, const QString &name, const QString &password, QString *number)
{
    QSqlQuery q;
    if (!c.ExecNative(QStringLiteral("select 名称,编号 from 员工信息 where 名称=? and 密码=? and 允许登录=1"),
                      {name, services::PasswordDigest(password)}, &q)) {
        ADD_FAILURE() << S(c.ErrorDescription());
        return false;
    }
    if (!q.next() || q.value(0).toString() != name)
        return false;
    *number = q.value(1).toString();
    return true;
}

} // namespace

TEST(NewDatabase, PermissionCodesAreEveryUsedCode)
{
    const QStringList codes = database::AdministratorPermissionCodes();
    const QSet<int> unused{4, 16, 19, 21, 26, 89, 93};
    QStringList expected;
    for (int code = 1; code <= 96; ++code)
        if (!unused.contains(code) && !(code >= 60 && code <= 86))
            expected.append(QString::number(code));
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(codes.size(), 62); // 96 - 7 single unused codes - 27 (60-86)
}

TEST(NewDatabase, EmbeddedNamesAndFiles)
{
    EXPECT_EQ(database::EmbeddedDatabaseFile(QStringLiteral("/opt/p"), QStringLiteral("vedarud")),
              QStringLiteral("/opt/p/vedarud.db"));
    EXPECT_EQ(database::EmbeddedDatabaseFile(QStringLiteral("/opt/p"), QStringLiteral("shop.sqlite")),
              QStringLiteral("/opt/p/shop.sqlite"));
    EXPECT_EQ(database::EmbeddedDatabaseFile(QStringLiteral("/opt/p"), QStringLiteral("仓库")),
              QStringLiteral("/opt/p/仓库.db"));
    EXPECT_EQ(database::EmbeddedClientDatabaseName(QStringLiteral("vedarud")), QStringLiteral("vedarud"));
    EXPECT_EQ(database::EmbeddedClientDatabaseName(QStringLiteral("vedarud.db")), QStringLiteral("vedarud"));
    EXPECT_EQ(database::EmbeddedClientDatabaseName(QStringLiteral("shop.sqlite")),
              QStringLiteral("shop.sqlite"));
}

TEST(NewDatabase, CreatesADatabaseToSignInTo)
{
    FOR_EACH_BACKEND(dialect)
    {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QString pgHost;
        int pgPort = 0;
        if (dialect == Dialect::PostgreSQL && !PostgresServer(&pgHost, &pgPort))
            FAIL() << "VEDARUD_TEST_PG is not set";
        DropLater drop{OptionsFor(dialect, dir.path())};
        const database::NewDatabaseOptions &o = drop.options;
        QString error;
        database::NewDatabaseResult result;
        ASSERT_TRUE(database::CreateNewDatabase(o, &error, &result)) << S(error);
        if (dialect == Dialect::SQLite) {
            EXPECT_EQ(result.target.database, QDir(dir.path()).filePath(QStringLiteral("vedarud.db")));
            EXPECT_TRUE(QFileInfo::exists(result.target.database));
            EXPECT_EQ(result.clientDatabaseName, QStringLiteral("vedarud"));
        } else {
            EXPECT_EQ(result.target.database, o.name);
            EXPECT_EQ(result.clientDatabaseName, o.name);
        }

        db::Connection c;
        ASSERT_TRUE(c.OpenTarget(result.target)) << S(c.ErrorDescription());
        EXPECT_EQ(database::StoredSchemaVersion(c, nullptr), database::SchemaVersion());

        // Sign-in as "admin" with the digest of "admin"; a wrong password fails.
        QString number;
        ASSERT_TRUE(SignIn(c, QStringLiteral("admin"), QStringLiteral("admin"), &number));
        EXPECT_EQ(number, result.administratorCode);
        EXPECT_EQ(number, QStringLiteral("1000001"));
        QString ignored;
        EXPECT_FALSE(SignIn(c, QStringLiteral("admin"), QStringLiteral("Admin"), &ignored));
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 密码 FROM 员工信息 WHERE 编号 = ?"), {number}).toString(),
                  QStringLiteral("21232f297a57a5a743894a0e4a801fc3"));
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 权限 FROM 员工信息 WHERE 编号 = ?"), {number}).toString(),
                  database::AdministratorPermissionCodes().join(QLatin1Char('$')));

        // The login record of PerformLogin (1.104): company and department.
        QSqlQuery q;
        ASSERT_TRUE(c.ExecNative(
            QStringLiteral("SELECT 员工信息.编号, 员工信息.名称, 公司.名称 AS 公司名称, 员工信息.店面编号 AS "
                           "公司编号, COALESCE(部门信息.编号, 公司信息.编号) AS 部门编号, "
                           "COALESCE(部门信息.名称,公司信息.名称) AS 部门名称, 员工信息.职位, 员工信息.权限 "
                           "FROM 公司信息 AS 公司 RIGHT OUTER JOIN  员工信息 ON 公司.编号 = 员工信息.店面编号 "
                           "LEFT OUTER JOIN 部门信息 ON 员工信息.上级 = 部门信息.编号 LEFT OUTER JOIN "
                           "公司信息 ON 员工信息.上级 = 公司信息.编号 where 员工信息.编号=?"),
            {number}, &q))
            << S(c.ErrorDescription());
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("总公司"));
        EXPECT_EQ(q.value(3).toString(), result.companyCode);
        EXPECT_EQ(q.value(4).toString(), result.departmentCode);
        EXPECT_EQ(q.value(5).toString(), QStringLiteral("综合部"));
        q = QSqlQuery();

        // The first warehouse is visible to the administrator, and the
        // company's and department's assets.
        EXPECT_EQ(Count(c, QStringLiteral("SELECT 仓库信息.编号, 仓库信息.名称 FROM 仓库查看权限 INNER JOIN "
                                          "仓库信息 ON 仓库查看权限.仓库编号 = 仓库信息.编号 WHERE "
                                          "(仓库查看权限.员工编号 = ?)"),
                        {number}),
                  1);
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 名称 FROM 仓库信息 WHERE 编号 = ?"), {result.warehouseCode})
                      .toString(),
                  QStringLiteral("总仓库"));
        EXPECT_EQ(Count(c, QStringLiteral("SELECT 部门编号 FROM 资产查看权限 WHERE 员工编号 = ?"), {number}), 2);
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 上级 FROM 部门信息 WHERE 编号 = ?"), {result.departmentCode})
                      .toString(),
                  result.companyCode);
        // The counters continue after the numbers used.
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 当前值 FROM 编号计数 WHERE 编号类型 = '员工编号' AND "
                                          "编号序列 = '1'"))
                      .toInt(),
                  1);
        EXPECT_EQ(Value(c, QStringLiteral("SELECT COUNT(*) FROM 编号计数")).toInt(), 5);

        // A stock-in or stock-out can be saved at once: the preset in/out
        // methods, marked 预置, with the counter after them.
        QStringList methods;
        QSqlQuery m;
        ASSERT_TRUE(c.ExecNative(QStringLiteral("SELECT 编号, 名称, 类型, 预置 FROM 操作方式 ORDER BY 编号"), {}, &m));
        while (m.next())
            methods << m.value(0).toString() + QLatin1Char(' ') + m.value(1).toString() + QLatin1Char(' ')
                    + m.value(2).toString() + m.value(3).toString();
        m = QSqlQuery();
        EXPECT_EQ(methods, (QStringList{QStringLiteral("160001 采购入库 11"), QStringLiteral("160002 生产入库 11"),
                                        QStringLiteral("160003 退货入库 11"), QStringLiteral("160004 其它入库 11"),
                                        QStringLiteral("160005 领用出库 01"), QStringLiteral("160006 销售出库 01"),
                                        QStringLiteral("160007 退货出库 01"), QStringLiteral("160008 其它出库 01")}));
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 当前值 FROM 编号计数 WHERE 编号类型 = '操作方式' AND "
                                          "编号序列 = '16'"))
                      .toInt(),
                  8);
        c.Close();

        // A second creation with the same name is refused and leaves the
        // first database as it was.
        EXPECT_FALSE(database::CreateNewDatabase(o, &error)) << "created twice";
        EXPECT_TRUE(error.contains(QStringLiteral("already exists"))) << S(error);
        ASSERT_TRUE(c.OpenTarget(result.target)) << S(c.ErrorDescription());
        EXPECT_EQ(Value(c, QStringLiteral("SELECT COUNT(*) FROM 员工信息")).toInt(), 1);
    }
}

TEST(NewDatabase, AFailedCreationLeavesNothingBehind)
{
    FOR_EACH_BACKEND(dialect)
    {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        DropLater drop{OptionsFor(dialect, dir.path())};
        database::NewDatabaseOptions o = drop.options;
        o.account.passwordDigest = QStringLiteral("admin"); // not a digest
        QString error;
        EXPECT_FALSE(database::CreateNewDatabase(o, &error));
        EXPECT_FALSE(error.isEmpty());
        if (dialect == Dialect::SQLite) {
            EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty())
                << S(QDir(dir.path()).entryList(QDir::Files).join(QLatin1Char(' ')));
        } else {
            db::ConnectionTarget t;
            t.dialect = Dialect::PostgreSQL;
            t.host = o.host;
            t.port = o.port;
            t.user = o.user;
            t.database = QStringLiteral("postgres");
            db::Connection admin;
            ASSERT_TRUE(admin.OpenTarget(t));
            EXPECT_EQ(Count(admin, QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {o.name}), 0);
        }
    }
}

TEST(NewDatabase, RefusesToSeedASecondAdministrator)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        database::FirstAccountOptions account;
        account.passwordDigest = services::PasswordDigest(QStringLiteral("管理员"));
        QString error;
        ASSERT_TRUE(database::SeedFirstAccount(t.connection(), account, nullptr, &error)) << S(error);
        EXPECT_EQ(Value(t.connection(), QStringLiteral("SELECT 密码 FROM 员工信息")).toString(),
                  QStringLiteral("8178134ede762c42e41a7b1695082e28")); // MD5 of the GBK bytes
        EXPECT_FALSE(database::SeedFirstAccount(t.connection(), account, nullptr, &error));
        EXPECT_EQ(Value(t.connection(), QStringLiteral("SELECT COUNT(*) FROM 公司信息")).toInt(), 1);
    }
}

// --- Migration ----------------------------------------------------------------

TEST(Migration, TheStepsLeadToTheCurrentVersion)
{
    const std::vector<database::MigrationStep> &steps = database::MigrationSteps();
    int expected = 2;
    for (const database::MigrationStep &step : steps) {
        EXPECT_EQ(step.version, expected++);
        EXPECT_FALSE(step.neutralSql.trimmed().isEmpty());
    }
    EXPECT_EQ(database::SchemaVersion(), steps.empty() ? 1 : steps.back().version);
}

TEST(Migration, IsANoOpOnACurrentDatabase)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();
        QString error;
        ASSERT_TRUE(database::MigrateSchema(c, &error)) << S(error);
        ASSERT_TRUE(database::MigrateSchema(c, &error)) << S(error);
        EXPECT_EQ(Value(c, QStringLiteral("SELECT COUNT(*) FROM 数据库版本")).toInt(), 1);
        EXPECT_EQ(database::StoredSchemaVersion(c, &error), database::SchemaVersion());
    }
}

TEST(Migration, AStepAddsAColumnOnBothEnginesOnce)
{
    const std::vector<database::MigrationStep> steps{
        {database::SchemaVersion() + 1, QStringLiteral("test step"),
         QStringLiteral("-- a column with a dialect type\n"
                        "ALTER TABLE 库单信息 ADD COLUMN 结算日期 {DATE};\n"
                        "ALTER TABLE 库单信息 ADD COLUMN 结算金额 {MONEY} DEFAULT 0;")},
    };
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();
        QString error;
        ASSERT_TRUE(database::MigrateSchemaWith(c, steps, &error)) << S(error);
        EXPECT_TRUE(c.ExecNative(QStringLiteral("SELECT 结算日期, 结算金额 FROM 库单信息")))
            << S(c.ErrorDescription());
        EXPECT_EQ(database::StoredSchemaVersion(c, &error), database::SchemaVersion() + 1);
        // A second run does nothing (the column would exist twice).
        ASSERT_TRUE(database::MigrateSchemaWith(c, steps, &error)) << S(error);
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 说明 FROM 数据库版本 WHERE 版本 = ?"),
                        {database::SchemaVersion() + 1})
                      .toString(),
                  QStringLiteral("test step"));
        // This program's own steps now find a newer database and refuse.
        EXPECT_FALSE(database::MigrateSchema(c, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("newer"))) << S(error);
    }
}

TEST(Migration, AFailingStepChangesNothing)
{
    const int next = database::SchemaVersion() + 1;
    const std::vector<database::MigrationStep> steps{
        {next, QStringLiteral("good"), QStringLiteral("ALTER TABLE 库单信息 ADD COLUMN 甲 TEXT;")},
        {next + 1, QStringLiteral("bad"), QStringLiteral("ALTER TABLE 没有这个表 ADD COLUMN 乙 TEXT;")},
    };
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();
        QString error;
        EXPECT_FALSE(database::MigrateSchemaWith(c, steps, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(c.InTransaction());
        EXPECT_EQ(database::StoredSchemaVersion(c, &error), database::SchemaVersion());
        EXPECT_FALSE(c.ExecNative(QStringLiteral("SELECT 甲 FROM 库单信息")));
        // A gap in the steps is refused before anything runs.
        const std::vector<database::MigrationStep> gap{
            {next + 1, QStringLiteral("gap"), QStringLiteral("ALTER TABLE 库单信息 ADD COLUMN 丙 TEXT;")}};
        EXPECT_FALSE(database::MigrateSchemaWith(c, gap, &error));
        EXPECT_FALSE(c.ExecNative(QStringLiteral("SELECT 丙 FROM 库单信息")));
    }
}

TEST(Migration, ADatabaseWithoutVersionIsNotOurs)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, /*withSchema=*/false);
        ASSERT_TRUE(t.ok()) << S(t.error());
        QString error;
        EXPECT_FALSE(database::MigrateSchema(t.connection(), &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

// --- The tool ------------------------------------------------------------------

namespace {

int RunTool(const QStringList &arguments, QString *output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(VEDARUD_CREATEDB_PATH), arguments);
    if (!p.waitForFinished(60000))
        return -1;
    *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

TEST(CreateDbTool, MakesAnEmbeddedDatabaseAndClientDat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("程序"));
    QString out;
    // As scripts/run.sh calls it.
    ASSERT_EQ(RunTool({QStringLiteral("--sqlite"), QStringLiteral("--folder"), folder}, &out), 0) << S(out);
    EXPECT_TRUE(out.contains(QStringLiteral("user name: admin"))) << S(out);
    EXPECT_TRUE(out.contains(QStringLiteral("password:  admin"))) << S(out);

    const QString clientDat = QDir(folder).filePath(QStringLiteral("Client.dat"));
    EXPECT_EQ(services::ReadClientDat(clientDat),
              (QStringList{QStringLiteral("(local)"), QString(), QString(), QStringLiteral("vedarud")}));
    // A new program folder can back up: "config.dat" names the folder.
    const QString configDat = QDir(folder).filePath(QStringLiteral("config.dat"));
    const auto backupFolder = [&] {
        QString value;
        ReadXmlSetting(configDat, QStringLiteral("Config"), QStringLiteral("Bakpath"), value);
        return value;
    };
    EXPECT_EQ(backupFolder(), QStringLiteral("Backup"));

    // The program's own way in: Client.dat -> connection text -> Open.
    const bool hadHome = qEnvironmentVariableIsSet("VEDARUD_HOME");
    const QByteArray oldHome = qgetenv("VEDARUD_HOME");
    qputenv("VEDARUD_HOME", QFile::encodeName(folder));
    {
        ConnectionSettingsData settings;
        const QStringList pieces = services::ReadClientDat(clientDat);
        ASSERT_EQ(pieces.size(), 4);
        settings = {pieces[0], pieces[1], pieces[2], pieces[3]};
        db::Connection c;
        ASSERT_TRUE(c.Open(BuildConnectionString(settings))) << S(c.ErrorDescription());
        QString number;
        EXPECT_TRUE(SignIn(c, QStringLiteral("admin"), QStringLiteral("admin"), &number));
    }
    if (hadHome)
        qputenv("VEDARUD_HOME", oldHome);
    else
        qunsetenv("VEDARUD_HOME");

    // Again: the file exists, nothing is overwritten.
    const QByteArray before = [&] {
        QFile f(clientDat);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_NE(RunTool({QStringLiteral("--folder"), folder}, &out), 0) << S(out);
    EXPECT_TRUE(out.contains(QStringLiteral("already exists"))) << S(out);
    // ... and says how to use the database that is there.
    EXPECT_TRUE(out.contains(QStringLiteral("--existing --sqlite --database \"vedarud.db\" --folder \"") + folder))
        << S(out);

    // A backup folder set by hand, and the other settings, stay as they are.
    WriteXmlSetting(configDat, QStringLiteral("Config/Color"), QStringLiteral("FontColor"), QStringLiteral("255"));
    WriteXmlSetting(configDat, QStringLiteral("Config"), QStringLiteral("Bakpath"), QStringLiteral("D:\\备份"));
    const QByteArray settings = [&] {
        QFile f(configDat);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // A second database with its own password: Client.dat stays unless forced.
    ASSERT_EQ(RunTool({QStringLiteral("--folder"), folder, QStringLiteral("--database"), QStringLiteral("shop"),
                       QStringLiteral("--admin-password"), QStringLiteral("秘密")},
                      &out),
              0)
        << S(out);
    EXPECT_TRUE(out.contains(QStringLiteral("password:  秘密"))) << S(out);
    EXPECT_TRUE(out.contains(QStringLiteral("left as it is"))) << S(out);
    {
        QFile f(clientDat);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
    ASSERT_EQ(RunTool({QStringLiteral("--folder"), folder, QStringLiteral("--database"), QStringLiteral("shop2"),
                       QStringLiteral("--force-client-dat")},
                      &out),
              0)
        << S(out);
    EXPECT_EQ(services::ReadClientDat(clientDat).value(3), QStringLiteral("shop2"));
    {
        QFile f(configDat);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), settings);
    }
    {
        db::ConnectionTarget target;
        target.database = QDir(folder).filePath(QStringLiteral("shop.db"));
        db::Connection c;
        ASSERT_TRUE(c.OpenTarget(target)) << S(c.ErrorDescription());
        QString number;
        EXPECT_TRUE(SignIn(c, QStringLiteral("admin"), QStringLiteral("秘密"), &number));
    }
    // --password is the PostgreSQL login's; alone it is refused, not taken
    // for the first account's password.
    EXPECT_NE(RunTool({QStringLiteral("--folder"), folder, QStringLiteral("--database"), QStringLiteral("shop3"),
                       QStringLiteral("--password"), QStringLiteral("x")},
                      &out),
              0);
    EXPECT_TRUE(out.contains(QStringLiteral("--admin-password"))) << S(out);
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("shop3.db"))));
}

TEST(CreateDbTool, HelpAndSchemaPrinting)
{
    QString out;
    ASSERT_EQ(RunTool({QStringLiteral("--help")}, &out), 0);
    for (const char *option : {"--sqlite", "--pg", "--folder", "--database", "--user", "--password",
                               "--admin-password", "--force-client-dat", "Client.dat", "--existing --sqlite:",
                               "--existing --pg:"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(option))) << option;
    ASSERT_EQ(RunTool({QStringLiteral("--print-schema"), QStringLiteral("postgresql")}, &out), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("CREATE TABLE 员工信息"))) << S(out.left(200));
    EXPECT_TRUE(out.contains(QStringLiteral("GENERATED BY DEFAULT AS IDENTITY")));
    EXPECT_NE(RunTool({QStringLiteral("--print-schema"), QStringLiteral("oracle")}, &out), 0);
}

TEST(CreateDbTool, MakesAPostgresDatabaseAndClientDat)
{
    QString host;
    int port = 0;
    if (!PostgresServer(&host, &port)) {
        if (qgetenv("CI") == "true")
            FAIL() << "VEDARUD_TEST_PG is not set";
        GTEST_SKIP() << "no PostgreSQL server configured (VEDARUD_TEST_PG)";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DropLater drop{OptionsFor(Dialect::PostgreSQL, dir.path())};
    const QString server = QStringLiteral("%1:%2").arg(host).arg(port);
    QString out;
    ASSERT_EQ(RunTool({QStringLiteral("--folder"), dir.path(), QStringLiteral("--pg"), server,
                       QStringLiteral("--user"), QStringLiteral("postgres"), QStringLiteral("--database"),
                       drop.options.name},
                      &out),
              0)
        << S(out);
    const QStringList pieces = services::ReadClientDat(QDir(dir.path()).filePath(QStringLiteral("Client.dat")));
    ASSERT_EQ(pieces, (QStringList{server, QStringLiteral("postgres"), QString(), drop.options.name}));
    db::Connection c;
    ASSERT_TRUE(c.Open(BuildConnectionString({pieces[0], pieces[1], pieces[2], pieces[3]})))
        << S(c.ErrorDescription());
    QString number;
    EXPECT_TRUE(SignIn(c, QStringLiteral("admin"), QStringLiteral("admin"), &number));
}

// A second workstation of a PostgreSQL database: the tool finds the
// database the first workstation's run made and writes only the second
// program folder's "Client.dat"; the program signs in through it. A
// database that is not there, or not one of this program's, gets none.
TEST(CreateDbTool, ASecondWorkstationGetsClientDatForTheExistingDatabase)
{
    QString host;
    int port = 0;
    if (!PostgresServer(&host, &port)) {
        if (qgetenv("CI") == "true")
            FAIL() << "VEDARUD_TEST_PG is not set";
        GTEST_SKIP() << "no PostgreSQL server configured (VEDARUD_TEST_PG)";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = QDir(dir.path()).filePath(QStringLiteral("第一台"));
    const QString second = QDir(dir.path()).filePath(QStringLiteral("第二台"));
    DropLater drop{OptionsFor(Dialect::PostgreSQL, first)};
    const QString server = QStringLiteral("%1:%2").arg(host).arg(port);
    const QString name = drop.options.name;
    QString out;
    ASSERT_EQ(RunTool({QStringLiteral("--folder"), first, QStringLiteral("--pg"), server, QStringLiteral("--user"),
                       QStringLiteral("postgres"), QStringLiteral("--database"), name},
                      &out),
              0)
        << S(out);
    const auto existing = [&](const QString &database, const QStringList &more = {}) {
        return QStringList{QStringLiteral("--existing"), QStringLiteral("--folder"), second, QStringLiteral("--pg"),
                           server, QStringLiteral("--user"), QStringLiteral("postgres"), QStringLiteral("--password"),
                           QStringLiteral("pw"), QStringLiteral("--database"), database}
               + more;
    };
    const QString clientDat = QDir(second).filePath(QStringLiteral("Client.dat"));

    const struct {
        const char *what;
        QStringList arguments;
        const char *says;
    } refused[] = {
        {"no such database", existing(name + QStringLiteral("_nicht")), "does not exist"},
        {"not a database of this program", existing(QStringLiteral("postgres")), "not a database of this program"},
        {"an account option", existing(name, {QStringLiteral("--admin-password"), QStringLiteral("x")}),
         "--admin-password"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_NE(RunTool(r.arguments, &out), 0) << S(out);
        EXPECT_TRUE(out.contains(QString::fromUtf8(r.says))) << S(out);
        EXPECT_FALSE(QFileInfo::exists(clientDat));
    }

    ASSERT_EQ(RunTool(existing(name), &out), 0) << S(out);
    EXPECT_FALSE(out.contains(QStringLiteral("First account"))) << S(out);
    EXPECT_EQ(services::ReadClientDat(clientDat), (QStringList{server, QStringLiteral("postgres"), QStringLiteral("pw"), name}));
    EXPECT_EQ(QDir(second).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Client.dat"), QStringLiteral("config.dat")}))
        << "no database file is made";

    // The program of the second workstation reads it and signs in.
    const bool hadHome = qEnvironmentVariableIsSet("VEDARUD_HOME");
    const QByteArray oldHome = qgetenv("VEDARUD_HOME");
    qputenv("VEDARUD_HOME", QFile::encodeName(second));
    ConnectionSettings = ConnectionSettingsData();
    LoadConnectionSettings();
    {
        db::Connection c;
        ASSERT_TRUE(c.Open(BuildConnectionString())) << S(c.ErrorDescription());
        QString number;
        EXPECT_TRUE(SignIn(c, QStringLiteral("admin"), QStringLiteral("admin"), &number));
    }
    ConnectionSettings = ConnectionSettingsData();
    if (hadHome)
        qputenv("VEDARUD_HOME", oldHome);
    else
        qunsetenv("VEDARUD_HOME");

    // Run again: the file is there and stays unless replaced on purpose.
    EXPECT_NE(RunTool(existing(name), &out), 0) << S(out);
    EXPECT_TRUE(out.contains(QStringLiteral("--force-client-dat"))) << S(out);
    ASSERT_EQ(RunTool(existing(name, {QStringLiteral("--force-client-dat")}), &out), 0) << S(out);
}
