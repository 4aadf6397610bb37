/*
 * Reads the update list, maps its entries to local paths and URLs, and decides which files an
 * installation still needs. RunUpdateCheck drives the rest in a fixed order: fetch, fall back to
 * the second server, parse, compare versions, then compare digests. ParseUpdateList is the gate
 * for what the server sends: the path and URL helpers check nothing themselves and rely on entries
 * it has accepted. Nothing here keeps state between calls. The version last reached lives in the
 * installed version file, which is rewritten only when a check finds nothing to fetch.
 */
#include "maintenance/updatelist.h"

#include "components/base/programfolder.h"

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QUrl>

#include <cmath>

namespace {

// A missing child gives a null element, and asking that one for a child gives null again, so
// lookups can be nested without a test at each level.
QDomElement ChildElement(const QDomElement &parent, const char *name)
{
    return parent.firstChildElement(QString::fromLatin1(name));
}

// NFKC runs before the split so that a full-width comma separates too: "３．２，３．１" gives "3.2" and
// "3.1". Empty pieces are kept, and VersionNumber reads them as 0.
QStringList SplitVersions(const QString &text)
{
    return text.normalized(QString::NormalizationForm_KC).split(QLatin1Char(','));
}

// A separator in the name would change the folder that the url selects, and "." or ".." would name
// a folder instead of a file.
bool IsPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// "\" or "\a\b\": begins with "\", and no piece is "." or ".." (a "/" counts
// as a separator too, so "\a/..\" is refused as well).
bool IsSoundFolder(const QString &url)
{
    if (!url.startsWith(QLatin1Char('\\')))
        return false;
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    // Pieces are compared trimmed, so " .. " is refused like "..". The bare "\" has no pieces and
    // passes.
    for (const QString &piece : url.split(separators, Qt::SkipEmptyParts)) {
        if (piece.trimmed() == QLatin1String(".") || piece.trimmed() == QLatin1String(".."))
            return false;
    }
    return true;
}

bool IsDigestText(const QString &text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    return hex.match(text).hasMatch();
}

UpdateList Refused(const QString &why)
{
    UpdateList list;
    list.problem = why;
    return list;
}

} // namespace

UpdateList ParseUpdateList(const QByteArray &bytes)
{
    QDomDocument document;
    if (bytes.trimmed().isEmpty() || !document.setContent(bytes))
        return Refused(QStringLiteral("not XML"));
    const QDomElement root = document.documentElement();
    UpdateList list;
    const QDomElement ver = ChildElement(ChildElement(root, "version"), "ver");
    if (!ver.isNull())
        list.versions = SplitVersions(ver.text());
    const QDomElement files = ChildElement(root, "Files");
    // Any child element counts as an entry, whatever its tag. The first bad one ends the parse,
    // and the entries collected so far are dropped, so no caller gets half a list.
    for (QDomElement e = files.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        for (const char *required : {"Name", "url", "MD5", "ver"}) {
            if (!e.hasAttribute(QString::fromLatin1(required)))
                return Refused(QStringLiteral("an entry lacks ") + QString::fromLatin1(required));
        }
        UpdateFileEntry entry;
        entry.name = e.attribute(QStringLiteral("Name"));
        entry.url = e.attribute(QStringLiteral("url"));
        entry.md5 = e.attribute(QStringLiteral("MD5"));
        // Flag is not among the required attributes: a missing one reads as "", which
        // UpdateBaseFolder treats as the install directory.
        entry.flag = e.attribute(QStringLiteral("Flag"));
        entry.ver = e.attribute(QStringLiteral("ver"));
        if (!IsDigestText(entry.md5))
            return Refused(QStringLiteral("MD5 is not 32 hexadecimal digits: ") + entry.md5);
        if (!IsPlainFileName(entry.name))
            return Refused(QStringLiteral("Name is not a plain file name: ") + entry.name);
        if (!IsSoundFolder(entry.url))
            return Refused(QStringLiteral("url is not a folder under the base: ") + entry.url);
        list.files.push_back(entry);
    }
    list.ok = true;
    return list;
}

double VersionNumber(const QString &text)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))"));
    const QRegularExpressionMatch m = leading.match(text.normalized(QString::NormalizationForm_KC));
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

double InstalledVersion(const QString &installDirectory)
{
    QFile file(QDir(installDirectory).filePath(QString::fromLatin1(kInstalledVersionFile)));
    if (!file.open(QIODevice::ReadOnly))
        return 0.0;
    return VersionNumber(QString::fromUtf8(file.readAll()));
}

QStringList FilterNewerVersions(const QByteArray &bytes, double installed)
{
    const UpdateList list = ParseUpdateList(bytes);
    if (!list.ok)
        return {};
    // With nothing installed the whole list counts as newer, including versions that read 0, which
    // the comparison below would drop.
    if (std::abs(installed) <= kVersionTolerance)
        return list.versions;
    QStringList newer;
    for (const QString &v : list.versions) {
        // With 3.1 installed, "3.2" passes (difference 0.1) and "3.1" does not (difference 0). The
        // tolerance keeps rounding in the doubles from making equal versions look newer.
        if (VersionNumber(v) - installed > kVersionTolerance)
            newer << v;
    }
    return newer;
}

QString FirstListedVersion(const QByteArray &bytes)
{
    const UpdateList list = ParseUpdateList(bytes);
    if (!list.ok || list.versions.isEmpty())
        return QStringLiteral("0");
    return list.versions.first();
}

