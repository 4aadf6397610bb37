// The update window driven by its controls as a user drives it: the check's
// pages, a run that brings every file, runs that fail, closing during a run,
// a second opening, and the road from the warehouse main window's button.

#include "components/base/programfolder.h"
#include "components/ui/process.h"
#include "components/ui/windowregistry.h"
#include "maintenance/updatewindow.h"
#include "services/xmlsettings.h"
#include "shell/startup.h"
#include "shell/warehousemainwindow.h"
#include "tests/maintenance/update/testhttpserver.h"
#include "tests/maintenance/update/updatetest.h"
#include "tests/shell/warehousemain/warehousetest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using updatetest::Md5;
using updatetest::Payload;
using updatetest::ReadAll;
using updatetest::Route;
using updatetest::ScopedUpdateFolders;
using updatetest::TestHttpServer;
using updatetest::WriteFile;

namespace {

const QString kTitle = QStringLiteral("Quorvel仓库管理系统");
const QString kUpToDate = QStringLiteral(
    "    当前系统中的“Quorvel仓库管理系统”产品已经是最新的，感谢您对我们的支持！\r\n\r\n点击“完成”退出本更新程序。");
const QString kNoList = QStringLiteral(
    "    无法获取更新信息,请确认你的电脑是否已联接网络,或联系销售人员！\r\n\r\n点击“完成”退出本更新程序。");
const QString kRunFailed = QStringLiteral(
    "    更新未完成：有文件下载失败或校验不符，程序文件未作任何改动。\r\n\r\n点击“完成”退出本更新程序。");

// Waits for `condition`, letting the event loop run; the ceiling is only a
// safety net for a condition that never comes.
bool WaitFor(const std::function<bool()> &condition, int ms = 120000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

template <typename T>
T *Child(QWidget *window, const char *name)
{
    return window ? window->findChild<T *>(QString::fromUtf8(name)) : nullptr;
}

int Page(QWidget *w)
{
    return Child<QStackedWidget>(w, "选择夹1")->currentIndex();
}
QString Heading(QWidget *w)
{
    return Child<QLabel>(w, "标签1")->text();
}
QString Message(QWidget *w)
{
    return Child<QLabel>(w, "标签5")->text();
}
// Clicks a button the current page shows.
bool Click(QWidget *w, const char *name)
{
    QPushButton *b = Child<QPushButton>(w, name);
    if (!b || !b->isVisibleTo(w) || !b->isEnabled())
        return false;
    b->click();
    return true;
}
QStringList Column(QWidget *w, int column)
{
    QStringList texts;
    auto *list = Child<QTreeWidget>(w, "超级列表框1");
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}
// Lets a closed window be deleted.
void Settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class UpdateWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ok());
        RegisterUpdateWindows();
        ui::SetModalStyle(ui::ModalStyle::NonBlocking);
    }
    void TearDown() override
    {
        ui::UnloadWindow(QStringLiteral("OnlineUpdateWindow"));
        Settle();
    }

    // Serves a file under the base "/p/" and returns its entry.
    UpdateFileEntry Serve(const char *url, const char *name, const QByteArray &content, const char *flag = "0",
                          Route route = Route())
    {
        UpdateFileEntry e{QString::fromUtf8(name), QString::fromUtf8(url), Md5(content), QString::fromUtf8(flag),
                          QStringLiteral("3.2")};
        if (route.body.isEmpty())
            route.body = content;
        server.SetRoute(UpdateFileUrl(QStringLiteral("/p/"), e).toUtf8(), route);
        return e;
    }
    void ServeList(const std::vector<UpdateFileEntry> &files)
    {
        Route r;
        r.body = updatetest::ListXml(QStringLiteral("3.2,3.1"), files);
        server.SetRoute("/p/UpdateList.xml", r);
    }
    OnlineUpdateWindow *Open(const QString &primary = QString())
    {
        OpenUpdateWindow(kTitle, QString(), primary.isNull() ? server.Url("/p") : primary, QString());
        return qobject_cast<OnlineUpdateWindow *>(ui::LoadedWindow(QStringLiteral("OnlineUpdateWindow")));
    }
    // 下一步, then the page the check ends on.
    int Check(OnlineUpdateWindow *w)
    {
        EXPECT_TRUE(Click(w, "按钮1"));
        EXPECT_TRUE(WaitFor([&] { return Page(w) != 1; }));
        return Page(w);
    }
    // 更新, then wait for the finish page.
    void RunAll(OnlineUpdateWindow *w)
    {
        ASSERT_TRUE(Click(w, "按钮5"));
        ASSERT_TRUE(WaitFor([&] { return Page(w) == 3; }));
    }
    QStringList Staged() const
    {
        QStringList found;
        for (const QString &f : folders.Contents())
            if (f.endsWith(QLatin1String(".Uptemp")))
                found << f;
        return found;
    }
    QString ProgramFile(const QString &name) const { return folders.program() + QLatin1Char('/') + name; }
    // Whether the client hung up on the last answer to `path` before its body ended.
    bool HungUp(const QByteArray &path) const
    {
        const auto requests = server.RequestsFor(path);
        return !requests.empty() && requests.back().clientHungUp;
    }

    TestHttpServer server;
    ScopedUpdateFolders folders;
};

