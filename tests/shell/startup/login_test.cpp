// The sign-in window: who gets in, what 登录信息 holds afterwards, the log
// line, remembered users and the drop-down of their names.

#include "services/dataaccess.h"
#include "services/gbk.h"
#include "services/listcolors.h"
#include "services/loginrecord.h"
#include "services/pendingstatements.h"
#include "services/systemlog.h"
#include "services/xmlsettings.h"
#include "shell/loginpicture.h"
#include "shell/loginwindow.h"
#include "tests/shell/startup/startupfixture.h"
#include "tests/support/controls.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

using startuptest::Employee;
using testsupport::Control;
using startuptest::ReadFile;
using startuptest::SignInDatabase;
using startuptest::WriteFile;

namespace {

// Reads the remembered users from the file on disk, not from a window, as "tag=text" in file
// order: <Name>甲</Name> gives "Name=甲". Keeping the tag also catches an entry written under
// another element name. A file that cannot be loaded gives an empty list.
QStringList UserNamesInConfig()
{
    QDomDocument document;
    QStringList names;
    if (!services::LoadXmlFile(services::ConfigFilePath(), &document))
        return names;
    const QDomElement users = services::XmlElementAt(document, QStringLiteral("Config/User"));
    for (QDomElement e = users.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName() + QLatin1Char('=') + e.text();
    return names;
}

// Keeps the order of the items, which the tests compare with the order in the config file.
QStringList ComboItems(QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Fixture for the sign-in tests. A typical test builds the database, opens MainConnection, sets up
// the expected boxes, then uses NewWindow and Submit and looks at the window, 登录信息 and the log
// table.
class SignIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The record is global; what an earlier test left in it could otherwise pass for the
        // result of this one.
        登录信息 = LoginRecord();
        // The window takes the state of 选择框1 from this mode, and a sign-in can change it.
        SystemMode = WarehouseSystem;
    }
    // Needed for tests that stop early as well, since the connection is global and outlives the
    // test's database.
    void TearDown() override { MainConnection.Close(); }

    // A new sign-in window, shown.
    std::unique_ptr<LoginWindow> NewWindow()
    {
        auto window = std::make_unique<LoginWindow>();
        // Shown at once, because the tests judge success by whether the window has disappeared.
        window->show();
        return window;
    }

    // Types a name and password and clicks 图形按钮1.
    void Submit(LoginWindow &window, const QString &name, const QString &password)
    {
        // The click runs the whole sign-in before it returns, so results can be checked on the
        // next line. Messages must be expected before calling this.
        Control<QLineEdit>(&window, "Edit_用户名")->setText(name);
        Control<QLineEdit>(&window, "Edit_密码")->setText(password);
        Control<QPushButton>(&window, "图形按钮1")->click();
    }
};

} // namespace

