#pragma once
// Number formats of grid columns and report fields ("0#.##", "0.00",
// "#,##0.00", "0%"...).
//
// A format only changes what is shown: the stored text stays as it is, so
// quantities and prices read back from a cell are never rounded.
//
// Format grammar: an optional literal prefix, a digit pattern and an optional
// literal suffix. The digit pattern is made of '0' (a digit that is always
// shown), '#' (a digit shown only when needed) and ',' (thousands grouping)
// before an optional '.', then '0' and '#' for the decimals. So
//   "0#.##"   at most 2 decimals, at least one integer digit: 12.5 -> "12.5"
//   "0#.###"  at most 3 decimals
//   "0.00"    exactly 2 decimals: 12.5 -> "12.50"
//   "#,##0.00" grouped thousands: 1234.5 -> "1,234.50"
//   "0%"      percent (the value times 100)
// Rounding is half away from zero and works on the decimal digits of the
// text itself (1.005 with two decimals gives 1.01), never through a binary
// double. Trailing zeros beyond the '0' places and a trailing point are
// dropped; a result of zero never carries a minus sign.
//
// An empty format, a format without a digit pattern and a text that is not
// a number (including the empty text) give the text as stored.
//
// A format of sections "positive;negative;zero" takes the section of the
// value's sign (an empty or missing section falls back to the first). A
// section with a digit pattern formats the value (the negative section its
// amount, without the sign); a section without one is shown as it stands,
// so "是;是;否" shows a flag 1 or -1 as 是 and 0 as 否.

#include <QString>

namespace ui {

QString FormatNumber(const QString &text, const QString &format);

// True when the format has a digit pattern ("0#.##", "#,##0.00", "0%"):
// the column it formats holds numbers.
bool IsNumberFormat(const QString &format);

// True when the text is a plain number as the grids read numbers: blanks
// around it are allowed, an optional sign, digits with at most one point,
// or a number in exponent form.
bool IsNumberText(const QString &text);

} // namespace ui