TEST_F(UpdateWindow, AllFilesArriveAndWaitForTheScript)
{
    ASSERT_TRUE(WriteFile(ProgramFile("a.dll"), "old a"));
    Route slow;
    slow.delayMs = 5;
    slow.blockSize = 2000;
    const QByteArray bigContent = Payload(60000, 7);
    ServeList({Serve("\\", "a.dll", "new a", "1"), Serve("\\Reports\\", "mx.grf", bigContent, "0", slow)});

    QPointer<OnlineUpdateWindow> w = Open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isModal());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("在线升级程序"));
    EXPECT_EQ(Page(w), 0);
    EXPECT_EQ(Heading(w), QStringLiteral("欢迎使用 Quorvel仓库管理系统 更新"));
    EXPECT_TRUE(Child<QLabel>(w, "Label_欢迎")->text().startsWith(
        QStringLiteral("此更新程序将安装或更新 Quorvel仓库管理系统 组件到您的计算机。")));
    EXPECT_FALSE(Child<QPushButton>(w, "按钮5")->isVisibleTo(w)) << "a page shows only its own buttons";

    ASSERT_EQ(Check(w), 2);
    EXPECT_EQ(Heading(w), QStringLiteral("可更新文件列表"));
    EXPECT_EQ(Column(w, 0), (QStringList{"a.dll", "mx.grf"}));
    EXPECT_EQ(Column(w, 1), (QStringList{"\\", "\\Reports\\"}));
    EXPECT_EQ(Child<QTreeWidget>(w, "超级列表框1")->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 1);

    RunAll(w);
    EXPECT_EQ(Column(w, 2), (QStringList{"成功", "成功"}));
    EXPECT_EQ(Heading(w), QStringLiteral("更新完毕"));
    EXPECT_EQ(Message(w), kUpToDate);
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("在线升级程序 下载速度:")));
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("KB/s")));
    EXPECT_EQ(Child<QProgressBar>(w, "下载进度")->value(), 100);
    EXPECT_TRUE(Child<QWidget>(w, "选择框1")->isVisibleTo(w));
    // Nothing is replaced while the program runs.
    EXPECT_EQ(ReadAll(ProgramFile("a.dll")), "old a");
    EXPECT_FALSE(QFile::exists(ProgramFile("Reports/mx.grf")));
    EXPECT_EQ(ReadAll(ProgramFile("a.dll.Uptemp")), "new a");
    ASSERT_EQ(PendingReplacements.size(), 2u);

    ui::ProcessRecorder starts;
    ASSERT_TRUE(Click(w, "按钮4"));
    ASSERT_EQ(starts.Starts().size(), 1u);
    const ui::ProgramStart start = starts.Starts()[0];
    EXPECT_EQ(start.program, QStringLiteral("/bin/sh"));
    ASSERT_EQ(start.arguments.size(), 2);
    EXPECT_EQ(start.arguments[1], QString::number(QCoreApplication::applicationPid()));
    EXPECT_TRUE(ProgramEnded());
    EXPECT_EQ(ProgramExitCode(), 0);
    Settle();
    EXPECT_FALSE(w) << "完成 closes the window";
    EXPECT_EQ(Staged().size(), 2) << "the staged files now belong to the script";

    // The script, once the program has gone, swaps both files in.
    EXPECT_EQ(QProcess::execute(QStringLiteral("/bin/sh"), {start.arguments[0], QString()}), 0);
    EXPECT_EQ(ReadAll(ProgramFile("a.dll")), "new a");
    EXPECT_EQ(ReadAll(ProgramFile("Reports/mx.grf")), bigContent);
    EXPECT_TRUE(Staged().isEmpty());
}

