/*
 * Turns number texts into whole counts of ten-thousandths, computes with them and writes them back
 * as text. Text comes in through RoundDecimalText, which tries the plain form first and falls back
 * on SplitDecimalText for blanks, full-width characters or an exponent; FromText then builds the
 * count from the rounded digits. Sums and products widen to 128 bits, are rounded in DivideRounded
 * where needed and clamped by Saturated, so an overlarge result fails Fits() instead of wrapping.
 * ReadTypedNumber applies a field's rule on top of this, and NumberRefusalText words the refusals.
 * No state is kept between calls.
 */
#include "components/base/decimal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace base {

namespace {

// Exponents further out than this are not read: no double reaches them, so
// no number the program ever showed is written that way.
constexpr int kLargestExponent = 400;

constexpr qint64 kMaxCount = std::numeric_limits<qint64>::max();
constexpr qint64 kMinCount = -kMaxCount; // symmetric, so that negation stays in range

// ASCII digits only, unlike QChar::isDigit(), which takes other scripts' digits too. The code that
// computes c - '0' relies on this.
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// One unit more in the last place of a digit string; true when it carried
// out of the first digit.
bool AddOneInLastPlace(QString &digits)
{
    // Walks left while nines turn to zeros: "1299" becomes "1300" and stops, "999" becomes "000"
    // and reports the carry, which the caller must place in front. An empty string reports a carry
    // as well.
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

// Brings a 128-bit result back into the range of the count. Callers must widen before they
// compute, since a value that has already wrapped in 64 bits can't be recognised here.
qint64 Saturated(__int128 value)
{
    if (value > kMaxCount)
        return kMaxCount;
    if (value < kMinCount)
        return kMinCount;
    return qint64(value);
}

// numerator / divisor rounded half away from zero (divisor != 0).
__int128 DivideRounded(__int128 numerator, __int128 divisor)
{
    // The sign is set aside so that rounding works on magnitudes, which makes it go away from zero
    // on both sides: -5 / 2 gives q = 2, remainder 1, and 1 * 2 >= 2 lifts q to 3, so -3.
    const bool negative = (numerator < 0) != (divisor < 0);
    const __int128 n = numerator < 0 ? -numerator : numerator;
    const __int128 d = divisor < 0 ? -divisor : divisor;
    __int128 q = n / d;
    if ((n % d) * 2 >= d)
        ++q;
    return negative ? -q : q;
}

} // namespace

QString ToHalfWidth(const QString &text)
{
    // The full-width block mirrors printable ASCII at a fixed distance.
    constexpr char16_t kFirst = 0xFF01, kLast = 0xFF5E, kShift = 0xFF01 - 0x21;
    // A text without them comes back without a copy: every number text
    // read passes here.
    QString out = text;
    // at() only reads; the first write through out[i] is what detaches the shared string. U+FF11
    // minus the shift 0xFEE0 is U+0031, the digit "1".
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t u = out.at(i).unicode();
        if (u >= kFirst && u <= kLast)
            out[i] = QChar(char16_t(u - kShift));
        else if (u == 0x3000)
            out[i] = QLatin1Char(' ');
    }
    return out;
}

// Trimming first is enough, because trimmed() also removes U+3000. A blank inside the text stays,
// as an ASCII space, and makes the number readers refuse it.
QString HalfWidthNumberText(const QString &text) { return ToHalfWidth(text.trimmed()); }

