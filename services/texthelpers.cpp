#include "services/texthelpers.h"

#include "components/db/connection.h"
#include "components/db/recordset.h"
#include "database/pinyin.h"
#include "services/dataaccess.h"

#include <QLocale>

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

QString GetServerTime(db::Connection &connection)
{
    // Read as text on the server: no conversion through the workstation's
    // time zone on the way.
    db::Recordset rs;
    rs.ActiveConnection(&connection);
    if (!rs.Open(QStringLiteral("SELECT CONVERT(varchar(19), GETDATE(), 120) AS 时间")))
        return QString();
    const QString time = rs.Eof() ? QString() : rs.Fields(QStringLiteral("时间")).ToText();
    rs.Close();
    return time;
}

QString GetServerTime() { return GetServerTime(MainConnection); }

QString FormatDateTime(const QDateTime &dateTime, const QString &pattern)
{
    const QString format = pattern.isEmpty() ? QStringLiteral("yyyy/MM/dd HH:mm:ss") : pattern;
    return QLocale::c().toString(dateTime, format);
}

QString FormatDateTime(const QString &pattern)
{
    return FormatDateTime(QDateTime::currentDateTime(), pattern);
}

double ClampOleDate(double oleDate)
{
    constexpr double kFirst = -657434.0;  // 0100-01-01
    constexpr double kLast = 2958465.0;   // 9999-12-31
    if (std::isnan(oleDate))
        return 0.0;
    return std::clamp(oleDate, kFirst, kLast);
}

QDateTime OleDateToDateTime(double oleDate)
{
    const double value = ClampOleDate(oleDate);
    // The whole part counts days from 1899-12-30, the fraction is the time of
    // that day also for dates before it (-1.25 is 1899-12-29 06:00).
    double days = std::trunc(value);
    qint64 seconds = qint64(std::llround(std::fabs(value - days) * 86400.0));
    if (seconds >= 86400) { // rounded up to the next midnight
        seconds = 0;
        days += 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(qint64(days));
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(seconds * 1000)));
}

QString ToPinyinInitials(const QString &text) { return database::PinyinInitials(text); }

QVariant IntToVariant(int value) { return QVariant(value); }

namespace {

// The code point at `i` (a surrogate pair read whole) and its length.
char32_t CodePointAt(const QString &text, qsizetype i, qsizetype *length)
{
    const bool pair = i + 1 < text.size() && text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate();
    *length = pair ? 2 : 1;
    return pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
}

// A space, control or format character (ICU's tables: Qt's may be of an
// older Unicode version).
bool IsSpaceControlOrFormat(char32_t c)
{
    if (u_isUWhiteSpace(UChar32(c)))
        return true;
    const int8_t type = u_charType(UChar32(c));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

// A filler that stands for nothing on its own, wherever it stands.
bool IsStandAloneFiller(char32_t c) { return c == 0x3164 || c == 0xFFA0 || c == 0x2800; }

// A character that shows nothing of a name (the default-ignorable code
// points include those not assigned yet).
bool IsBlankCharacter(char32_t c)
{
    return IsSpaceControlOrFormat(c) || IsStandAloneFiller(c) || c == 0x115F || c == 0x1160
        || u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// A variation selector: it belongs to the character before it.
bool SelectsTheCharacterBefore(char32_t c)
{
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x180B && c <= 0x180D)
        || c == 0x180F;
}

bool IsLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// The code point that ends at `end` (a surrogate pair read whole) and its
// length.
char32_t CodePointBefore(const QString &text, qsizetype end, qsizetype begin, qsizetype *length)
{
    const bool pair = end - 2 >= begin && text.at(end - 1).isLowSurrogate() && text.at(end - 2).isHighSurrogate();
    *length = pair ? 2 : 1;
    return pair ? QChar::surrogateToUcs4(text.at(end - 2), text.at(end - 1)) : text.at(end - 1).unicode();
}

} // namespace

bool IsBlankName(const QString &text)
{
    qsizetype length = 1;
    for (qsizetype i = 0; i < text.size(); i += length)
        if (!IsBlankCharacter(CodePointAt(text, i, &length)))
            return false;
    return true;
}

QString TrimSpaces(const QString &text)
{
    if (IsBlankName(text))
        return QString();
    // One line: each line break (CR LF as one) is a space.
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!IsLineBreak(c)) {
            line += c;
            continue;
        }
        line += QLatin1Char(' ');
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
    }
    // By code points: a format character beyond the first plane (the tag
    // characters) is two UTF-16 units. Nothing stands before the name for a
    // selector at its start to belong to.
    qsizetype begin = 0;
    qsizetype end = line.size();
    qsizetype length = 1;
    while (begin < end && IsBlankCharacter(CodePointAt(line, begin, &length)))
        begin += length;
    while (end > begin) {
        // Selectors at the end go with the character they belong to.
        qsizetype before = end;
        while (before > begin && SelectsTheCharacterBefore(CodePointBefore(line, before, begin, &length)))
            before -= length;
        if (before == begin || !IsBlankCharacter(CodePointBefore(line, before, begin, &length)))
            break;
        end = before - length;
    }
    return line.mid(begin, end - begin);
}