TEST_F(UpdateWindow, NoScriptNoEnd)
{
    // When the replacement script cannot be started, nothing would swap the
    // files in: the program goes on, the staged files go, the page says so.
    ASSERT_TRUE(WriteFile(ProgramFile("a.dll"), "old a"));
    ServeList({Serve("\\", "a.dll", "new a")});
    QPointer<OnlineUpdateWindow> w = Open();
    ASSERT_EQ(Check(w), 2);
    RunAll(w);
    ASSERT_EQ(Staged().size(), 1);
    ui::ProcessRecorder refusing(false);
    const bool endedBefore = ProgramEnded(); // another test of this process may have ended it
    ASSERT_TRUE(Click(w, "按钮4"));
    Settle();
    ASSERT_TRUE(w);
    EXPECT_EQ(refusing.Starts().size(), 1u);
    EXPECT_EQ(ProgramEnded(), endedBefore);
    EXPECT_EQ(Heading(w), QStringLiteral("更新失败"));
    EXPECT_EQ(Message(w), kRunFailed);
    EXPECT_TRUE(Staged().isEmpty());
    EXPECT_TRUE(folders.TemporaryFiles().isEmpty()) << "no script left behind";
    EXPECT_EQ(ReadAll(ProgramFile("a.dll")), "old a");
}

TEST_F(UpdateWindow, AFailedFileLeavesTheInstallUnchanged)
{
    struct Case {
        const char *name;
        int status;
        bool wrongContent;
    } cases[] = {{"wrong MD5", 200, true}, {"404", 404, false}, {"500", 500, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFile(ProgramFile("a.dll"), "old a"));
        ASSERT_TRUE(WriteFile(ProgramFile("b.dll"), "old b"));
        Route bad;
        bad.status = c.status;
        bad.body = c.wrongContent ? QByteArray("tampered b") : QByteArray();
        ServeList({Serve("\\", "a.dll", "new a"), Serve("\\", "b.dll", "new b", "0", bad),
                   Serve("\\", "c.dll", "new c")});

        QPointer<OnlineUpdateWindow> w = Open();
        ASSERT_EQ(Check(w), 2);
        RunAll(w);
        EXPECT_EQ(Column(w, 2), (QStringList{"成功", "失败", "成功"})) << "the run goes on after a failure";
        EXPECT_EQ(Heading(w), QStringLiteral("更新失败"));
        EXPECT_EQ(Message(w), kRunFailed);
        EXPECT_TRUE(Staged().isEmpty()) << Staged().join(' ').toStdString();
        EXPECT_TRUE(PendingReplacements.empty());

        ui::ProcessRecorder starts;
        const bool endedBefore = ProgramEnded(); // another test of this process may have ended it
        ASSERT_TRUE(Click(w, "按钮4"));
        Settle();
        EXPECT_FALSE(w);
        EXPECT_TRUE(starts.Starts().empty()) << "no script";
        EXPECT_EQ(ProgramEnded(), endedBefore) << "the program goes on";
        EXPECT_EQ(ReadAll(ProgramFile("a.dll")), "old a");
        EXPECT_EQ(ReadAll(ProgramFile("b.dll")), "old b");
        EXPECT_FALSE(QFile::exists(ProgramFile("c.dll")));
    }
}

