/*
 * Runs the online update as a four-page dialog: welcome, check, file list, finish. CheckForUpdates
 * and StartUpdateDownload each launch one worker with a fresh job and signal object; the worker
 * fills the job, and CheckFinished or RunFinished reads it on the UI thread and picks the next
 * page. Two atomic flags are shared by all of this: one says whether a worker is running, the
 * other asks it to stop. A complete download waits in PendingReplacements until FinishUpdate
 * starts the replacement script and ends the program. If the window closes before that, its
 * destructor stops the worker and deletes the staged files.
 */
#include "maintenance/updatewindow.h"

#include "components/base/programfolder.h"
#include "components/ui/windowregistry.h"
#include "services/openers.h"
#include "services/programend.h"
#include "services/workerthreads.h"
#include "services/xmlsettings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

// True while no worker runs. It guards both launch methods and tells the closing window when the
// worker's job may be read.
std::atomic<bool> UpdateThreadDone{true};
// Set when a window is destroyed and cleared when the next one is set up; the workers receive its
// address as their cancel flag.
std::atomic<bool> UpdateCancelRequested{false};

namespace {

constexpr int kProgressIntervalMs = 100; // at most ten progress signals a second
// The longest time the destructor may block the UI thread while waiting for a worker.
constexpr int kWorkerStopWaitMs = 15000;

// Texts that contain the "{$软件名称}" placeholder must go through Private::Titled, because Text
// leaves it as it stands.
const char *const kWelcomeHeading = "欢迎使用 {$软件名称} 更新";
const char *const kWelcomeText =
    "此更新程序将安装或更新 {$软件名称} 组件到您的计算机。\r\n\r\n如果您想退出此更新程序，请点击“取消”\r\n"
    "点击“下一步”开始更新！\r\n\r\n注意：在更新之前一定要关闭所有相关 {$软件名称} 程序！否则更新将会失败。";
const char *const kNoListText =
    "    无法获取更新信息,请确认你的电脑是否已联接网络,或联系销售人员！\r\n\r\n点击“完成”退出本更新程序。";
const char *const kUpToDateText =
    "    当前系统中的“{$软件名称}”产品已经是最新的，感谢您对我们的支持！\r\n\r\n点击“完成”退出本更新程序。";
const char *const kRunFailedText =
    "    更新未完成：有文件下载失败或校验不符，程序文件未作任何改动。\r\n\r\n点击“完成”退出本更新程序。";

QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The busy animation of 图片框3: twelve spokes turning, drawn in code.
class BusyIndicator : public QWidget {
public:
    explicit BusyIndicator(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(100, 100);
        // Twelve steps of 80 ms make one turn in 960 ms.
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_step = (m_step + 1) % 12;
            update();
        });
    }

protected:
    // The timer runs only while the widget is visible, so hiding the indicator also ends its
    // repaints.
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(width() / 2.0, height() / 2.0);
        for (int i = 0; i < 12; ++i) {
            QColor c(40, 110, 190);
            // Opacity rises with the distance from m_step. At step 3, spoke 3 gets 0.15 + 0 and
            // spoke 2 gets 0.15 + 0.85 x 11 / 11 = 1.0; each step moves this pattern on by one
            // spoke.
            c.setAlphaF(0.15 + 0.85 * ((i - m_step + 12) % 12) / 11.0);
            p.setPen(QPen(c, 6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, -20), QPointF(0, -38));
            // The rotation adds up over the loop, so the same line is drawn at 0, 30, up to 330
            // degrees around the centre.
            p.rotate(30);
        }
    }

private:
    QTimer m_timer;
    int m_step = 0;
};

} // namespace

// What the workers send to the window (queued: the object lives on the UI
// thread, the workers emit from theirs).
class UpdateWorkerSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void listProgress(int percent);
    void examineStarted(int count);
    void examined(int position);
    void checkFinished();
    void rowStarted(int row);
    void rowDone(int row, bool ok);
    void downloadProgress(int percent, const QString &caption);
    void runFinished();
};

