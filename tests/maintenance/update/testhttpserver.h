#pragma once
// A small HTTP server of the tests on 127.0.0.1 (a free port), running on a
// thread of its own so that blocking downloads on the test thread reach it.
// It serves a table of paths; per path it can honour Range or not, drop the
// connection or stall after some bytes, pause before every block, leave out
// Content-Length or answer with a given status. It records every request
// and, per request, how much of the body it sent and whether the client hung
// up before the body ended.

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>

#include <memory>
#include <vector>

class QThread;
class QObject;

namespace updatetest {

struct Route {
    QByteArray body;
    int status = 200;          // anything but 200 answers with a small error page
    bool honourRange = true;   // "Range: bytes=n-" gives a 206 from n
    qint64 rangeStartOverride = -1; // >= 0: every answer is a 206 from this offset
    qint64 dropAfter = -1;     // close the connection after this many body bytes ...
    int dropTimes = 1;         // ... in the first this many answers (-1: in every answer from byte 0)
    qint64 stallAfter = -1;    // send nothing more after this many bytes (socket stays open)
    int delayMs = 0;           // pause before each block
    qint64 blockSize = 4096;
    bool omitLength = false;   // no Content-Length; the end of the body is the close
};

struct Request {
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray rawHeaders;
    qint64 bodySize = -1;      // the body the answer was to carry (-1: not answered yet)
    qint64 bodySent = 0;       // bytes of it written to the connection
    bool clientHungUp = false; // the client closed the connection before the body ended
};

class TestHttpServer {
public:
    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer &) = delete;
    TestHttpServer &operator=(const TestHttpServer &) = delete;

    bool ok() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path.
    QString Url(const QByteArray &path = QByteArray()) const;

    void SetRoute(const QByteArray &path, const Route &route);
    void RemoveRoute(const QByteArray &path);
    std::vector<Request> Requests() const;
    std::vector<Request> RequestsFor(const QByteArray &path) const;

    // Used by the connections on the server thread.
    struct Answer {
        bool found = false;
        Route route;
        int answerIndex = 0;
        size_t requestIndex = 0;
    };
    Answer Take(const Request &request);
    void Answered(size_t requestIndex, qint64 bodySize);
    void Sent(size_t requestIndex, qint64 bodySent, bool clientHungUp);

private:
    quint16 m_port = 0;
    QThread *m_thread = nullptr;
    QObject *m_context = nullptr; // lives on the server thread
    mutable QMutex m_mutex;
    QMap<QByteArray, Route> m_routes;
    QMap<QByteArray, int> m_answers;
    std::vector<Request> m_requests;
};

} // namespace updatetest
