// Creating a new database with its first account (the library function and
// the tool vedarud-createdb), and the schema's migration steps.

#include "components/ui/dialogrecorder.h"
#include "database/documenttypes.h"
#include "database/newdatabase.h"
#include "database/schema.h"
#include "maintenance/progresswindow.h"
#include "maintenance/schemaupgrade.h"
#include "services/clientdat.h"
#include "services/connectionsettings.h"
#include "services/dataaccess.h"
#include "services/openers.h"
#include "services/password.h"
#include "services/xmlsettings.h"
#include "tests/database/dbtesthelpers.h"
#include "tests/support/olderdatabase.h"
#include "tests/support/testdb.h"
#include "tests/support/waituntil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <latch>
#include <thread>

using namespace dbtest;
using db::Dialect;

namespace {

// The PostgreSQL server of the test command ("host:port" in
// VEDARUD_TEST_PG, user postgres, trust authentication).
bool PostgresServer(QString *host, int *port)
{
    // With the variable unset or blank the function returns false and leaves host and port
    // untouched, so a caller must look at the result before it relies on them.
    const QString server = QString::fromLocal8Bit(qgetenv("VEDARUD_TEST_PG")).trimmed();
    if (server.isEmpty())
        return false;
    // The last colon splits the value: "db1:5433" gives host db1 and port 5433, while "db1" has no
    // colon and gives the whole text with port 5432. A colon in first place does not count as a
    // separator.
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
    // Only the digest of the password is filled in; the account's other fields keep the defaults
    // of the options, and the sign-in checks below rely on the default user name being admin.
    o.account.passwordDigest = services::PasswordDigest(QStringLiteral("admin"));
    if (dialect == Dialect::SQLite) {
        o.name = QStringLiteral("vedarud");
    } else {
        // The result is not looked at here: without a configured server, host and port keep the
        // defaults of the options. Tests that need the server ask PostgresServer themselves first.
        PostgresServer(&o.host, &o.port);
        o.user = QStringLiteral("postgres");
        // Id128 writes the UUID as 32 hex digits without braces or dashes; the first 12 of them
        // make a name of 7 + 12 = 19 characters. Runs that share a server therefore do not meet in
        // one database. The capitals in the prefix mean the name has to be quoted in SQL.
        o.name = QStringLiteral("Vt_New_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    }
    return o;
}

// Connects to the server's "postgres" database, because PostgreSQL does not drop the database a
// session is connected to. IF EXISTS covers a test whose creation failed, FORCE ends sessions
// still open in the database, and the quotes keep the capitals of the name. Errors are ignored,
// since the caller is a destructor.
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
    // A copy of the options, not a reference, so a test may change its own set (a digest, for
    // example) and the name to drop stays the one first made.
    database::NewDatabaseOptions options;
    // Runs on every way out of the test, also when an ASSERT returns early. Declare the object
    // before the connections to the database, so that they are destroyed first.
    ~DropLater()
    {
        // An embedded database needs nothing here: its file lies in the test's QTemporaryDir and
        // goes with it.
        if (options.dialect == Dialect::PostgreSQL)
            DropPostgresDatabase(options);
    }
};

// VerifyLogin in its portable form.
bool SignIn(db::Connection &c, const QString &name, const QString &password, QString *number)
{
    // The password is hashed here and compared with the stored digest inside the query, together
    // with the flag that allows the login. The row's second column, the employee's number, is
    // handed back to the caller.
    QSqlQuery q;
    if (!c.ExecNative(QStringLiteral("select 名称,编号 from 员工信息 where 名称=? and 密码=? and 允许登录=1"),
                      {name, services::PasswordDigest(password)}, &q)) {
        // Only a statement the backend rejects fails the test. Wrong credentials merely return
        // false, so callers can expect that result.
        ADD_FAILURE() << S(c.ErrorDescription());
        return false;
    }
    // The name is compared once more in C++, where QString's comparison is exact, whatever rules
    // the database's collation uses for letter case. The output number is written only after this
    // check has passed.
    if (!q.next() || q.value(0).toString() != name)
        return false;
    *number = q.value(1).toString();
    return true;
}

} // namespace

// Rebuilds the list from the range 1 to 96 less the gaps. The comparison covers the order as well:
// the codes must come in ascending numeric order, as text without padding, so "9" stands before
// "10".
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

// Creates a database on each backend, opens it through the target the creation returned, and then
// reads what a first sign-in and a first document need: the account, its place in the company, the
// visible warehouse, the counters and the preset methods. At the end it creates again with the
// same options and expects a refusal.
TEST(NewDatabase, CreatesADatabaseToSignInTo)
{
    FOR_EACH_BACKEND(dialect)
    {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QString pgHost;
        int pgPort = 0;
        // The loop has already chosen PostgreSQL, so a missing server address is a failure here
        // and not a reason to skip the backend silently.
        if (dialect == Dialect::PostgreSQL && !PostgresServer(&pgHost, &pgPort))
            FAIL() << "VEDARUD_TEST_PG is not set";
        DropLater drop{OptionsFor(dialect, dir.path())};
        const database::NewDatabaseOptions &o = drop.options;
        QString error;
        database::NewDatabaseResult result;
        ASSERT_TRUE(database::CreateNewDatabase(o, &error, &result)) << S(error);
        if (dialect == Dialect::SQLite) {
            // The target carries the full path with the extension, while the name meant for the
            // client is the bare one. On PostgreSQL both are the database's name unchanged.
            EXPECT_EQ(result.target.database, QDir(dir.path()).filePath(QStringLiteral("vedarud.db")));
            EXPECT_TRUE(QFileInfo::exists(result.target.database));
            EXPECT_EQ(result.clientDatabaseName, QStringLiteral("vedarud"));
        } else {
            EXPECT_EQ(result.target.database, o.name);
            EXPECT_EQ(result.clientDatabaseName, o.name);
        }

        db::Connection c;
        ASSERT_TRUE(c.OpenTarget(result.target)) << S(c.ErrorDescription());
        // A new database is recorded at the program's current version at once, so the start-up has
        // nothing to migrate in it.
        EXPECT_EQ(database::StoredSchemaVersion(c, nullptr), database::SchemaVersion());

        // Sign-in as "admin" with the digest of "admin"; a wrong password fails.
        QString number;
        ASSERT_TRUE(SignIn(c, QStringLiteral("admin"), QStringLiteral("admin"), &number));
        EXPECT_EQ(number, result.administratorCode);
        // The number is the series "1" followed by the counter in six digits: counter value 1
        // gives 1000001. The check of 编号计数 further down reads that same series and value.
        EXPECT_EQ(number, QStringLiteral("1000001"));
        QString ignored;
        EXPECT_FALSE(SignIn(c, QStringLiteral("admin"), QStringLiteral("Admin"), &ignored));
        // The literal pins the stored form of the digest, 32 lower-case hex digits. Sign-in alone
        // would not notice a changed digest function, because both sides of that comparison would
        // change together.
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 密码 FROM 员工信息 WHERE 编号 = ?"), {number}).toString(),
                  QStringLiteral("21232f297a57a5a743894a0e4a801fc3"));
        // The permissions are one text value, the codes joined by "$" in the order of the list.
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 权限 FROM 员工信息 WHERE 编号 = ?"), {number}).toString(),
                  database::AdministratorPermissionCodes().join(QLatin1Char('$')));

