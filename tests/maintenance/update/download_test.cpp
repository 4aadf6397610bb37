// DownloadHttpFile against the test server: answers that count and answers
// that do not, resume, progress, stalls and the request headers; the file
// digest and the progress texts.

#include "maintenance/updatedownload.h"
#include "tests/maintenance/update/testhttpserver.h"
#include "tests/maintenance/update/updatetest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using updatetest::Payload;
using updatetest::ReadAll;
using updatetest::Route;
using updatetest::TestHttpServer;
using updatetest::WriteFile;

namespace {

// One progress report as the callback got it. total includes the bytes a resumed download already
// had on disk, received counts this transfer alone: with 30000 bytes kept and 70000 fetched they
// end at 100000 and 70000.
struct ProgressCall {
    qint64 length, total, ms, received;
};

// Each test gets a new server and a new folder, so the tests can share "/f.bin" and the default
// file name without seeing each other's routes or bytes.
class Download : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ok());
        ASSERT_TRUE(dir.isValid());
    }
    QString Local(const QString &name = QStringLiteral("file.bin")) const { return dir.filePath(name); }
    int Fetch(const QByteArray &path, const QString &local, bool resume, DownloadReport *report = nullptr,
              DownloadOptions options = {})
    {
        // Cleared first, so that after a resumed download calls holds the second transfer only and
        // its last entry can be compared with the size of the whole file.
        calls.clear();
        return DownloadHttpFile(
            server.Url(path), local,
            [this](qint64 length, qint64 total, qint64 ms, qint64 received) {
                calls.push_back({length, total, ms, received});
            },
            0, resume, options, report);
    }

    TestHttpServer server;
    QTemporaryDir dir;
    std::vector<ProgressCall> calls;
};

TEST_F(Download, OnlySuccessfulAnswersCount)
{
    const QByteArray body = Payload(50000);
    struct Case {
        const char *name;
        int status;
        int result;
        DownloadStatus outcome;
    } cases[] = {
        {"200", 200, 0, DownloadStatus::Complete},
        {"404", 404, -1, DownloadStatus::Refused},
        {"500", 500, -1, DownloadStatus::Refused},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Route route;
        route.body = body;
        route.status = c.status;
        server.SetRoute("/f.bin", route);
        // A name per case: the file written for the 200 case must not be there when the 404 and
        // 500 cases check that nothing was written.
        const QString local = Local(QString::fromLatin1(c.name));
        DownloadReport report;
        EXPECT_EQ(Fetch("/f.bin", local, false, &report), c.result);
        EXPECT_EQ(report.status, c.outcome);
        EXPECT_EQ(report.httpStatus, c.status);
        if (c.result == 0)
            EXPECT_EQ(ReadAll(local), body);
        else
            EXPECT_FALSE(QFile::exists(local)) << "an error page is never written as the file";
    }
    // A path the server does not know, and a server that is not there.
    EXPECT_EQ(Fetch("/missing.bin", Local(QStringLiteral("m")), false), -1);
    // No HTTP server is expected on port 1, so the connection fails before there is a status line.
    // That counts as Broken, while an answer with an error status counts as Refused.
    DownloadReport report;
    EXPECT_EQ(DownloadHttpFile(QStringLiteral("http://127.0.0.1:1/x"), Local(QStringLiteral("n")), {}, 0, false, {},
                               &report),
              -1);
    EXPECT_EQ(report.status, DownloadStatus::Broken);
}

TEST_F(Download, BrokenTransferResumesToTheWholeFile)
{
    const QByteArray body = Payload(100000);
    Route route;
    route.body = body;
    // The head still announces 100000 bytes, so the client can tell the early close from a regular
    // end.
    route.dropAfter = 30000;
    // -1 drops answers with status 200 only. The resumed request gets a 206, which the server
    // sends to its end, so the second Fetch can succeed on the same route.
    route.dropTimes = -1; // every answer from the first byte breaks off
    server.SetRoute("/big.bin", route);

    DownloadReport report;
    EXPECT_EQ(Fetch("/big.bin", Local(), false, &report), -1) << "a body shorter than its length fails";
    EXPECT_EQ(report.status, DownloadStatus::Broken);
    // The partial file has to survive the failure: its size, 30000, is the offset the next call
    // asks for. The rest of the test has no meaning without it, hence ASSERT.
    ASSERT_EQ(ReadAll(Local()), body.left(30000));

    EXPECT_EQ(Fetch("/big.bin", Local(), true, &report), 0);
    EXPECT_EQ(report.httpStatus, 206);
    EXPECT_EQ(ReadAll(Local()), body);
    // The network layer may send a request once more on its own: the
    // requests are those of the whole file, then those of the rest.
    const auto requests = server.RequestsFor("/big.bin");
    // At least two, not exactly two, because of possible repeats; for the same reason only the
    // first and the last request are checked for their role.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_FALSE(requests.front().headers.contains("range"));
    EXPECT_EQ(requests.back().headers.value("range"), "bytes=30000-");
    for (const updatetest::Request &r : requests)
        EXPECT_TRUE(!r.headers.contains("range") || r.headers.value("range") == "bytes=30000-")
            << r.headers.value("range").constData();
    // On a 206 the progress counts the whole file: offset + this transfer.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().length, 100000);
    EXPECT_EQ(calls.back().total, 100000);
    EXPECT_EQ(calls.back().received, 70000);
}

