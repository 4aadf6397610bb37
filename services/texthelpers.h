#pragma once
// Small text and value helpers that windows of every subsystem call: the
// server's clock, date texts, the OLE date clamp, the empty-value rule of
// INSERT statements, the pinyin-initials form of a search text, and an
// integer as a variant.

#include "components/db/sqlvalues.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace db {
class Connection;
}

// The empty-value rule of the INSERT statements (components/db/sqlvalues.h).
using db::NullifyEmptySqlValues;

// The database server's current local time as "yyyy-MM-dd HH:mm:ss" (a form
// both databases read back as the same moment). "" when the query fails;
// nothing is shown.
QString GetServerTime();
QString GetServerTime(db::Connection &connection);

// A date and time in a pattern of QDateTime's format letters (yyyy, yy, MM,
// dd, HH, mm, ss); other characters are copied ("yyyy-MM-dd 23:59:59" keeps
// its time). An empty pattern is "yyyy/MM/dd HH:mm:ss". Without a date, the
// workstation's current local time.
QString FormatDateTime(const QString &pattern = QString());
QString FormatDateTime(const QDateTime &dateTime, const QString &pattern = QString());

// An OLE date (days since 1899-12-30, the fraction the time of day) limited
// to the first day of year 100 .. the last day of year 9999
// (-657434 .. 2958465). Not-a-number gives 0.
double ClampOleDate(double oleDate);
// An OLE date as a local date and time, clamped first.
QDateTime OleDateToDateTime(double oleDate);

// The search form of a text: blanks trimmed, GB2312 hanzi as the lower-case
// initial of their reading, full-width forms as ASCII (" 中国　" -> "zg",
// "ＡＢ12" -> "AB12"); the same rule as the database function f_GetPy.
QString ToPinyinInitials(const QString &text);

// An integer as a variant (row data of grids, item data of lists).
QVariant IntToVariant(int value);

// Whether a name shows nothing: every character of it (an empty name too)
// is a Unicode space (a tab, a line break, U+00A0, the full-width
// U+3000...), a control or format character (U+200B, U+FEFF...), a
// default-ignorable code point (the Unicode property, as ICU gives it:
// U+034F, the variation selectors...), a Hangul filler (U+115F, U+1160,
// U+3164, U+FFA0) or the Braille blank U+2800.
bool IsBlankName(const QString &text);

// A typed name as it is stored: "" for a name that shows nothing
// (IsBlankName: the blank test of every name box), else the name on one
// line - each line break (CR LF as one, and U+2028, U+2029, U+0085, VT, FF)
// becomes a space - without what shows nothing at its ends: spaces,
// control and format characters, fillers (U+115F, U+1160, U+3164, U+FFA0,
// U+2800) and the other default-ignorable code points (U+034F...). A
// variation selector at the end stays with the character before it (a
// trailing U+FE0F belongs to "❤"); everything inside the name stays.
QString TrimSpaces(const QString &text);