        // The login record of PerformLogin (1.104): company and department.
        QSqlQuery q;
        // The right join keeps the employee even when no company matches 店面编号. 上级 may hold the
        // number of a department or of a company, so both are joined and COALESCE takes the
        // department first. For the first account the department matches, which is why columns 4
        // and 5 are checked against it.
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
        // Assigning an empty query lets go of the result set, so no statement stays open on the
        // connection while the later checks run and when it is closed.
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
        // The department hangs below the company, so the chain from the account leads through the
        // department to the company.
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 上级 FROM 部门信息 WHERE 编号 = ?"), {result.departmentCode})
                      .toString(),
                  result.companyCode);
        // The counters continue after the numbers used.
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 当前值 FROM 编号计数 WHERE 编号类型 = '员工编号' AND "
                                          "编号序列 = '1'"))
                      .toInt(),
                  1);
        // Five series are in use after the creation; two of them are also checked by value in this
        // test, 员工编号 and 操作方式.
        EXPECT_EQ(Value(c, QStringLiteral("SELECT COUNT(*) FROM 编号计数")).toInt(), 5);

        // A stock-in or stock-out can be saved at once: the preset in/out
        // methods, marked 预置, with the counter after them.
        QStringList methods;
        QSqlQuery m;
        // The order by 编号 is needed because the rows are compared as a list, and a database
        // promises no order without it.
        ASSERT_TRUE(c.ExecNative(QStringLiteral("SELECT 编号, 名称, 类型, 预置 FROM 操作方式 ORDER BY 编号"), {}, &m));
        // Each line is number, name, then 类型 and 预置 written together: "160001 采购入库 11" is 类型 1 and
        // 预置 1, while "160005 领用出库 01" is 类型 0 and 预置 1. So 类型 1 marks the four ways in and 0 the
        // four ways out.
        while (m.next())
            methods << m.value(0).toString() + QLatin1Char(' ') + m.value(1).toString() + QLatin1Char(' ')
                    + m.value(2).toString() + m.value(3).toString();
        m = QSqlQuery();
        EXPECT_EQ(methods, (QStringList{QStringLiteral("160001 采购入库 11"), QStringLiteral("160002 生产入库 11"),
                                        QStringLiteral("160003 退货入库 11"), QStringLiteral("160004 其它入库 11"),
                                        QStringLiteral("160005 领用出库 01"), QStringLiteral("160006 销售出库 01"),
                                        QStringLiteral("160007 退货出库 01"), QStringLiteral("160008 其它出库 01")}));
        // The last preset is 160008, series "16" and counter 8. A counter left lower would hand
        // out a number that is already taken for the next method.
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
        // One employee row shows that the refused run neither emptied the tables nor seeded a
        // second account.
        EXPECT_EQ(Value(c, QStringLiteral("SELECT COUNT(*) FROM 员工信息")).toInt(), 1);
    }
}

// Lets the creation fail on its account data and then looks for remains: files in the folder for
// the embedded backend, an entry in the server's catalogue for PostgreSQL.
TEST(NewDatabase, AFailedCreationLeavesNothingBehind)
{
    FOR_EACH_BACKEND(dialect)
    {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // Still needed although the creation should fail: if it succeeded against expectation, the
        // database would otherwise stay on the server.
        DropLater drop{OptionsFor(dialect, dir.path())};
        database::NewDatabaseOptions o = drop.options;
        o.account.passwordDigest = QStringLiteral("admin"); // not a digest
        QString error;
        EXPECT_FALSE(database::CreateNewDatabase(o, &error));
        EXPECT_FALSE(error.isEmpty());
        if (dialect == Dialect::SQLite) {
            // The whole folder is listed, not just vedarud.db, so a journal or a temporary file
            // left behind fails the test too; the message names what was found.
            EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty())
                << S(QDir(dir.path()).entryList(QDir::Files).join(QLatin1Char(' ')));
        } else {
            // The catalogue is read through the "postgres" database, since the database in
            // question should not exist and could not be connected to.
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

// Seeds a database that has the schema but no account, then seeds it again. The second call has to
// refuse before it writes anything.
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
        // No WHERE is needed, as the table holds just the one seeded employee. The password is not
        // ASCII, so the expected value also fixes the encoding in which its characters are hashed.
        EXPECT_EQ(Value(t.connection(), QStringLiteral("SELECT 密码 FROM 员工信息")).toString(),
                  QStringLiteral("8178134ede762c42e41a7b1695082e28")); // MD5 of the GBK bytes
        EXPECT_FALSE(database::SeedFirstAccount(t.connection(), account, nullptr, &error));
        // The company count shows that the refused call added no second company before it noticed
        // the existing account.
        EXPECT_EQ(Value(t.connection(), QStringLiteral("SELECT COUNT(*) FROM 公司信息")).toInt(), 1);
    }
}

// --- Migration ----------------------------------------------------------------

namespace {

// The program's database on MainConnection, as the start-up has it.
struct MainOn {
    // The result of opening is kept in ok, because a constructor cannot use ASSERT; each test
    // checks it right after.
    explicit MainOn(const db::ConnectionTarget &target) { ok = MainConnection.OpenTarget(target); }
    // MainConnection is global and outlives the test, so it is closed on every way out. Declared
    // after the TestDatabase, this object goes first, and the database is no longer in use when it
    // is cleared away.
    ~MainOn() { MainConnection.Close(); }
    bool ok = false;
};

// The test's own connection closed while the start-up's upgrade runs (on
// a server the upgrade waits to have the database to itself), open again
// afterwards.
struct Aside {
    // The database object itself lives on; only its connection is closed, so that the upgrade does
    // not count it as another client.
    explicit Aside(testsupport::TestDatabase &t) : t(t) { t.connection().Close(); }
    // Opens the connection again when the enclosing lambda returns, so the lines after the upgrade
    // can query as before. EXPECT is used because ASSERT returns from the function, which gtest
    // does not allow in a destructor.
    ~Aside() { EXPECT_TRUE(t.connection().OpenTarget(t.target())) << S(t.connection().ErrorDescription()); }
    testsupport::TestDatabase &t;
};

// The rows of the fixture's tables, by table.
QMap<QString, QStringList> FixtureRows(db::Connection &c)
{
    // Gives a snapshot that can be compared with ==: every row is one text, and the sort by the
    // first two columns makes two reads of the same data equal.
    QMap<QString, QStringList> rows;
    // SELECT * is on purpose: a column added by a migration shows up at the end of the row's text,
    // so a caller that expects new columns has to extend its snapshot.
    for (const QString &table : testsupport::FixtureTables())
        rows[table] = testsupport::QueryRows(c, QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(table));
    return rows;
}

QStringList Versions(db::Connection &c)
{
    // One row per recorded version, as text. A database that was migrated has a row for every step
    // it went through, while one created new has a single row.
    return testsupport::QueryRows(c, QStringLiteral("SELECT 版本 FROM 数据库版本 ORDER BY 版本"));
}

// A step after the program's own steps.
database::MigrationStep Step(int offset, const QString &description, const QString &neutral)
{
    // Versions must follow one another without a gap, so the offset counts from the program's own
    // version: if that is 5, offset 1 gives step 6 and offset 2 step 7. Only the text common to
    // both engines is set; tests that need one for a single engine fill in postgresSql or
    // sqliteSql afterwards.
    return {database::SchemaVersion() + offset, description, neutral};
}

} // namespace

// Guards the table of steps itself. Version 1 is the base that no step leads to, so the first step
// is 2 and each next one is exactly one higher. Every step needs a text on both engines, and the
// program's version is the one of the last step.
TEST(Migration, TheStepsLeadToTheCurrentVersion)
{
    const std::vector<database::MigrationStep> &steps = database::MigrationSteps();
    int expected = 2;
    for (const database::MigrationStep &step : steps) {
        EXPECT_EQ(step.version, expected++);
        EXPECT_FALSE(step.TextFor(Dialect::SQLite).trimmed().isEmpty());
        EXPECT_FALSE(step.TextFor(Dialect::PostgreSQL).trimmed().isEmpty());
    }
    // Without steps the version would be 1, the base. Otherwise it has to follow the last step, so
    // adding a step raises it.
    EXPECT_EQ(database::SchemaVersion(), steps.empty() ? 1 : steps.back().version);
}

// A current database is migrated twice, and both calls must succeed without writing.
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
        // One version row is what a new database has; a step that ran needlessly would have added
        // another.
        EXPECT_EQ(Value(c, QStringLiteral("SELECT COUNT(*) FROM 数据库版本")).toInt(), 1);
        EXPECT_EQ(database::StoredSchemaVersion(c, &error), database::SchemaVersion());
    }
}