TEST_F(SignIn, WhoGetsIn)
{
    FOR_EACH_BACKEND(dialect)
    {
        SignInDatabase f(dialect);
        ASSERT_TRUE(f.ok()) << f.error().toStdString();
        // Apostrophes in both name and password: they must reach the query as data and still
        // match.
        ASSERT_TRUE(f.AddEmployee(startuptest::Person(QStringLiteral("1000002"), QStringLiteral("O'Brien"), QStringLiteral("a'b"))));
        ASSERT_TRUE(f.AddEmployee(startuptest::Person(QStringLiteral("1000003"), QStringLiteral("张三"), QStringLiteral("密码"))));
        ASSERT_TRUE(f.AddEmployee(startuptest::Person(QStringLiteral("1000004"), QStringLiteral("空密码"), QString())));
        // The password x is right for this employee; the 0 at the end is what sets the row apart,
        // and the table below expects a refusal.
        ASSERT_TRUE(f.AddEmployee(startuptest::Person(QStringLiteral("1000005"), QStringLiteral("停用"), QStringLiteral("x"), 0)));
        // The digest of "密码" is the MD5 of its GBK bytes.
        EXPECT_EQ(f.Column(QStringLiteral("SELECT 密码 FROM 员工信息 WHERE 编号 = '1000003'")),
                  QStringList{QStringLiteral("d2293e30f0c964c5f6242486aa8a483c")});
        ASSERT_TRUE(f.OpenMainConnection());

        // Names must match exactly: another case or a trailing space is refused. The two names
        // with quotes would change the condition or cut off its end if they were pasted into the
        // SQL, so they must count as plain unknown names. An empty password works for the employee
        // stored with one, but an empty name does not.
        const struct {
            const char *name;
            const char *password;
            bool signsIn;
        } cases[] = {
            {"admin", "admin", true},
            {"admin", "wrong", false},
            {"停用", "x", false},
            {"ADMIN", "admin", false},
            {"admin ", "admin", false},
            {"O'Brien", "a'b", true},
            {"' or '1'='1", "' or '1'='1", false},
            {"admin' --", "x", false},
            {"张三", "密码", true},
            {"空密码", "", true},
            {"", "", false},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " / " + c.password);
            const QString name = QString::fromUtf8(c.name);
            const QString password = QString::fromUtf8(c.password);
            // Clears the log, so the checks below see the lines of this case alone.
            ASSERT_TRUE(f.Exec(QStringLiteral("DELETE FROM 系统日志")));
            auto boxes = startuptest::StrictBoxes(); // only the refusal, nothing else
            // A successful sign-in expects no box, so any message it shows makes Clean() fail.
            if (!c.signsIn)
                boxes->ExpectMessage(QString::fromUtf8(kLoginRefusedText), ui::Answer::OK);
            auto window = NewWindow();
            Submit(*window, name, password);
            EXPECT_EQ(window->signedIn(), c.signsIn);
            // The window closes on success and stays open on a refusal.
            EXPECT_EQ(window->isVisible(), !c.signsIn);
            if (c.signsIn) {
                EXPECT_EQ(window->result(), QDialog::Accepted);
                EXPECT_EQ(登录信息.员工.名称, name);
                // One entry in the list means one log line, written under the name that signed in.
                EXPECT_EQ(f.Column(QStringLiteral("SELECT 操作员 FROM 系统日志")), QStringList{name});
            } else {
                // The window says so and keeps what was typed, the
                // password selected for typing again.
                EXPECT_EQ(Control<QLineEdit>(window.get(), "Edit_用户名")->text(), name);
                auto *passwordBox = Control<QLineEdit>(window.get(), "Edit_密码");
                EXPECT_EQ(passwordBox->text(), password);
                // With the focus in the box and its whole text selected, the next key typed
                // replaces the wrong password. For an empty password the selection is empty too,
                // so the same check holds.
                EXPECT_EQ(window->focusWidget(), passwordBox);
                EXPECT_EQ(passwordBox->selectedText(), password);
                EXPECT_EQ(f.Count(QStringLiteral("系统日志")), 0);
                ASSERT_EQ(boxes->Messages().size(), 1u);
                EXPECT_EQ(boxes->Messages().front().request.icon, ui::Icon::Information);
            }
            // Prints the recorded problems, since the failed check alone would not tell which box
            // was unexpected.
            EXPECT_TRUE(boxes->Clean()) << boxes->Problems().join('\n').toStdString();
        }
    }
}

