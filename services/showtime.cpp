/*
 * Keeps a small INI file that carries a document date from one entry window to the next.
 * RememberDocumentDate reads the lines, changes two keys in memory and writes the whole file back;
 * RestoreDocumentDate reads the same keys and sets the control only if the stored day is still
 * today. Both use one date format, so days can be compared as text.
 */
#include "services/showtime.h"

#include "components/base/programfolder.h"

#include <QDateTimeEdit>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

// The file is read and written here directly (not through QSettings, whose
// per-process cache may miss a rewrite within the same second).

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kSection = QStringLiteral("time");

// A file that is missing or cannot be opened gives an empty list, which readValue answers with its
// fallback and setValue fills with a new section.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

bool isSectionLine(const QString &line, QString *name = nullptr)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    // "[ Time ]" gives "Time"; on a line that is no section header, `name` stays as it was.
    if (name)
        *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// The value of key in section (INI names compare without case); `fallback`
// when the file, the section or the key is missing.
QString readValue(const QStringList &lines, const QString &key, const QString &fallback)
{
    bool inSection = false;
    for (const QString &line : lines) {
        QString name;
        if (isSectionLine(line, &name)) {
            inSection = name.compare(kSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        // An index of -1 (no "=") or 0 (no key before it) is passed over. The first matching line
        // wins.
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return fallback;
}

// Sets key := value in the section, keeping every other line.
void setValue(QStringList &lines, const QString &key, const QString &value)
{
    int sectionStart = -1;
    // One past the section's last line: the next header's index, or the file's end if no header
    // follows.
    int sectionEnd = int(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (!isSectionLine(lines[i], &name))
            continue;
        if (sectionStart >= 0) {
            sectionEnd = i;
            break;
        }
        if (name.compare(kSection, Qt::CaseInsensitive) == 0)
            sectionStart = i;
    }
    const QString entry = key + QLatin1Char('=') + value;
    if (sectionStart < 0) {
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        lines << QLatin1Char('[') + kSection + QLatin1Char(']') << entry;
        return;
    }
    for (int i = sectionStart + 1; i < sectionEnd; ++i) {
        const int eq = lines[i].indexOf(QLatin1Char('='));
        if (eq > 0 && lines[i].left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            // The whole line is replaced, so the key takes the caller's spelling and spaces around
            // "=" go.
            lines[i] = entry;
            return;
        }
    }
    // Steps back over blank lines so that the entry joins its section: with "[time]",
    // "Default=...", "", "[x]" the end is 3 and the new key goes in at 2.
    int at = sectionEnd;
    while (at > sectionStart + 1 && lines[at - 1].trimmed().isEmpty())
        --at;
    lines.insert(at, entry);
}

} // namespace

QString ShowTimeFilePath()
{
    return base::ProgramFile(QString::fromUtf8(kShowTimeFileName));
}

void RememberDocumentDate(const QDate &documentDate)
{
    QStringList lines = readLines(ShowTimeFilePath());
    setValue(lines, QStringLiteral("Default"), documentDate.toString(kDateFormat));
    setValue(lines, QStringLiteral("Today"), QDate::currentDate().toString(kDateFormat));
    // The file's final line break reads back as an empty last line; without this loop each save
    // would add another one.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // QSaveFile replaces the old file only on commit, so a write that breaks off leaves the
    // earlier content.
    QSaveFile file(ShowTimeFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    file.commit();
}

void RestoreDocumentDate(QDateTimeEdit *dateControl)
{
    if (!dateControl)
        return;
    const QString today = QDate::currentDate().toString(kDateFormat);
    const QStringList lines = readLines(ShowTimeFilePath());
    const QString documentDate = readValue(lines, QStringLiteral("Default"), today);
    // With today as fallback, a missing key passes the test below.
    const QString savedOn = readValue(lines, QStringLiteral("Today"), today);
    if (savedOn != today)
        return;
    const QDate date = QDate::fromString(documentDate, kDateFormat);
    if (date.isValid())
        dateControl->setDate(date);
}