// Databases made by the programs of the earlier versions, with rows in
// use, go the start-up's way: copied first (embedded), migrated in the
// progress window, told; they end with the schema of a new database and
// every row they had.
TEST(Migration, OlderDatabasesComeUpAtStartUpWithTheirRows)
{
    FOR_EACH_BACKEND(dialect)
    {
        QStringList current;
        {
            // The reference database lives only in this block, so it is gone before the older ones
            // are made. What remains is its description, the shape every migrated database is
            // compared with.
            testsupport::TestDatabase fresh(dialect);
            ASSERT_TRUE(fresh.ok()) << S(fresh.error());
            current = testsupport::SchemaDescription(fresh.connection());
        }
        for (int version = testsupport::kOldestFixtureVersion; version <= testsupport::kNewestFixtureVersion;
             ++version) {
            SCOPED_TRACE(version);
            // No schema is installed here, because CreateOlderDatabase lays down the tables of the
            // wanted version itself.
            testsupport::TestDatabase t(dialect, /*withSchema=*/false);
            ASSERT_TRUE(t.ok()) << S(t.error());
            QString error;
            ASSERT_TRUE(testsupport::CreateOlderDatabase(t.connection(), version, &error)) << S(error);
            const QMap<QString, QStringList> before = FixtureRows(t.connection());
            // Makes sure that the fixture really has rows; comparing two empty snapshots later on
            // would prove nothing.
            ASSERT_EQ(before.value(QStringLiteral("库单信息")).size(), 2);

            MainOn main(t.target());
            ASSERT_TRUE(main.ok) << S(MainConnection.ErrorDescription());
            ui::DialogRecorder boxes;
            // An unexpected dialog would otherwise go unnoticed in a run without a user, so the
            // recorder's problems are turned into test failures.
            boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << S(p); });
            const QString told = QStringLiteral("数据库已从版本%1升级到版本%2。").arg(version).arg(database::SchemaVersion());
            // The expectation has to be set before the start-up code runs, as the message is
            // answered while that call is in progress. Both version numbers are part of the
            // expected text.
            boxes.ExpectMessage(told, ui::Answer::OK);
            QStringList captions;
            // The observer is called while the upgrade is running, the only time when its window
            // is on the screen. Each caption is noted once, however often the progress is
            // reported.
            maintenance::SetProgressObserver([&](int) {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->objectName() == QLatin1String("MaintenanceProgressWindow") && w->isVisible()
                        && !captions.contains(w->windowTitle()))
                        captions << w->windowTitle();
            });
            // The lambda bounds the life of Aside: the connection is closed before the upgrade
            // starts and is open again by the time the result is stored.
            const maintenance::SchemaFit fit = [&] {
                const Aside aside(t);
                return maintenance::FitDatabaseToProgram();
            }();
            // The observer refers to local variables of this pass of the loop, so it is taken off
            // before they go out of scope.
            maintenance::SetProgressObserver({});
            EXPECT_EQ(fit.state, maintenance::SchemaFit::State::Ready) << S(fit.reason);
            EXPECT_TRUE(fit.migrated);
            EXPECT_TRUE(boxes.Clean());
            // Exactly this one caption shows both that the window appeared and that it was not
            // used under another title.
            EXPECT_EQ(captions, QStringList{QStringLiteral("数据库升级")});

            db::Connection &c = t.connection();
            EXPECT_EQ(database::StoredSchemaVersion(c, &error), database::SchemaVersion());
            QStringList steps;
            for (int v = 1; v <= database::SchemaVersion(); ++v)
                steps << QString::number(v);
            // Every version from 1 up to the current one has its row, since each step records
            // itself. This is unlike a new database, which knows only its own version.
            EXPECT_EQ(Versions(c), steps);
            EXPECT_EQ(testsupport::SchemaDifference(testsupport::SchemaDescription(c), current), QStringList());

            QMap<QString, QStringList> expected = before;
            // The three columns come at the end of the table and are empty in old rows, so each
            // line grows by three NULLs. All other tables must be the same as before, character
            // for character. This holds for every fixture version, so none of them has these
            // columns yet.
            for (QString &line : expected[QStringLiteral("库房明细")])
                line += QStringLiteral("|NULL|NULL|NULL"); // the columns of version 5
            EXPECT_EQ(FixtureRows(c), expected);
            // The SQL function has to be there after a migration as well; it gives the first
            // letters of the pinyin, zhong guo becoming "zg".
            EXPECT_EQ(Value(c, QStringLiteral("SELECT f_GetPy('中国')")).toString(), QStringLiteral("zg"));

            if (dialect == Dialect::SQLite) {
                // The copy taken before: named after the version, of that
                // version, in the backup folder ("Backup" when none is set).
                const QDir backup(QDir(t.folder()).filePath(QStringLiteral("Backup")));
                const QStringList copies = backup.entryList(QDir::Files);
                // One copy for the whole upgrade, not one per step; the checks below take the
                // first entry and rely on this.
                ASSERT_EQ(copies.size(), 1) << S(copies.join(' '));
                // The pattern is anchored at both ends, so the name consists of the prefix, the
                // old version, fourteen digits and the extension, and nothing else.
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^升级前_版本%1_\\d{14}\\.db$").arg(version))
                                .match(copies.first())
                                .hasMatch())
                    << S(copies.first());
                // Only the path is exchanged; the other fields of the target stay as they are.
                db::ConnectionTarget copy = t.target();
                copy.database = backup.filePath(copies.first());
                db::Connection old;
                ASSERT_TRUE(old.OpenTarget(copy)) << S(old.ErrorDescription());
                EXPECT_EQ(database::StoredSchemaVersion(old, &error), version);
                // Compared with the snapshot from before the upgrade and not with the extended
                // one: the copy must not have the new columns.
                EXPECT_EQ(FixtureRows(old), before);
            }
        }
    }
}

// Two workstations start the migration at once: the second waits for the
// first one's lock, finds the database current and does nothing (it used
// to read the version before its transaction, run every step again and
// fail on the duplicate version row).
TEST(Migration, TwoSessionsStartingAtOnceMigrateOnce)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        // The table has no key, so a step that ran twice would leave two rows instead of failing.
        // Its row count is the number of runs.
        Exec(t.connection(), QStringLiteral("CREATE TABLE 升级次数 (次 INTEGER)"));
        // On the server the first step waits, holding the migration's lock,
        // until the test lets it go (an advisory lock the test holds).
        database::MigrationStep step = Step(1, QStringLiteral("计数"), QStringLiteral("INSERT INTO 升级次数 VALUES (1);"));
        // The server runs this text in addition to the neutral INSERT, as the row count at the end
        // shows on both backends. The lock is given back at once: the step only has to pass the
        // gate, not to keep it.
        step.postgresSql = QStringLiteral("SELECT pg_advisory_lock(4242); SELECT pg_advisory_unlock(4242);");
        const std::vector<database::MigrationStep> steps{step};
        // Stays null on the embedded backend, where the two sessions simply race and no gate is
        // used.
        std::unique_ptr<db::Connection> gate;
        if (dialect == Dialect::PostgreSQL) {
            gate = t.openSecond();
            Exec(*gate, QStringLiteral("SELECT pg_advisory_lock(4242)"));
        }

        // Each thread writes to its own element and the test reads them only after the joins, so
        // no further locking is needed.
        database::MigrationOutcome outcomes[2];
        std::thread first;
        std::thread second;
        std::latch start(2);
        const auto migrate = [&](database::MigrationOutcome *outcome) {
            // The connection is made inside the thread that uses it, because Qt allows a database
            // connection to be used only in the thread that created it.
            db::Connection c;
            const bool opened = c.OpenTarget(t.target());
            // Both threads arrive here whether or not their connection opened. A thread that
            // returned before this point would leave the other waiting for ever. The failure is
            // reported afterwards through the outcome.
            start.arrive_and_wait();
            if (!opened) {
                outcome->reason = c.ErrorDescription();
                outcome->failure = database::MigrationOutcome::Failure::ReadFailed;
                return;
            }
            *outcome = database::MigrateSchemaTo(c, steps, {});
        };
        first = std::thread(migrate, &outcomes[0]);
        second = std::thread(migrate, &outcomes[1]);
        if (gate) {
            // Both sessions are in: one waits in its step, the other for the
            // migration's lock.
            const auto waiting = [&] {
                // Counts advisory locks that are asked for and not granted, limited to this
                // database, so that other tests on the same server do not disturb the number. The
                // migration's own lock is an advisory one too, hence the expected value of two.
                return Value(*gate, QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a "
                                                   "ON a.pid = l.pid WHERE l.locktype = 'advisory' AND NOT "
                                                   "l.granted AND a.datname = current_database()"))
                    .toInt();
            };
            testsupport::WaitUntil([&] { return waiting() >= 2; });
            // EXPECT and not ASSERT: leaving here would keep the gate closed and destroy two
            // threads that were never joined, which ends the whole process. The test must go on to
            // the unlock and the joins.
            EXPECT_EQ(waiting(), 2);
            Exec(*gate, QStringLiteral("SELECT pg_advisory_unlock(4242)"));
        }
        first.join();
        second.join();
        for (const database::MigrationOutcome &o : outcomes)
            EXPECT_TRUE(o.ok()) << S(database::MigrationFailureText(o));
        // Either thread may win the race, so only the sum is fixed: one session did the work and
        // the other found it done.
        EXPECT_EQ(int(outcomes[0].migrated()) + int(outcomes[1].migrated()), 1);
        // The session that did nothing reports the new version too, as it looks at the version
        // after it has got the lock.
        for (const database::MigrationOutcome &o : outcomes)
            EXPECT_EQ(o.to, database::SchemaVersion() + 1);
        EXPECT_EQ(Value(t.connection(), QStringLiteral("SELECT COUNT(*) FROM 数据库版本 WHERE 版本 = ?"),
                        {database::SchemaVersion() + 1})
                      .toInt(),
                  1);
        EXPECT_EQ(Value(t.connection(), QStringLiteral("SELECT COUNT(*) FROM 升级次数")).toInt(), 1);
    }
}

