#pragma once
// Decimal: the one number type of quantities, prices and amounts, from the
// cell a user types into to the SQL text that stores it.
//
// A value is a whole count of ten-thousandths (the 4 decimals of the
// NUMERIC(19,4) columns), so sums, differences and products are exact and
// never pass through a binary double. Both databases must hold what is
// stored exactly: SQLite keeps NUMERIC values as REAL, which holds 15
// significant digits, so a value that is stored has at most 15 digits, 4 of
// them after the point: |value| <= 99999999999.9999 (Fits()). Values beyond
// that are still computed with (up to the range of the count) so that a
// caller can see that a sum or a product went too far; they are refused
// before they reach a database.
//
// Texts are read exactly as decimal texts: blanks around the number, an
// optional sign, digits with at most one point, optionally an exponent
// ("1e3"). More than 4 decimals are rounded half away from zero on the
// digits themselves ("0.00005" -> 0.0001, "1.00005" -> 1.0001). What an
// input method types in full-width mode reads as its ASCII form: "１２．５"
// is 12.5, "－３" is -3, "１ｅ３" is 1000 (HalfWidthNumberText).

#include <QString>
#include <QtGlobal>

#include <compare>
#include <optional>

namespace base {

// A text with its full-width forms (U+FF01..U+FF5E) as ASCII and the
// ideographic space as a blank ("ＡＢ　１" -> "AB 1"); nothing trimmed, every
// other character kept. The one mapping of full-width forms: the number
// texts below and the goods list's names go through it.
QString ToHalfWidth(const QString &text);

// A number text in its ASCII form, as a field shows it once it was read:
// the full-width forms of ASCII characters (ToHalfWidth: digits, point,
// signs, letters, also a full-width comma, which then reads as "," and is
// refused like it) become ASCII, and the blanks around the text (U+3000 and
// the other Unicode blanks too) go. "　１２．５０　" -> "12.50"; a text
// without such characters comes back trimmed and otherwise as it is.
QString HalfWidthNumberText(const QString &text);

// The digits of a number text, exactly as written (an exponent moves the
// point: "-1.5e2" -> negative, "150", ""). Nothing when the text is not a
// number. The text is read in its ASCII form (HalfWidthNumberText); the
// digits are ASCII; leading and trailing zeros are kept.
struct DecimalDigits {
    bool negative = false;
    QString integer;
    QString fraction;
};
std::optional<DecimalDigits> SplitDecimalText(const QString &text);

// Rounds the digits to `places` decimals, half away from zero, carrying
// into the integer digits ("9.995", 2 -> "10.00"); the fraction keeps at
// most `places` digits.
void RoundDecimalDigits(DecimalDigits &digits, int places);

// A plain decimal text (an optional sign, digits with at most one point,
// nothing around them: "-12.345678", as PostgreSQL writes NUMERIC values)
// rounded to `places` decimals half away from zero, digit by digit:
// "2.50005" -> "2.5001", "9.99995" -> "10", "-0.00001" -> "0", trailing zeros
// gone. Nothing for any other text (blanks, an exponent, "abc"). The quick
// way for the values a database hands over.
std::optional<QString> RoundPlainDecimalText(QStringView text, int places = 4);

// A number text rounded to `places` decimals, exactly, on its digits:
// " 12.50 " -> "12.5", "-0.00004" -> "0", "1e3" -> "1000", "0.00005" ->
// "0.0001". Nothing when the text is not a number (empty, "abc", "1,5",
// "inf"). The result has no exponent, no trailing zeros and never "-0".
std::optional<QString> RoundDecimalText(const QString &text, int places = 4);

class Decimal {
public:
    static constexpr int kPlaces = 4;
    static constexpr qint64 kScale = 10000;
    // 15 digits: the largest count of ten-thousandths a database holds exactly.
    static constexpr qint64 kLimitUnits = 999999999999999;

    constexpr Decimal() = default;
    static constexpr Decimal FromUnits(qint64 units) { return Decimal(units); }
    static Decimal FromInteger(qint64 value);
    // A number text (see above); nothing when it is not a number or lies
    // beyond the range of the count (about ±9.2·10^14).
    static std::optional<Decimal> FromText(const QString &text);
    // The to-number rule of the grids and fields: a text that is no number
    // (also the empty text) counts 0; a number beyond the range of the count
    // stays at the range's end, so that it does not fit.
    static Decimal Read(const QString &text);
    // The value nearest to a double, as SQLite hands a REAL back; nothing
    // when it is not finite or beyond the range of the count.
    static std::optional<Decimal> FromDouble(double value);

    constexpr qint64 units() const { return m_units; }
    // Within ±99999999999.9999, what both databases store exactly.
    constexpr bool Fits() const { return m_units <= kLimitUnits && m_units >= -kLimitUnits; }
    constexpr bool IsZero() const { return m_units == 0; }
    constexpr bool IsNegative() const { return m_units < 0; }

    // "12.5", "-3", "0.0001", "0": no trailing zeros, no exponent.
    QString ToText() const;
    // For displays and reports only.
    double ToDouble() const { return double(m_units) / double(kScale); }

    // Exact; a result beyond the range of the count stays at its end (and
    // so does not fit).
    Decimal operator+(Decimal other) const;
    Decimal operator-(Decimal other) const;
    Decimal operator-() const;
    Decimal &operator+=(Decimal other) { return *this = *this + other; }
    Decimal &operator-=(Decimal other) { return *this = *this - other; }
    // Rounded to 4 decimals, half away from zero.
    Decimal operator*(Decimal other) const;
    // Rounded to 4 decimals, half away from zero; nothing for a zero divisor.
    std::optional<Decimal> DividedBy(Decimal divisor) const;
    Decimal Abs() const { return m_units < 0 ? -*this : *this; }
    // (a × weightA + b × weightB) / (weightA + weightB), computed exactly and
    // rounded once, to 4 decimals; nothing when the weights add up to 0.
    static std::optional<Decimal> WeightedAverage(Decimal a, Decimal weightA, Decimal b, Decimal weightB);