namespace {

// A worker's results, written before its finishing signal is emitted.
struct UpdateJob {
    // A launch fills only the field that belongs to its work; the other keeps its defaults. After
    // a check, run.pending is therefore empty, which DiscardStagedFiles relies on.
    UpdateCheckResult check;
    UpdateRunResult run;
};

// The worker may hold the last share, and a QObject must not be destroyed from a thread other than
// its own. deleteLater leaves the destruction to the event loop of the thread it lives on.
std::shared_ptr<UpdateWorkerSignals> NewWorkerSignals()
{
    return std::shared_ptr<UpdateWorkerSignals>(new UpdateWorkerSignals,
                                                [](UpdateWorkerSignals *s) { s->deleteLater(); });
}

// Runs `work` on a worker thread. UpdateThreadDone is false until the work
// has ended; it turns true before `finished` is emitted, so that the
// window's next step can start at once. False when no thread could start.
bool LaunchWorker(const std::shared_ptr<UpdateJob> &job, const std::shared_ptr<UpdateWorkerSignals> &out,
                  std::function<void(UpdateJob &, UpdateWorkerSignals &)> work,
                  void (UpdateWorkerSignals::*finished)())
{
    // Cleared before the start: a very short job could otherwise set the flag to true first, and
    // this line would then leave it false for good.
    UpdateThreadDone = false;
    // The worker holds its own shares of the job and the signal object, so both stay alive even if
    // the window goes away first.
    const bool started = RunInThread([job, out, work = std::move(work), finished] {
        work(*job, *out);
        UpdateThreadDone = true;
        Q_EMIT(out.get()->*finished)();
    });
    // No worker will set the flag in this case, so it is restored here; otherwise later launches
    // would be turned away.
    if (!started)
        UpdateThreadDone = true;
    return started;
}

// Hands progress on at most every kProgressIntervalMs, and the last state
// when asked to flush.
class ProgressThrottle {
public:
    explicit ProgressThrottle(UpdateWorkerSignals *out) : m_out(out) { m_clock.start(); }
    void Report(qint64 length, qint64 total, qint64 ms, qint64 received)
    {
        // The newest state is stored on every call, sent or not, so that a later Flush delivers
        // the end of the transfer and not the last state that happened to be due. At 1000 reports
        // a second, about ten signals go out.
        m_percent = DownloadPercent(length, total);
        m_caption = DownloadSpeedCaption(received, ms);
        m_pending = true;
        if (m_clock.elapsed() >= kProgressIntervalMs)
            Flush();
    }
    void Flush()
    {
        // Without a new report since the last signal there is nothing to send, for example when a
        // row failed before any data arrived.
        if (!m_pending)
            return;
        m_pending = false;
        m_clock.restart();
        Q_EMIT m_out->downloadProgress(m_percent, m_caption);
    }

private:
    UpdateWorkerSignals *m_out;
    QElapsedTimer m_clock;
    bool m_pending = false;
    int m_percent = 0;
    QString m_caption;
};

} // namespace

struct OnlineUpdateWindow::Private {
    // CheckFinished replaces primaryBaseUrl with the server that answered, and the download then
    // uses that one.
    UpdateSettingsRecord settings;
    int stallTimeoutMs = 30000;
    // Kept in the same order as the items of the list widget: the row numbers sent by the worker
    // index both.
    std::vector<UpdateFileEntry> rows;
    // Replaced at each launch. Until UpdateThreadDone is true the worker may be writing to it.
    std::shared_ptr<UpdateJob> job;
    std::shared_ptr<UpdateWorkerSignals> workerSignals;
    bool handedOver = false; // the staged files belong to the replacement script

    QLabel *heading = nullptr;      // 标签1
    QStackedWidget *pages = nullptr; // 选择夹1
    QLabel *welcome = nullptr;      // Label_欢迎
    QLabel *checking = nullptr;     // 标签6
    QProgressBar *listBar = nullptr;   // 进度条2
    QProgressBar *checkBar = nullptr;  // 进度条1
    QTreeWidget *list = nullptr;    // 超级列表框1
    QProgressBar *downloadBar = nullptr; // 下载进度
    QLabel *message = nullptr;      // 标签5
    QCheckBox *runAfter = nullptr;  // 选择框1
    BusyIndicator *busy = nullptr;  // 图片框3
    QPushButton *next = nullptr;    // 按钮1
    QPushButton *cancel = nullptr;  // 按钮2
    QPushButton *exit = nullptr;    // 按钮3
    QPushButton *update = nullptr;  // 按钮5
    QPushButton *finish = nullptr;  // 按钮4