// On a server the start-up's upgrade wants the database to itself: other
// clients connected to it stop the upgrade, named, and nothing changes.
// Workstations of this program that start together wait for the upgrade
// themselves (their sessions marked so): they do not stop each other, and
// the steps run once. A client that leaves while the upgrade waits for it
// does not stop it.
TEST(Migration, OnAServerTheUpgradeWaitsForOtherClientsButNotForWorkstationsWaitingToo)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL server";
    testsupport::TestDatabase t(Dialect::PostgreSQL);
    ASSERT_TRUE(t.ok()) << S(t.error());
    Exec(t.connection(), QStringLiteral("CREATE TABLE 升级次数 (次 INTEGER)"));
    // The monitoring queries go through a session of its own that does not count as a client of
    // the tested database; they pass that database's name as a value instead of asking for the
    // current one.
    const std::unique_ptr<db::Connection> admin = testsupport::OpenServerAdmin();
    // The first workstation's step waits, holding the migration's lock,
    // until the test lets it go: the test's gate, which waits for the
    // upgrade like the workstations and does not count.
    database::MigrationStep step = Step(1, QStringLiteral("计数"), QStringLiteral("INSERT INTO 升级次数 VALUES (1);"));
    step.postgresSql = QStringLiteral("SELECT pg_advisory_lock(4242); SELECT pg_advisory_unlock(4242);");
    const std::vector<database::MigrationStep> steps{step};
    // This connection is not marked as waiting, so if it stayed open the upgrade would take it for
    // another client and stop.
    t.connection().Close();

    // Mirrors a running workstation with its two sessions. The struct is filled in by the thread
    // that starts it and read after the join, and both connections stay open until it goes out of
    // scope.
    struct Workstation {
        db::Connection main; // the program's connection, waiting for the upgrade
        db::Connection job;  // the upgrade's own
        database::MigrationOutcome outcome;
    };
    // Called directly for a single workstation or as the body of a thread for two. The latch lines
    // up the start and has to be sized to the number of callers.
    const auto start = [&](Workstation &w, std::latch &together) {
        // The main session is marked before the job begins; unmarked, it would be one of the
        // clients that stop the upgrade. The chain ends at the first failure, and the texts of
        // both connections are then reported.
        const bool opened = w.main.OpenTarget(t.target()) && database::MarkWaitingForMigration(w.main, true)
            && w.job.OpenTarget(t.target());
        together.arrive_and_wait();
        if (!opened) {
            w.outcome.failure = database::MigrationOutcome::Failure::ReadFailed;
            w.outcome.reason = w.main.ErrorDescription() + w.job.ErrorDescription();
            return;
        }
        database::MigrationOptions options;
        // Asks for the check on other clients. The tests that call MigrateSchemaTo without this
        // option migrate while other sessions are connected.
        options.alone = true;
        w.outcome = database::MigrateSchemaTo(w.job, steps, options);
    };
    // Sessions queuing for an advisory lock in this database, be it the migration's or the gate's.
    const auto waitingForTheLock = [&] {
        return Value(*admin, QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                                            "WHERE l.locktype = 'advisory' AND NOT l.granted AND a.datname = ?"),
                     {t.target().database})
            .toInt();
    };

    // An old program's workstation left open, and a monitoring tool: both
    // named, with where they are connected from and since when.
    {
        // Sets no application name, just as a program that knows nothing of the marking would not,
        // and is therefore listed as one without a name.
        db::Connection idle;
        db::Connection tool;
        ASSERT_TRUE(idle.OpenTarget(t.target())) << S(idle.ErrorDescription());
        ASSERT_TRUE(tool.OpenTarget(t.target())) << S(tool.ErrorDescription());
        Exec(tool, QStringLiteral("SET application_name = 'pgwatch'"));
        // Reads the start of the session from the server in the same form as the message prints
        // it, so that the comparison does not depend on the clock of the test.
        const auto since = [&](db::Connection &c) {
            return Value(*admin, QStringLiteral("SELECT to_char(backend_start, 'YYYY-MM-DD HH24:MI:SS') FROM pg_stat_activity "
                                                "WHERE pid = ?"),
                         {testsupport::BackendPid(c)})
                .toString();
        };
        Workstation w;
        // A latch of one opens as soon as its only caller arrives, so start runs here without a
        // second thread and has finished when it returns.
        std::latch alone(1);
        start(w, alone);
        EXPECT_EQ(w.outcome.failure, database::MigrationOutcome::Failure::InUse) << S(database::MigrationFailureText(w.outcome));
        const QString text = database::MigrationFailureText(w.outcome);
        EXPECT_TRUE(text.startsWith(QStringLiteral("数据库升级需要独占使用数据库“%1”，但还有以下连接：").arg(t.target().database)))
            << S(text);
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        // Four lines: the heading, one for each of the two clients, and the closing sentence. The
        // workstation's own main session is marked and must not appear; the count would be five
        // with it.
        ASSERT_EQ(lines.size(), 4) << S(text);
        // The clients are listed in the order in which they connected: idle was opened first and
        // so stands before the tool.
        EXPECT_EQ(lines[1], QStringLiteral("    未设置程序名的程序（如旧版本的本程序），登录名 postgres，地址 127.0.0.1，%1 起连接（服务器进程 %2）")
                                .arg(since(idle)).arg(testsupport::BackendPid(idle)));
        EXPECT_EQ(lines[2], QStringLiteral("    程序“pgwatch”，登录名 postgres，地址 127.0.0.1，%1 起连接（服务器进程 %2）")
                                .arg(since(tool)).arg(testsupport::BackendPid(tool)));
        EXPECT_TRUE(lines[3].endsWith(QStringLiteral("数据库未做任何改动。"))) << S(text);
        // The refusal comes from within the upgrade, so the transaction it may have opened must
        // have ended, or the session would go on holding locks.
        EXPECT_FALSE(w.job.InTransaction());
        // The upgrade's session waits no more.
        EXPECT_EQ(Value(*admin, QStringLiteral("SELECT application_name FROM pg_stat_activity WHERE pid = ?"),
                        {testsupport::BackendPid(w.job)})
                      .toString(),
                  QString());
    }

    // Two workstations starting together: the second waits for the first
    // one's lock, the first's step waits for the gate.
    {
        db::Connection gate;
        ASSERT_TRUE(gate.OpenTarget(t.target())) << S(gate.ErrorDescription());
        // The gate has to be marked before the workstations start, otherwise it would itself be a
        // foreign client and the first upgrade would end with InUse.
        ASSERT_TRUE(database::MarkWaitingForMigration(gate, true));
        Exec(gate, QStringLiteral("SELECT pg_advisory_lock(4242)"));
        Workstation first, second;
        std::latch together(2);
        // std::thread copies its arguments. The references keep the outcome in these two objects,
        // where it is read later, and a latch cannot be copied at all.
        std::thread a(start, std::ref(first), std::ref(together));
        std::thread b(start, std::ref(second), std::ref(together));
        testsupport::WaitUntil([&] { return waitingForTheLock() >= 2; });
        // EXPECT again, so that the gate is opened and both threads are joined even when the
        // number is wrong.
        EXPECT_EQ(waitingForTheLock(), 2);
        Exec(gate, QStringLiteral("SELECT pg_advisory_unlock(4242)"));
        a.join();
        b.join();
        for (const Workstation *w : {&first, &second})
            EXPECT_TRUE(w->outcome.ok()) << S(database::MigrationFailureText(w->outcome));
        EXPECT_EQ(int(first.outcome.migrated()) + int(second.outcome.migrated()), 1);
    }
    // By now the sessions of the block above are closed. The connection is opened just for these
    // two reads and closed again, so that it does not stand in the way of the next upgrade.
    ASSERT_TRUE(t.connection().OpenTarget(t.target())) << S(t.connection().ErrorDescription());
    EXPECT_EQ(Value(t.connection(), QStringLiteral("SELECT COUNT(*) FROM 升级次数")).toInt(), 1);
    EXPECT_EQ(database::StoredSchemaVersion(t.connection(), nullptr), database::SchemaVersion() + 1);
    t.connection().Close();

    // A client that leaves while the upgrade waits for it.
    {
        const std::vector<database::MigrationStep> next{Step(2, QStringLiteral("再计数"), QStringLiteral("INSERT INTO 升级次数 VALUES (2);"))};
        // Held by a pointer so that the session can be ended in the middle of the test, while the
        // upgrade is waiting for it.
        auto idle = std::make_unique<db::Connection>();
        ASSERT_TRUE(idle->OpenTarget(t.target())) << S(idle->ErrorDescription());
        Workstation w;
        // Only the job is opened in this part; the idle client is thus the one session the upgrade
        // has to wait for.
        ASSERT_TRUE(w.job.OpenTarget(t.target())) << S(w.job.ErrorDescription());
        std::thread upgrade([&] {
            database::MigrationOptions options;
            options.alone = true;
            // The wait is stretched to the limit the tests use for waiting, so that the upgrade
            // does not give up before the idle client has left.
            options.lockTimeoutMs = testsupport::kWaitCeilingMs;
            // The step already applied is passed along, since the list must lead up to the new
            // version without a gap. Only the second one runs, so the table ends with the values 1
            // and 2 and not with 1 twice.
            w.outcome = database::MigrateSchemaTo(w.job, {step, next.front()}, options);
        });
        // The upgrade holds its lock and waits for the idle client.
        testsupport::WaitUntil([&] {
            // Looks for a granted advisory lock held by a session with the waiting name. This
            // shows that the upgrading session marks itself, and that it is past the lock and has
            // only the idle client before it.
            return Value(*admin, QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                                                "WHERE l.locktype = 'advisory' AND l.granted AND a.datname = ? "
                                                "AND a.application_name = ?"),
                         {t.target().database, QString::fromLatin1(database::kWaitingForMigrationName)})
                       .toInt()
                == 1;
        });
        idle.reset();
        upgrade.join();
        EXPECT_TRUE(w.outcome.migrated()) << S(database::MigrationFailureText(w.outcome));
    }
    ASSERT_TRUE(t.connection().OpenTarget(t.target())) << S(t.connection().ErrorDescription());
    // One row for each step, in the order of the values: neither step ran a second time over both
    // upgrades.
    EXPECT_EQ(testsupport::QueryRows(t.connection(), QStringLiteral("SELECT 次 FROM 升级次数 ORDER BY 次")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

// Runs one step text on both engines and then runs it again. The placeholders in braces have to
// become column types of the engine, and a comment line and two statements in one text have to get
// through.
TEST(Migration, AStepAddsAColumnOnBothEnginesOnce)
{
    const std::vector<database::MigrationStep> steps{
        Step(1, QStringLiteral("test step"),
             QStringLiteral("-- a column with a dialect type\n"
                            "ALTER TABLE 库单信息 ADD COLUMN 结算日期 {DATE};\n"
                            "ALTER TABLE 库单信息 ADD COLUMN 结算金额 {MONEY} DEFAULT 0;")),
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
        // The step's description is stored beside its version, so the table tells later what each
        // version changed.
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 说明 FROM 数据库版本 WHERE 版本 = ?"),
                        {database::SchemaVersion() + 1})
                      .toString(),
                  QStringLiteral("test step"));
        // This program's own steps now find a newer database and refuse.
        EXPECT_FALSE(database::MigrateSchema(c, &error));
        EXPECT_EQ(error, QStringLiteral("数据库版本为%1，本程序只支持到版本%2，请先升级本程序。")
                             .arg(database::SchemaVersion() + 1)
                             .arg(database::SchemaVersion()));
    }
}