    constexpr auto operator<=>(const Decimal &) const = default;

    // The largest value that fits, as a text: "99999999999.9999".
    static QString LimitText();

private:
    constexpr explicit Decimal(qint64 units) : m_units(units) {}
    qint64 m_units = 0;
};

// The prices of a stock batch, computed alike wherever stock is posted
// (the stock procedures, SQLite's money functions).
//
// The price of a batch holding `held` at `price` once `arriving` comes in
// at `arrivingPrice`: the weighted average of both, rounded once to 4
// decimals; `arrivingPrice` itself when the batch holds 0 or less.
Decimal ArrivalPrice(Decimal held, Decimal price, Decimal arriving, Decimal arrivingPrice);
// The price of a batch holding `held` at `price` once `leaving` at
// `leavingPrice` (what an arrival brought) leaves it again: (held·price −
// leaving·leavingPrice) / (held − leaving), rounded once to 4 decimals.
// Nothing - the batch keeps its price - when nothing is left, when the
// result is below 0 (what is left came in cheaper than the average), and
// when the result or what is left at it would pass the limit.
std::optional<Decimal> TakeBackPrice(Decimal held, Decimal price, Decimal leaving, Decimal leavingPrice);

// The NUMERIC columns of the schema, one kind each: digits in all and
// digits after the point ({MONEY} and {YEARS} of database/dialectsql.h).
struct NumericColumn {
    int precision;
    int scale;

    // What both databases hold exactly: at most 15 significant digits
    // (SQLite keeps REAL values), `scale` of them after the point.
    static constexpr int kExactDigits = 15;
    constexpr Decimal Limit() const
    {
        const int digits = precision < kExactDigits ? precision : kExactDigits;
        qint64 units = 1;
        for (int i = 0; i < digits; ++i)
            units *= 10;
        units -= 1;
        for (int i = scale; i < Decimal::kPlaces; ++i)
            units *= 10;
        return Decimal::FromUnits(units);
    }
    // "NUMERIC(19,4)"
    QString SqlType() const;
};

// Quantities, prices and amounts: NUMERIC(19,4), up to 99999999999.9999.
inline constexpr NumericColumn kMoneyColumn{19, 4};
// The expected years of use of an asset: NUMERIC(9,2), up to 9999999.99.
inline constexpr NumericColumn kYearsColumn{9, 2};

// The rule of a number field or cell a user types into: the sign it takes,
// the decimals it keeps (more are rounded half away from zero, on the
// digits as typed) and the largest value it takes. The rules of the money
// columns are NumberRule::AboveZero (a quantity that moves stock) and
// NumberRule::NotNegative (a price, a limit, an amount).
struct NumberRule {
    bool aboveZero = false; // above 0; otherwise `least` or more
    int places = Decimal::kPlaces;
    Decimal limit = kMoneyColumn.Limit();
    Decimal least; // 0, or the smallest value of a range of its own

    static const NumberRule AboveZero;
    static const NumberRule NotNegative;
    // Within what the column holds, rounded to its scale.
    static constexpr NumberRule Column(NumericColumn column, bool aboveZero = false)
    {
        return NumberRule{aboveZero, column.scale, column.Limit(), Decimal()};
    }
    // A value of a range of its own (a length, a font size): up to `limit`,
    // with `places` decimals (at most 4).
    static constexpr NumberRule UpTo(Decimal limit, int places, bool aboveZero = false)
    {
        return NumberRule{aboveZero, places, limit, Decimal()};
    }
    // The same from `least` on (a font size from 6).
    static constexpr NumberRule Between(Decimal least, Decimal limit, int places)
    {
        return NumberRule{false, places, limit, least};
    }

    constexpr bool operator==(const NumberRule &) const = default;
};

inline constexpr NumberRule NumberRule::AboveZero = NumberRule::Column(kMoneyColumn, true);
inline constexpr NumberRule NumberRule::NotNegative = NumberRule::Column(kMoneyColumn, false);

// Why a typed number is refused.
enum class NumberRefusal {
    None,
    NotANumber, // also an empty text where a number is needed
    OutOfRule,  // 0 or less, or below 0 (below the rule's least value)
    TooLarge,   // beyond the rule's limit
};

struct TypedNumber {
    std::optional<Decimal> value; // set when accepted
    NumberRefusal refusal = NumberRefusal::None;
};

// Reads what a user typed into a number field or cell under `rule`: the
// value rounded to the rule's decimals.
TypedNumber ReadTypedNumber(const QString &text, const NumberRule &rule);

// The text a field or cell shows once `typed` was accepted as `value`: the
// stored number where the typing held more decimals than are stored, the
// typing in its ASCII form (HalfWidthNumberText: "１２" -> "12", " 5 " ->
// "5") where it was written otherwise, nothing where the typing already
// shows what is stored as it is.
std::optional<QString> StoredTextToShow(const QString &typed, const Decimal &value);

// The message of a refused number, naming the field:
//   NotANumber, OutOfRule: "数量必须是大于0的数字！", "单价必须是不小于0的数字！",
//   from a least value of its own: "字号必须是不小于6的数字！"
//   TooLarge: "数量不能超过99999999999.9999（整数最多11位，小数最多4位）！",
//   "使用年限不能超过9999999.99（整数最多7位，小数最多2位）！"; a limit of
//   a range of its own: "字号不能超过72！"
QString NumberRefusalText(const QString &field, const NumberRule &rule, NumberRefusal refusal);

} // namespace base
