// The program's wait while a lost COMMIT answer is looked up: after a
// moment the window "正在确认…" shows, and its button "停止等待" gives up:
// the outcome stays unknown and the window goes.

#include "components/db/connection.h"
#include "shell/lostanswerwait.h"
#include "tests/support/pgrelay.h"
#include "tests/support/testdb.h"
#include "tests/support/text.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using testsupport::Q;

TEST(LostAnswerWait, TheWindowShowsAndItsButtonStopsTheWait)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    testsupport::TestDatabase t(db::Dialect::PostgreSQL);
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    testsupport::PgRelay relay(t.target());
    ASSERT_TRUE(relay.ok());
    db::Connection c;
    ASSERT_TRUE(c.OpenTarget(relay.Through(t.target())));
    ASSERT_TRUE(c.CommitTokens());

    InstallLostAnswerWait();
    const int limit = db::LostAnswerLimit();
    // The user clicks as soon as the window is there.
    QString title;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *window = w->objectName() == Q("LostAnswerWaitWindow") ? static_cast<LostAnswerWaitWindow *>(w) : nullptr;
            if (!window || !window->isVisible() || !title.isEmpty())
                continue;
            title = window->windowTitle();
            EXPECT_TRUE(window->isModal());
            window->findChild<QPushButton *>(Q("Button_停止等待"))->click();
        }
    });
    user.start(20);
    relay.CutNextCommit(testsupport::PgRelay::Cut::Unknown);
    ASSERT_TRUE(c.BeginTrans());
    ASSERT_TRUE(c.Execute(Q("INSERT INTO 系统日志 (操作事件, 时间) VALUES ('等', '2024-01-01')")));
    EXPECT_FALSE(c.CommitTrans());
    user.stop();
    db::SetLostAnswerWait({});
    EXPECT_EQ(db::LostAnswerLimit(), limit) << "the program's limit is kept";
    EXPECT_EQ(title, Q("正在确认…"));
    EXPECT_TRUE(c.LastOutcome().Unknown());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == Q("LostAnswerWaitWindow") && w->isVisible()) << "the window goes with the wait";
}
