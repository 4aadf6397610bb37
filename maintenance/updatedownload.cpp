/*
 * Fetches one file over HTTP into a local path, fresh or resumed, and offers the digest, speed and
 * percentage helpers that go with it. DownloadHttpFile works out the start offset, sends the
 * request and blocks in a nested event loop while the reply's signals drive a Transfer. The
 * Transfer first decides on the answer, then writes blocks to the file, and its flags settle the
 * outcome in Finish. A stall timer and a polled cancel flag end the wait early through
 * Transfer::Fail.
 */
#include "maintenance/updatedownload.h"

#include "components/base/databasefiles.h"
#include "components/db/sqlvalues.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kDigestBlockSize = 8388608;
constexpr int kCancelPollMs = 50;
constexpr const char *kUserAgent =
    "Mozilla/4.0(compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)";

// The system's proxy settings, except for this machine itself.
class SystemProxyExceptLoopback : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        const QString host = query.peerHostName();
        const QHostAddress address(host);
        if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
            || (!address.isNull() && address.isLoopback()))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return systemProxyForQuery(query);
    }
};

// The first byte of a "Content-Range: bytes a-b/c" answer; -1 when unreadable.
qint64 ContentRangeStart(const QByteArray &header)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*bytes\\s+(\\d+)-\\d+/(\\d+|\\*)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(header));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// One transfer: the reply's events drive it until `finished`.
class Transfer {
public:
    Transfer(QNetworkReply *reply, const QString &path, qint64 askedStart, const DownloadProgress &progress)
        : m_reply(reply), m_file(path), m_askedStart(askedStart), m_progress(progress)
    {
        // The clock starts before the answer arrives, so the reported time includes the wait for
        // the server.
        m_clock.start();
    }

    // Decides on the answer once its status line is there: 200, or a 206
    // from the asked offset, opens the file; anything else refuses.
    void Decide()
    {
        if (m_decided)
            return;
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A 3xx status waits while the reply is still running, since its target may yet answer. On
        // a finished reply it falls through and is refused.
        if (status == 0 || (status >= 300 && status < 400 && !m_reply->isFinished()))
            return; // no answer yet, or a redirect being followed
        m_decided = true;
        m_status = status;
        if (status == 206) {
            if (ContentRangeStart(m_reply->rawHeader("Content-Range")) != m_askedStart) {
                Refuse();
                return;
            }
            // Only a matching 206 sets the base. A 200 to a resumed request carries the whole
            // file, so the base stays 0 and OpenFile starts afresh.
            m_base = m_askedStart;
        } else if (status != 200) {
            Refuse();
            return;
        }
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        m_contentLength = length.isValid() ? length.toLongLong() : -1;
        if (!OpenFile())
            Fail(DownloadStatus::LocalFile);
    }

    void ReadAvailable()
    {
        Decide();
        if (!m_accepted) {
            // The body of a refused answer is drained and dropped, so it never reaches the file.
            if (m_decided)
                m_reply->readAll();
            return;
        }
        while (m_reply->bytesAvailable() > 0) {
            const QByteArray block = m_reply->read(kDownloadBlockSize);
            if (block.isEmpty())
                break;
            if (m_file.write(block) != block.size()) {
                Fail(DownloadStatus::LocalFile);
                return;
            }
            m_received += block.size();
            if (m_progress) {
                const qint64 ms = std::max<qint64>(m_clock.elapsed(), 0);
                // Content-Length covers only this answer's body: resuming at 600 with 400 bytes to
                // come gives a full length of 1000. An unknown length is passed as 0.
                const qint64 length = m_contentLength >= 0 ? m_base + m_contentLength : 0;
                // The second value counts from the start of the file, the last one only this
                // transfer's bytes, which is what a speed needs. Zero milliseconds become 10, so
                // the receiver can divide.
                m_progress(length, m_base + m_received, ms == 0 ? 10 : ms, m_received);
            }
        }
    }

    void Fail(DownloadStatus status)
    {
        // The first failure wins: the abort below can cause further events, and they must not
        // replace the original reason.
        if (!m_failure) {
            m_failure = true;
            m_failureStatus = status;
        }
        AbortReply();
    }

    // The outcome once the reply has finished.
    DownloadReport Finish()
    {
        Decide();
        // Bytes may still sit in the reply's buffer when it finishes, so they are written before
        // the received count is judged.
        if (m_accepted && !m_failure)
            ReadAvailable();
        DownloadReport report;
        report.httpStatus = m_status;
        // A recorded failure comes first because the abort it triggered also leaves an error on
        // the reply, which would otherwise read as Broken.
        if (m_failure)
            report.status = m_failureStatus;
        else if (m_refused)
            report.status = DownloadStatus::Refused;
        else if (!m_accepted)
            report.status = m_status == 0 ? DownloadStatus::Broken : DownloadStatus::Refused;
        else if (m_reply->error() != QNetworkReply::NoError)
            report.status = DownloadStatus::Broken;
        else if (m_contentLength >= 0 && m_received < m_contentLength)
            report.status = DownloadStatus::Broken; // the body ended before its length
        else
            report.status = DownloadStatus::Complete;
        if (m_file.isOpen()) {
            // A failed flush changes only a Complete result, so an earlier cause is kept.
            if (!m_file.flush() && report.status == DownloadStatus::Complete)
                report.status = DownloadStatus::LocalFile;
            m_file.close();
        }
        return report;
    }

private:
    void Refuse()
    {
        m_refused = true;
        AbortReply();
    }

    // A reply that already carries an error (a 404 ...) ends by itself.
    void AbortReply()
    {
        if (!m_reply->isFinished() && m_reply->error() == QNetworkReply::NoError)
            m_reply->abort();
    }

