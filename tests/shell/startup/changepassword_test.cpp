// The password change window.

#include "components/ui/windowregistry.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "shell/changepasswordwindow.h"
#include "shell/loginwindow.h"
#include "shell/startup.h"
#include "tests/shell/startup/startupfixture.h"
#include "tests/support/controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using startuptest::SignInDatabase;

namespace {

// Fixture for tests that share two globals with the program, MainConnection and 登录信息. A test opens
// the connection and calls SignInAsAdmin before it creates the window, because the window works on
// the user recorded there.
class ChangePassword : public ::testing::Test {
protected:
    // Runs after the test body has returned, also when an ASSERT ended it early, so the connection
    // never stays open for the next test.
    void TearDown() override { MainConnection.Close(); }

    // Signs admin in (as the login would leave 登录信息).
    void SignInAsAdmin(SignInDatabase &f)
    {
        // Starts from a fresh record, so nothing from an earlier test or backend pass survives.
        // The numbers of company and department stay at their defaults; these tests need only the
        // names.
        登录信息 = LoginRecord();
        // The number is looked up rather than written here, so it follows whatever row the fixture
        // created for admin.
        登录信息.员工.编号 = f.Column(QStringLiteral("SELECT 编号 FROM 员工信息 WHERE 名称 = 'admin'")).value(0);
        登录信息.员工.名称 = QStringLiteral("admin");
        登录信息.公司.名称 = QStringLiteral("总公司");
        登录信息.部门.名称 = QStringLiteral("综合部");
    }

    // Reads the stored digest of admin's password. Tests take it before and after a refused
    // change: equal values show that nothing was written.
    QString StoredDigest(SignInDatabase &f)
    {
        return f.Column(QStringLiteral("SELECT 密码 FROM 员工信息 WHERE 名称 = 'admin'")).value(0);
    }

    // Asks the program's own sign-in check instead of comparing digests, so a change counts as
    // good when the user could really sign in with it.
    bool PasswordWorks(const QString &password)
    {
        // VerifyLogin works on a copy, so the caller's string stays as it was.
        QString text = password;
        return VerifyLogin(QStringLiteral("admin"), text, nullptr, false);
    }

    // Plays the user: sets the three boxes, then clicks. The click comes last because its handler
    // reads the boxes. Controls are found by object name, so renaming one in the window means
    // renaming it here too.
    void Fill(QWidget *window, const QString &old, const QString &fresh, const QString &confirmation)
    {
        window->findChild<QLineEdit *>(QStringLiteral("Edit_原密码"))->setText(old);
        window->findChild<QLineEdit *>(QStringLiteral("Edit_新密码"))->setText(fresh);
        window->findChild<QLineEdit *>(QStringLiteral("Edit_确认密码"))->setText(confirmation);
        testsupport::Click(window, "Button_确定");
    }
};

} // namespace

TEST_F(ChangePassword, Refusals)
{
    SignInDatabase f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error().toStdString();
    ASSERT_TRUE(f.OpenMainConnection());
    SignInAsAdmin(f);
    const QString before = StoredDigest(f);

    // The first two rows have the right old password but two different new ones; an empty
    // confirmation counts as different. The last two agree on the new password but give a wrong or
    // empty old one. No row makes both mistakes, so the order of the two checks is not tested.
    const struct {
        const char *old, *fresh, *confirmation, *message;
    } cases[] = {
        {"admin", "new1", "new2", "新密码两次输入不一致，请重新输入！"},
        {"admin", "new1", "", "新密码两次输入不一致，请重新输入！"},
        {"wrong", "new1", "new1", "修改失败，原密码不正确！"},
        {"", "new1", "new1", "修改失败，原密码不正确！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // Message expectations are set up before the click, since the box is answered while the
        // click is still running. Each row gets its own boxes and window, so no message or typed
        // text carries over.
        auto boxes = startuptest::StrictBoxes();
        boxes->ExpectMessage(QString::fromUtf8(c.message), ui::Answer::OK);
        ChangePasswordWindow window;
        window.show();
        Fill(&window, QString::fromUtf8(c.old), QString::fromUtf8(c.fresh), QString::fromUtf8(c.confirmation));
        EXPECT_TRUE(boxes->Clean());
        ASSERT_EQ(boxes->Messages().size(), 1u);
        EXPECT_EQ(boxes->Messages().front().request.icon, ui::Icon::Information);
        // A refusal leaves the window open for another try.
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(StoredDigest(f), before);
    }
    // Counted once after the loop: a log line written by any of the four refusals would still be
    // there.
    EXPECT_EQ(f.Count(QStringLiteral("系统日志")), 0);
}

TEST_F(ChangePassword, ChangesThroughTheRegistry)
{
    FOR_EACH_BACKEND(dialect)
    {
        // A new database for each backend, so the second pass again starts with the password
        // admin.
        SignInDatabase f(dialect);
        ASSERT_TRUE(f.ok()) << f.error().toStdString();
        ASSERT_TRUE(f.OpenMainConnection());
        SignInAsAdmin(f);
        // OpenWindow finds the window by its name, so the names must be registered first.
        RegisterCoreWindows();

        auto boxes = startuptest::StrictBoxes();
        boxes->ExpectMessage(QStringLiteral("修改成功，请牢记新密码！"), ui::Answer::OK);
        const ui::OpenResult opened =
            ui::OpenWindow(QStringLiteral("ChangePasswordWindow"), ui::OpenMode::Modeless);
        ASSERT_TRUE(opened.available());
        // The pointer turns null if closing deletes the window, which the check after the click
        // relies on.
        QPointer<QWidget> window = opened.window;
        EXPECT_EQ(window->windowTitle(), QStringLiteral("修改登录密码"));
        // The name comes from 登录信息, as filled by SignInAsAdmin.
        EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("Label_提示"))->text(),
                  QStringLiteral("操作员：admin"));
        for (const char *box : {"Edit_原密码", "Edit_新密码", "Edit_确认密码"})
            EXPECT_EQ(window->findChild<QLineEdit *>(QString::fromUtf8(box))->echoMode(), QLineEdit::Password) << box;

        // The apostrophe would end an SQL literal if it were not quoted, and the Chinese
        // characters must be turned into the same bytes when saving and when signing in.
        Fill(window, QStringLiteral("admin"), QStringLiteral("新'密码"), QStringLiteral("新'密码"));
        EXPECT_TRUE(boxes->Clean());
        // Closing may delete the window or just hide it; either one passes.
        EXPECT_TRUE(!window || !window->isVisible()); // closed
        // Both checks are needed: the new password must work and the old one must have stopped
        // working.
        EXPECT_TRUE(PasswordWorks(QStringLiteral("新'密码")));
        EXPECT_FALSE(PasswordWorks(QStringLiteral("admin")));
        // Comparing with a list of one entry also proves that the change was logged exactly once.
        EXPECT_EQ(f.Column(QStringLiteral("SELECT 操作员 || '/' || 操作事件 FROM 系统日志")),
                  QStringList{QStringLiteral("admin/修改登录密码")});
        // Drops this pass's window before the next pass opens the same name on another database.
        ui::UnloadWindow(QStringLiteral("ChangePasswordWindow"));
    }
}

