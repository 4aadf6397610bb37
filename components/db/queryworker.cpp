/*
 * Runs SQL text on a background thread and hands the newest result back to its owner. Both sides
 * meet in one Shared block guarded by its mutex: Run puts a numbered query into `pending`,
 * RunQueryThread takes it out, runs it and stores `result`, and a queued call then lets the owner
 * collect it with Take, while Wait blocks on `changed` instead. Shared pointers on both sides keep
 * the block alive until the later one is done. A global list holds the thread objects, which are
 * deleted on a later start or destruction, or at the application's end.
 */
#include "components/db/queryworker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace db {

struct QueryWorker::Shared {
    enum class State { NotStarted, Opening, Open, Failed };

    std::mutex mutex;
    std::condition_variable changed;
    const ConnectionTarget target;
    QObject *receiver = nullptr; // cleared when the worker goes
    std::function<void()> ready;
    std::function<void(const QString &)> gate;
    State state = State::NotStarted;
    bool stop = false;
    quint64 lastTicket = 0; // the newest query's
    quint64 finished = 0;   // the query finished last
    std::optional<std::pair<quint64, QString>> pending;
    std::optional<QueryResult> result; // finished, not taken yet

    explicit Shared(const ConnectionTarget &t) : target(t) {}
};

namespace {

using WorkerShared = QueryWorker::Shared;

std::atomic<int> g_runningQueryThreads{0};

// Every query thread started and not yet reaped, with its worker's state:
// the application's end stops and waits for them all.
struct QueryThread {
    std::shared_ptr<WorkerShared> shared;
    QThread *thread;
};
std::mutex g_queryThreadsMutex;
std::vector<QueryThread> g_queryThreads;
bool g_queryThreadsHooked = false;

void ReapQueryThreads()
{
    std::lock_guard<std::mutex> lock(g_queryThreadsMutex);
    std::erase_if(g_queryThreads, [](const QueryThread &t) {
        if (!t.thread->isFinished())
            return false;
        // A thread can report itself finished shortly before it has fully ended, and a QThread
        // must not be deleted until then.
        t.thread->wait();
        delete t.thread;
        return true;
    });
}

// Tells all threads to stop before waiting for the first, so that they wind down side by side. A
// query already running is still finished.
void StopQueryThreads()
{
    std::vector<QueryThread> threads;
    {
        std::lock_guard<std::mutex> lock(g_queryThreadsMutex);
        // Taking the list out lets the waits below run without the list's lock. Clearing the flag
        // makes a later Start register this routine again.
        threads.swap(g_queryThreads);
        g_queryThreadsHooked = false;
    }
    for (const QueryThread &t : threads) {
        std::lock_guard<std::mutex> lock(t.shared->mutex);
        t.shared->stop = true;
        t.shared->receiver = nullptr;
        t.shared->ready = nullptr;
        t.shared->changed.notify_all();
    }
    for (const QueryThread &t : threads) {
        t.thread->wait();
        delete t.thread;
    }
}

// Tells the owner that a result waits (with the state's lock held, so the
// receiver cannot go meanwhile).
void AnnounceResult(const std::shared_ptr<WorkerShared> &s)
{
    if (!s->receiver)
        return;
    QMetaObject::invokeMethod(
        s->receiver,
        [weak = std::weak_ptr<WorkerShared>(s)] {
            const std::shared_ptr<WorkerShared> shared = weak.lock();
            if (!shared)
                return;
            // The callback is copied out and called without the lock, because it may call Take,
            // which locks the same non-recursive mutex. It is empty once the worker has been
            // destroyed.
            std::function<void()> ready;
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                ready = shared->ready;
            }
            if (ready)
                ready();
        },
        Qt::QueuedConnection);
}

