// The program's wait while a lost COMMIT answer is looked up, against a
// server that vanished from the network (connections taken, never
// answered): within half a second the window "正在确认…" shows and names
// the action, and its button "停止等待" gives up at once: the outcome stays
// unknown and the window goes.

#include "components/db/connection.h"
#include "shell/lostanswerwait.h"
#include "tests/support/pgrelay.h"
#include "tests/support/testdb.h"
#include "tests/support/text.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using testsupport::Q;

TEST(LostAnswerWait, TheWindowNamesTheActionSoonAndItsButtonStopsTheWaitAtOnce)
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
    QString text;
    bool modal = false;
    QElapsedTimer sinceCommit;
    qint64 shownAfterMs = -1;
    qint64 clickedAtMs = -1;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *window = w->objectName() == Q("LostAnswerWaitWindow") ? static_cast<LostAnswerWaitWindow *>(w) : nullptr;
            if (!window || !window->isVisible() || !title.isEmpty())
                continue;
            shownAfterMs = sinceCommit.elapsed();
            title = window->windowTitle();
            text = window->Text();
            modal = window->isModal();
            clickedAtMs = sinceCommit.elapsed();
            window->findChild<QPushButton *>(Q("Button_停止等待"))->click();
        }
    });
    user.start(10);
    const db::NamedAction named(c, {db::WriteKind::DocumentSave, Q("RK001")});
    relay.CutNextCommit(testsupport::PgRelay::Cut::Unknown);
    relay.SwallowNew();
    ASSERT_TRUE(c.BeginTrans());
    ASSERT_TRUE(c.Execute(Q("INSERT INTO 系统日志 (操作事件, 时间) VALUES ('等', '2024-01-01')")));
    sinceCommit.start();
    const db::Outcome outcome = c.CommitTrans();
    const qint64 returnedAtMs = sinceCommit.elapsed();
    user.stop();
    db::SetLostAnswerWait({});
    EXPECT_EQ(db::LostAnswerLimit(), limit) << "the program's limit is kept";
    EXPECT_EQ(title, Q("正在确认…"));
    EXPECT_EQ(text, Q("正在确认单据RK001是否已保存…"));
    EXPECT_TRUE(modal);
    EXPECT_GE(shownAfterMs, 0) << "the window showed";
    EXPECT_LT(shownAfterMs, 500) << "shown within half a second of the lost answer";
    EXPECT_LT(returnedAtMs - clickedAtMs, 500) << "the button is answered at once";
    EXPECT_EQ(outcome.state(), db::Outcome::State::Unknown);
    ASSERT_TRUE(outcome.Action().has_value());
    EXPECT_EQ(outcome.Action()->subject, Q("RK001"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == Q("LostAnswerWaitWindow") && w->isVisible()) << "the window goes with the wait";
}
