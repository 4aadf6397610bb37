/*
 * Answers HTTP requests on a thread of its own, so a test can block in a download while the server
 * sends. Each accepted socket gets a Connection that collects the request head, passes it to Take
 * for recording and gets back a copy of the route, from which Answer builds the reply and SendNext
 * writes it. Answered and Sent report sizes back into the recorded request. Routes, answer counts
 * and requests are used from both threads and guarded by one mutex. A route has to be set before
 * the request that needs it.
 */
#include "tests/maintenance/update/testhttpserver.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace updatetest {

namespace {

QByteArray Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// One accepted connection: reads the request head, then sends the answer
// block by block as the route says.
class Connection : public QObject {
public:
    // The socket is the parent, so deleting the socket deletes this object too; nobody else has to
    // keep or free it.
    Connection(QTcpSocket *socket, TestHttpServer *server) : QObject(socket), m_socket(socket), m_server(server)
    {
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this] { ReadHead(); });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this] {
            // The client went first: it aborted the transfer (or it stalled).
            if (m_answering && !m_closing && m_sent < m_body.size())
                m_server->Sent(m_requestIndex, m_sent, true);
        });
        // Deleted later, not at once, because the socket is still emitting its signal here. It
        // takes this connection and its timer along.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { SendNext(); });
    }

private:
    // Runs for each piece that arrives and collects until the blank line that ends the head. After
    // that further input is ignored: one connection serves one request.
    void ReadHead()
    {
        if (m_answering)
            return;
        m_head += m_socket->readAll();
        const qsizetype end = m_head.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        m_answering = true;
        Request request;
        const QList<QByteArray> lines = m_head.left(end).split('\n');
        // "GET /f.bin HTTP/1.1" gives "/f.bin" as the second word. value() returns an empty path
        // for a malformed line, where an index would be out of range.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            request.rawHeaders += line + '\n';
            // Only the first colon separates, so values may contain more of them. Lines without a
            // name before the colon stay in rawHeaders only.
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        const TestHttpServer::Answer answer = m_server->Take(request);
        m_requestIndex = answer.requestIndex;
        Answer(request, answer);
    }

    void Answer(const Request &request, const TestHttpServer::Answer &answer)
    {
        // A copy for this connection: switching off the drop or stall below does not change the
        // route for later requests.
        m_route = answer.route;
        int status = answer.found ? m_route.status : 404;
        QByteArray body = answer.found ? m_route.body : QByteArray("<html>not found</html>");
        QByteArray extra;
        // Error pages replace the body and are sent whole, so a client fails on the status and not
        // on a broken transfer.
        if (status != 200) {
            body = "<html><body>error " + QByteArray::number(status) + "</body></html>";
            m_route.dropAfter = m_route.stallAfter = -1;
        } else {
            qint64 start = -1;
            // Only the open form "bytes=N-" is understood; a range with an end is treated like no
            // range and gets the whole file.
            static const QRegularExpression range(QStringLiteral("^bytes=(\\d+)-$"));
            const QRegularExpressionMatch m = range.match(QString::fromLatin1(request.headers.value("range")));
            if (m.hasMatch() && m_route.honourRange)
                start = m.captured(1).toLongLong();
            // Wins over the request and over honourRange, so a 206 can be sent that nobody asked
            // for.
            if (m_route.rangeStartOverride >= 0)
                start = m_route.rangeStartOverride;
            if (start >= 0) {
                const qint64 size = body.size();
                if (start >= size && size > 0) {
                    status = 416;
                    extra = "Content-Range: bytes */" + QByteArray::number(size) + "\r\n";
                    body.clear();
                } else {
                    // For 30000 of 100000 bytes the head says "bytes 30000-99999/100000" and the
                    // body is the last 70000 bytes.
                    status = 206;
                    extra = "Content-Range: bytes " + QByteArray::number(start) + '-'
                        + QByteArray::number(std::max<qint64>(size - 1, start)) + '/' + QByteArray::number(size)
                        + "\r\n";
                    body = body.mid(start);
                }
            }
        }
        const bool fromZero = status == 200;
        // A dropTimes of 0 or more drops that many answers: with 1, answer 0 breaks off and answer
        // 1 is whole. A negative value drops each 200 and lets a 206 through. Otherwise the drop
        // is switched off here.
        if (m_route.dropTimes >= 0 ? answer.answerIndex >= m_route.dropTimes : !fromZero)
            m_route.dropAfter = -1;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + Reason(status) + "\r\n"
            + "Content-Type: application/octet-stream\r\nConnection: close\r\n" + extra;
        // Only a 200 can go without its length; the other answers carry it even when the route
        // says to omit it.
        if (!m_route.omitLength || status != 200)
            head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        head += "\r\n";
        m_socket->write(head);
        m_body = body;
        m_sent = 0;
        m_server->Answered(m_requestIndex, m_body.size());
        SendNext();
    }

    // Without a delay the loop writes everything in one call. With a delay each call sends one
    // block and lets the timer make the next call; m_waited tells a call after the pause from one
    // that still has to wait.
    void SendNext()
    {
        // Holds only for the call from Answer, so the first block is delayed as well.
        if (m_route.delayMs > 0 && !m_waited) {
            m_waited = true;
            m_timer.start(m_route.delayMs);
            return;
        }
        m_waited = false;
        do {
            // The nearest of body end, drop and stall ends the sending. These count bytes of this
            // answer's body, not of the whole file.
            qint64 limit = m_body.size();
            if (m_route.dropAfter >= 0)
                limit = std::min(limit, m_route.dropAfter);
            if (m_route.stallAfter >= 0)
                limit = std::min(limit, m_route.stallAfter);
            if (m_sent >= limit) {
                if (m_route.stallAfter >= 0 && m_sent >= m_route.stallAfter)
                    return; // stays open, sends nothing more
                // Set before the disconnect, whose signal may arrive during the call; otherwise a
                // drop by the server would be recorded as the client hanging up.
                m_closing = true;
                m_socket->flush();
                // Closes only after the written bytes have gone out, so the client gets exactly
                // the bytes up to the limit.
                m_socket->disconnectFromHost();
                return;
            }
            const qint64 n = std::min(m_route.blockSize, limit - m_sent);
            m_socket->write(m_body.constData() + m_sent, n);
            m_sent += n;
            m_server->Sent(m_requestIndex, m_sent, false);
        } while (m_route.delayMs <= 0);
        // Marks the pause as taken, so the timer's call sends at once instead of starting the
        // timer again.
        m_waited = true;
        m_timer.start(m_route.delayMs);
    }

    QTcpSocket *m_socket;
    TestHttpServer *m_server;
    QByteArray m_head;
    bool m_answering = false;
    bool m_closing = false; // the server closes: the body ended, or the route drops here
    size_t m_requestIndex = 0;
    Route m_route;
    QByteArray m_body;
    qint64 m_sent = 0;
    bool m_waited = false;
    QTimer m_timer;
};

} // namespace

