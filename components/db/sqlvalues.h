#pragma once
// Writing values into SQL text.
//
// The system builds its SQL as text. Every value that goes into such a text
// passes through exactly one of these writers; text values go through
// SqlQuote, which is the single place where quotes are escaped.

#include "components/base/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace db {

// A text as it can reach either database: without its NUL characters (no
// database stores one, and it cuts a statement short), with every unpaired
// UTF-16 surrogate replaced by U+FFFD (SQLite reads a statement as UTF-16
// and joins a lone high surrogate with whatever follows it - the closing
// quote of a literal; PostgreSQL gets "?" for it), and without a U+FEFF at
// its very start (SQLite drops it from a bound text, Qt's PostgreSQL driver
// from every text it reads back: kept, it would be stored or read on one
// road and not on the other). Everything else stays as it is; a text that
// needs nothing comes back unchanged, without a copy.
// The typed-text rule of components/ui refuses such a text where it is
// typed; the connection applies this to every statement text it sends to a
// driver (and SqlBoundValue to every bound value), the last guard of every
// other route.
QString WellFormedText(const QString &text);
enum class Dialect;

// A text value as an SQL literal: 'O''Brien'. The value is stored exactly as
// typed; nothing is trimmed, and only what WellFormedText takes is dropped or
// replaced, so no character sequence can end the literal early on either
// engine.
QString SqlQuote(const QString &value);

// A value bound to a statement, as the databases store it: a text made
// well-formed (WellFormedText, the same rule as SqlQuote; a bound NUL ends
// the text on either server), bytes (pictures, documents) and every other
// value exactly as they are. The connection applies it to every bound value.
QVariant SqlBoundValue(const QVariant &value);

// A quantity, price or amount bound to a statement exactly as the engine
// keeps it: on SQLite (whose NUMERIC columns keep REAL values) a whole
// number as an integer and any other as the double nearest to it, which is
// what money() stores; on PostgreSQL its exact text, which the NUMERIC
// column (or a CAST) reads digit by digit. Nothing binds NULL.
QVariant SqlBoundNumber(const base::Decimal &value, Dialect dialect);
QVariant SqlBoundNumber(const std::optional<base::Decimal> &value, Dialect dialect);

// Values as a list for IN (...): each through SqlQuote, joined by ",".
QString SqlQuoteList(const QStringList &values);
// A picker's key list ("'12','15'", as the tree picker hands it over) quoted
// again value by value, so no text of the list reaches SQL unquoted; blank
// elements are dropped; "" when none is left.
QString SqlQuoteKeyList(const QString &pickerKeys);

// The to-number rule of the grids and edit fields: surrounding blanks are
// ignored, an empty or non-numeric text counts as 0.
double ToNumber(const QString &text);

// A number as SQL text: never the typed text itself, always the number's
// canonical text ("12.5", "-3", "0"), rounded to the 4 decimals of the money
// columns. A text is read digit by digit (base::RoundDecimalText), never
// through a double. A text that is not a number is never written as 0: it
// has no SQL text at all (the caller refuses its save, naming the field),
// and a debug build stops at it, since a typed number reaches a statement
// only as the value the number door read (components/ui/numberfield.h).
QString SqlNumber(const base::Decimal &value);
QString SqlNumber(double value);
std::optional<QString> SqlNumber(const QString &text);

// Dates and date-times in the one text form both databases read back.
QString SqlDate(const QDate &date);             // 'yyyy-MM-dd'
QString SqlDateTime(const QDateTime &dateTime); // 'yyyy-MM-dd HH:mm:ss'

// Values of a SET list or a WHERE that must store NULL for an empty value
// (NullifyEmptySqlValues leaves "= ''" alone on purpose): an empty or blank
// text gives NULL, anything else the writer above.
QString SqlTextOrNull(const QString &value);   // '' and blanks -> NULL, else SqlQuote
// An empty text as NULL, any other (blanks too) through SqlQuote: a value
// written the way NullifyEmptySqlValues would leave it, for statements built
// whole by the program that need not be rewritten afterwards.
QString SqlQuoteOrNull(const QString &value);
QString SqlNumberOrNull(const std::optional<base::Decimal> &value); // none -> NULL, else SqlNumber
// Blank -> NULL, else SqlNumber: nothing for a text that is not a number.
std::optional<QString> SqlNumberOrNull(const QString &text);
QString SqlDateOrNull(const QDate &date);      // null date -> NULL, else SqlDate

// The canonical text of a number as the access layer and the grids show it:
// at most 4 decimals, no trailing zeros ("12.5", "3", "0.0001").
QString NumberText(double value);
// An exact decimal text without its trailing zeros ("12.5000" -> "12.5",
// "3.000" -> "3", "-0.0" -> "0").
QString TrimDecimalText(QString text);
// An exact decimal text ("-12.345678", as PostgreSQL writes NUMERIC values)
// rounded to `places` decimals half away from zero, digit by digit and never
// through a double, so no digit of a long value is lost; trailing zeros go
// as in TrimDecimalText ("2.50005" -> "2.5001", "9.99995" -> "10",
// "-0.00001" -> "0"). A text that is no plain decimal comes back unchanged.
QString RoundDecimalText(const QString &text, int places = 4);

// Turns empty values of a statement into NULL, on the tokens of the
// statement: an empty literal '' (or N'') standing as a whole value, right
// after "(" or "," and right before "," or ")", becomes NULL, and so does an
// empty slot between two commas ("('a','',,1)" -> "('a',NULL,NULL,1)").
// Literals are never changed inside, so "'a,,b'" and "'O''Brien'" stay, and
// an empty text elsewhere ("WHERE 备注=''") stays an empty text.
QString NullifyEmptySqlValues(const QString &sql);

} // namespace db
