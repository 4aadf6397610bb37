/*
 * Formats a number's text for display by working on its decimal digits as strings. FormatNumber
 * sends a format with semicolons through FormatBySections, which picks one section by sign, and
 * both ways end in FormatOneSection. There ParsePattern reads the format, then the digits are
 * shifted for percent, rounded, trimmed or padded, grouped and given their sign, in that order.
 * Doubles serve only to test whether a text is a number and to find its sign.
 */
#include "components/ui/numberformat.h"

#include "components/base/decimal.h"

#include <QStringList>

#include <cmath>

namespace ui {

namespace {

// A '0' decimal counts in both minDecimals and maxDecimals, so the minimum never exceeds the
// maximum. "#,##0.00" gives minInteger 1, both decimals 2 and grouping.
struct DigitPattern {
    QString prefix;
    QString suffix;
    int minInteger = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouping = false;
    bool percent = false;
};

bool IsPlaceholder(QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('#'); }

// Splits a format into prefix, digit pattern and suffix; false when the
// format has no digit placeholder.
bool ParsePattern(const QString &format, DigitPattern &p)
{
    // The counts in `p` are added to, not reset, so the caller must pass a fresh one.
    const qsizetype n = format.size();
    qsizetype start = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (IsPlaceholder(c)) {
            start = i;
            break;
        }
        // A point starts the pattern only right before a placeholder: in "No. 0" it stays in the
        // prefix.
        if (c == QLatin1Char('.') && i + 1 < n && IsPlaceholder(format.at(i + 1))) {
            start = i;
            break;
        }
    }
    if (start < 0)
        return false;
    qsizetype end = start;
    bool point = false;
    while (end < n) {
        const QChar c = format.at(end);
        if (IsPlaceholder(c)) {
            if (point) {
                ++p.maxDecimals;
                if (c == QLatin1Char('0'))
                    ++p.minDecimals;
            } else if (c == QLatin1Char('0')) {
                ++p.minInteger;
            }
        } else if (c == QLatin1Char(',') && !point) {
            p.grouping = true;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            // A second point, or a comma after the point, also ends the pattern and begins the
            // suffix.
            break;
        }
        ++end;
    }
    p.prefix = format.left(start);
    p.suffix = format.mid(end);
    p.percent = p.prefix.contains(QLatin1Char('%')) || p.suffix.contains(QLatin1Char('%'));
    return true;
}

} // namespace

bool IsNumberFormat(const QString &format)
{
    DigitPattern p;
    // Sections are not split here, so a digit pattern in any of them is enough.
    return !format.isEmpty() && ParsePattern(format, p);
}

bool IsNumberText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v);
}

namespace {

QString FormatOneSection(const QString &text, const QString &format)
{
    if (format.isEmpty())
        return text;
    DigitPattern p;
    if (!ParsePattern(format, p))
        return text;

    std::optional<base::DecimalDigits> digits = base::SplitDecimalText(text);
    if (!digits)
        return text;
    const bool negative = digits->negative;

    if (p.percent) {
        // Moves the point two digits to the right, before rounding: 0.125 becomes 12.5 and "0%"
        // shows 13%. Rounded first, it would come out as 0.
        while (digits->fraction.size() < 2)
            digits->fraction.append(QLatin1Char('0'));
        digits->integer += digits->fraction.left(2);
        digits->fraction = digits->fraction.mid(2);
    }
    // Round half away from zero at the last shown decimal.
    base::RoundDecimalDigits(*digits, p.maxDecimals);
    QString integer = digits->integer;
    QString fraction = digits->fraction;
    while (fraction.size() > p.minDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    while (fraction.size() < p.minDecimals)
        fraction.append(QLatin1Char('0'));

    // All leading zeros go, then minInteger puts back what the format asks for: 0.5 is ".5" under
    // "#.##" and "0.5" under "0.##".
    qsizetype lead = 0;
    while (lead < integer.size() && integer.at(lead) == QLatin1Char('0'))
        ++lead;
    integer = integer.mid(lead);
    while (integer.size() < p.minInteger)
        integer.prepend(QLatin1Char('0'));

    if (p.grouping && integer.size() > 3) {
        QString grouped;
        const qsizetype n = integer.size();
        // A comma goes in where the digits left are a multiple of three: for 1234567 that is
        // before the 2 and the 5, giving 1,234,567.
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                grouped.append(QLatin1Char(','));
            grouped.append(integer.at(i));
        }
        integer = grouped;
    }

    // Looks at the rounded digits, so -0.004 under "0.00" shows 0.00 without a minus.
    bool zero = true;
    for (QChar c : QString(integer + fraction)) {
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9')) {
            zero = false;
            break;
        }
    }

    QString out;
    // The minus stands before the prefix: -5 under "$0.00" is "-$5.00".
    if (negative && !zero)
        out.append(QLatin1Char('-'));
    out += p.prefix + integer;
    if (!fraction.isEmpty())
        out += QLatin1Char('.') + fraction;
    out += p.suffix;
    return out;
}

// "positive;negative;zero": the section of the value's sign (an empty or
// missing one falls back to the first); a section with a digit pattern
// formats the value (the negative one its amount, its own text standing for
// the sign), one without shows its text.
QString FormatBySections(const QString &text, const QString &format)
{
    if (!IsNumberText(text))
        return text;
    const QStringList sections = format.split(QLatin1Char(';'));
    const double value = text.trimmed().toDouble();
    qsizetype pick = 0;
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty())
        pick = 1;
    else if (value == 0 && sections.size() > 2 && !sections[2].isEmpty())
        pick = 2;
    const QString &section = sections[pick];
    DigitPattern p;
    // Must be caught here, since FormatOneSection would return the number instead of the section's
    // words.
    if (!ParsePattern(section, p))
        return section;
    QString amount = text.trimmed();
    // Only the negative section drops the minus: -5 is "(5.00)" under "0.00;(0.00)", but "-5.00"
    // under "0.00;;", where the first section stands in.
    if (pick == 1 && amount.startsWith(QLatin1Char('-')))
        amount.remove(0, 1);
    return FormatOneSection(amount, section);
}

} // namespace

QString FormatNumber(const QString &text, const QString &format)
{
    // Any semicolon splits the format, so it cannot be part of a literal prefix or suffix.
    if (format.contains(QLatin1Char(';')))
        return FormatBySections(text, format);
    return FormatOneSection(text, format);
}

} // namespace ui
