#pragma once
// The update list and the file check of the online update.
//
// The update server holds, under a base URL, "UpdateList.xml" and the files
// it lists (base URL + folder + name). The list looks like
//
//     <Update>
//       <version><ver>3.2,3.1</ver></version>   newest version first
//       <Files>
//         <File Name="vedarud" url="\" MD5="..." Flag="1" ver="3.2"/>
//         <File Name="mx.grf" url="\Reports\" MD5="..." Flag="0" ver="3.2"/>
//       </Files>
//     </Update>
//
// The check fetches it (the secondary server when the primary fails),
// compares its versions with "ver.up" of the install directory, and lists
// the entries above the installed version whose local file has another MD5.
// It runs on a worker thread: it reports through the hooks and touches no
// widget.

#include "maintenance/updatedownload.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

// What the update window works with (filled by OpenUpdateWindow).
struct UpdateSettingsRecord {
    QString productTitle;     // put in place of "{$软件名称}"
    QString installDirectory; // without a trailing "/"
    QString primaryBaseUrl;   // ends with "/" (empty: no server configured)
    QString secondaryBaseUrl; // ends with "/", or empty
};

// One element of "Files".
struct UpdateFileEntry {
    QString name; // Name: a plain file name
    QString url;  // url: "\" or "\a\b\", the folder under the base folder
    QString md5;  // MD5: 32 hexadecimal digits
    QString flag; // Flag: "1" = under the program folder, else under the install directory
    QString ver;  // ver: the entry's version
};

inline constexpr const char *kUpdateListName = "UpdateList.xml";
inline constexpr const char *kInstalledVersionFile = "ver.up";
inline constexpr double kVersionTolerance = 0.0000001;

// The parsed list. A list that is not XML, or has an entry without Name,
// url, MD5 or ver, an MD5 that is not 32 hexadecimal digits, a Name that is
// not a plain file name, or a url that does not begin with "\" or has a "."
// or ".." piece, is refused as a whole (ok false, `problem` says why).
struct UpdateList {
    bool ok = false;
    QString problem;
    QStringList versions; // "version"/"ver" in half-width forms, split at ","
    std::vector<UpdateFileEntry> files; // one fresh entry per element, in order
};
UpdateList ParseUpdateList(const QByteArray &bytes);

// The number at the start of a version text, after NFKC ("3.1.2" -> 3.1,
// "３．２" -> 3.2); no number reads 0.
double VersionNumber(const QString &text);
// The version in "ver.up" of the install directory; 0 when there is none.
double InstalledVersion(const QString &installDirectory);
// The listed versions above `installed` (all of them when installed is 0),
// in list order; none for a refused list.
QStringList FilterNewerVersions(const QByteArray &bytes, double installed);
// The first listed version; "0" for a refused list or an empty version list.
QString FirstListedVersion(const QByteArray &bytes);

// The entry's folder under its base as a relative path: "\" -> "",
// "\a\b\" -> "a/b/".
QString UpdateRelativeFolder(const QString &url);
// The program folder for Flag "1", else the install directory.
QString UpdateBaseFolder(const UpdateFileEntry &entry, const QString &installDirectory);
// Base folder + relative folder + name.
QString UpdateTargetPath(const UpdateFileEntry &entry, const QString &installDirectory);
// Base URL + relative folder + name, each piece percent-encoded.
QString UpdateFileUrl(const QString &baseUrl, const UpdateFileEntry &entry);

enum class UpdateCheckOutcome {
    NoList,      // no server answered with a list (or none is configured)
    Damaged,     // the list was refused; nothing examined, "ver.up" untouched
    UpToDate,    // nothing to update; "ver.up" now holds the first listed version
    FilesListed, // `files` differ from the server's
    Cancelled,
};

struct UpdateCheckHooks {
    std::function<void(int percent)> listProgress; // the list download
    std::function<void(int count)> examineStarted; // number of elements of "Files"
    std::function<void(int position)> examined;    // after each element
    const std::atomic<bool> *cancel = nullptr;
    int stallTimeoutMs = 30000;
};

struct UpdateCheckResult {
    UpdateCheckOutcome outcome = UpdateCheckOutcome::NoList;
    std::vector<UpdateFileEntry> files;
    QString baseUrl; // the server that answered; the files come from it
};

// The whole check: list download (a fresh temporary file per server, removed
// afterwards), versions, digests; creates the folders of listed files and
// writes "ver.up" when nothing needs updating.
UpdateCheckResult RunUpdateCheck(const UpdateSettingsRecord &settings, const UpdateCheckHooks &hooks = {});