TEST_F(SignIn, LoginRecordAndLogLine)
{
    FOR_EACH_BACKEND(dialect)
    {
        SignInDatabase f(dialect);
        ASSERT_TRUE(f.ok()) << f.error().toStdString();
        Employee inCompany = startuptest::Person(QStringLiteral("1000002"), QStringLiteral("李四"), QStringLiteral("1"));
        // Puts the employee directly under a company, so there is no department to find.
        inCompany.上级 = QStringLiteral("20001"); // a company, not a department
        inCompany.职位 = QStringLiteral("经理");
        // Rights are one text with $ between the numbers; the sign-in must hand it on unchanged.
        inCompany.权限 = QStringLiteral("29$30$36");
        ASSERT_TRUE(f.AddEmployee(inCompany));
        // 上级 is left as Person sets it, which puts this employee in department 30001, below the
        // company.
        Employee inDepartment = startuptest::Person(QStringLiteral("1000003"), QStringLiteral("王五"), QStringLiteral("1"));
        inDepartment.职位 = QStringLiteral("库管");
        inDepartment.权限 = QStringLiteral("55");
        ASSERT_TRUE(f.AddEmployee(inDepartment));
        ASSERT_TRUE(f.OpenMainConnection());
        // SetUp runs once for the test, not for each backend, and the previous pass ended in
        // AssetSystem.
        SystemMode = WarehouseSystem; // as at start-up: the window opens ticked
        auto boxes = startuptest::StrictBoxes();

        auto first = NewWindow();
        Submit(*first, QStringLiteral("李四"), QStringLiteral("1"));
        ASSERT_TRUE(first->signedIn());
        EXPECT_EQ(登录信息.员工.编号, QStringLiteral("1000002"));
        EXPECT_EQ(登录信息.员工.名称, QStringLiteral("李四"));
        EXPECT_EQ(登录信息.公司.编号, QStringLiteral("20001"));
        EXPECT_EQ(登录信息.公司.名称, QStringLiteral("总公司"));
        // Without a department the company fills both places, so the log line has no empty field.
        EXPECT_EQ(登录信息.部门.编号, QStringLiteral("20001"));
        EXPECT_EQ(登录信息.部门.名称, QStringLiteral("总公司"));
        EXPECT_EQ(登录信息.职位, QStringLiteral("经理"));
        EXPECT_EQ(登录信息.权限, QStringLiteral("29$30$36"));
        EXPECT_EQ(SystemMode, WarehouseSystem);

        auto second = NewWindow();
        // Clearing the box chooses the other system, which shows in SystemMode and in the text of
        // the log line.
        Control<QCheckBox>(second.get(), "选择框1")->setChecked(false);
        Submit(*second, QStringLiteral("王五"), QStringLiteral("1"));
        ASSERT_TRUE(second->signedIn());
        // Here the chain has two steps: the department is the direct superior and the company is
        // found above it.
        EXPECT_EQ(登录信息.部门.编号, QStringLiteral("30001"));
        EXPECT_EQ(登录信息.部门.名称, QStringLiteral("综合部"));
        EXPECT_EQ(登录信息.公司.名称, QStringLiteral("总公司"));
        EXPECT_EQ(登录信息.职位, QStringLiteral("库管"));
        EXPECT_EQ(登录信息.权限, QStringLiteral("55"));
        EXPECT_EQ(SystemMode, AssetSystem);

        // Sorted by ID to get the lines in the order of the two sign-ins; each names the system
        // that was chosen.
        EXPECT_EQ(f.Column(QStringLiteral("SELECT 公司 || '/' || 部门 || '/' || 操作员 || '/' || 操作事件 "
                                          "FROM 系统日志 ORDER BY ID")),
                  (QStringList{QStringLiteral("总公司/总公司/李四/登录仓库管理系统"),
                               QStringLiteral("总公司/综合部/王五/登录固定资产管理系统")}));
        EXPECT_TRUE(boxes->Clean());
    }
}