std::optional<DecimalDigits> SplitDecimalText(const QString &text)
{
    const QString t = HalfWidthNumberText(text);
    qsizetype i = 0;
    const qsizetype n = t.size();
    DecimalDigits d;
    if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) {
        d.negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    bool point = false;
    // Stops at the first character that is neither a digit nor the first point. What remains must
    // be an exponent, so "1.2.3" stops at its second point and is refused below.
    for (; i < n; ++i) {
        const QChar c = t.at(i);
        if (IsDigit(c))
            (point ? d.fraction : d.integer).append(c);
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            break;
    }
    // One side of the point may be empty, so ".5" and "5." pass while "", "-" and "." don't.
    if (d.integer.isEmpty() && d.fraction.isEmpty())
        return std::nullopt;
    int exponent = 0;
    if (i < n) {
        if (t.at(i) != QLatin1Char('e') && t.at(i) != QLatin1Char('E'))
            return std::nullopt;
        ++i;
        bool negativeExponent = false;
        if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) {
            negativeExponent = t.at(i) == QLatin1Char('-');
            ++i;
        }
        if (i == n)
            return std::nullopt;
        for (; i < n; ++i) {
            if (!IsDigit(t.at(i)))
                return std::nullopt;
            exponent = exponent * 10 + (t.at(i).unicode() - '0');
            // Checked after each digit, so the int can't overflow however long the exponent is: it
            // reaches at most 400 * 10 + 9.
            if (exponent > kLargestExponent)
                return std::nullopt;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    // The exponent moves the point.
    if (exponent > 0) {
        // Digits move from the fraction to the integer part, with zeros filling in when they run
        // out: "1.5e3" takes "5", pads it to "500" and gives "1500" with an empty fraction.
        QString moved = d.fraction.left(exponent);
        moved.append(QString(exponent - moved.size(), QLatin1Char('0')));
        d.integer += moved;
        d.fraction = d.fraction.mid(exponent);
    } else if (exponent < 0) {
        // The integer part is padded in front until it has enough digits to give away: "12e-3"
        // becomes "012", all of which moves, leaving integer "" and fraction "012". Callers must
        // therefore accept an empty integer part.
        const int shift = -exponent;
        QString integer = d.integer;
        if (integer.size() < shift)
            integer.prepend(QString(shift - integer.size(), QLatin1Char('0')));
        d.fraction = integer.right(shift) + d.fraction;
        d.integer = integer.left(integer.size() - shift);
    }
    return d;
}

void RoundDecimalDigits(DecimalDigits &d, int places)
{
    places = qMax(0, places);
    if (d.fraction.size() <= places)
        return;
    // The first dropped digit alone decides, since a 5 there already means half or more. The sign
    // plays no part, which makes this half away from zero.
    const bool up = d.fraction.at(places) >= QLatin1Char('5');
    d.fraction.truncate(places);
    if (!up)
        return;
    // Both parts are joined so that a carry can cross the point. "9.995" at 2 places: "999" turns
    // to "000", gets a "1" in front, and "1000" is split again into "10" and "00" by the unchanged
    // length of the fraction.
    QString digits = d.integer + d.fraction;
    if (AddOneInLastPlace(digits))
        digits.prepend(QLatin1Char('1'));
    d.integer = digits.left(digits.size() - d.fraction.size());
    d.fraction = digits.right(d.fraction.size());
}

std::optional<QString> RoundPlainDecimalText(QStringView text, int places)
{
    const qsizetype n = text.size();
    const QChar *s = text.data();
    const auto digit = [s](qsizetype i) { return IsDigit(s[i]); };
    qsizetype i = 0;
    const bool negative = n > 0 && s[0] == QLatin1Char('-');
    if (n > 0 && (s[0] == QLatin1Char('-') || s[0] == QLatin1Char('+')))
        ++i;
    const qsizetype intStart = i;
    while (i < n && digit(i))
        ++i;
    const qsizetype intEnd = i;
    qsizetype fracStart = i, fracEnd = i;
    if (i < n && s[i] == QLatin1Char('.')) {
        fracStart = fracEnd = ++i;
        while (i < n && digit(i))
            ++i;
        fracEnd = i;
    }
    // The whole text must have been consumed and hold at least one digit. Blanks, exponents and
    // full-width digits all end up here, which is how RoundDecimalText knows to take its slower
    // way.
    if (i != n || (intEnd == intStart && fracEnd == fracStart) || places < 0)
        return std::nullopt;

    // The kept digits, integer part first, with one spare place in front
    // for a carry that runs through every digit ("9.99995").
    const qsizetype kept = std::min<qsizetype>(places, fracEnd - fracStart);
    QString digits;
    digits.reserve(1 + (intEnd - intStart) + kept);
    digits += QLatin1Char('0');
    digits.append(s + intStart, intEnd - intStart);
    digits.append(s + fracStart, kept);
    // The returned carry can be ignored: the spare zero in front absorbs it. "9.99995" at 4 places
    // is held as "099999" and becomes "100000", whose first two digits are the integer part.
    if (fracEnd - fracStart > places && s[fracStart + places] >= QLatin1Char('5'))
        AddOneInLastPlace(digits);

    const qsizetype integerDigits = digits.size() - kept;
    qsizetype first = 0;
    // Drops the spare zero and any typed leading zeros but keeps one integer digit, so ".5" comes
    // out as "0.5".
    while (first < integerDigits - 1 && digits[first] == QLatin1Char('0'))
        ++first;
    qsizetype last = digits.size();
    while (last > integerDigits && digits[last - 1] == QLatin1Char('0'))
        --last;
    QString out;
    out.reserve(2 + last - first);
    out.append(digits.constData() + first, integerDigits - first);
    if (last > integerDigits) {
        out += QLatin1Char('.');
        out.append(digits.constData() + integerDigits, last - integerDigits);
    }
    // Tested after rounding, because a small negative number may have become zero by now.
    if (negative && out != QLatin1String("0"))
        out.prepend(QLatin1Char('-'));
    return out;
}

std::optional<QString> RoundDecimalText(const QString &text, int places)
{
    // A negative `places` fails here and again in the last call, so it yields nothing for any
    // text.
    if (std::optional<QString> plain = RoundPlainDecimalText(text, places))
        return plain;
    // Blanks around it, an exponent: the digits as written, then the same way.
    const std::optional<DecimalDigits> d = SplitDecimalText(text);
    if (!d)
        return std::nullopt;
    // Rebuilds a plain text without exponent or blanks. The "0" stands in for an integer part that
    // an exponent or a leading point left empty.
    QString written = d->negative ? QStringLiteral("-") : QString();
    written += d->integer.isEmpty() ? QStringLiteral("0") : d->integer;
    if (!d->fraction.isEmpty())
        written += QLatin1Char('.') + d->fraction;
    return RoundPlainDecimalText(written, places);
}

Decimal Decimal::FromInteger(qint64 value) { return Decimal(Saturated(__int128(value) * kScale)); }

std::optional<Decimal> Decimal::FromText(const QString &text)
{
    const std::optional<QString> rounded = RoundDecimalText(text, kPlaces);
    if (!rounded)
        return std::nullopt;
    // The canonical text: an optional "-", digits, at most 4 decimals.
    const bool negative = rounded->startsWith(QLatin1Char('-'));
    const qsizetype point = rounded->indexOf(QLatin1Char('.'));
    // The length leaves out the sign: for "-12.5" the point is at 3, so 2 characters from index 1
    // give "12". The fraction is then padded to "5000" and the digits "125000" are the count
    // itself.
    const QString whole = rounded->mid(negative ? 1 : 0, point < 0 ? -1 : point - (negative ? 1 : 0));
    QString fraction = point < 0 ? QString() : rounded->mid(point + 1);
    fraction.append(QString(kPlaces - fraction.size(), QLatin1Char('0')));
    const QString digits = whole + fraction;
    __int128 units = 0;
    for (const QChar c : digits) {
        units = units * 10 + (c.unicode() - '0');
        // Tested at each digit, so `units` stays far inside 128 bits even for a text of hundreds
        // of digits.
        if (units > kMaxCount)
            return std::nullopt;
    }
    return Decimal(qint64(negative ? -units : units));
}

Decimal Decimal::Read(const QString &text)
{
    if (const std::optional<Decimal> value = FromText(text))
        return *value;
    // FromText fails both for texts that are no number and for numbers out of range. Splitting
    // again tells them apart: "abc" counts 0, "1e20" goes to the end of the range.
    const std::optional<DecimalDigits> digits = SplitDecimalText(text);
    if (!digits)
        return Decimal();
    return Decimal(digits->negative ? kMinCount : kMaxCount);
}

std::optional<Decimal> Decimal::FromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Rounding removes the noise of binary storage: 0.30000000000000004 gives 3000. A product that
    // overflows to infinity is caught by the range test below.
    const double scaled = std::round(value * double(kScale));
    // 2^63 itself does not fit; every double below it does.
    if (std::fabs(scaled) >= 9223372036854775808.0)
        return std::nullopt;
    return Decimal(qint64(scaled));
}