// A database newer than the program: at start-up the program names both
// versions and offers the online update (是 runs it, 否 does not); either
// way it ends, and the database is as it was.
TEST(Migration, ANewerDatabaseIsRefusedAndKeptAsItWas)
{
    FOR_EACH_BACKEND(dialect)
    {
        // Each answer gets a database of its own, so the second pass does not build on what the
        // first one left.
        for (const ui::Answer answer : {ui::Answer::Yes, ui::Answer::No}) {
            SCOPED_TRACE(answer == ui::Answer::Yes ? "是" : "否");
            testsupport::TestDatabase t(dialect);
            ASSERT_TRUE(t.ok()) << S(t.error());
            const int newer = database::SchemaVersion() + 1;
            // A column this program does not know, together with a version one higher, makes the
            // database look as a later program would have left it.
            Exec(t.connection(), QStringLiteral("ALTER TABLE 库单信息 ADD COLUMN 新列 TEXT"));
            Exec(t.connection(), QStringLiteral("INSERT INTO 数据库版本 (版本, 说明) VALUES (?, '新程序')"), {newer});
            const QStringList schema = testsupport::SchemaDescription(t.connection());

            MainOn main(t.target());
            ASSERT_TRUE(main.ok) << S(MainConnection.ErrorDescription());
            int updates = 0;
            const QString routine = QString::fromLatin1(routines::StartOnlineUpdate);
            // The online update is started by name through a registered routine, so the test
            // registers a counter in its place and nothing is downloaded.
            RegisterRoutine(routine, [&] { ++updates; });
            ui::DialogRecorder boxes;
            boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << S(p); });
            boxes.ExpectMessage(QStringLiteral("数据库版本为%1，本程序只支持到版本%2，请先升级本程序。\r\n是否现在在线升级？")
                                    .arg(newer)
                                    .arg(database::SchemaVersion()),
                                answer);
            // No Aside here, unlike in the upgrade tests: a newer database is refused by its
            // version, so the other open connection does not matter.
            const maintenance::SchemaFit fit = maintenance::FitDatabaseToProgram();
            // Taken off before the checks, because the ASSERT below may leave the test and the
            // routine refers to a local counter.
            UnregisterRoutine(routine);
            // The state is the same for both answers; the answer decides only whether the update
            // is started.
            EXPECT_EQ(fit.state, maintenance::SchemaFit::State::End);
            EXPECT_TRUE(boxes.Clean());
            ASSERT_EQ(boxes.Messages().size(), 1u);
            EXPECT_EQ(boxes.Messages().front().request.buttons, ui::Buttons::YesNo);
            EXPECT_EQ(updates, answer == ui::Answer::Yes ? 1 : 0);
            EXPECT_EQ(testsupport::SchemaDescription(t.connection()), schema);
            EXPECT_EQ(database::StoredSchemaVersion(t.connection(), nullptr), newer);

            // The library function is asked directly as well: it has to refuse without any dialog,
            // and the schema has to be untouched after this attempt too.
            const database::MigrationOutcome outcome = database::MigrateSchemaTo(t.connection(), database::MigrationSteps());
            EXPECT_EQ(outcome.failure, database::MigrationOutcome::Failure::Newer);
            EXPECT_EQ(testsupport::SchemaDescription(t.connection()), schema);
        }
    }
}

// A good step is followed by one that fails, and the good one has to disappear along with it. The
// second half hands over a list with a hole in it.
TEST(Migration, AFailingStepChangesNothing)
{
    const int next = database::SchemaVersion() + 1;
    const std::vector<database::MigrationStep> steps{
        Step(1, QStringLiteral("good"), QStringLiteral("ALTER TABLE 库单信息 ADD COLUMN 甲 TEXT;")),
        Step(2, QStringLiteral("bad"), QStringLiteral("ALTER TABLE 没有这个表 ADD COLUMN 乙 TEXT;")),
    };
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();
        QString error;
        EXPECT_FALSE(database::MigrateSchemaWith(c, steps, &error));
        // The message names the step by the version it leads to. The failing one is the second new
        // step, so with a program at version 5 it is step 7, which is next + 1.
        EXPECT_TRUE(error.startsWith(QStringLiteral("数据库升级第%1步（bad）失败：").arg(next + 1))) << S(error);
        EXPECT_TRUE(error.contains(QStringLiteral("没有这个表"))) << S(error);
        EXPECT_FALSE(c.InTransaction());
        EXPECT_EQ(database::StoredSchemaVersion(c, &error), database::SchemaVersion());
        // The column of the first step is gone again, so the steps of one run share a transaction.
        // ExecNative is called directly, because the helper Exec would report the expected failure
        // as an error.
        EXPECT_FALSE(c.ExecNative(QStringLiteral("SELECT 甲 FROM 库单信息")));
        // A gap in the steps is refused before anything runs.
        const std::vector<database::MigrationStep> gap{
            Step(2, QStringLiteral("gap"), QStringLiteral("ALTER TABLE 库单信息 ADD COLUMN 丙 TEXT;"))};
        EXPECT_FALSE(database::MigrateSchemaWith(c, gap, &error));
        EXPECT_FALSE(c.ExecNative(QStringLiteral("SELECT 丙 FROM 库单信息")));
    }
}