    bool OpenFile()
    {
        m_accepted = true;
        if (m_base > 0) {
            // ReadWrite keeps the existing bytes, where WriteOnly alone would truncate them. The
            // resize cuts what lies beyond the resume point, so no old tail survives behind the
            // new data.
            if (!m_file.open(QIODevice::ReadWrite) || !m_file.resize(m_base) || !m_file.seek(m_base))
                return false;
            return true;
        }
        return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }

    QNetworkReply *m_reply;
    QFile m_file;
    qint64 m_askedStart;
    DownloadProgress m_progress;
    QElapsedTimer m_clock;

    bool m_decided = false;
    bool m_accepted = false;
    bool m_refused = false;
    bool m_failure = false;
    DownloadStatus m_failureStatus = DownloadStatus::Broken;
    int m_status = 0;
    qint64 m_base = 0;
    qint64 m_contentLength = -1;
    qint64 m_received = 0;
};

} // namespace

int DownloadHttpFile(const QString &url, const QString &path, const DownloadProgress &progress,
                     qint64 offset, bool resume, const DownloadOptions &options, DownloadReport *report)
{
    DownloadReport result;
    if (!base::DatabaseFileRefusal(path).isEmpty()) {
        result.status = DownloadStatus::LocalFile;
        if (report)
            *report = result;
        return -1;
    }
    qint64 start = 0;
    if (resume) {
        const QFileInfo existing(path);
        const qint64 size = existing.isFile() ? existing.size() : 0;
        // With 1000 bytes on disk, offset 600 resumes at 600, while 1500 and 0 both resume at
        // 1000. A missing file gives 0.
        start = offset > 0 ? std::min(offset, size) : size;
    }

    const QUrl address(url);
    if (!address.isValid() || address.scheme().isEmpty() || address.host().isEmpty()) {
        if (report)
            *report = result;
        return -1;
    }

    QNetworkAccessManager manager;
    // The manager takes ownership of the factory.
    manager.setProxyFactory(new SystemProxyExceptLoopback);
    QNetworkRequest request(address);
    request.setRawHeader("Accept", "*/*");
    request.setRawHeader("Accept-Language", "zh-cn");
    // The bytes as stored: Range offsets and the digest refer to the file.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setRawHeader("User-Agent", kUserAgent);
    request.setRawHeader("Cache-Control", "no-cache");
    if (resume)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(start) + '-');
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    QNetworkReply *reply = manager.get(request);
    // A bounded buffer: Qt stops reading the socket while it is full, so
    // memory stays flat for any size (640 KB keeps the transfer near the
    // speed of a bare socket loop; see bench/maintenance/bench_download.cpp).
    reply->setReadBufferSize(kDownloadBlockSize * 64);
    Transfer transfer(reply, path, start, progress);

    // The loop is the context object of each connection below and is declared after the transfer,
    // so the connections are gone before the transfer they refer to.
    QEventLoop loop;
    QTimer stall;
    stall.setSingleShot(true);
    // Headers and data restart this timer, so it limits the silence between them, not the length
    // of the whole download.
    stall.setInterval(std::max(1, options.stallTimeoutMs));
    QTimer cancelPoll;
    cancelPoll.setInterval(kCancelPollMs);

    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        stall.start();
        transfer.Decide();
    });
    QObject::connect(reply, &QIODevice::readyRead, &loop, [&] {
        stall.start();
        transfer.ReadAvailable();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&stall, &QTimer::timeout, &loop, [&] { transfer.Fail(DownloadStatus::Broken); });
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        if (options.cancel && options.cancel->load())
            transfer.Fail(DownloadStatus::Cancelled);
    });
    stall.start();
    if (options.cancel) {
        cancelPoll.start();
        if (options.cancel->load())
            transfer.Fail(DownloadStatus::Cancelled);
    }
    // An abort above may already have finished the reply. Its quit would then have come before
    // exec, and entering the loop would wait for a signal that is not repeated.
    if (!reply->isFinished())
        loop.exec();
    stall.stop();
    cancelPoll.stop();

    // The outcome is taken while the reply still exists, since Finish reads its error and any
    // remaining bytes.
    result = transfer.Finish();
    reply->deleteLater();
    if (report)
        *report = result;
    return result.status == DownloadStatus::Complete ? 0 : -1;
}

QString DigestOfFile(const QString &path, const std::atomic<bool> *cancel)
{
    if (!base::DatabaseFileRefusal(path).isEmpty())
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Reading in blocks keeps memory flat for large files. An unopened file yields the digest
        // of no bytes, and a cancelled run the digest of the blocks read so far; only a refused
        // path gives an empty string.
        while (!file.atEnd()) {
            if (cancel && cancel->load())
                break;
            const QByteArray block = file.read(kDigestBlockSize);
            if (block.isEmpty())
                break;
            hash.addData(block);
        }
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString DownloadSpeedCaption(qint64 received, qint64 ms)
{
    // 1536 bytes in 1000 ms give 1.5, formatted as "1.50" before trimming. No elapsed time gives 0
    // instead of a division by zero.
    const double speed = ms > 0 ? double(received) * 1000.0 / 1024.0 / double(ms) : 0.0;
    const double rounded = std::round(speed * 100.0) / 100.0;
    return QStringLiteral("在线升级程序 下载速度:") + db::TrimDecimalText(QString::number(rounded, 'f', 2))
        + QStringLiteral("KB/s");
}

int DownloadPercent(qint64 length, qint64 total)
{
    if (length <= 0)
        return 0;
    // Rounding down keeps 999 of 1000 at 99, so 100 appears only once the total reaches the
    // length. An unknown length has already returned 0.
    return int(std::floor(double(total) / double(length) * 100.0));
}