TEST_F(ChangePassword, EmptyNewPasswordIsAccepted)
{
    SignInDatabase f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error().toStdString();
    ASSERT_TRUE(f.OpenMainConnection());
    SignInAsAdmin(f);
    auto boxes = startuptest::StrictBoxes();
    boxes->ExpectMessage(QStringLiteral("修改成功，请牢记新密码！"), ui::Answer::OK);
    ChangePasswordWindow window;
    window.show();
    // The two new boxes are both empty and therefore equal, so the comparison of the two lets them
    // through.
    Fill(&window, QStringLiteral("admin"), QString(), QString());
    EXPECT_TRUE(boxes->Clean());
    // This is the MD5 of zero bytes: an empty password is hashed like any other and not stored as
    // empty text.
    EXPECT_EQ(StoredDigest(f), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_TRUE(PasswordWorks(QString()));
}

// A refused UPDATE must say so, not pass silently.
TEST_F(ChangePassword, FailedUpdateShowsTheDatabaseText)
{
    FOR_EACH_BACKEND(dialect)
    {
        SignInDatabase f(dialect);
        ASSERT_TRUE(f.ok()) << f.error().toStdString();
        // Both branches make an UPDATE of 员工信息 fail with the same text, while reading still works.
        // So the old password is accepted and the failure comes at the moment of saving.
        if (dialect == db::Dialect::SQLite) {
            ASSERT_TRUE(f.Exec(QStringLiteral("CREATE TRIGGER 禁止改密码 BEFORE UPDATE ON 员工信息 "
                                              "BEGIN SELECT RAISE(ABORT, '密码暂不可修改'); END")));
        } else {
            // A PostgreSQL trigger calls a function, which has to exist before the trigger can
            // name it.
            ASSERT_TRUE(f.Exec(QStringLiteral("CREATE FUNCTION 禁止改密码() RETURNS trigger AS $$ BEGIN "
                                              "RAISE EXCEPTION '密码暂不可修改'; END $$ LANGUAGE plpgsql")));
            ASSERT_TRUE(f.Exec(QStringLiteral("CREATE TRIGGER 禁止改密码 BEFORE UPDATE ON 员工信息 "
                                              "FOR EACH ROW EXECUTE FUNCTION 禁止改密码()")));
        }
        ASSERT_TRUE(f.OpenMainConnection());
        SignInAsAdmin(f);
        const QString before = StoredDigest(f);

        auto boxes = startuptest::StrictBoxes();
        // No text is given here because the wording around the trigger's message depends on the
        // driver. The parts that must be there are checked below.
        boxes->ExpectMessage(ui::Answer::OK);
        ChangePasswordWindow window;
        window.show();
        Fill(&window, QStringLiteral("admin"), QStringLiteral("x"), QStringLiteral("x"));
        ASSERT_EQ(boxes->Messages().size(), 1u);
        const QString text = boxes->Messages().front().request.text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("程序出错了，出错信息：\r\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("密码暂不可修改"))) << text.toStdString();
        EXPECT_EQ(boxes->Messages().front().request.icon, ui::Icon::Information);
        EXPECT_TRUE(boxes->Clean());
        // A failed save is treated like a refusal: the window stays open, the old digest remains
        // and no log line claims a change.
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(StoredDigest(f), before);
        EXPECT_EQ(f.Count(QStringLiteral("系统日志")), 0);
    }
}