TEST_F(UpdateWindow, ABrokenTransferResumes)
{
    // Every answer from the first byte breaks off after 25,000 bytes, however
    // often the file is asked for from its start; the rest comes whole.
    const QByteArray content = Payload(80000, 3);
    Route dropping;
    dropping.dropAfter = 25000;
    dropping.dropTimes = -1;
    ServeList({Serve("\\", "a.dll", content, "0", dropping)});
    QPointer<OnlineUpdateWindow> w = Open();
    ASSERT_EQ(Check(w), 2);
    RunAll(w);
    EXPECT_EQ(Column(w, 2), QStringList{"成功"});
    EXPECT_EQ(ReadAll(ProgramFile("a.dll.Uptemp")), content) << "the first 25,000 bytes and the rest, once each";
    // The network layer may send a request once more on its own; whatever it
    // sent, the file was asked for from its start and then, resumed, from
    // the first byte it did not have - never from anywhere else.
    const auto requests = server.RequestsFor("/p/a.dll");
    ASSERT_GE(requests.size(), 2u);
    EXPECT_FALSE(requests.front().headers.contains("range"));
    EXPECT_EQ(requests.back().headers.value("range"), "bytes=25000-");
    for (const updatetest::Request &r : requests)
        EXPECT_TRUE(!r.headers.contains("range") || r.headers.value("range") == "bytes=25000-")
            << r.headers.value("range").constData();
}

TEST_F(UpdateWindow, CheckEndsOnTheRightPage)
{
    // No list on the server.
    QPointer<OnlineUpdateWindow> w = Open();
    ASSERT_EQ(Check(w), 3);
    EXPECT_EQ(Heading(w), QStringLiteral("获取更新信息失败.."));
    EXPECT_EQ(Message(w), kNoList);
    EXPECT_FALSE(Child<QWidget>(w, "图片框3")->isVisible());
    ASSERT_TRUE(Click(w, "按钮4"));
    Settle();
    EXPECT_FALSE(w);

    // No server configured.
    const size_t asked = server.Requests().size();
    w = Open(QStringLiteral(""));
    ASSERT_EQ(Check(w), 3);
    EXPECT_EQ(Message(w), kNoList);
    EXPECT_EQ(server.Requests().size(), asked);
    w->close();
    Settle();

    // Everything is current: "ver.up" takes the list's first version.
    ASSERT_TRUE(WriteFile(ProgramFile("a.dll"), "same"));
    ServeList({Serve("\\", "a.dll", "same")});
    w = Open();
    ASSERT_EQ(Check(w), 3);
    EXPECT_EQ(Heading(w), QStringLiteral("更新完毕"));
    EXPECT_EQ(Message(w), kUpToDate);
    EXPECT_EQ(ReadAll(ProgramFile("ver.up")), "3.2");
}

TEST_F(UpdateWindow, ClosingDuringARunStopsAtOnceAndLeavesNothing)
{
    Route slow;
    slow.delayMs = 30;
    slow.blockSize = 2000;
    ServeList({Serve("\\", "a.dll", "new a"), Serve("\\", "big.dll", Payload(600000, 5), "0", slow)});
    QPointer<OnlineUpdateWindow> w = Open();
    ASSERT_EQ(Check(w), 2);
    ASSERT_TRUE(Click(w, "按钮5"));
    ASSERT_TRUE(WaitFor([&] { return Child<QProgressBar>(w, "下载进度")->value() > 0 && Column(w, 2)[0] == "成功"; }));
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(ProgramFile("big.dll.Uptemp")); }));

    w->close();
    Settle();
    EXPECT_FALSE(w);
    // The transfer is aborted, not finished: the client hangs up on the server
    // in the middle of the body.
    ASSERT_TRUE(WaitFor([&] {
        const updatetest::Request r = server.RequestsFor("/p/big.dll").back();
        return r.clientHungUp || r.bodySent == r.bodySize;
    }));
    EXPECT_TRUE(HungUp("/p/big.dll"));
    EXPECT_LT(server.RequestsFor("/p/big.dll").back().bodySent, 600000);
    EXPECT_TRUE(UpdateThreadDone);
    EXPECT_TRUE(Staged().isEmpty()) << Staged().join(' ').toStdString();
    EXPECT_TRUE(PendingReplacements.empty());

    // A second opening runs normally: the stop of the first does not carry over.
    ServeList({Serve("\\", "a.dll", "new a"), Serve("\\", "big.dll", Payload(600000, 5))});
    w = Open();
    ASSERT_EQ(Check(w), 2);
    RunAll(w);
    EXPECT_EQ(Column(w, 2), (QStringList{"成功", "成功"}));
    // Closing without 完成 removes what the run staged.
    w->close();
    Settle();
    EXPECT_TRUE(Staged().isEmpty());
}