// A failed login-record query must not sign the user in with an empty
// company, department and rights.
TEST_F(SignIn, FailedLoginRecordQueryKeepsTheWindow)
{
    FOR_EACH_BACKEND(dialect)
    {
        SignInDatabase f(dialect);
        ASSERT_TRUE(f.ok()) << f.error().toStdString();
        // A remembered user is already there, so a sign-in that wrongly went on would show as a
        // changed file.
        ASSERT_TRUE(WriteFile(services::ConfigFilePath(), "<Config><User><Name>someone</Name></User></Config>"));
        // The raw bytes are kept, so that even a rewrite with the same users would be noticed if
        // it changed the layout.
        const QByteArray config = ReadFile(services::ConfigFilePath());
        // Gone, as far as the sign-in's query is concerned (views keep it on PostgreSQL).
        ASSERT_TRUE(f.Exec(QStringLiteral("ALTER TABLE 部门信息 RENAME TO 部门信息_停用")));
        // The table is renamed first, so the connection never sees it under its old name.
        ASSERT_TRUE(f.OpenMainConnection());

        auto boxes = startuptest::StrictBoxes();
        boxes->ExpectMessage(ui::Answer::OK);
        auto window = NewWindow();
        Submit(*window, QStringLiteral("admin"), QStringLiteral("admin"));
        // Read right after the submit, while it still describes the failed query.
        const QString description = MainConnection.ErrorDescription();
        // Name and password are right, so it is the failed query alone that keeps the user out.
        EXPECT_FALSE(window->signedIn());
        EXPECT_TRUE(window->isVisible());
        ASSERT_EQ(boxes->Messages().size(), 1u);
        EXPECT_FALSE(description.isEmpty());
        // The box must show the database's text, not the refusal for a wrong password, which would
        // send the user looking for a typing mistake.
        EXPECT_EQ(boxes->Messages().front().request.text, QStringLiteral("程序出错了，出错信息：\r\n") + description);
        EXPECT_EQ(boxes->Messages().front().request.icon, ui::Icon::Information);
        EXPECT_EQ(f.Count(QStringLiteral("系统日志")), 0);
        EXPECT_EQ(ReadFile(services::ConfigFilePath()), config);
        // The record must not be left half filled: the employee's number stays empty as well.
        EXPECT_TRUE(登录信息.员工.编号.isEmpty());
        EXPECT_TRUE(boxes->Clean());
    }
}

