#include "services/workerthreads.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

#include <utility>
#include <vector>

namespace {

QMutex g_workersMutex;
std::vector<QThread *> g_workers;
bool g_quitHooked = false;

void WaitForEveryWorker() { WaitForWorkerThreads(); }

// The application's quit waits for the workers, and so does the end of the
// application object itself: an application that ends without quitting (a
// test's main returning, say) would otherwise tear down the SQL drivers
// while a worker still reads through them.
void HookApplicationQuit()
{
    if (g_quitHooked || !QCoreApplication::instance())
        return;
    g_quitHooked = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { WaitForWorkerThreads(); });
    qAddPostRoutine(WaitForEveryWorker);
}

} // namespace

bool RunInThread(std::function<void()> routine)
{
    HookApplicationQuit();
    QThread *thread = QThread::create([routine = std::move(routine)] {
        if (routine)
            routine();
    });
    if (!thread)
        return false;
    {
        QMutexLocker lock(&g_workersMutex);
        g_workers.push_back(thread);
    }
    QObject::connect(
        thread, &QThread::finished, thread,
        [thread] {
            QMutexLocker lock(&g_workersMutex);
            std::erase(g_workers, thread);
        },
        Qt::DirectConnection);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return true;
}

bool WaitForWorkerThreads(int timeoutMs)
{
    std::vector<QPointer<QThread>> running;
    {
        QMutexLocker lock(&g_workersMutex);
        running.assign(g_workers.begin(), g_workers.end());
    }
    QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    for (const QPointer<QThread> &thread : running) {
        if (thread && !thread->wait(deadline))
            return false;
    }
    return RunningWorkerThreads() == 0;
}

int RunningWorkerThreads()
{
    QMutexLocker lock(&g_workersMutex);
    return int(g_workers.size());
}