    QString Titled(const char *text) const
    {
        return Text(text).replace(QStringLiteral("{$软件名称}"), settings.productTitle);
    }
};

OnlineUpdateWindow::OnlineUpdateWindow(const UpdateSettingsRecord &settings, QWidget *parent)
    : QDialog(parent), d(std::make_unique<Private>())
{
    d->settings = settings;
    setObjectName(QStringLiteral("OnlineUpdateWindow"));
    setWindowTitle(QStringLiteral("在线升级程序"));
    resize(503, 387);

    // Returns a plain QWidget pointer, which is why each call below casts back to the type it has
    // just created.
    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QString::fromUtf8(name));
        return w;
    };
    d->heading = static_cast<QLabel *>(named(new QLabel(this), "标签1"));
    QFont headingFont = d->heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.2);
    d->heading->setFont(headingFont);
    d->busy = static_cast<BusyIndicator *>(named(new BusyIndicator(this), "图片框3"));
    d->busy->hide();

    d->pages = static_cast<QStackedWidget *>(named(new QStackedWidget(this), "选择夹1"));
    // Page 0: welcome.
    auto *welcomePage = new QWidget;
    d->welcome = static_cast<QLabel *>(named(new QLabel(welcomePage), "Label_欢迎"));
    d->welcome->setWordWrap(true);
    d->welcome->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    (new QVBoxLayout(welcomePage))->addWidget(d->welcome);
    // Page 1: checking.
    auto *checkPage = new QWidget;
    d->checking = static_cast<QLabel *>(named(new QLabel(QStringLiteral("正在连接到网络......"), checkPage), "标签6"));
    d->listBar = static_cast<QProgressBar *>(named(new QProgressBar(checkPage), "进度条2"));
    d->checkBar = static_cast<QProgressBar *>(named(new QProgressBar(checkPage), "进度条1"));
    d->listBar->setRange(0, 100);
    d->listBar->setValue(0);
    // The range must not be 0 to 0, which Qt shows as an endless busy bar; 0 to 1 gives an empty
    // one.
    d->checkBar->setRange(0, 1);
    d->checkBar->setValue(0);
    auto *checkLayout = new QVBoxLayout(checkPage);
    checkLayout->addStretch();
    checkLayout->addWidget(d->checking);
    checkLayout->addWidget(d->listBar);
    checkLayout->addWidget(d->checkBar);
    checkLayout->addStretch();
    // Page 2: the files to update.
    auto *listPage = new QWidget;
    d->list = static_cast<QTreeWidget *>(named(new QTreeWidget(listPage), "超级列表框1"));
    d->list->setRootIsDecorated(false);
    d->list->setColumnCount(3);
    d->list->setHeaderLabels({QStringLiteral("待下载文件"), QStringLiteral("存放目录"), QStringLiteral("状态")});
    d->list->header()->resizeSection(0, 200);
    d->list->header()->resizeSection(1, 150);
    d->downloadBar = static_cast<QProgressBar *>(named(new QProgressBar(listPage), "下载进度"));
    d->downloadBar->setRange(0, 100);
    d->downloadBar->setValue(0);
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->addWidget(d->list);
    listLayout->addWidget(d->downloadBar);
    // Page 3: finish.
    auto *finishPage = new QWidget;
    d->message = static_cast<QLabel *>(named(new QLabel(finishPage), "标签5"));
    d->message->setWordWrap(true);
    d->message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    d->runAfter = static_cast<QCheckBox *>(
        named(new QCheckBox(QStringLiteral("完成后立即运行最新版本的程序以确认是否升级成功"), finishPage), "选择框1"));
    auto *finishLayout = new QVBoxLayout(finishPage);
    finishLayout->addWidget(d->message, 1);
    finishLayout->addWidget(d->runAfter);
    // The order in this list sets the page numbers that ShowPage and its callers use.
    for (QWidget *page : {welcomePage, checkPage, listPage, finishPage})
        d->pages->addWidget(page);

    d->next = static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("下一步(&N)"), this), "按钮1"));
    d->cancel = static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("取消(&C)"), this), "按钮2"));
    d->exit = static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("退出(&E)"), this), "按钮3"));
    d->update = static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("更新(&U)"), this), "按钮5"));
    d->finish = static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("完成(&O)"), this), "按钮4"));
    // Push buttons in a QDialog are auto-default, so without this the Enter key could press one of
    // them.
    for (QPushButton *b : {d->next, d->cancel, d->exit, d->update, d->finish})
        b->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(d->heading, 1);
    top->addWidget(d->busy);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {d->next, d->cancel, d->exit, d->update, d->finish})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(d->pages, 1);
    layout->addLayout(buttons);

    connect(d->next, &QPushButton::clicked, this, [this] { CheckForUpdates(); });
    connect(d->cancel, &QPushButton::clicked, this, [this] { close(); });
    connect(d->update, &QPushButton::clicked, this, [this] { StartUpdateDownload(); });
    connect(d->finish, &QPushButton::clicked, this, [this] { FinishUpdate(); });

    // Comes last because it fills the labels and shows page 0, which needs all the widgets created
    // above.
    InitUpdateWindow();
}