// At start-up a failing step ends the program with the step and its reason,
// the older database as it was; the embedded one's copy is there, and the
// message says where and how to put it back.
TEST(Migration, AFailingStepAtStartUpLeavesTheDatabaseAsItWas)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, /*withSchema=*/false);
        ASSERT_TRUE(t.ok()) << S(t.error());
        QString error;
        // Starts from the oldest version, so all of the program's own steps succeed before the
        // added one fails, and all of them have to be taken back.
        ASSERT_TRUE(testsupport::CreateOlderDatabase(t.connection(), 1, &error)) << S(error);
        const QStringList schema = testsupport::SchemaDescription(t.connection());
        const QMap<QString, QStringList> rows = FixtureRows(t.connection());
        const QString backupFolder = QDir(t.folder()).filePath(QStringLiteral("备份"));
        // The setting holds a relative name. The copies are expected below the database's folder,
        // so that is where the start-up resolves it.
        ASSERT_TRUE(WriteXmlSettingChecked(services::ConfigFilePath(), QStringLiteral("Config"), QStringLiteral("Bakpath"),
                                    QStringLiteral("备份")));

        maintenance::SchemaUpgradeOptions options;
        // Appended, not assigned: the options already hold the program's own steps, and the
        // failing one takes the next version after them.
        options.steps.push_back(Step(1, QStringLiteral("坏的一步"), QStringLiteral("INSERT INTO 没有这个表 VALUES (1);")));
        MainOn main(t.target());
        ASSERT_TRUE(main.ok) << S(MainConnection.ErrorDescription());
        ui::DialogRecorder boxes;
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << S(p); });
        // No text is given here, since the message contains the path of the copy, whose name is
        // known only afterwards. The text is taken from the recorder and checked in parts.
        boxes.ExpectMessage(ui::Answer::OK);
        const maintenance::SchemaFit fit = [&] {
            const Aside aside(t);
            return maintenance::FitDatabaseToProgram(options);
        }();
        EXPECT_EQ(fit.state, maintenance::SchemaFit::State::End);
        EXPECT_TRUE(boxes.Clean());
        ASSERT_EQ(boxes.Messages().size(), 1u);
        const QString text = boxes.Messages().front().request.text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("数据库升级第%1步（坏的一步）失败：").arg(database::SchemaVersion() + 1)))
            << S(text);
        EXPECT_TRUE(text.contains(QStringLiteral("没有这个表"))) << S(text);
        EXPECT_TRUE(text.contains(QStringLiteral("数据库未做任何改动。"))) << S(text);

        // Schema, rows and version list are compared separately: a rollback that missed the
        // version table, for instance, would show only in the third.
        EXPECT_EQ(testsupport::SchemaDescription(t.connection()), schema);
        EXPECT_EQ(FixtureRows(t.connection()), rows);
        EXPECT_EQ(Versions(t.connection()), QStringList{QStringLiteral("1")});
        const QStringList copies = QDir(backupFolder).entryList(QDir::Files);
        if (dialect == Dialect::SQLite) {
            ASSERT_EQ(copies.size(), 1) << S(copies.join(' '));
            const QString copy = QDir(backupFolder).filePath(copies.first());
            // The message must give the full path, as the user has to find this file to put it
            // back by hand.
            EXPECT_TRUE(text.contains(copy)) << S(text);
            EXPECT_TRUE(text.contains(QStringLiteral("先退出本程序，再用该文件替换数据库文件 ") + t.target().database))
                << S(text);
        } else {
            // On a server the start-up makes no copy, so the folder stays empty even though it is
            // configured.
            EXPECT_TRUE(copies.isEmpty()) << S(copies.join(' '));
        }
    }
}

// A made-up step that widens the CHECK of 库单信息 (a fifteenth kind), with
// a text per engine: PostgreSQL replaces the constraint, SQLite rebuilds the
// table. The rows stay, and so does every entry of 库单信息 in sqlite_master
// (the table, its seven indexes) and the view that reads it - but the CHECK.
TEST(Migration, AStepWideningACheckRunsOnBothEngines)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        db::Connection &c = t.connection();
        const int last = DocumentTypes().back().code;
        const int added = last + 1; // the made-up kind
        // Three documents: the first two kinds and the last, so both ends of the allowed range are
        // in use. Kind 2 gets status 0 and the others 1, which gives the pending view exactly one
        // row to keep.
        for (int kind : {DocumentTypes()[0].code, DocumentTypes()[1].code, last})
            Exec(c, QStringLiteral("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, 单据类型, 状态, 备注) "
                                   "VALUES (?, '10000', '40001', '2024-01-05 09:30:00', '2024-01-05', ?, ?, 'O''Brien')"),
                 {QStringLiteral("D%1").arg(kind), kind, kind == 2 ? 0 : 1});
        const QString rowsQuery = QStringLiteral("SELECT * FROM 库单信息 ORDER BY 编号");
        const QStringList rows = testsupport::QueryRows(c, rowsQuery);
        const QStringList pending = testsupport::QueryRows(c, QStringLiteral("SELECT * FROM 待办工作"));
        ASSERT_EQ(pending.size(), 1);
        const QString oldCheck = DocumentTypeCheck();
        // The widened text is made by replacing this one, so its exact wording is a precondition
        // and is checked before anything is built on it.
        ASSERT_EQ(oldCheck, QStringLiteral("单据类型 BETWEEN 1 AND %1").arg(last));
        const QString newCheck = QStringLiteral("单据类型 BETWEEN 1 AND %1").arg(added);
        const QString toAdded = QStringLiteral("UPDATE 库单信息 SET 单据类型 = %1 WHERE 编号 = 'D1'").arg(added);
        // With the old CHECK the made-up kind is refused. The same statement has to pass after the
        // step, which shows that the step and nothing else made the difference.
        EXPECT_FALSE(c.ExecNative(toAdded));

        // In sqlite_master an index carries the name of its table in tbl_name and a view carries
        // its own, so two names are enough to find the table, its indexes and the view.
        const QString entriesQuery = QStringLiteral(
            "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE tbl_name IN ('库单信息', '待办工作') ORDER BY type, name");
        QStringList entries;
        // The neutral text adds the kind to 单据类型 on both engines; the change of the CHECK comes
        // from the text of the engine in use.
        database::MigrationStep step =
            Step(1, QStringLiteral("测试单"),
                 QStringLiteral("INSERT INTO 单据类型 (编号, 名称) VALUES (%1, '测试单');").arg(added));
        // The constraint is addressed by name, so it can be exchanged in place without touching
        // the rows or the indexes.
        step.postgresSql = QStringLiteral("ALTER TABLE 库单信息 DROP CONSTRAINT CK_库单信息_单据类型;\n"
                                          "ALTER TABLE 库单信息 ADD CONSTRAINT CK_库单信息_单据类型 CHECK (%1);")
                               .arg(newCheck);
        if (dialect == Dialect::SQLite) {
            // The version's texts: here the stored ones, the CHECK widened.
            QSqlQuery q;
            ASSERT_TRUE(c.ExecNative(entriesQuery, {}, &q));
            QString table;
            QStringList recreate;
            entries = testsupport::QueryRows(c, entriesQuery);
            // Splits the stored texts: the CREATE TABLE is kept apart because the rebuild needs it
            // changed, and the texts of the indexes and the view are collected to be run again
            // unchanged.
            while (q.next()) {
                if (q.value(0).toString() == QLatin1String("table"))
                    table = q.value(3).toString();
                else if (!q.value(3).isNull()) // the primary key's index comes with the table
                    recreate << q.value(3).toString();
            }
            // The table, its primary key, the seven indexes, the view.
            ASSERT_EQ(entries.size(), 10) << S(entries.join('\n'));
            // Ten entries less the table and the key's index, which has no text of its own, leave
            // eight statements: seven indexes and one view.
            ASSERT_EQ(recreate.size(), 8);
            // If the wording were not found, the replacement would change nothing and the rebuild
            // would produce the old table without complaint.
            ASSERT_TRUE(table.contains(oldCheck)) << S(table);
            // The rebuild gets the table's name, its new text, the view that has to be out of the
            // way meanwhile, and the statements to run afterwards. The text is copied first, as
            // QString::replace changes the string it is called on.
            step.sqliteSql = database::SqliteTableRebuild(QStringLiteral("库单信息"), QString(table).replace(oldCheck, newCheck),
                                                          {QStringLiteral("待办工作")}, recreate);
        }
        const std::vector<database::MigrationStep> steps{step};
        const database::MigrationOutcome outcome = database::MigrateSchemaTo(c, steps);
        ASSERT_TRUE(outcome.ok()) << S(database::MigrationFailureText(outcome));

        EXPECT_EQ(testsupport::QueryRows(c, rowsQuery), rows);
        EXPECT_EQ(testsupport::QueryRows(c, QStringLiteral("SELECT * FROM 待办工作")), pending);
        Exec(c, toAdded);
        // One kind higher is still refused: the CHECK was widened by one and not dropped.
        EXPECT_FALSE(
            c.ExecNative(QStringLiteral("UPDATE 库单信息 SET 单据类型 = %1 WHERE 编号 = 'D1'").arg(added + 1)));
        EXPECT_EQ(Value(c, QStringLiteral("SELECT 名称 FROM 单据类型 WHERE 编号 = %1").arg(added)).toString(),
                  QStringLiteral("测试单"));
        if (dialect == Dialect::SQLite) {
            QStringList expected = entries;
            for (QString &entry : expected)
                entry.replace(oldCheck, newCheck);
            // Guards the comparison below: had the replacement matched nothing, the expected
            // entries would equal the old ones.
            EXPECT_NE(expected, entries);
            EXPECT_EQ(testsupport::QueryRows(c, entriesQuery), expected);
            // No entry may remain under the name with the suffix, neither the old table nor an
            // index still tied to it.
            EXPECT_EQ(testsupport::QueryRows(c, QStringLiteral("SELECT name FROM sqlite_master WHERE tbl_name = '库单信息_旧'")),
                      QStringList());
        } else {
            EXPECT_EQ(Value(c, QStringLiteral("SELECT count(*) FROM pg_indexes WHERE tablename = '库单信息'")).toInt(),
                      8); // the seven and the primary key
        }
    }
}