QString Decimal::ToText() const
{
    const bool negative = m_units < 0;
    // |kMinCount| fits, the range is symmetric.
    const quint64 magnitude = negative ? quint64(-m_units) : quint64(m_units);
    const quint64 whole = magnitude / quint64(kScale);
    quint64 part = magnitude % quint64(kScale);
    QString out = QString::number(whole);
    if (part != 0) {
        int places = kPlaces;
        // Ends because `part` isn't 0. `places` keeps the width for the zeros after the point:
        // 0.05 has part 500, reduced to 5 with 2 places, and is padded to "05".
        while (part % 10 == 0) {
            part /= 10;
            --places;
        }
        out += QLatin1Char('.') + QString::number(part).rightJustified(places, QLatin1Char('0'));
    }
    if (negative)
        out.prepend(QLatin1Char('-'));
    return out;
}

Decimal Decimal::operator+(Decimal other) const { return Decimal(Saturated(__int128(m_units) + other.m_units)); }

Decimal Decimal::operator-(Decimal other) const { return Decimal(Saturated(__int128(m_units) - other.m_units)); }

// Needs no clamping as long as the count lies in the symmetric range.
Decimal Decimal::operator-() const { return Decimal(-m_units); }

Decimal Decimal::operator*(Decimal other) const
{
    // The product of two counts carries the scale twice, so one is divided out: 0.0001 * 0.5 is 1
    // * 5000 / 10000, a half, which rounds to 0.0001.
    return Decimal(Saturated(DivideRounded(__int128(m_units) * other.m_units, kScale)));
}