TEST_F(SignIn, LogTimeIsLocalServerTime)
{
    FOR_EACH_BACKEND(dialect)
    {
        // Kept so that the zone can be put back at the end; the environment belongs to the whole
        // test process.
        const QByteArray oldTz = qgetenv("TZ");
        // TZ sets the zone of this process, PGTZ that of the PostgreSQL session. The client
        // library reads PGTZ when it connects, so both are set before the database is opened.
        qputenv("TZ", "Asia/Shanghai");
        qputenv("PGTZ", "Asia/Shanghai");
        // Makes the C library take over the changed TZ.
        tzset();
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        ASSERT_EQ(local.tm_gmtoff, 8 * 3600); // the zone is in force, so UTC would be 8 hours off

        SignInDatabase f(dialect);
        ASSERT_TRUE(f.ok()) << f.error().toStdString();
        ASSERT_TRUE(f.OpenMainConnection());
        // The workstation's local time (of the zone set above), to the second.
        const auto localNow = [] {
            // Formatting cuts the time to whole seconds, so the lower bound is never later than
            // the real moment. Going through text also means that this time and the logged one are
            // parsed in the same way and can be compared directly.
            const std::time_t t = std::time(nullptr);
            std::tm l{};
            localtime_r(&t, &l);
            char text[32];
            std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &l);
            return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        };
        auto window = NewWindow();
        // Taken after the window was built, which keeps the allowed span down to the sign-in
        // itself.
        const QDateTime before = localNow();
        Submit(*window, QStringLiteral("admin"), QStringLiteral("admin"));
        const QDateTime after = localNow().addSecs(1); // the server rounds the fraction
        ASSERT_TRUE(window->signedIn());
        const QStringList times = f.Column(QStringLiteral("SELECT 时间 FROM 系统日志"));
        ASSERT_EQ(times.size(), 1);
        // The backends write times differently. The first 19 characters are date and time to the
        // second, and a T between them becomes a space: "2024-01-02T03:04:05.678" is read as
        // "2024-01-02 03:04:05".
        const QDateTime logged = QDateTime::fromString(times.first().left(19).replace(QLatin1Char('T'), QLatin1Char(' ')),
                                                       QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        ASSERT_TRUE(logged.isValid()) << times.first().toStdString();
        // The span is a few seconds wide, so a time logged in UTC, eight hours away, falls outside
        // it.
        EXPECT_TRUE(before <= logged && logged <= after)
            << times.first().toStdString() << " not from " << before.toString(Qt::ISODate).toStdString() << " to "
            << after.toString(Qt::ISODate).toStdString();

        // Closed here rather than in TearDown, so the session that began under the changed zone
        // ends before the zone is put back.
        MainConnection.Close();
        qunsetenv("PGTZ");
        // A null value means that TZ was not set at all. An empty but existing TZ is not null and
        // is restored as empty, because the two can mean different zones.
        if (oldTz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", oldTz);
        tzset();
    }
}

TEST_F(SignIn, FailedLogInsertWarnsAndSignInCompletes)
{
    FOR_EACH_BACKEND(dialect)
    {
        SignInDatabase f(dialect);
        ASSERT_TRUE(f.ok()) << f.error().toStdString();
        // Makes the log line fail while the queries of the sign-in itself still work.
        ASSERT_TRUE(f.Exec(QStringLiteral("DROP TABLE 系统日志")));
        ASSERT_TRUE(f.OpenMainConnection());
        auto boxes = startuptest::StrictBoxes();
        boxes->ExpectMessage(ui::Answer::OK);
        auto window = NewWindow();
        Submit(*window, QStringLiteral("admin"), QStringLiteral("admin"));
        // The log is secondary: the user is warned but gets in. A failed login-record query, by
        // contrast, keeps the window open.
        EXPECT_TRUE(window->signedIn());
        EXPECT_FALSE(window->isVisible());
        ASSERT_EQ(boxes->Messages().size(), 1u);
        const ui::MessageRequest &box = boxes->Messages().front().request;
        EXPECT_EQ(box.icon, ui::Icon::Warning);
        EXPECT_EQ(box.text, MainConnection.ErrorDescription()); // the driver's text alone
        // The text names the missing table, so the warning is about the log and not about some
        // other failure.
        EXPECT_TRUE(box.text.contains(QStringLiteral("系统日志"))) << box.text.toStdString();
        EXPECT_TRUE(boxes->Clean());
    }
}

// A failed log line inside the caller's transaction: the caller goes on and
// commits (on PostgreSQL the failed statement must not abort the transaction).
TEST_F(SignIn, FailedLogInsertLeavesTheTransactionUsable)
{
    FOR_EACH_BACKEND(dialect)
    {
        SignInDatabase f(dialect);
        ASSERT_TRUE(f.ok()) << f.error().toStdString();
        ASSERT_TRUE(f.Exec(QStringLiteral("DROP TABLE 系统日志")));
        ASSERT_TRUE(f.OpenMainConnection());
        auto boxes = startuptest::StrictBoxes();
        boxes->ExpectMessage(ui::Answer::OK);
        // The transaction belongs to the caller; the log line is written in the middle of it.
        ASSERT_TRUE(MainConnection.BeginTrans());
        ASSERT_TRUE(MainConnection.Execute(QStringLiteral("INSERT INTO 单位信息 (编号, 名称) VALUES ('1', '个')")));
        // The failure is returned and also shown in the one expected box.
        EXPECT_FALSE(WriteSystemLog(QStringLiteral("测试")));
        // PostgreSQL refuses further statements in a transaction after an error until it is rolled
        // back. That this insert works shows that the failed log line was kept apart from the
        // rest.
        EXPECT_TRUE(MainConnection.Execute(QStringLiteral("INSERT INTO 单位信息 (编号, 名称) VALUES ('2', '箱')")))
            << MainConnection.ErrorDescription().toStdString();
        EXPECT_TRUE(MainConnection.CommitTrans()) << MainConnection.ErrorDescription().toStdString();
        // Both rows must be there: the one from before the failure shows that the transaction was
        // not rolled back and begun anew.
        EXPECT_EQ(f.Column(QStringLiteral("SELECT 名称 FROM 单位信息 ORDER BY 编号")),
                  (QStringList{QStringLiteral("个"), QStringLiteral("箱")}));
        EXPECT_TRUE(boxes->Clean());
    }
}

TEST_F(SignIn, EnterSignsInFromThePasswordBoxOnly)
{
    SignInDatabase f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error().toStdString();
    ASSERT_TRUE(f.OpenMainConnection());
    auto boxes = startuptest::StrictBoxes();
    auto window = NewWindow();
    auto *name = Control<QLineEdit>(window.get(), "Edit_用户名");
    auto *password = Control<QLineEdit>(window.get(), "Edit_密码");
    name->setText(QStringLiteral("admin"));
    password->setText(QStringLiteral("admin"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    // Name and password are already filled in correctly, so a sign-in started from this box would
    // succeed and be noticed.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_FALSE(window->signedIn());
    EXPECT_TRUE(window->isVisible());

    // The same key in the password box signs in, with no click on the button.
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_TRUE(window->signedIn());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(f.Count(QStringLiteral("系统日志")), 1); // once, not once more by a default button
    EXPECT_TRUE(boxes->Messages().empty());
}

TEST_F(SignIn, RememberedUsers)
{
    SignInDatabase f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error().toStdString();
    ASSERT_TRUE(f.AddEmployee(startuptest::Person(QStringLiteral("1000002"), QStringLiteral("张三"), QStringLiteral("1"))));
    ASSERT_TRUE(f.OpenMainConnection());
    // The test needs a start without remembered users, so a config file left in the folder must
    // stop it here.
    ASSERT_FALSE(QFile::exists(services::ConfigFilePath()));
    auto boxes = startuptest::StrictBoxes();

    auto window = NewWindow();
    // Without a config file the window opens empty and shows no message about it.
    EXPECT_EQ(Control<QComboBox>(window.get(), "CB_登录记录")->count(), 0);
    EXPECT_TRUE(Control<QLineEdit>(window.get(), "Edit_用户名")->text().isEmpty());
    Submit(*window, QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_TRUE(window->signedIn());
    // The first sign-in creates the file and stores the name as it was typed.
    EXPECT_EQ(UserNamesInConfig(), QStringList{QStringLiteral("Name=admin")});

    // The next window is a new one, as at a new start, so what it knows about earlier users comes
    // from the file.
    window = NewWindow();
    Submit(*window, QStringLiteral("张三"), QStringLiteral("1"));
    window = NewWindow();
    Submit(*window, QStringLiteral("admin"), QStringLiteral("admin"));
    // A remembered user moves to the end.
    EXPECT_EQ(UserNamesInConfig(), (QStringList{QStringLiteral("Name=张三"), QStringLiteral("Name=admin")}));

    window = NewWindow();
    EXPECT_EQ(ComboItems(Control<QComboBox>(window.get(), "CB_登录记录")),
              (QStringList{QStringLiteral("张三"), QStringLiteral("admin")}));
    // The last name in the file is the latest user, and it is filled in.
    EXPECT_EQ(Control<QLineEdit>(window.get(), "Edit_用户名")->text(), QStringLiteral("admin"));
    // With the name already there, just the password is left to type, so the focus starts in that
    // box.
    EXPECT_EQ(window->focusWidget(), Control<QLineEdit>(window.get(), "Edit_密码"));
    EXPECT_TRUE(Control<QCheckBox>(window.get(), "选择框1")->isChecked());
    EXPECT_TRUE(boxes->Messages().empty());
}

TEST_F(SignIn, Gb2312ConfigKeepsChineseNames)
{
    SignInDatabase f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error().toStdString();
    ASSERT_TRUE(f.OpenMainConnection());
    // The name is written as GBK bytes to match the declared encoding; read as UTF-8 it would come
    // out garbled. The file also sets a column count and one of the four colours.
    ASSERT_TRUE(WriteFile(services::ConfigFilePath(),
                          "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Config>\r\n\t<User>\r\n\t\t<Name>"
                              + services::ToGbk(QStringLiteral("欧阳修")) + "</Name>\r\n\t</User>\r\n"
                              "\t<FixedCols>4</FixedCols>\r\n\t<Color><BackColorSel>65280</BackColorSel></Color>\r\n"
                              "</Config>\r\n"));
    // Both globals are cleared, so the values checked below must come from this file and not from
    // an earlier test.
    FrozenColumnsText.clear();
    ListColors = {0, 0, 0, 0};
    auto window = NewWindow();
    EXPECT_EQ(Control<QLineEdit>(window.get(), "Edit_用户名")->text(), QStringLiteral("欧阳修"));
    // Already loaded when the window opens, before anyone has signed in.
    EXPECT_EQ(FrozenColumnsText, QStringLiteral("4"));
    Submit(*window, QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_TRUE(window->signedIn());
    // The sign-in loads the list colours: the one set, the others' defaults.
    EXPECT_EQ(ListColors, (std::array<qint64, 4>{255, 16709118, 16772829, 65280}));
    // The sign-in has rewritten the file by now. The Chinese name must survive that, and the next
    // window must still read it.
    EXPECT_EQ(UserNamesInConfig(), (QStringList{QStringLiteral("Name=欧阳修"), QStringLiteral("Name=admin")}));
    window = NewWindow();
    EXPECT_EQ(ComboItems(Control<QComboBox>(window.get(), "CB_登录记录")),
              (QStringList{QStringLiteral("欧阳修"), QStringLiteral("admin")}));
}

TEST_F(SignIn, UserNameDropDown)
{
    // This test never submits, so a program folder is enough and no database is opened. It starts
    // without a config file, for the case with no names.
    startuptest::TempProgramFolder home;
    auto empty = NewWindow();
    auto *emptyName = Control<QLineEdit>(empty.get(), "Edit_用户名");
    QTest::mouseClick(emptyName, Qt::LeftButton);
    EXPECT_TRUE(emptyName->isVisible()); // no names: the click does nothing
    EXPECT_FALSE(Control<QComboBox>(empty.get(), "CB_登录记录")->isVisible());

    ASSERT_TRUE(WriteFile(services::ConfigFilePath(),
                          "<Config><User><Name>甲</Name><Name>乙</Name><Name>admin</Name></User></Config>"));
    auto window = NewWindow();
    auto *name = Control<QLineEdit>(window.get(), "Edit_用户名");
    auto *frame = Control<QFrame>(window.get(), "外形框1");
    auto *list = Control<QComboBox>(window.get(), "CB_登录记录");
    auto *password = Control<QLineEdit>(window.get(), "Edit_密码");
    // Stops here if a control is missing, as the lines below use the pointers.
    ASSERT_TRUE(name && frame && list && password);
    EXPECT_FALSE(list->isVisible());
    // The window opened with admin, the last name. 乙 is the middle one, so the index checked below
    // must come from the text in the box and not from the first, last or preset entry.
    name->setText(QStringLiteral("乙"));

    // The click swaps the controls: the combo appears in place of the name box and its frame.
    QTest::mouseClick(name, Qt::LeftButton);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(name->isVisible());
    EXPECT_FALSE(name->isEnabled());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(list->currentText(), QStringLiteral("乙"));

    // The click drops the list down. Its own list taking the focus does not
    // close the combo; the selection the click made does not either.
    ASSERT_TRUE(list->view()->isVisible());
    // These are the reasons with which the focus can leave while the user is still choosing. The
    // events are sent by hand because the real ones depend on the window system.
    for (const Qt::FocusReason reason : {Qt::PopupFocusReason, Qt::OtherFocusReason, Qt::ActiveWindowFocusReason}) {
        QFocusEvent toOwnList(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(list, &toOwnList);
        EXPECT_TRUE(list->isVisible()) << reason;
    }

    // Choosing from the list copies the name back.
    list->view()->setCurrentIndex(list->model()->index(0, 0));
    // Return picks the first row, 甲, which differs from the 乙 typed before, so the name checked
    // below can only come from the choice.
    QTest::keyClick(list->view(), Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(name->isVisible());
    EXPECT_TRUE(name->isEnabled());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(name->text(), QStringLiteral("甲"));
    // After the choice the user can go straight on with the password.
    EXPECT_EQ(window->focusWidget(), password);

    // Leaving the combo for another control copies the typed text back.
    QTest::mouseClick(name, Qt::LeftButton);
    ASSERT_TRUE(list->isVisible());
    // The popup is closed first, so what follows is about the combo itself losing the focus.
    list->hidePopup();
    // This name is not in the list: the combo takes free text, which must be copied back although
    // no item matches.
    list->setEditText(QStringLiteral("新用户"));
    // A Tab means that the user really moves on, unlike the three reasons above, so this event
    // closes the combo.
    QFocusEvent toOther(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(list, &toOther);
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(name->isVisible());
    EXPECT_EQ(name->text(), QStringLiteral("新用户"));
}

TEST_F(SignIn, BannerFromLoginDll)
{
    startuptest::TempProgramFolder home;
    auto plain = NewWindow();
    // Without Login.dll the window still opens, with the picture label left empty.
    const QPixmap none = Control<QLabel>(plain.get(), "图片框1")->pixmap();
    EXPECT_TRUE(none.isNull()); // without the file, no banner

    // The file the build installs beside the program.
    const QByteArray installed = ReadFile(QStringLiteral(VEDARUD_INSTALLED_LOGIN_PICTURE));
    // An empty result means that the file could not be read; the next check would then pass
    // without testing anything.
    ASSERT_FALSE(installed.isEmpty());
    EXPECT_FALSE(installed.startsWith("\x89PNG")); // scrambled, not the plain picture
    // Written after the first window was opened, so a new window is needed to load it.
    ASSERT_TRUE(WriteFile(home.file(QStringLiteral("Login.dll")), installed));
    auto window = NewWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("用户登录"));
    const QPixmap banner = Control<QLabel>(window.get(), "图片框1")->pixmap();
    ASSERT_FALSE(banner.isNull());
    // The right size shows that the scrambled file was turned back into the whole picture.
    EXPECT_EQ(banner.size(), QSize(400, 140));
}

// The sign-in deletes the commit tokens older than a week (a lost answer is
// looked up within seconds); newer ones stay. The embedded database keeps
// none.
TEST_F(SignIn, OldCommitTokensGoAtSignIn)
{
    FOR_EACH_BACKEND(dialect)
    {
        SignInDatabase f(dialect);
        ASSERT_TRUE(f.ok()) << f.error().toStdString();
        // One token is far older than a week. The other is six days old on PostgreSQL, just inside
        // the limit, so a limit set too short would delete it. The two databases write the current
        // time differently, hence the choice.
        ASSERT_TRUE(f.Exec(QStringLiteral("INSERT INTO 提交令牌 (令牌, 时间) VALUES ('old', '2000-01-01 00:00:00'), "
                                          "('new', ")
                           + (dialect == db::Dialect::SQLite ? QStringLiteral("datetime('now'))")
                                                             : QStringLiteral("now() - interval '6 days')"))));
        ASSERT_TRUE(f.OpenMainConnection());
        auto boxes = startuptest::StrictBoxes();
        auto window = NewWindow();
        Submit(*window, QStringLiteral("admin"), QStringLiteral("admin"));
        ASSERT_TRUE(window->signedIn());
        // Asks for the two tokens by name, so others the program may have stored do not disturb
        // the comparison. Sorting puts new before old.
        const QStringList kept = f.Column(QStringLiteral("SELECT 令牌 FROM 提交令牌 WHERE 令牌 IN ('old', 'new') ORDER BY 令牌"));
        // SQLite keeps both, because the clean-up does not apply there; PostgreSQL loses just the
        // old one.
        EXPECT_EQ(kept, dialect == db::Dialect::SQLite ? (QStringList{QStringLiteral("new"), QStringLiteral("old")})
                                                       : QStringList{QStringLiteral("new")});
        EXPECT_TRUE(boxes->Clean());
    }
}