TestHttpServer::TestHttpServer()
{
    m_thread = new QThread;
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    m_thread->start();
    // The listening socket must be created in the thread that serves it. Blocking makes sure that
    // the port is known when the constructor returns.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            auto *server = new QTcpServer(m_context);
            QObject::connect(server, &QTcpServer::newConnection, server, [this, server] {
                // One signal may stand for several waiting connections, so all are taken.
                while (QTcpSocket *socket = server->nextPendingConnection())
                    new Connection(socket, this);
            });
            // Port 0 lets the system pick a free one, so several servers can run side by side.
            // When listening fails, m_port is left as it was.
            if (server->listen(QHostAddress::LocalHost, 0))
                m_port = server->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

TestHttpServer::~TestHttpServer()
{
    // The sockets and timers must be deleted in their own thread, while its event loop still runs;
    // hence before quit. Blocking ensures that no connection uses this object afterwards.
    QMetaObject::invokeMethod(m_context, [this] { delete m_context; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

QString TestHttpServer::Url(const QByteArray &path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + QString::fromUtf8(path);
}

void TestHttpServer::SetRoute(const QByteArray &path, const Route &route)
{
    QMutexLocker lock(&m_mutex);
    m_routes.insert(path, route);
    // The count starts again, so dropTimes applies afresh to a route that is set a second time.
    m_answers.remove(path);
}

void TestHttpServer::RemoveRoute(const QByteArray &path)
{
    QMutexLocker lock(&m_mutex);
    m_routes.remove(path);
}

std::vector<Request> TestHttpServer::Requests() const
{
    // Returns a copy made under the lock, so a test can walk through it while new requests are
    // added.
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

std::vector<Request> TestHttpServer::RequestsFor(const QByteArray &path) const
{
    std::vector<Request> found;
    // Requests() takes the lock itself. Holding it here as well would deadlock, as the mutex is
    // not recursive.
    for (const Request &r : Requests())
        if (r.path == path)
            found.push_back(r);
    return found;
}

TestHttpServer::Answer TestHttpServer::Take(const Request &request)
{
    QMutexLocker lock(&m_mutex);
    // Recorded before the lookup, so requests for unknown paths are listed too. The list only
    // grows, which keeps the index valid for the later reports.
    m_requests.push_back(request);
    Answer answer;
    answer.requestIndex = m_requests.size() - 1;
    const auto it = m_routes.constFind(request.path);
    if (it == m_routes.constEnd())
        return answer;
    answer.found = true;
    answer.route = *it;
    // Counts answers per path from 0; a path without a count yet starts at 0.
    answer.answerIndex = m_answers[request.path]++;
    return answer;
}

void TestHttpServer::Answered(size_t requestIndex, qint64 bodySize)
{
    QMutexLocker lock(&m_mutex);
    if (requestIndex < m_requests.size())
        m_requests[requestIndex].bodySize = bodySize;
}

void TestHttpServer::Sent(size_t requestIndex, qint64 bodySent, bool clientHungUp)
{
    QMutexLocker lock(&m_mutex);
    if (requestIndex < m_requests.size()) {
        m_requests[requestIndex].bodySent = bodySent;
        // Once set it stays set, whatever a later report says.
        m_requests[requestIndex].clientHungUp = m_requests[requestIndex].clientHungUp || clientHungUp;
    }
}

} // namespace updatetest
