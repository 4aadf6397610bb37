/*
 * Runs a job on a worker thread while a local event loop keeps an application-modal progress
 * window alive, so the caller gets the result as from a plain call. The worker touches no widget:
 * it emits on a relay object, and queued connections bring the percentages and the end to the UI
 * thread in the order they were sent. The window refuses Esc and closing until it is marked
 * finished, which happens once the loop has ended or the thread could not start.
 */
#include "maintenance/progresswindow.h"

#include "services/workerthreads.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <memory>

namespace maintenance {

namespace {

std::function<void(int)> &progressObserver()
{
    static std::function<void(int)> observer;
    return observer;
}

} // namespace

void SetProgressObserver(std::function<void(int)> observer) { progressObserver() = std::move(observer); }

MaintenanceProgressWindow::MaintenanceProgressWindow(const QString &caption, const QString &label,
                                                     QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("MaintenanceProgressWindow"));
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(label, this);
    text->setObjectName(QStringLiteral("Label1"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("进度条1"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    layout->addWidget(text);
    layout->addWidget(m_bar);
    resize(360, 90);
}

void MaintenanceProgressWindow::SetProgress(int percent)
{
    m_bar->setValue(qBound(0, percent, 100));
    if (progressObserver())
        progressObserver()(m_bar->value());
}

int MaintenanceProgressWindow::ProgressValue() const { return m_bar->value(); }

void MaintenanceProgressWindow::Finish() { m_finished = true; }

void MaintenanceProgressWindow::reject()
{
    if (m_finished)
        QDialog::reject();
}

void MaintenanceProgressWindow::closeEvent(QCloseEvent *event)
{
    if (m_finished)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

JobResult RunWithProgress(const QString &caption, const QString &label, Job job, QWidget *parent)
{
    MaintenanceProgressWindow window(caption, label, parent);
    window.setWindowModality(Qt::ApplicationModal);
    window.show();

    JobResult result;
    QEventLoop loop;
    // On the heap, because the worker still calls deleteLater on it after sending finished, when
    // this function may already have returned.
    auto *relay = new ProgressRelay;
    QObject::connect(relay, &ProgressRelay::progressed, &window, &MaintenanceProgressWindow::SetProgress,
                     Qt::QueuedConnection);
    QObject::connect(
        relay, &ProgressRelay::finished, &loop,
        [&](bool ok, const QString &error) {
            result = {ok, error};
            loop.quit();
        },
        Qt::QueuedConnection);

    const bool started = RunInThread([relay, job = std::move(job)] {
        QElapsedTimer clock;
        int last = -1;
        const Progress progress = [&](int percent) {
            percent = qBound(0, percent, 100);
            if (percent == last)
                return;
            // The first value passes because the clock is not yet valid, and 100 is never held
            // back. With 40 just sent, a 41 coming 30 ms later is dropped and last stays 40, so a
            // repeated 41 can still get through.
            if (percent < 100 && clock.isValid() && clock.elapsed() < 100)
                return;
            clock.restart();
            last = percent;
            Q_EMIT relay->progressed(percent);
        };
        QString error;
        const bool ok = job(progress, &error);
        // A job that succeeds after reporting 97 still fills the bar; a failed one leaves it where
        // it stood.
        if (ok && last != 100)
            Q_EMIT relay->progressed(100);
        Q_EMIT relay->finished(ok, error);
        relay->deleteLater();
    });
    if (!started) {
        delete relay;
        window.Finish();
        return {false, QStringLiteral("无法启动工作线程")};
    }
    loop.exec();
    window.Finish();
    window.close();
    return result;
}

} // namespace maintenance
