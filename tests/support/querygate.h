#pragma once
// Holds a query worker back (db::QueryWorker::SetQueryGate): every query
// waits at the gate until the test opens it. A query that waits in vain up to
// the safety ceiling goes on and marks the gate: whoever was to open it was
// blocked, by the worker's owner waiting for the worker, say.

#include "tests/support/waituntil.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace testsupport {

class QueryGate {
public:
    // The function for SetQueryGate; it keeps the gate alive as long as the
    // worker's thread may call it.
    static std::function<void(const QString &)> For(const std::shared_ptr<QueryGate> &gate)
    {
        return [gate](const QString &sql) { gate->pass(sql); };
    }

    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Queries that have reached the gate, in order.
    QStringList Reached() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reached;
    }
    bool TimedOut() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_timedOut;
    }

private:
    void pass(const QString &sql)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_reached << sql;
        if (!m_changed.wait_for(lock, std::chrono::milliseconds(kWaitCeilingMs), [this] { return m_open; }))
            m_timedOut = true;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_timedOut = false;
    QStringList m_reached;
};

} // namespace testsupport