OnlineUpdateWindow::~OnlineUpdateWindow()
{
    // The private data still exists here, so the job and the staged files can be cleaned up before
    // the members are destroyed.
    WaitForUpdateThread();
}

const UpdateSettingsRecord &OnlineUpdateWindow::Settings() const
{
    return d->settings;
}

void OnlineUpdateWindow::SetStallTimeout(int ms)
{
    // Each launch copies the value, so a change has no effect on a worker that is already running.
    d->stallTimeoutMs = ms;
}

void OnlineUpdateWindow::InitUpdateWindow()
{
    // "/opt/app//" becomes "/opt/app", while a lone "/" is kept, since cutting it would leave an
    // empty path.
    while (d->settings.installDirectory.size() > 1
           && (d->settings.installDirectory.endsWith(QLatin1Char('\\'))
               || d->settings.installDirectory.endsWith(QLatin1Char('/'))))
        d->settings.installDirectory.chop(1);
    d->welcome->setText(d->Titled(kWelcomeText));
    SetHeading(d->Titled(kWelcomeHeading));
    UpdateThreadDone = true;
    // The previous window's destructor left this flag true; without the reset the first check of a
    // new window would end as cancelled at once.
    UpdateCancelRequested = false;
    ShowPage(0);
}

// Button visibility depends on the page number alone, so a new page needs its buttons listed here.
void OnlineUpdateWindow::ShowPage(int page)
{
    d->pages->setCurrentIndex(page);
    d->next->setVisible(page == 0);
    d->cancel->setVisible(page == 0);
    d->exit->setVisible(page == 1);
    d->update->setVisible(page == 2);
    d->finish->setVisible(page == 3);
}

void OnlineUpdateWindow::SetHeading(const QString &text)
{
    d->heading->setText(text);
}

// Ends on the finish page, where the button calls FinishUpdate. PendingReplacements must be empty
// by then, or that button would start a replacement after a failure.
void OnlineUpdateWindow::ShowFailurePage(const QString &heading, const QString &message)
{
    SetHeading(heading);
    d->message->setText(message);
    ShowPage(3);
    d->busy->hide();
}

// Serves two cases: a check that found nothing to do, and a complete download. In the second case
// the files are still only staged, and the finish button starts the replacement.
void OnlineUpdateWindow::ShowUpToDatePage()
{
    d->message->setText(d->Titled(kUpToDateText));
    ShowPage(3);
    SetHeading(QStringLiteral("更新完毕"));
    d->busy->hide();
}