TEST_F(Download, ServerIgnoringRangeRewritesFromZero)
{
    const QByteArray body = Payload(40000);
    Route route;
    route.body = body;
    // The client asks for the bytes from 12345 on and gets a 200 with all 40000, which it must
    // tell apart from a 206 by the status.
    route.honourRange = false;
    server.SetRoute("/f.bin", route);
    // The old bytes are no prefix of the body, so keeping them would show: appending would leave
    // 12345 + 40000 = 52345 bytes.
    ASSERT_TRUE(WriteFile(Local(), QByteArray(12345, 'x')));

    DownloadReport report;
    EXPECT_EQ(Fetch("/f.bin", Local(), true, &report), 0);
    EXPECT_EQ(report.httpStatus, 200);
    EXPECT_EQ(ReadAll(Local()), body) << "no second copy after the old bytes";
}

TEST_F(Download, RangeAnswerFromAnotherOffsetIsRefused)
{
    Route route;
    route.body = Payload(40000);
    // The server sends a 206 with "bytes 5000-39999/40000" whatever was asked, even when the
    // request has no Range header.
    route.rangeStartOverride = 5000;
    server.SetRoute("/f.bin", route);
    // Hex doubles the 100 bytes to 200, so the resume asks for offset 200 and is answered from
    // 5000. Appending that would leave a hole of 4800 bytes in the file.
    const QByteArray old = Payload(100).toHex();
    ASSERT_TRUE(WriteFile(Local(), old));

    DownloadReport report;
    EXPECT_EQ(Fetch("/f.bin", Local(), true, &report), -1);
    EXPECT_EQ(report.status, DownloadStatus::Refused);
    EXPECT_EQ(ReadAll(Local()), old) << "nothing appended";
    // Without resume a 206 that does not start at 0 is not the file either.
    EXPECT_EQ(Fetch("/f.bin", Local(QStringLiteral("other")), false), -1);
    EXPECT_FALSE(QFile::exists(Local(QStringLiteral("other"))));
}

TEST_F(Download, NoContentLengthKeepsTheBarAtZero)
{
    const QByteArray body = Payload(30000);
    Route route;
    route.body = body;
    // Without a length the close of the connection is the only mark of the end, so here a close
    // counts as success, unlike in the test with the dropped transfer.
    route.omitLength = true;
    server.SetRoute("/f.bin", route);

    EXPECT_EQ(Fetch("/f.bin", Local(), false), 0);
    EXPECT_EQ(ReadAll(Local()), body);
    ASSERT_FALSE(calls.empty());
    for (const ProgressCall &c : calls) {
        // An unknown length is reported as 0, and DownloadPercent has to give 0 for it instead of
        // dividing by it.
        EXPECT_EQ(c.length, 0);
        EXPECT_EQ(DownloadPercent(c.length, c.total), 0);
    }
    EXPECT_EQ(calls.back().total, body.size());
}

TEST_F(Download, SlowServerReportsRisingProgress)
{
    const QByteArray body = Payload(40000);
    Route route;
    route.body = body;
    // 40000 bytes in blocks of 4000 make ten blocks, 15 ms apart. The test asks for five calls
    // only, since blocks that arrive close together may be read as one.
    route.delayMs = 15;
    route.blockSize = 4000;
    server.SetRoute("/f.bin", route);

    EXPECT_EQ(Fetch("/f.bin", Local(), false), 0);
    EXPECT_EQ(ReadAll(Local()), body);
    ASSERT_GE(calls.size(), 5u) << "one call per block as it arrives";
    for (size_t i = 1; i < calls.size(); ++i) {
        // Strictly more bytes each time, so no report comes without new data; the time may stay
        // equal when two reads fall into the same millisecond.
        EXPECT_GT(calls[i].total, calls[i - 1].total);
        EXPECT_GE(calls[i].ms, calls[i - 1].ms);
    }
    for (const ProgressCall &c : calls) {
        EXPECT_EQ(c.length, body.size());
        // Nothing was resumed, so the two counts are the same.
        EXPECT_EQ(c.total, c.received);
        // The speed text divides by this time, so it must not be 0 even for the first block.
        EXPECT_GT(c.ms, 0);
    }
    EXPECT_EQ(calls.back().total, body.size());
    EXPECT_EQ(DownloadPercent(calls.back().length, calls.back().total), 100);
}