void RunQueryThread(const std::shared_ptr<WorkerShared> &s)
{
    {
        Connection connection;
        connection.SetReadOnly(true);
        connection.SetDataConnection(true);
        const bool opened = connection.OpenTarget(s->target);
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            s->state = opened ? WorkerShared::State::Open : WorkerShared::State::Failed;
            // A query queued while the connection was opening must be answered here: the loop
            // below is not entered after a failure, and Wait would block for good. Later queries
            // are answered by Run itself.
            if (!opened && s->pending && !s->stop) {
                QueryResult r;
                r.ticket = s->pending->first;
                r.connected = false;
                r.error = connection.ErrorDescription();
                s->finished = r.ticket;
                s->pending.reset();
                s->result = std::move(r);
                AnnounceResult(s);
            }
            s->changed.notify_all();
        }
        while (opened) {
            std::pair<quint64, QString> job;
            std::function<void(const QString &)> gate;
            {
                std::unique_lock<std::mutex> lock(s->mutex);
                s->changed.wait(lock, [&] { return s->stop || s->pending.has_value(); });
                if (s->stop)
                    break;
                job = std::move(*s->pending);
                s->pending.reset();
                gate = s->gate;
            }
            // Called without the lock, so a gate that blocks does not hold up the owner's Run or
            // Take.
            if (gate)
                gate(job.second);
            QueryResult r;
            r.ticket = job.first;
            r.ok = r.records.Open(job.second, &connection);
            // The rows go to another thread; the connection stays here.
            r.records.ActiveConnection(nullptr);
            if (!r.ok)
                r.error = connection.ErrorDescription();
            {
                std::lock_guard<std::mutex> lock(s->mutex);
                // Counts dropped results too: when ticket 4 is queued while 3 runs, `finished`
                // becomes 3 but the rows of 3 are not stored.
                s->finished = job.first;
                if (!s->stop && job.first == s->lastTicket) {
                    s->result = std::move(r);
                    AnnounceResult(s);
                }
                s->changed.notify_all();
            }
            // A result nobody wants any more is freed here, off the owner's
            // thread.
        }
        connection.Close();
    }
    --g_runningQueryThreads;
}

} // namespace

QueryWorker::QueryWorker(const ConnectionTarget &target, QObject *receiver, std::function<void()> ready)
    : m_shared(std::make_shared<Shared>(target))
{
    m_shared->receiver = receiver;
    m_shared->ready = std::move(ready);
}

QueryWorker::~QueryWorker()
{
    // Swapped out under the lock but freed after it, so the thread is not held up while many rows
    // are destroyed.
    std::optional<QueryResult> unwanted;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->stop = true;
        m_shared->receiver = nullptr;
        m_shared->ready = nullptr;
        m_shared->pending.reset();
        unwanted.swap(m_shared->result);
        m_shared->changed.notify_all();
    }
    ReapQueryThreads();
}

void QueryWorker::Start()
{
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        // The state is tested and changed under one lock, so repeated calls, also those from Run,
        // create a single thread.
        if (m_shared->state != Shared::State::NotStarted)
            return;
        m_shared->state = Shared::State::Opening;
    }
    ReapQueryThreads();
    std::shared_ptr<Shared> shared = m_shared;
    QThread *thread = QThread::create([shared] { RunQueryThread(shared); });
    ++g_runningQueryThreads;
    {
        std::lock_guard<std::mutex> lock(g_queryThreadsMutex);
        g_queryThreads.push_back({m_shared, thread});
        if (!g_queryThreadsHooked) {
            g_queryThreadsHooked = true;
            qAddPostRoutine(StopQueryThreads);
        }
    }
    thread->start();
}

bool QueryWorker::Failed() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->state == Shared::State::Failed;
}

quint64 QueryWorker::Run(const QString &sql)
{
    Start();
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    const quint64 ticket = ++m_shared->lastTicket;
    // The thread sets the state under this same lock. A query is therefore either already pending
    // when the opening fails, and answered there, or answered here.
    if (m_shared->state == Shared::State::Failed) {
        QueryResult r;
        r.ticket = ticket;
        r.connected = false;
        m_shared->finished = ticket;
        m_shared->result = std::move(r);
        AnnounceResult(m_shared);
    } else {
        m_shared->pending.emplace(ticket, sql);
    }
    m_shared->changed.notify_all();
    return ticket;
}

std::optional<QueryResult> QueryWorker::Take()
{
    std::optional<QueryResult> taken;
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    // Swapping leaves the shared slot empty; a moved-from optional would still count as holding a
    // result.
    taken.swap(m_shared->result);
    return taken;
}

std::optional<QueryResult> QueryWorker::Wait(quint64 ticket)
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    // A newer ticket, a stop or a worker not started also ends the wait, since a result for this
    // ticket may then never come.
    m_shared->changed.wait(lock, [&] {
        return m_shared->finished >= ticket || m_shared->lastTicket > ticket || m_shared->stop
            || m_shared->state == Shared::State::NotStarted;
    });
    std::optional<QueryResult> taken;
    // A result of another ticket stays in place: a Wait for 3 that wakes with 4 stored returns
    // nothing, and 4 can still be taken.
    if (m_shared->result && m_shared->result->ticket == ticket)
        taken.swap(m_shared->result);
    return taken;
}

void QueryWorker::SetQueryGate(std::function<void(const QString &sql)> gate)
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->gate = std::move(gate);
}

int QueryWorker::RunningThreads() { return g_runningQueryThreads.load(); }

} // namespace db
