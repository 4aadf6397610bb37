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

// A text with its full-width forms (U+FF01..U+FF5E) as ASCII and the
// ideographic space as a blank ("ＡＢ　１" -> "AB 1"); nothing trimmed, every
// other character kept.
QString ToHalfWidth(const QString &text);

// An integer as a variant (row data of grids, item data of lists).
QVariant IntToVariant(int value);

// A typed name without the blank characters at its ends - every Unicode
// space (a tab, a line break, U+00A0, the full-width U+3000...), control
// character and format character (U+200B, U+FEFF...): the form every name
// box of the base data stores, and "" for a name that shows nothing (the
// blank test of every name). Characters inside the name stay.
QString TrimSpaces(const QString &text);
