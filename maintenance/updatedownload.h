#pragma once
// The online update's transfers: one HTTP download routine for the update
// list and the program files, and the MD5 digest of a local file.
//
// DownloadHttpFile blocks the calling thread (a local event loop on a network
// access manager of its own), so it runs on the update's worker threads and
// in tests; it never touches a widget.
//
//     std::atomic<bool> stop{false};
//     DownloadOptions options;
//     options.cancel = &stop;
//     if (DownloadHttpFile(url, staged, progress, 0, false, options) == 0) ...

#include <QString>

#include <atomic>
#include <functional>

// Progress of a transfer, after every block written:
//   length   = the size the whole file will have (0 when the server sent no
//              length; on a resumed transfer the resume offset plus the rest),
//   total    = bytes of the file on disk so far,
//   ms       = milliseconds since the transfer began (10 when that is 0),
//   received = bytes received by this transfer.
using DownloadProgress = std::function<void(qint64 length, qint64 total, qint64 ms, qint64 received)>;

enum class DownloadStatus {
    Complete,   // 200, or a 206 from the asked offset, and the whole body arrived
    Refused,    // any other HTTP answer (404, 500, a 206 from elsewhere ...)
    Broken,     // the connection failed, broke off, or sent nothing for too long
    LocalFile,  // the local file could not be opened or written
    Cancelled,  // the caller's cancel flag was set
};

struct DownloadOptions {
    // A transfer that receives no data for this long fails as Broken.
    int stallTimeoutMs = 30000;
    // Polled while the transfer runs; when it becomes true the transfer is
    // aborted and the result is Cancelled.
    const std::atomic<bool> *cancel = nullptr;
};

struct DownloadReport {
    DownloadStatus status = DownloadStatus::Broken;
    int httpStatus = 0;
};

inline constexpr qint64 kDownloadBlockSize = 10240;

// Fetches `url` into the local file `path`; 0 on success, -1 on failure.
// Without `resume` the file is written anew. With `resume` the request asks
// for "Range: bytes=n-", n being `offset` when it is above 0, else the size
// of the file already there: a 206 from n appends to the first n bytes, a
// 200 rewrites the file from zero. The file is opened only once the server
// has answered with one of these, so a refused request leaves it untouched.
int DownloadHttpFile(const QString &url, const QString &path, const DownloadProgress &progress,
                     qint64 offset, bool resume, const DownloadOptions &options = {},
                     DownloadReport *report = nullptr);

// Standard MD5 of a file's content as 32 lower-case hexadecimal digits, read
// in blocks of 8,388,608 bytes. A file that cannot be opened counts as empty.
// A set `cancel` flag ends the reading early (the result is then meaningless).
// The open embedded database and its files are never read: their digest is
// "" (it matches no listed one).
QString DigestOfFile(const QString &path, const std::atomic<bool> *cancel = nullptr);

// The progress texts of the update window.
// "在线升级程序 下载速度:" + KB/s with at most two decimals + "KB/s".
QString DownloadSpeedCaption(qint64 received, qint64 ms);
// floor(total / length x 100); 0 when the length is unknown.
int DownloadPercent(qint64 length, qint64 total);
