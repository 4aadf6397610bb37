#pragma once
// Waiting for an event a test cannot be told of (a row another session
// writes, a file another process writes, a signal a worker queues): the
// condition is asked again and again until it holds. The ceiling is only a safety net for an event that
// never comes; a test never relies on it passing.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace testsupport {

inline constexpr int kWaitCeilingMs = 120000;

// Polls `condition` until it holds; false when it did not within the ceiling.
inline bool WaitUntil(const std::function<bool()> &condition)
{
    const QDeadlineTimer ceiling(kWaitCeilingMs);
    while (!condition()) {
        if (ceiling.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

// Lets the event loop run until `condition` holds (a queued signal, a
// worker's answer); false when it did not within the ceiling. Unlike QTRY_*,
// whose failures GoogleTest never hears of, the caller asserts the result.
inline bool Eventually(const std::function<bool()> &condition)
{
    const QDeadlineTimer ceiling(kWaitCeilingMs);
    while (!condition()) {
        if (ceiling.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!condition())
            QThread::msleep(5);
    }
    return true;
}

} // namespace testsupport