void OnlineUpdateWindow::CheckForUpdates()
{
    // A second worker would share the two flags with the first, so one must have ended before the
    // next starts.
    if (!UpdateThreadDone)
        return;
    SetHeading(QStringLiteral("连接更新服务器"));
    ShowPage(1);
    d->busy->show();

    d->job = std::make_shared<UpdateJob>();
    d->workerSignals = NewWorkerSignals();
    UpdateWorkerSignals *s = d->workerSignals.get();
    // The window is given as the context object. The lambdas therefore run on its thread, and the
    // connections end when it is destroyed.
    connect(s, &UpdateWorkerSignals::listProgress, this, [this](int percent) { d->listBar->setValue(percent); });
    connect(s, &UpdateWorkerSignals::examineStarted, this, [this](int count) {
        SetHeading(QStringLiteral("检查更新"));
        d->checking->setText(QStringLiteral("检索中,请稍候......"));
        // An empty list would give the range 0 to 0, which Qt shows as an endless busy bar, so the
        // upper end is at least 1.
        d->checkBar->setRange(0, std::max(count, 1));
        d->checkBar->setValue(0);
    });
    connect(s, &UpdateWorkerSignals::examined, this, [this](int position) { d->checkBar->setValue(position); });
    connect(s, &UpdateWorkerSignals::checkFinished, this, [this] { CheckFinished(); });

    const bool started = LaunchWorker(
        d->job, d->workerSignals,
        [settings = d->settings, stall = d->stallTimeoutMs](UpdateJob &job, UpdateWorkerSignals &out) {
            UpdateCheckHooks hooks;
            QElapsedTimer clock;
            clock.start();
            // The hooks refer to locals of this worker function, which works because
            // RunUpdateCheck calls them only before it returns.
            hooks.listProgress = [&](int percent) {
                // 100 percent passes regardless of the interval, so a finished list download fills
                // the bar.
                if (clock.elapsed() >= kProgressIntervalMs || percent >= 100) {
                    clock.restart();
                    Q_EMIT out.listProgress(percent);
                }
            };
            int count = 0;
            hooks.examineStarted = [&](int n) {
                count = n;
                Q_EMIT out.examineStarted(n);
            };
            hooks.examined = [&](int position) {
                // The last entry passes regardless of the interval, so the bar reaches its end
                // even when the files are examined quickly.
                if (clock.elapsed() >= kProgressIntervalMs || position >= count) {
                    clock.restart();
                    Q_EMIT out.examined(position);
                }
            };
            hooks.cancel = &UpdateCancelRequested;
            hooks.stallTimeoutMs = stall;
            job.check = RunUpdateCheck(settings, hooks);
        },
        &UpdateWorkerSignals::checkFinished);
    if (!started)
        ShowFailurePage(QStringLiteral("获取更新信息失败.."), Text(kNoListText));
}

void OnlineUpdateWindow::CheckFinished()
{
    const UpdateCheckResult &result = d->job->check;
    switch (result.outcome) {
    // The cancel flag is set only while a window is being destroyed, so there is no page left to
    // show.
    case UpdateCheckOutcome::Cancelled:
        return;
    // A refused list and an unreachable server get the same page and text; UpdateList::problem is
    // not shown to the user.
    case UpdateCheckOutcome::NoList:
    case UpdateCheckOutcome::Damaged:
        ShowFailurePage(QStringLiteral("获取更新信息失败.."), Text(kNoListText));
        return;
    case UpdateCheckOutcome::UpToDate:
        ShowUpToDatePage();
        return;
    case UpdateCheckOutcome::FilesListed:
        break;
    }
    // The files come from the server that answered.
    d->settings.primaryBaseUrl = result.baseUrl;
    d->rows = result.files;
    d->list->clear();
    // One item is added per entry, in order, so that a worker's row number finds its item.
    for (const UpdateFileEntry &entry : d->rows) {
        auto *item = new QTreeWidgetItem(d->list, {entry.name, entry.url, QString()});
        item->setData(0, Qt::UserRole, entry.flag.toInt());
    }
    SetHeading(QStringLiteral("可更新文件列表"));
    ShowPage(2);
    d->busy->hide();
}

