// An exception escaping an event handler: the crash message, the program
// goes on, and the half-done transaction of the failed handler is gone.

#include "services/dataaccess.h"
#include "shell/startup.h"
#include "tests/shell/startup/startupfixture.h"

#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <gtest/gtest.h>

namespace {

// Throws from its event handler: the exception the test hands it.
class Thrower : public QObject {
public:
    // Called for a QEvent::User. When empty, the event is counted and handled normally.
    std::function<void()> raise;
    // Raised before the throw, so a delivery that ends in an exception counts too.
    int delivered = 0;

protected:
    // Other events go on to QObject, which needs them for its own work, such as calls queued to
    // this object.
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++delivered;
        if (raise)
            raise();
        return true;
    }
};

} // namespace

TEST(CrashHandler, MessageText)
{
    // The second number follows the text without a separator, so "No such file" and 13 end up as
    // "No such file13".
    EXPECT_EQ(CrashMessageText(2, QStringLiteral("打开文件: No such file"), 13),
              QStringLiteral("抱歉,程序崩溃了。出错代码:2\r\n\r\n打开文件: No such file13"));
}

TEST(CrashHandler, ExceptionInAHandlerIsReportedAndTheLoopGoesOn)
{
    FOR_EACH_BACKEND(dialect)
    {
        startuptest::SignInDatabase f(dialect);
        ASSERT_TRUE(f.ok()) << f.error().toStdString();
        ASSERT_TRUE(f.OpenMainConnection());
        InstallCrashHandler();

        // Its code, 13, is the number expected at the end of the message. The raise function holds
        // a reference to this object, so it must live until the loop has ended.
        const std::system_error failure(std::error_code(13, std::generic_category()), "写入失败");
        Thrower thrower;
        thrower.raise = [&failure] {
            // A handler that began a save and then failed.
            ASSERT_TRUE(MainConnection.BeginTrans());
            ASSERT_TRUE(MainConnection.Execute(
                QStringLiteral("INSERT INTO 单位信息 (编号, 名称) VALUES ('1', '半截')")));
            // Set directly before the throw, because the database calls above may change errno. It
            // becomes the 2 after 出错代码.
            errno = 2;
            throw failure;
        };

        auto boxes = startuptest::StrictBoxes();
        boxes->ExpectMessage(ui::Answer::OK);
        QEventLoop loop;
        // postEvent takes ownership of the event, hence the new.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        // Delivered after the failed one: the loop went on.
        QTimer::singleShot(0, &thrower, [&] {
            // Without this the second event would throw as well. The exit is queued after that
            // event, so the loop ends once it has been delivered.
            thrower.raise = nullptr;
            QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
            QTimer::singleShot(0, &loop, [&loop] { loop.exit(0); });
        });
        // Ends a stuck loop after ten seconds with 1, so the test fails instead of hanging.
        QTimer::singleShot(10000, &loop, [&loop] { loop.exit(1); });
        EXPECT_EQ(loop.exec(), 0);

        EXPECT_EQ(thrower.delivered, 2);
        ASSERT_EQ(boxes->Messages().size(), 1u);
        const ui::MessageRequest &box = boxes->Messages().front().request;
        // Uses what() because the standard library decides how it joins the text with the
        // description of the code.
        EXPECT_EQ(box.text, QStringLiteral("抱歉,程序崩溃了。出错代码:2\r\n\r\n")
                                + QString::fromUtf8(failure.what()) + QStringLiteral("13"));
        EXPECT_EQ(box.title, QStringLiteral("出错提示"));
        EXPECT_EQ(box.icon, ui::Icon::Warning);
        EXPECT_TRUE(boxes->Clean());

        // The next action's commit must not store the failed handler's row.
        EXPECT_FALSE(MainConnection.InTransaction());
        // The row 半截 was inserted but never committed; a count of zero shows that it was rolled
        // back.
        EXPECT_EQ(f.Count(QStringLiteral("单位信息")), 0);
        EXPECT_TRUE(MainConnection.Execute(QStringLiteral("INSERT INTO 单位信息 (编号, 名称) VALUES ('2', '整')")));
        EXPECT_EQ(f.Column(QStringLiteral("SELECT 名称 FROM 单位信息")), QStringList{QStringLiteral("整")});
    }
}

TEST(CrashHandler, OtherExceptionsHaveErrorNumberZero)
{
    InstallCrashHandler();
    Thrower thrower;
    // A runtime_error carries no error code, so the last number is 0. Clearing errno keeps a
    // leftover value out of the first one.
    thrower.raise = [] {
        errno = 0;
        throw std::runtime_error("bad value");
    };
    auto boxes = startuptest::StrictBoxes();
    boxes->ExpectMessage(QStringLiteral("抱歉,程序崩溃了。出错代码:0\r\n\r\nbad value0"), ui::Answer::OK);
    QEvent event(QEvent::User);
    // Thrower returns true when it finishes, so false shows that the exception was caught on the
    // way and the event counted as not handled. sendEvent does not take ownership, so the event
    // can live on the stack.
    EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &event));
    EXPECT_TRUE(boxes->Clean());
}