QString UpdateRelativeFolder(const QString &url)
{
    QString folder;
    // The outer "\" characters yield empty pieces, which are skipped. The result is either empty
    // or ends in "/", so callers append the file name directly.
    for (const QString &piece : url.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        folder += piece + QLatin1Char('/');
    return folder;
}

QString UpdateBaseFolder(const UpdateFileEntry &entry, const QString &installDirectory)
{
    return entry.flag == QLatin1String("1") ? base::ProgramFolder() : installDirectory;
}

QString UpdateTargetPath(const UpdateFileEntry &entry, const QString &installDirectory)
{
    return QDir(UpdateBaseFolder(entry, installDirectory)).filePath(UpdateRelativeFolder(entry.url) + entry.name);
}

QString UpdateFileUrl(const QString &baseUrl, const UpdateFileEntry &entry)
{
    QString url = baseUrl;
    // Pieces are encoded one by one because encoding the joined path would turn its "/" into
    // "%2F". The folder "\My Reports\" with the name "a b.grf" becomes "My%20Reports/a%20b.grf"
    // after the base URL.
    for (const QString &piece : UpdateRelativeFolder(entry.url).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        url += QString::fromLatin1(QUrl::toPercentEncoding(piece)) + QLatin1Char('/');
    return url + QString::fromLatin1(QUrl::toPercentEncoding(entry.name));
}

namespace {

// The list from one server into a fresh temporary file; empty on failure.
QByteArray FetchList(const QString &baseUrl, const UpdateCheckHooks &hooks)
{
    if (baseUrl.isEmpty())
        return {};
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("vedarud-list-XXXXXX.xml")));
    if (!file.open())
        return {};
    // Closed so that the download can open the file by name. The object still owns it and removes
    // it on every return below.
    file.close();
    DownloadOptions options;
    options.cancel = hooks.cancel;
    options.stallTimeoutMs = hooks.stallTimeoutMs;
    // Offset 0 with resume set means "start at the size of the file", which is 0 for a fresh one,
    // so a 206 and a 200 both leave the whole list in it.
    const int result = DownloadHttpFile(
        baseUrl + QString::fromLatin1(kUpdateListName), file.fileName(),
        [&hooks](qint64 length, qint64 total, qint64, qint64) {
            if (hooks.listProgress)
                hooks.listProgress(DownloadPercent(length, total));
        },
        0, true, options);
    if (result != 0 || !file.open())
        return {};
    return file.readAll();
}

bool WriteInstalledVersion(const QString &installDirectory, const QString &version)
{
    // QSaveFile replaces the old file only in commit, so a failed write leaves the previous
    // version text in place.
    QSaveFile file(QDir(installDirectory).filePath(QString::fromLatin1(kInstalledVersionFile)));
    return file.open(QIODevice::WriteOnly) && file.write(version.toUtf8()) >= 0 && file.commit();
}

bool Cancelled(const UpdateCheckHooks &hooks)
{
    return hooks.cancel && hooks.cancel->load();
}

} // namespace

UpdateCheckResult RunUpdateCheck(const UpdateSettingsRecord &settings, const UpdateCheckHooks &hooks)
{
    UpdateCheckResult result;
    // An empty first server goes straight to the failure page.
    if (settings.primaryBaseUrl.isEmpty())
        return result;
    result.baseUrl = settings.primaryBaseUrl;
    QByteArray bytes = FetchList(settings.primaryBaseUrl, hooks);
    // Only an empty result leads to the second server. A first server that answers with something
    // other than a list ends as Damaged further down.
    if (bytes.isEmpty() && !settings.secondaryBaseUrl.isEmpty() && !Cancelled(hooks)) {
        bytes = FetchList(settings.secondaryBaseUrl, hooks);
        result.baseUrl = settings.secondaryBaseUrl;
    }
    if (Cancelled(hooks)) {
        result.outcome = UpdateCheckOutcome::Cancelled;
        return result;
    }
    if (bytes.isEmpty())
        return result;

    const UpdateList list = ParseUpdateList(bytes);
    if (!list.ok) {
        result.outcome = UpdateCheckOutcome::Damaged;
        return result;
    }
    const double installed = InstalledVersion(settings.installDirectory);
    const QStringList newer = FilterNewerVersions(bytes, installed);
    if (hooks.examineStarted)
        hooks.examineStarted(int(list.files.size()));
    // When no listed version is above the installed one, no entry is examined, even if an entry's
    // own ver is higher.
    if (!newer.isEmpty()) {
        int position = 0;
        for (const UpdateFileEntry &entry : list.files) {
            if (Cancelled(hooks)) {
                result.outcome = UpdateCheckOutcome::Cancelled;
                result.files.clear();
                return result;
            }
            if (VersionNumber(entry.ver) - installed > kVersionTolerance) {
                const QString path = UpdateTargetPath(entry, settings.installDirectory);
                // A missing local file digests as empty content, so it differs from the listed
                // file and is listed for download. A digest cut short by a cancel may list an
                // entry wrongly; the cancel tests in the next turn and after the loop throw that
                // result away.
                if (DigestOfFile(path, hooks.cancel).compare(entry.md5, Qt::CaseInsensitive) != 0) {
                    result.files.push_back(entry);
                    QDir().mkpath(QFileInfo(path).absolutePath());
                }
            }
            if (hooks.examined)
                hooks.examined(++position);
        }
    }
    if (Cancelled(hooks)) {
        result.outcome = UpdateCheckOutcome::Cancelled;
        result.files.clear();
        return result;
    }
    if (!result.files.empty()) {
        result.outcome = UpdateCheckOutcome::FilesListed;
        return result;
    }
    // Also reached when newer versions are listed but every examined file already matches, as
    // after a finished replacement. That is how the installed version moves forward; a FilesListed
    // result leaves it alone.
    WriteInstalledVersion(settings.installDirectory, FirstListedVersion(bytes));
    result.outcome = UpdateCheckOutcome::UpToDate;
    return result;
}