void OnlineUpdateWindow::StartUpdateDownload()
{
    if (!UpdateThreadDone || d->rows.empty())
        return;
    // UpdateThreadDone is already true shortly before runFinished is handled. With the button
    // still enabled, a click in that gap could start a second run and replace the job before its
    // result was read.
    d->update->setEnabled(false);
    d->busy->show();
    SetHeading(QStringLiteral("正在更新文件,请不要退出......"));

    d->job = std::make_shared<UpdateJob>();
    d->workerSignals = NewWorkerSignals();
    UpdateWorkerSignals *s = d->workerSignals.get();
    connect(s, &UpdateWorkerSignals::rowStarted, this, [this](int row) {
        if (QTreeWidgetItem *item = d->list->topLevelItem(row))
            d->list->scrollToItem(item);
        d->downloadBar->setValue(0);
    });
    connect(s, &UpdateWorkerSignals::rowDone, this, [this](int row, bool ok) {
        if (QTreeWidgetItem *item = d->list->topLevelItem(row))
            item->setText(2, ok ? QStringLiteral("成功") : QStringLiteral("失败"));
    });
    connect(s, &UpdateWorkerSignals::downloadProgress, this, [this](int percent, const QString &caption) {
        // QProgressBar ignores a value outside its range, so without the clamp a percentage above
        // 100 would leave the bar where it was.
        d->downloadBar->setValue(std::clamp(percent, 0, 100));
        setWindowTitle(caption);
    });
    connect(s, &UpdateWorkerSignals::runFinished, this, [this] { RunFinished(); });

    const bool started = LaunchWorker(
        d->job, d->workerSignals,
        [settings = d->settings, rows = d->rows, stall = d->stallTimeoutMs](UpdateJob &job,
                                                                             UpdateWorkerSignals &out) {
            ProgressThrottle throttle(&out);
            UpdateRunHooks hooks;
            hooks.rowStarted = [&](int row) { Q_EMIT out.rowStarted(row); };
            hooks.rowDone = [&](int row, bool ok) {
                // Sends the row's final progress before its result. Held back, it could arrive
                // after the next row had reset the bar to 0.
                throttle.Flush();
                Q_EMIT out.rowDone(row, ok);
            };
            // Called often during a transfer, so it goes through the throttle; the row signals are
            // sent directly, because each one changes an item.
            hooks.progress = [&](qint64 length, qint64 total, qint64 ms, qint64 received) {
                throttle.Report(length, total, ms, received);
            };
            hooks.cancel = &UpdateCancelRequested;
            hooks.stallTimeoutMs = stall;
            job.run = RunUpdateDownloads(settings.primaryBaseUrl, settings.installDirectory, rows, hooks);
        },
        &UpdateWorkerSignals::runFinished);
    if (!started)
        ShowFailurePage(QStringLiteral("更新失败"), Text(kRunFailedText));
}

void OnlineUpdateWindow::RunFinished()
{
    const UpdateRunResult &result = d->job->run;
    // A cancelled run has already deleted its staged files, and the window is on its way out.
    if (result.cancelled)
        return;
    if (result.complete) {
        // The global list is filled here on the UI thread, not by the worker. The job keeps its
        // copy, so both lists now name the same files.
        PendingReplacements = result.pending;
        ShowUpToDatePage();
    } else {
        PendingReplacements.clear();
        // A refusal names the actual cause, so it is put in front of the general text when there
        // is one.
        ShowFailurePage(QStringLiteral("更新失败"), result.refusal.isEmpty()
                                                        ? Text(kRunFailedText)
                                                        : result.refusal + QStringLiteral("\r\n\r\n") + Text(kRunFailedText));
    }
}

void OnlineUpdateWindow::FinishUpdate()
{
    // Empty after a failure or when nothing needed updating; the button then simply closes the
    // window.
    if (PendingReplacements.empty()) {
        close();
        return;
    }
    // The script gets this process's id and waits for it to end before it touches a target.
    if (WriteReplaceScript(PendingReplacements, QCoreApplication::applicationPid()).isEmpty()) {
        // Without the script nothing would swap the files in: the update did
        // not happen, and the install stays as it is.
        DiscardStagedFiles();
        ShowFailurePage(QStringLiteral("更新失败"), Text(kRunFailedText));
        return;
    }
    // Set before the program is ended and the window closed: the destructor would otherwise delete
    // the staged files that the script is about to use.
    d->handedOver = true;
    EndProgram(0);
    close();
}