// Sessions of workstations still running hold 库单信息 (PostgreSQL: a read
// in an open transaction; SQLite: a write under way): the step waits no
// longer than the lock timeout, and nothing is changed.
TEST(Migration, ALockHeldByAnotherSessionEndsTheWaitInTime)
{
    const std::vector<database::MigrationStep> steps{
        Step(1, QStringLiteral("结算"), QStringLiteral("ALTER TABLE 库单信息 ADD COLUMN 结算日期 {DATE};"))};
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        std::unique_ptr<db::Connection> other = t.openSecond();
        ASSERT_TRUE(other->BeginTrans()) << S(other->ErrorDescription());
        // The two engines block differently. On PostgreSQL a plain SELECT holds its shared table
        // lock until the transaction ends, and ALTER TABLE needs the table exclusively. In SQLite
        // an UPDATE takes the write lock of the whole database, even when no row matches, as here.
        if (dialect == Dialect::PostgreSQL)
            Exec(*other, QStringLiteral("SELECT COUNT(*) FROM 库单信息"));
        else
            Exec(*other, QStringLiteral("UPDATE 库单信息 SET 备注 = NULL WHERE 编号 = 'none'"));

        database::MigrationOptions options;
        // Short, so that the test does not dwell in a wait that is meant to fail; the lock is
        // released only after the call has returned.
        options.lockTimeoutMs = 200;
        const database::MigrationOutcome outcome = database::MigrateSchemaTo(t.connection(), steps, options);
        // A failure kind of its own, apart from a broken step, because the advice differs: close
        // the program elsewhere and try again.
        EXPECT_EQ(outcome.failure, database::MigrationOutcome::Failure::Locked) << S(outcome.reason);
        const QString text = database::MigrationFailureText(outcome);
        EXPECT_TRUE(text.contains(QStringLiteral("请先在其他工作站上关闭本程序"))) << S(text);
        EXPECT_TRUE(text.contains(QStringLiteral("数据库未做任何改动。"))) << S(text);
        other->RollbackTrans();
        EXPECT_FALSE(t.connection().InTransaction());
        EXPECT_EQ(database::StoredSchemaVersion(t.connection(), nullptr), database::SchemaVersion());
        EXPECT_FALSE(t.connection().ExecNative(QStringLiteral("SELECT 结算日期 FROM 库单信息")));
        // The session gone, the same migration passes.
        const database::MigrationOutcome again = database::MigrateSchemaTo(t.connection(), steps, options);
        EXPECT_TRUE(again.migrated()) << S(database::MigrationFailureText(again));
    }
}

// A login that may not alter the tables (not their owner) is refused at
// the step; the message names what it lacks and the login.
TEST(Migration, AStepRefusedForLackOfRightsNamesTheRightAndTheLogin)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL server";
    testsupport::TestDatabase t(Dialect::PostgreSQL);
    ASSERT_TRUE(t.ok()) << S(t.error());
    // Roles belong to the server and not to one database, so the name has to be unique across
    // runs. It is all lower case, so it can stand unquoted in the statements below.
    const QString role = QStringLiteral("vt_clerk_") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    const std::unique_ptr<db::Connection> admin = testsupport::OpenServerAdmin();
    Exec(*admin, QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
    // Rights on the rows alone: the login can read the version and write to every table, but
    // altering one takes its owner.
    Exec(t.connection(), QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1").arg(role));
    // Declared after the database and the admin session and before the clerk's connection, so at
    // the end the clerk is disconnected first and both of these are still open when the role goes.
    struct DropRole {
        db::Connection &database;
        db::Connection &server;
        QString role;
        ~DropRole()
        {
            // The grants have to go before the role: PostgreSQL refuses to drop a role that still
            // has privileges in a database. This runs in the database where they were given.
            database.ExecNative(QStringLiteral("DROP OWNED BY %1").arg(role));
            server.ExecNative(QStringLiteral("DROP ROLE %1").arg(role));
        }
    } dropRole{t.connection(), *admin, role};

    db::ConnectionTarget clerk = t.target();
    clerk.user = role;
    db::Connection c;
    ASSERT_TRUE(c.OpenTarget(clerk)) << S(c.ErrorDescription());
    const std::vector<database::MigrationStep> steps{
        Step(1, QStringLiteral("结算"), QStringLiteral("ALTER TABLE 库房明细 ADD COLUMN 结算日期 {DATE};"))};
    const database::MigrationOutcome outcome = database::MigrateSchemaTo(c, steps);
    EXPECT_EQ(outcome.failure, database::MigrationOutcome::Failure::NoRight) << S(outcome.reason);
    // The login is taken into the outcome so that the message can say who lacks the right, which
    // the server's administrator needs to know.
    EXPECT_EQ(outcome.login, role);
    const QString text = database::MigrationFailureText(outcome);
    EXPECT_TRUE(text.contains(QStringLiteral("登录名“%1”没有表 库房明细 的所有者权限").arg(role))) << S(text);
    EXPECT_TRUE(text.contains(QStringLiteral("（结算）"))) << S(text);
    // Read through the owner's connection, which sees the tables whatever the clerk may do.
    EXPECT_EQ(database::StoredSchemaVersion(t.connection(), nullptr), database::SchemaVersion());
    EXPECT_FALSE(t.connection().ExecNative(QStringLiteral("SELECT 结算日期 FROM 库房明细")));
}

// A database without the version table is none of this program's: the
// start-up says so, naming it, and creates nothing in it.
TEST(Migration, ADatabaseWithoutVersionIsNotOurs)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect, /*withSchema=*/false);
        ASSERT_TRUE(t.ok()) << S(t.error());
        // A single table of another program, so the database is neither empty nor carries the
        // version table.
        Exec(t.connection(), QStringLiteral("CREATE TABLE 别的表 (甲 INTEGER)"));
        QString error;
        EXPECT_FALSE(database::MigrateSchema(t.connection(), &error));
        EXPECT_FALSE(error.isEmpty());
        // The reader tells this case apart from a failed read, and the start-up can therefore say
        // what is wrong with the database.
        EXPECT_EQ(database::ReadStoredSchemaVersion(t.connection()).state, database::StoredVersion::State::NotOurs);

        MainOn main(t.target());
        ASSERT_TRUE(main.ok) << S(MainConnection.ErrorDescription());
        ui::DialogRecorder boxes;
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << S(p); });
        boxes.ExpectMessage(ui::Answer::OK);
        const maintenance::SchemaFit fit = maintenance::FitDatabaseToProgram();
        EXPECT_EQ(fit.state, maintenance::SchemaFit::State::End);
        ASSERT_EQ(boxes.Messages().size(), 1u);
        const QString text = boxes.Messages().front().request.text;
        EXPECT_TRUE(text.contains(QStringLiteral("不是本系统的数据库"))) << S(text);
        EXPECT_TRUE(text.contains(t.target().database)) << S(text);
        // 别的表 alone (on PostgreSQL: its one column).
        const QStringList schema = testsupport::SchemaDescription(t.connection());
        EXPECT_EQ(schema.size(), 1) << S(schema.join('\n'));
        // The refusal comes before the copy: no backup file is made of a database that will not be
        // migrated.
        EXPECT_TRUE(QDir(QDir(t.folder()).filePath(QStringLiteral("Backup"))).entryList(QDir::Files).isEmpty());
    }
}