TEST_F(UpdateWindow, AStalledListServer)
{
    Route stalled;
    stalled.body = updatetest::ListXml(QStringLiteral("3.2"), {});
    stalled.stallAfter = 10;
    server.SetRoute("/p/UpdateList.xml", stalled);

    // With a short stall limit the check gives up and says so.
    QPointer<OnlineUpdateWindow> w = Open();
    w->SetStallTimeout(300);
    ASSERT_EQ(Check(w), 3);
    EXPECT_EQ(Heading(w), QStringLiteral("获取更新信息失败.."));
    w->close();
    Settle();

    // Closing while the check waits stops it at once.
    w = Open();
    ASSERT_TRUE(Click(w, "按钮1"));
    ASSERT_TRUE(WaitFor([&] { return server.RequestsFor("/p/UpdateList.xml").size() == 2; }));
    EXPECT_EQ(Page(w), 1);
    w->close();
    Settle();
    EXPECT_FALSE(w);
    // The window waited for its worker, which gave up the stalled list (the
    // stall limit of this window, 30 s, is longer than the window waits).
    ASSERT_TRUE(WaitFor(
        [&] { return server.RequestsFor("/p/UpdateList.xml").size() == 2 && HungUp("/p/UpdateList.xml"); }));
    EXPECT_TRUE(UpdateThreadDone);
    EXPECT_TRUE(folders.TemporaryFiles().isEmpty()) << "the list file is removed";
}

// The road a user takes: the warehouse main window's 在线升级 button, the
// hosts of "config.dat", the check, the run, 完成 and the script.
TEST(UpdateRoad, FromTheWarehouseMainWindow)
{
    warehousetest::Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    TestHttpServer server;
    ASSERT_TRUE(server.ok());
    RegisterUpdateWindows();
    const QString program = base::ProgramFolder();
    ASSERT_TRUE(WriteFile(program + "/mx.grf", "old report"));
    WriteXmlSetting(services::ConfigFilePath(), QStringLiteral("Config"), QStringLiteral("UpdateHost"),
                    QStringLiteral("http://127.0.0.1:1"));
    WriteXmlSetting(services::ConfigFilePath(), QStringLiteral("Config"), QStringLiteral("UpdateHost2"), server.Url());
    const UpdateFileEntry e{QStringLiteral("mx.grf"), QStringLiteral("\\"), Md5("new report"), QStringLiteral("0"),
                            QStringLiteral("3.2")};
    Route list;
    list.body = updatetest::ListXml(QStringLiteral("3.2"), {e});
    server.SetRoute("/update/qvzt/UpdateList.xml", list);
    Route file;
    file.body = "new report";
    server.SetRoute("/update/qvzt/mx.grf", file);

    WarehouseMainWindow main;
    QAbstractButton *button = main.findChild<QAbstractButton *>(QStringLiteral("超级按钮45"));
    ASSERT_TRUE(button);
    button->click();
    QPointer<QWidget> w = ui::LoadedWindow(QStringLiteral("OnlineUpdateWindow"));
    ASSERT_TRUE(w);
    ASSERT_TRUE(Click(w, "按钮1"));
    ASSERT_TRUE(WaitFor([&] { return Page(w) == 2; }));
    ASSERT_TRUE(Click(w, "按钮5"));
    ASSERT_TRUE(WaitFor([&] { return Page(w) == 3; }));
    EXPECT_EQ(Column(w, 2), QStringList{"成功"});

    ui::ProcessRecorder starts;
    ASSERT_TRUE(Click(w, "按钮4"));
    ASSERT_EQ(starts.Starts().size(), 1u);
    EXPECT_TRUE(ProgramEnded());
    EXPECT_EQ(QProcess::execute(QStringLiteral("/bin/sh"), {starts.Starts()[0].arguments[0], QString()}), 0);
    EXPECT_EQ(ReadAll(program + "/mx.grf"), "new report");
    ui::UnloadWindow(QStringLiteral("OnlineUpdateWindow"));
    Settle();
}

} // namespace
