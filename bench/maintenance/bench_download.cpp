// Benchmark (run by hand): DownloadHttpFile of a large file from a server on
// 127.0.0.1 that makes its body on the fly, against a bare socket loop that
// reads the same answer into a file. Prints the time ratio and how much the
// peak memory of the process grew during each transfer: the download streams
// to disk, so the growth stays small whatever the size.
//
//     build/bin/bench_download [megabytes]      (default 512)

#include "maintenance/updatedownload.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

// VmHWM of /proc/self/status in KB.
long PeakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Resets the peak to the current size (Linux: write "5" to clear_refs).
void ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Serves `connections` answers of `size` bytes each, made in 64 KB pieces.
void Serve(quint16 *port, std::atomic<bool> *ready, qint64 size, int connections)
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    *port = server.serverPort();
    *ready = true;
    QByteArray piece(65536, 'v');
    for (int c = 0; c < connections; ++c) {
        if (!server.waitForNewConnection(30000))
            return;
        QTcpSocket *socket = server.nextPendingConnection();
        QByteArray head;
        while (!head.contains("\r\n\r\n") && socket->waitForReadyRead(30000))
            head += socket->readAll();
        socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + QByteArray::number(size)
                      + "\r\n\r\n");
        for (qint64 sent = 0; sent < size;) {
            const qint64 n = std::min<qint64>(piece.size(), size - sent);
            socket->write(piece.constData(), n);
            sent += n;
            while (socket->bytesToWrite() > (1 << 20))
                socket->waitForBytesWritten(30000);
        }
        while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(30000)) {
        }
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->waitForDisconnected(30000);
        delete socket;
    }
}

// The bare loop: one socket, the request, every byte after the head to the file.
qint64 BareDownload(quint16 port, const QString &path)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(30000))
        return -1;
    socket.write("GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray head;
    bool inBody = false;
    qint64 written = 0;
    while (socket.waitForReadyRead(30000) || socket.bytesAvailable() > 0) {
        QByteArray block = socket.read(10240);
        while (!block.isEmpty()) {
            if (!inBody) {
                head += block;
                const qsizetype end = head.indexOf("\r\n\r\n");
                if (end >= 0) {
                    inBody = true;
                    block = head.mid(end + 4);
                    written += file.write(block);
                }
            } else {
                written += file.write(block);
            }
            block = socket.read(10240);
        }
    }
    return written;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 512;
    const qint64 size = megabytes * 1024 * 1024;
    QTemporaryDir dir;

    quint16 port = 0;
    std::atomic<bool> ready{false};
    std::thread server(Serve, &port, &ready, size, 2);
    while (!ready)
        std::this_thread::yield();

    ResetPeak();
    const long bareBase = PeakKb();
    QElapsedTimer clock;
    clock.start();
    const qint64 bareBytes = BareDownload(port, dir.filePath(QStringLiteral("bare.bin")));
    const qint64 bareMs = std::max<qint64>(clock.elapsed(), 1);
    const long bareGrowth = PeakKb() - bareBase;
    QFile::remove(dir.filePath(QStringLiteral("bare.bin")));

    ResetPeak();
    const long base = PeakKb();
    clock.restart();
    const int result = DownloadHttpFile(QStringLiteral("http://127.0.0.1:%1/big.bin").arg(port),
                                        dir.filePath(QStringLiteral("big.bin")), {}, 0, false);
    const qint64 ms = std::max<qint64>(clock.elapsed(), 1);
    const long growth = PeakKb() - base;
    const qint64 bytes = QFileInfo(dir.filePath(QStringLiteral("big.bin"))).size();
    server.join();

    std::printf("file: %lld MB\n", static_cast<long long>(megabytes));
    std::printf("bare socket loop:  %lld ms, %lld bytes, peak memory +%ld KB\n", static_cast<long long>(bareMs),
                static_cast<long long>(bareBytes), bareGrowth);
    std::printf("DownloadHttpFile:  %lld ms, %lld bytes (result %d), peak memory +%ld KB\n",
                static_cast<long long>(ms), static_cast<long long>(bytes), result, growth);
    std::printf("ratio (DownloadHttpFile / bare): %.2f\n", double(ms) / double(bareMs));
    return result == 0 && bytes == size ? 0 : 1;
}