// Covers two lists because a complete run whose runFinished has not been handled is known only to
// the job. If both name the same files, the second removal finds nothing. The job is read only
// once the worker has ended, since the worker writes to it until then.
void OnlineUpdateWindow::DiscardStagedFiles()
{
    // A run that ended just now may not have handed its files over yet.
    if (d->job && UpdateThreadDone)
        DeleteStagedFiles(d->job->run.pending);
    DeleteStagedFiles(PendingReplacements);
    PendingReplacements.clear();
}

void OnlineUpdateWindow::WaitForUpdateThread()
{
    UpdateCancelRequested = true;
    // The worker aborts its transfer within a few tens of milliseconds; no
    // event loop runs here, its queued signals die with the window.
    QElapsedTimer waited;
    waited.start();
    // Checks the flag every 5 ms and gives up after kWorkerStopWaitMs, so a worker that hangs
    // cannot hold the UI thread for ever.
    while (!UpdateThreadDone && waited.elapsed() < kWorkerStopWaitMs)
        QThread::msleep(5);
    // A worker that saw the cancel has removed its own files; this handles a run that was complete
    // before the flag was set.
    if (!d->handedOver)
        DiscardStagedFiles();
}

QString UpdateBaseUrlOfHost(const QString &host)
{
    QString h = host.trimmed();
    // "host//" becomes "host" before the path is added. A text of nothing but slashes ends up
    // empty and counts as no server.
    while (h.endsWith(QLatin1Char('/')))
        h.chop(1);
    if (h.isEmpty())
        return {};
    return h + QString::fromLatin1(kUpdateServerPath);
}

void OpenUpdateWindow(const QString &title, const QString &installDirectory, const QString &primaryBaseUrl,
                      const QString &secondaryBaseUrl)
{
    // File names are appended straight to the base URL, so the slash must be there. An empty URL
    // stays empty because that is how a missing server is recognised.
    auto withSlash = [](const QString &url) {
        return url.isEmpty() || url.endsWith(QLatin1Char('/')) ? url : url + QLatin1Char('/');
    };
    UpdateSettingsRecord settings;
    settings.productTitle = title;
    settings.installDirectory = installDirectory.isEmpty() ? base::ProgramFolder() : installDirectory;
    settings.primaryBaseUrl = withSlash(primaryBaseUrl);
    settings.secondaryBaseUrl = withSlash(secondaryBaseUrl);
    // Entries left from an earlier window would otherwise be replaced by this window's finish
    // button, even if its own check found nothing.
    PendingReplacements.clear();
    ui::OpenWindow(QStringLiteral("OnlineUpdateWindow"), ui::OpenMode::Modal, nullptr, settings);
}

// The empty install directory makes OpenUpdateWindow use the program folder. UpdateHost2 serves as
// a fallback only: with an empty UpdateHost the check ends without asking it.
void StartOnlineUpdate()
{
    QString primary;
    QString secondary;
    ReadXmlSetting(services::ConfigFilePath(), QStringLiteral("Config"), QStringLiteral("UpdateHost"), primary);
    ReadXmlSetting(services::ConfigFilePath(), QStringLiteral("Config"), QStringLiteral("UpdateHost2"), secondary);
    OpenUpdateWindow(Text(kUpdateProductTitle), QString(), UpdateBaseUrlOfHost(primary),
                     UpdateBaseUrlOfHost(secondary));
}

void RegisterUpdateWindows()
{
    // The name must match the one in OpenUpdateWindow, and the type read from the arguments must
    // be the settings record passed there.
    ui::RegisterWindow(QStringLiteral("OnlineUpdateWindow"),
                       [](QWidget *parent, const ui::WindowArgs &args) -> QWidget * {
                           return new OnlineUpdateWindow(args.get<UpdateSettingsRecord>(), parent);
                       });
    RegisterRoutine(QString::fromLatin1(routines::StartOnlineUpdate), StartOnlineUpdate);
}

#include "updatewindow.moc"