std::optional<Decimal> Decimal::DividedBy(Decimal divisor) const
{
    if (divisor.m_units == 0)
        return std::nullopt;
    // Scaled up before dividing, or the decimals would be lost: 1 / 3 is 10000 * 10000 / 30000 =
    // 3333, which is 0.3333.
    return Decimal(Saturated(DivideRounded(__int128(m_units) * kScale, divisor.m_units)));
}

std::optional<Decimal> Decimal::WeightedAverage(Decimal a, Decimal weightA, Decimal b, Decimal weightB)
{
    // Weights may be negative, as TakeBackPrice passes one, so they can cancel out to 0 without
    // being 0 themselves. With counts in the symmetric range the sum of the two products below
    // still fits 128 bits. Prices 2 and 3 with weights 10 and 5 give 23333, which is 2.3333.
    const __int128 weights = __int128(weightA.m_units) + weightB.m_units;
    if (weights == 0)
        return std::nullopt;
    // In ten-thousandths: (a·wa + b·wb) / (wa + wb), the scales cancel.
    const __int128 sum = __int128(a.m_units) * weightA.m_units + __int128(b.m_units) * weightB.m_units;
    return Decimal(Saturated(DivideRounded(sum, weights)));
}

Decimal ArrivalPrice(Decimal held, Decimal price, Decimal arriving, Decimal arrivingPrice)
{
    // A batch at or below zero has no stock whose price could count, and a negative weight would
    // push the average outside the two prices.
    if (held.units() <= 0)
        return arrivingPrice;
    return Decimal::WeightedAverage(price, held, arrivingPrice, arriving).value_or(arrivingPrice);
}

std::optional<Decimal> TakeBackPrice(Decimal held, Decimal price, Decimal leaving, Decimal leavingPrice)
{
    // Tested first, so that the average below divides by a positive quantity. Taking 5 at 3 out of
    // 15 at 2.3333 leaves 10, and 1999950000 / 100000 = 19999.5 rounds to 20000, the price 2 from
    // before the arrival.
    const Decimal left = held - leaving;
    if (left.units() <= 0)
        return std::nullopt;
    // held·price + leavingPrice·(−leaving) over held + (−leaving): the
    // weighted average without what leaves.
    const std::optional<Decimal> result = Decimal::WeightedAverage(price, held, leavingPrice, -leaving);
    // The product is clamped rather than wrapped, so an amount far out of range still fails
    // Fits().
    if (!result || result->IsNegative() || !result->Fits() || !(left * *result).Fits())
        return std::nullopt;
    return result;
}

