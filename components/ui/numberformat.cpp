#include "components/ui/numberformat.h"

#include <QStringList>

#include <cmath>

namespace ui {

namespace {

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
    const qsizetype n = format.size();
    qsizetype start = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (IsPlaceholder(c)) {
            start = i;
            break;
        }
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
            break;
        }
        ++end;
    }
    p.prefix = format.left(start);
    p.suffix = format.mid(end);
    p.percent = p.prefix.contains(QLatin1Char('%')) || p.suffix.contains(QLatin1Char('%'));
    return true;
}

// The decimal digits of a number text: sign, integer digits, fraction digits.
// Plain decimal texts are taken digit by digit; other forms (exponents) go
// through their exact binary value.
bool DecimalDigits(const QString &text, int neededDecimals, bool &negative, QString &integer,
                   QString &fraction)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    qsizetype i = 0;
    negative = false;
    if (t.at(0) == QLatin1Char('+') || t.at(0) == QLatin1Char('-')) {
        negative = t.at(0) == QLatin1Char('-');
        i = 1;
    }
    integer.clear();
    fraction.clear();
    bool plain = i < t.size();
    bool point = false;
    for (qsizetype j = i; j < t.size() && plain; ++j) {
        const QChar c = t.at(j);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            (point ? fraction : integer).append(c);
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            plain = false;
    }
    if (plain && (!integer.isEmpty() || !fraction.isEmpty()))
        return true;

    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    negative = v < 0;
    const QString fixed = QString::number(std::fabs(v), 'f', qBound(0, neededDecimals + 3, 60));
    const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    integer = dot < 0 ? fixed : fixed.left(dot);
    fraction = dot < 0 ? QString() : fixed.mid(dot + 1);
    return true;
}

// Adds one unit in the last place of a digit string; returns the carry.
bool IncrementDigits(QString &digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits.at(i) == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            return false;
        }
    }
    return true;
}

} // namespace

bool IsNumberFormat(const QString &format)
{
    DigitPattern p;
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
    if (format.isEmpty() || !IsNumberText(text))
        return text;
    DigitPattern p;
    if (!ParsePattern(format, p))
        return text;

    bool negative = false;
    QString integer;
    QString fraction;
    if (!DecimalDigits(text, p.maxDecimals + (p.percent ? 2 : 0), negative, integer, fraction))
        return text;

    if (p.percent) {
        while (fraction.size() < 2)
            fraction.append(QLatin1Char('0'));
        integer += fraction.left(2);
        fraction = fraction.mid(2);
    }

    // Round half away from zero at the last shown decimal.
    if (fraction.size() > p.maxDecimals) {
        const bool up = fraction.at(p.maxDecimals) >= QLatin1Char('5');
        fraction.truncate(p.maxDecimals);
        if (up) {
            QString digits = integer + fraction;
            if (IncrementDigits(digits))
                digits.prepend(QLatin1Char('1'));
            integer = digits.left(digits.size() - fraction.size());
            fraction = digits.right(fraction.size());
        }
    }
    while (fraction.size() > p.minDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    while (fraction.size() < p.minDecimals)
        fraction.append(QLatin1Char('0'));

    qsizetype lead = 0;
    while (lead < integer.size() && integer.at(lead) == QLatin1Char('0'))
        ++lead;
    integer = integer.mid(lead);
    while (integer.size() < p.minInteger)
        integer.prepend(QLatin1Char('0'));

    if (p.grouping && integer.size() > 3) {
        QString grouped;
        const qsizetype n = integer.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                grouped.append(QLatin1Char(','));
            grouped.append(integer.at(i));
        }
        integer = grouped;
    }

    bool zero = true;
    for (QChar c : QString(integer + fraction)) {
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9')) {
            zero = false;
            break;
        }
    }

    QString out;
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
    if (!ParsePattern(section, p))
        return section;
    QString amount = text.trimmed();
    if (pick == 1 && amount.startsWith(QLatin1Char('-')))
        amount.remove(0, 1);
    return FormatOneSection(amount, section);
}

} // namespace

QString FormatNumber(const QString &text, const QString &format)
{
    if (format.contains(QLatin1Char(';')))
        return FormatBySections(text, format);
    return FormatOneSection(text, format);
}

} // namespace ui