TEST_F(Download, StalledServerFailsAfterTheTimeout)
{
    Route route;
    route.body = Payload(40000);
    // After 8000 bytes the connection stays open and silent. No close or error arrives, so only
    // the client's own timeout can end the call.
    route.stallAfter = 8000;
    server.SetRoute("/f.bin", route);
    DownloadOptions options;
    options.stallTimeoutMs = 300;
    DownloadReport report;
    EXPECT_EQ(Fetch("/f.bin", Local(), false, &report, options), -1);
    EXPECT_EQ(report.status, DownloadStatus::Broken);
}

// Calls DownloadHttpFile directly, since the callback that Fetch passes only records and cannot
// raise the flag.
TEST_F(Download, CancelFlagAbortsTheTransfer)
{
    Route route;
    route.body = Payload(40000);
    // The stall keeps the transfer from completing before the flag is noticed. The Cancelled
    // status then shows that the flag ended it and not the stall timeout, which would give Broken.
    route.stallAfter = 4000;
    server.SetRoute("/f.bin", route);
    std::atomic<bool> stop{false};
    DownloadOptions options;
    options.cancel = &stop;
    // Cancelled in the middle of the body, once the bytes before the stall are in.
    DownloadReport report;
    EXPECT_EQ(DownloadHttpFile(
                  server.Url("/f.bin"), Local(),
                  [&stop](qint64, qint64 total, qint64, qint64) {
                      // Compared with >=, as the 4000 bytes may arrive in several reads and the
                      // earlier calls then carry smaller totals.
                      if (total >= 4000)
                          stop = true;
                  },
                  0, false, options, &report),
              -1);
    EXPECT_EQ(report.status, DownloadStatus::Cancelled);
    EXPECT_TRUE(stop);
}

TEST_F(Download, RequestHeaders)
{
    Route route;
    route.body = Payload(1000);
    server.SetRoute("/f.bin", route);
    ASSERT_EQ(Fetch("/f.bin", Local(), false), 0);
    // Resuming without a local file is allowed: it asks for "bytes=0-", and the 206 that starts at
    // 0 is accepted as the whole file.
    ASSERT_EQ(Fetch("/f.bin", Local(QStringLiteral("resumed")), true), 0);
    const auto requests = server.RequestsFor("/f.bin");
    ASSERT_EQ(requests.size(), 2u);
    for (const updatetest::Request &r : requests) {
        // The server stores header names in lower case, so the lookups use that form. A compressed
        // body would make lengths and resume offsets count other bytes than those of the file.
        EXPECT_EQ(r.headers.value("accept-encoding"), "identity") << r.rawHeaders.constData();
        EXPECT_FALSE(r.rawHeaders.toLower().contains("gzip"));
        EXPECT_EQ(r.headers.value("accept"), "*/*");
        EXPECT_EQ(r.headers.value("accept-language"), "zh-cn");
        EXPECT_EQ(r.headers.value("cache-control"), "no-cache");
        EXPECT_TRUE(r.headers.value("user-agent").startsWith("Mozilla/4.0(compatible; MSIE 6.0"));
    }
    EXPECT_FALSE(requests[0].headers.contains("range")) << "Range only in resume mode";
    EXPECT_EQ(requests[1].headers.value("range"), "bytes=0-");
}

TEST(FileDigest, StandardMd5InBlocks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(DigestOfFile(dir.filePath(QStringLiteral("none"))), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"))
        << "a file that cannot be opened counts as empty";
    ASSERT_TRUE(WriteFile(dir.filePath(QStringLiteral("abc")), "abc"));
    EXPECT_EQ(DigestOfFile(dir.filePath(QStringLiteral("abc"))), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // Larger than one 8 MB block: the blocks add up to the digest of the whole.
    const QByteArray big = Payload(8388608 + 12345);
    // The second block holds only 12345 bytes, so a digest that took in a full buffer for the last
    // read would differ.
    ASSERT_TRUE(WriteFile(dir.filePath(QStringLiteral("big")), big));
    EXPECT_EQ(DigestOfFile(dir.filePath(QStringLiteral("big"))),
              QString::fromLatin1(QCryptographicHash::hash(big, QCryptographicHash::Md5).toHex()));
}

TEST(DownloadTexts, SpeedAndPercent)
{
    // received x 1000 / 1024 / ms, two decimals.
    EXPECT_EQ(DownloadSpeedCaption(1024, 1000), QStringLiteral("在线升级程序 下载速度:1KB/s"));
    // 10000 x 1000 / 1024 / 300 = 32.552, shown as 32.55. Zeros at the end are dropped, as in 1.5
    // below.
    EXPECT_EQ(DownloadSpeedCaption(10000, 300), QStringLiteral("在线升级程序 下载速度:32.55KB/s"));
    EXPECT_EQ(DownloadSpeedCaption(1536, 1000), QStringLiteral("在线升级程序 下载速度:1.5KB/s"));
    EXPECT_EQ(DownloadPercent(0, 500), 0);
    // 299 of 300 is 99.67 percent and is cut, not rounded, so 100 does not show while a byte is
    // still to come.
    EXPECT_EQ(DownloadPercent(300, 299), 99);
    EXPECT_EQ(DownloadPercent(300, 300), 100);
}

} // namespace