QString Decimal::LimitText() { return FromUnits(kLimitUnits).ToText(); }

QString NumericColumn::SqlType() const
{
    return QStringLiteral("NUMERIC(%1,%2)").arg(precision).arg(scale);
}

static_assert(kMoneyColumn.Limit() == Decimal::FromUnits(Decimal::kLimitUnits),
              "the money columns hold what Decimal::Fits() lets through");

TypedNumber ReadTypedNumber(const QString &text, const NumberRule &rule)
{
    TypedNumber typed;
    // Split up front so that a missing value further down can only mean "out of range", and so
    // that the typed sign is known even then.
    const std::optional<DecimalDigits> digits = SplitDecimalText(text);
    if (!digits) {
        typed.refusal = NumberRefusal::NotANumber;
        return typed;
    }
    // Rounded once, on the digits as typed, to the rule's decimals.
    const int places = qBound(0, rule.places, Decimal::kPlaces);
    // Going through 4 decimals first would round twice: "1.00499996" at 2 places would become
    // 1.0050 and then 1.01 instead of 1. FromText gets at most 4 decimals here and changes
    // nothing.
    const std::optional<QString> rounded = RoundDecimalText(text, places);
    const std::optional<Decimal> value = rounded ? Decimal::FromText(*rounded) : std::nullopt;
    if (!value || *value > rule.limit || *value < -rule.limit) {
        // A sign is refused before the size: "-1e20" is no price at all.
        typed.refusal = digits->negative ? NumberRefusal::OutOfRule : NumberRefusal::TooLarge;
        return typed;
    }
    // The rule sees the rounded value: "0.00004" is 0 by now and refused where the number must be
    // above 0, while "-0.00004" passes a least value of 0. With `aboveZero` set, `least` is
    // ignored.
    const bool accepted = rule.aboveZero ? value->units() > 0 : *value >= rule.least;
    if (!accepted) {
        typed.refusal = NumberRefusal::OutOfRule;
        return typed;
    }
    typed.value = value;
    return typed;
}

std::optional<QString> StoredTextToShow(const QString &typed, const Decimal &value)
{
    const QString stored = value.ToText();
    // With the largest possible `places` nothing is rounded off and only the form is normalised,
    // so a difference means digits were lost: "1.00005" shows "1.0001", while "12.50" equals
    // "12.5" and stays as typed.
    if (RoundDecimalText(typed, std::numeric_limits<int>::max()) != stored)
        return stored;
    QString ascii = HalfWidthNumberText(typed);
    if (ascii == typed)
        return std::nullopt;
    return ascii;
}

QString NumberRefusalText(const QString &field, const NumberRule &rule, NumberRefusal refusal)
{
    switch (refusal) {
    case NumberRefusal::None:
        return QString();
    case NumberRefusal::TooLarge: {
        const QString limit = rule.limit.ToText();
        QString text = field + QStringLiteral("不能超过") + limit;
        // A limit of digits (all nines) says how many.
        const qsizetype point = limit.indexOf(QLatin1Char('.'));
        const QString whole = point < 0 ? limit : limit.left(point);
        const QString fraction = point < 0 ? QString() : limit.mid(point + 1);
        const QString digits = whole + fraction;
        // The digit counts are given only when they describe the limit exactly. 99 with 2 places
        // has no fraction in its text, so it gets the plain message, since 99.5 has two integer
        // digits and is still too large.
        const bool nines = !digits.isEmpty() && fraction.size() == rule.places
                           && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == QLatin1Char('9'); });
        if (nines)
            text += QStringLiteral("（整数最多%1位，小数最多%2位）").arg(whole.size()).arg(fraction.size());
        return text + QStringLiteral("！");
    }
    case NumberRefusal::NotANumber:
    case NumberRefusal::OutOfRule:
        break;
    }
    // Reached for both remaining refusals: a text that is no number gets the same words as one
    // outside the rule, as both tell what the field takes.
    if (rule.aboveZero)
        return field + QStringLiteral("必须是大于0的数字！");
    return field + QStringLiteral("必须是不小于") + rule.least.ToText() + QStringLiteral("的数字！");
}

} // namespace base