// --- The tool ------------------------------------------------------------------

namespace {

// Gives the exit code, or -1 when the tool does not start, takes more than 60 seconds or crashes.
// In the first two cases the output keeps what it held before. As -1 is also "not 0", the tests
// for a refusal check the tool's message as well.
int RunTool(const QStringList &arguments, QString *output)
{
    QProcess p;
    // Both channels are merged, so a test need not know whether a line is an ordinary message or
    // an error.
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
    // The folder does not exist yet, so the tool has to make it, and its name is not ASCII, which
    // takes the arguments and the paths through their encoding.
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("程序"));
    QString out;
    // As scripts/run.sh calls it.
    ASSERT_EQ(RunTool({QStringLiteral("--sqlite"), QStringLiteral("--folder"), folder}, &out), 0) << S(out);
    EXPECT_TRUE(out.contains(QStringLiteral("user name: admin"))) << S(out);
    EXPECT_TRUE(out.contains(QStringLiteral("password:  admin"))) << S(out);

    const QString clientDat = QDir(folder).filePath(QStringLiteral("Client.dat"));
    // Four pieces in a fixed order: server, user, password, database. For the embedded backend the
    // server is "(local)", the two in the middle are empty and the database is the name without
    // ".db".
    EXPECT_EQ(services::ReadClientDat(clientDat),
              (QStringList{QStringLiteral("(local)"), QString(), QString(), QStringLiteral("vedarud")}));
    // A new program folder can back up: "config.dat" names the folder.
    const QString configDat = QDir(folder).filePath(QStringLiteral("config.dat"));
    // Reads the file anew at each call. The value stays empty when the setting is not found.
    const auto backupFolder = [&] {
        QString value;
        ReadXmlSetting(configDat, QStringLiteral("Config"), QStringLiteral("Bakpath"), value);
        return value;
    };
    EXPECT_EQ(backupFolder(), QStringLiteral("Backup"));

    // The program's own way in: Client.dat -> connection text -> Open.
    const bool hadHome = qEnvironmentVariableIsSet("VEDARUD_HOME");
    const QByteArray oldHome = qgetenv("VEDARUD_HOME");
    // The connection text holds just the database's name, so the program has to find its file
    // through its own folder, which this variable sets.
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
    // Taken after both settings are written and before the tool runs again; the comparison further
    // down covers the two runs that follow.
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
    // The database is new in both runs; what differs is the option, and only with it does the file
    // point to another database.
    EXPECT_EQ(services::ReadClientDat(clientDat).value(3), QStringLiteral("shop2"));
    {
        QFile f(configDat);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), settings);
    }
    {
        db::ConnectionTarget target;
        // Only the path is set; the target's remaining fields keep their defaults, which stand for
        // the embedded backend.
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
    // The refusal has to come while the arguments are read, before a file is made.
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("shop3.db"))));
}

TEST(CreateDbTool, HelpAndSchemaPrinting)
{
    QString out;
    ASSERT_EQ(RunTool({QStringLiteral("--help")}, &out), 0);
    // The list covers more than option names: the last two are the headings of the help for an
    // existing database, so leaving those sections out fails the test as well.
    for (const char *option : {"--sqlite", "--pg", "--folder", "--database", "--user", "--password",
                               "--admin-password", "--force-client-dat", "Client.dat", "--existing --sqlite:",
                               "--existing --pg:"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(option))) << option;
    ASSERT_EQ(RunTool({QStringLiteral("--print-schema"), QStringLiteral("postgresql")}, &out), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("CREATE TABLE 员工信息"))) << S(out.left(200));
    // The identity clause exists in PostgreSQL and not in SQLite, so it shows that the text was
    // made for the engine asked for.
    EXPECT_TRUE(out.contains(QStringLiteral("GENERATED BY DEFAULT AS IDENTITY")));
    EXPECT_NE(RunTool({QStringLiteral("--print-schema"), QStringLiteral("oracle")}, &out), 0);
}

TEST(CreateDbTool, MakesAPostgresDatabaseAndClientDat)
{
    QString host;
    int port = 0;
    if (!PostgresServer(&host, &port)) {
        // On a build server a missing database server is a mistake in the set-up and has to be
        // seen; on a developer's machine the test is merely skipped.
        if (qgetenv("CI") == "true")
            FAIL() << "VEDARUD_TEST_PG is not set";
        GTEST_SKIP() << "no PostgreSQL server configured (VEDARUD_TEST_PG)";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The options serve here for their unique name and for the drop at the end; the database
    // itself is made by the tool.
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
    // The server stands in the file with its port, and the password piece is there but empty, as
    // no --password was given.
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
    // Set up before the tool is run, so that the database is dropped even if the very first run
    // fails half-way.
    DropLater drop{OptionsFor(Dialect::PostgreSQL, first)};
    const QString server = QStringLiteral("%1:%2").arg(host).arg(port);
    const QString name = drop.options.name;
    QString out;
    ASSERT_EQ(RunTool({QStringLiteral("--folder"), first, QStringLiteral("--pg"), server, QStringLiteral("--user"),
                       QStringLiteral("postgres"), QStringLiteral("--database"), name},
                      &out),
              0)
        << S(out);
    // Builds the arguments of the second workstation for one database name, with further options
    // at the end. The password given here is expected to appear in the file later, although the
    // server does not ask for it.
    const auto existing = [&](const QString &database, const QStringList &more = {}) {
        return QStringList{QStringLiteral("--existing"), QStringLiteral("--folder"), second, QStringLiteral("--pg"),
                           server, QStringLiteral("--user"), QStringLiteral("postgres"), QStringLiteral("--password"),
                           QStringLiteral("pw"), QStringLiteral("--database"), database}
               + more;
    };
    const QString clientDat = QDir(second).filePath(QStringLiteral("Client.dat"));

    // Each case is meant to fail for one reason only: the name does not exist, the database exists
    // without this program's tables, or an option makes no sense for a database whose account is
    // already there.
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
        // Checked after every case. These runs have to come before the successful one, which makes
        // the file.
        EXPECT_FALSE(QFileInfo::exists(clientDat));
    }

    ASSERT_EQ(RunTool(existing(name), &out), 0) << S(out);
    EXPECT_FALSE(out.contains(QStringLiteral("First account"))) << S(out);
    EXPECT_EQ(services::ReadClientDat(clientDat), (QStringList{server, QStringLiteral("postgres"), QStringLiteral("pw"), name}));
    // The folder holds the two settings files and nothing more, sorted by name so that the list
    // can be compared.
    EXPECT_EQ(QDir(second).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Client.dat"), QStringLiteral("config.dat")}))
        << "no database file is made";

    // The program of the second workstation reads it and signs in.
    const bool hadHome = qEnvironmentVariableIsSet("VEDARUD_HOME");
    const QByteArray oldHome = qgetenv("VEDARUD_HOME");
    qputenv("VEDARUD_HOME", QFile::encodeName(second));
    // The settings are global. They are emptied first, so that what is used afterwards can only
    // come from the file in the second folder.
    ConnectionSettings = ConnectionSettingsData();
    LoadConnectionSettings();
    {
        db::Connection c;
        // Without an argument the text is built from the global settings just loaded, the way the
        // program itself does it.
        ASSERT_TRUE(c.Open(BuildConnectionString())) << S(c.ErrorDescription());
        QString number;
        EXPECT_TRUE(SignIn(c, QStringLiteral("admin"), QStringLiteral("admin"), &number));
    }
    // Emptied again, so that a later test in the same process does not start out with this server
    // and database.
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
