// The number type of quantities, prices and amounts: reading texts exactly,
// the canonical text, exact arithmetic and the limit both databases hold.

#include "components/base/decimal.h"

#include <gtest/gtest.h>

using base::Decimal;
using base::NumberRefusal;
using base::NumberRule;

namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

Decimal D(const char *text)
{
    const std::optional<Decimal> d = Decimal::FromText(S(text));
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(Decimal());
}

} // namespace

TEST(Decimal, TextsAreReadDigitByDigit)
{
    const struct {
        const char *typed;
        const char *text; // nullptr: not a number
        qint64 units;
    } cases[] = {
        {"0", "0", 0},
        {" 12.50 ", "12.5", 125000},
        {"-3", "-3", -30000},
        {"+7.", "7", 70000},
        {".5", "0.5", 5000},
        {"0.0001", "0.0001", 1},
        {"0.00005", "0.0001", 1},        // half away from zero
        {"0.000049", "0", 0},
        {"-0.00005", "-0.0001", -1},
        {"-0.00004", "0", 0},            // never "-0"
        {"1.00005", "1.0001", 10001},
        {"9.99995", "10", 100000},       // the carry runs through every digit
        {"1e3", "1000", 10000000},
        {"1.5E-2", "0.015", 150},
        {"-2.5e+1", "-25", -250000},
        {"000123.4000", "123.4", 1234000},
        // The values a double alters: kept exactly.
        {"1234567890123.4567", "1234567890123.4567", 12345678901234567},
        {"99999999999.9999", "99999999999.9999", 999999999999999},
        {"0.1", "0.1", 1000},
        {"", nullptr, 0},
        {"  ", nullptr, 0},
        {"abc", nullptr, 0},
        {"1,5", nullptr, 0},
        {"1.2.3", nullptr, 0},
        {"12abc", nullptr, 0},
        {"1e", nullptr, 0},
        {"inf", nullptr, 0},
        {"nan", nullptr, 0},
        {"-", nullptr, 0},
        {"1; DROP TABLE x", nullptr, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<QString> rounded = base::RoundDecimalText(S(c.typed));
        const std::optional<Decimal> value = Decimal::FromText(S(c.typed));
        if (!c.text) {
            EXPECT_FALSE(rounded.has_value());
            EXPECT_FALSE(value.has_value());
            continue;
        }
        ASSERT_TRUE(rounded.has_value());
        EXPECT_EQ(*rounded, S(c.text));
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->units(), c.units);
        EXPECT_EQ(value->ToText(), S(c.text));
    }
}

// What an input method types in full-width mode reads as its ASCII form,
// and a field shows it that way once read: digits, point, signs and the
// exponent's letter, with ideographic blanks around them. A full-width
// comma is a comma, and no other script's digits are read.
TEST(Decimal, FullWidthTypingReadsAsItsAsciiFormAndIsShownSo)
{
    const struct {
        const char *typed;
        const char *value; // nullptr: not a number
        const char *shown; // what a field shows once it read the text; nullptr: the text as typed
    } cases[] = {
        {"１２", "12", "12"},
        {"１２．５０", "12.5", "12.50"},
        {"－３", "-3", "-3"},
        {"＋７", "7", "+7"},
        {"１ｅ３", "1000", "1e3"},
        {"　１２　", "12", "12"},       // U+3000 around it
        {" 12.50 ", "12.5", "12.50"},
        {"\u00a012\u00a0", "12", "12"}, // no-break spaces
        {"１．２３４５６", "1.2346", "1.2346"}, // more decimals than kept: the stored value
        {"12.50", "12.5", nullptr},
        {"1e3", "1000", nullptr},
        {"１，５", nullptr, nullptr},
        {"1。5", nullptr, nullptr},
        {"１２元", nullptr, nullptr},
        {"١٢", nullptr, nullptr},
        {"1　2", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = S(c.typed);
        const std::optional<Decimal> value = Decimal::FromText(typed);
        const base::TypedNumber read = base::ReadTypedNumber(typed, NumberRule::NotNegative);
        if (!c.value) {
            EXPECT_FALSE(value.has_value());
            EXPECT_EQ(read.refusal, NumberRefusal::NotANumber);
            continue;
        }
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->ToText(), S(c.value));
        EXPECT_EQ(base::StoredTextToShow(typed, *value), c.shown ? std::optional<QString>(S(c.shown)) : std::nullopt);
    }
}

TEST(HalfWidth, FullWidthFormsAndIdeographicSpaceOnly)
{
    const struct {
        const char *text;
        const char *narrow;
    } cases[] = {
        {"ＡＢ　１２", "AB 12"},
        {"　红茶（特级）！　", " 红茶(特级)! "}, // nothing trimmed, hanzi kept
        {"～＿｀", "~_`"},                       // the ends of the block
        {"。、￥", "。、￥"},                     // outside the block: kept
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base::ToHalfWidth(S(c.text)), S(c.narrow));
    }
}

TEST(Decimal, TheToNumberRuleCountsNoNumberAsZeroAndKeepsHugeNumbersTooLarge)
{
    EXPECT_EQ(Decimal::Read(S("abc")).ToText(), S("0"));
    EXPECT_EQ(Decimal::Read(S("")).ToText(), S("0"));
    EXPECT_EQ(Decimal::Read(S(" 2.5 ")).ToText(), S("2.5"));
    EXPECT_FALSE(Decimal::Read(S("1e20")).Fits());
    EXPECT_GT(Decimal::Read(S("1e20")), D("0"));
    EXPECT_FALSE(Decimal::Read(S("-1e20")).Fits());
    EXPECT_LT(Decimal::Read(S("-1e20")), D("0"));
}

TEST(Decimal, TextRoundingKeepsAnyLengthExact)
{
    // Beyond the range of the count the text rounding still works on digits
    // (PostgreSQL hands numeric values over as such texts).
    EXPECT_EQ(base::RoundDecimalText(S("123456789012345678901234.56785")), S("123456789012345678901234.5679"));
    EXPECT_EQ(base::RoundDecimalText(S("12.5000"), 2), S("12.5"));
    EXPECT_EQ(base::RoundDecimalText(S("2.345"), 2), S("2.35"));
    EXPECT_EQ(base::RoundDecimalText(S("2.5"), 0), S("3"));
    EXPECT_FALSE(Decimal::FromText(S("123456789012345678901234")).has_value());
}

TEST(Decimal, ArithmeticIsExact)
{
    // What a double gets wrong: 0.1 + 0.2, 0.3 − 0.1, and sums of large values.
    EXPECT_EQ((D("0.1") + D("0.2")).ToText(), S("0.3"));
    EXPECT_EQ((D("0.3") - D("0.1")).ToText(), S("0.2"));
    Decimal sum;
    for (int i = 0; i < 10; ++i)
        sum += D("9999999999.9999");
    EXPECT_EQ(sum.ToText(), S("99999999999.999"));
    EXPECT_TRUE(sum.Fits());
    EXPECT_EQ((sum - D("99999999999.999")).ToText(), S("0"));

    const struct {
        const char *a, *b, *product;
    } products[] = {
        {"2", "1.5", "3"},
        {"0.3333", "0.3333", "0.1111"},     // 0.11108889 rounded
        {"0.0001", "0.5", "0.0001"},        // 0.00005: half away from zero
        {"-0.0001", "0.5", "-0.0001"},
        {"99999999999.9999", "1", "99999999999.9999"},
        {"1000000", "1000000", "1000000000000"},
    };
    for (const auto &p : products) {
        SCOPED_TRACE(std::string(p.a) + " * " + p.b);
        EXPECT_EQ((D(p.a) * D(p.b)).ToText(), S(p.product));
    }
    EXPECT_FALSE((D("1000000") * D("1000000")).Fits());

    EXPECT_EQ(D("10").DividedBy(D("3"))->ToText(), S("3.3333"));
    EXPECT_EQ(D("20").DividedBy(D("3"))->ToText(), S("6.6667"));
    EXPECT_EQ(D("-20").DividedBy(D("3"))->ToText(), S("-6.6667"));
    EXPECT_FALSE(D("1").DividedBy(Decimal()).has_value());

    // A batch's price after a receipt: rounded once, not per product.
    EXPECT_EQ(Decimal::WeightedAverage(D("1.0001"), D("0.5"), D("1.0002"), D("0.5"))->ToText(), S("1.0002"));
    EXPECT_EQ(Decimal::WeightedAverage(D("10"), D("3"), D("20"), D("6"))->ToText(), S("16.6667"));
    EXPECT_EQ(Decimal::WeightedAverage(D("99999999999.9999"), D("99999999999.9999"), D("0.0001"),
                                       D("99999999999.9999"))->ToText(),
              S("50000000000"));
    EXPECT_FALSE(Decimal::WeightedAverage(D("1"), D("2"), D("3"), D("-2")).has_value());

    // Far beyond the range the count stays at its end instead of wrapping.
    const Decimal huge = Decimal::FromUnits(std::numeric_limits<qint64>::max());
    EXPECT_GT(huge + D("1"), D("0"));
    EXPECT_GT(huge * D("1000"), D("0"));
    EXPECT_LT(-huge - D("1"), D("0"));
}

TEST(Decimal, TheLimitIsWhatADoubleHoldsExactly)
{
    EXPECT_EQ(Decimal::LimitText(), S("99999999999.9999"));
    EXPECT_TRUE(D("99999999999.9999").Fits());
    EXPECT_TRUE(D("-99999999999.9999").Fits());
    EXPECT_FALSE(D("100000000000").Fits());
    EXPECT_FALSE(D("1234567890123.4567").Fits());
    // Everything that fits comes back from a double (SQLite's REAL) as it went in.
    for (const char *text : {"99999999999.9999", "-99999999999.9999", "12345678901.2345", "0.0001", "4503599.6273",
                             "70000000000.0003"}) {
        SCOPED_TRACE(text);
        const double stored = S(text).toDouble();
        EXPECT_EQ(Decimal::FromDouble(stored)->ToText(), S(text));
    }
    EXPECT_FALSE(Decimal::FromDouble(std::numeric_limits<double>::infinity()).has_value());
    EXPECT_FALSE(Decimal::FromDouble(1e300).has_value());
}

TEST(Decimal, TypedNumbersAreAcceptedOrRefusedWithTheirReason)
{
    // The years of use keep 2 decimals, rounded half up on the digits as
    // typed (never twice); a range of its own (a length, a font size) ends
    // where it ends.
    const NumberRule years = NumberRule::Column(base::kYearsColumn);
    const NumberRule length = NumberRule::UpTo(Decimal::FromInteger(100), 3);
    const NumberRule fontSize = NumberRule::UpTo(Decimal::FromInteger(72), 2, true);
    const struct {
        const char *typed;
        NumberRule rule;
        NumberRefusal refusal;
        const char *value;
    } cases[] = {
        {"2", NumberRule::AboveZero, NumberRefusal::None, "2"},
        {"0.00005", NumberRule::AboveZero, NumberRefusal::None, "0.0001"},
        {"0.00004", NumberRule::AboveZero, NumberRefusal::OutOfRule, nullptr},
        {"0", NumberRule::AboveZero, NumberRefusal::OutOfRule, nullptr},
        {"-2", NumberRule::AboveZero, NumberRefusal::OutOfRule, nullptr},
        {"0", NumberRule::NotNegative, NumberRefusal::None, "0"},
        {"-0.5", NumberRule::NotNegative, NumberRefusal::OutOfRule, nullptr},
        {"", NumberRule::NotNegative, NumberRefusal::NotANumber, nullptr},
        {"abc", NumberRule::AboveZero, NumberRefusal::NotANumber, nullptr},
        {"99999999999.9999", NumberRule::AboveZero, NumberRefusal::None, "99999999999.9999"},
        {"99999999999.99994", NumberRule::AboveZero, NumberRefusal::None, "99999999999.9999"},
        {"99999999999.99995", NumberRule::AboveZero, NumberRefusal::TooLarge, nullptr},
        {"100000000000", NumberRule::NotNegative, NumberRefusal::TooLarge, nullptr},
        {"1234567890123.4567", NumberRule::AboveZero, NumberRefusal::TooLarge, nullptr},
        {"1e300", NumberRule::AboveZero, NumberRefusal::TooLarge, nullptr},
        {"-1e300", NumberRule::NotNegative, NumberRefusal::OutOfRule, nullptr},
        {"2.495", years, NumberRefusal::None, "2.5"},
        {"2.494951", years, NumberRefusal::None, "2.49"}, // not 2.4950 first, then 2.50
        {"0.00004", years, NumberRefusal::None, "0"},
        {"9999999.994", years, NumberRefusal::None, "9999999.99"},
        {"9999999.995", years, NumberRefusal::TooLarge, nullptr},
        {"-1", years, NumberRefusal::OutOfRule, nullptr},
        {"2.12345", length, NumberRefusal::None, "2.123"},
        {"100.0004", length, NumberRefusal::None, "100"},
        {"100.001", length, NumberRefusal::TooLarge, nullptr},
        {"1e308", length, NumberRefusal::TooLarge, nullptr},
        {"-5", length, NumberRefusal::OutOfRule, nullptr},
        {"0.004", fontSize, NumberRefusal::OutOfRule, nullptr},
        {"10.5", fontSize, NumberRefusal::None, "10.5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const base::TypedNumber typed = base::ReadTypedNumber(S(c.typed), c.rule);
        EXPECT_EQ(typed.refusal, c.refusal);
        ASSERT_EQ(typed.value.has_value(), c.value != nullptr);
        if (c.value)
            EXPECT_EQ(typed.value->ToText(), S(c.value));
    }

    EXPECT_EQ(base::NumberRefusalText(S("数量"), NumberRule::AboveZero, NumberRefusal::OutOfRule),
              S("数量必须是大于0的数字！"));
    EXPECT_EQ(base::NumberRefusalText(S("单价"), NumberRule::NotNegative, NumberRefusal::NotANumber),
              S("单价必须是不小于0的数字！"));
    EXPECT_EQ(base::NumberRefusalText(S("警报上限"), NumberRule::NotNegative, NumberRefusal::TooLarge),
              S("警报上限不能超过99999999999.9999（整数最多11位，小数最多4位）！"));
}

// A rule carries its column's scale and limit (the cases above): the years
// of use end at 9999999.99, a range of its own where it ends, and the
// refusals say so.
TEST(Decimal, ARuleNamesItsOwnLimit)
{
    EXPECT_EQ(base::kMoneyColumn.Limit().ToText(), S("99999999999.9999"));
    EXPECT_EQ(base::kYearsColumn.Limit().ToText(), S("9999999.99"));
    EXPECT_EQ(base::kYearsColumn.SqlType(), S("NUMERIC(9,2)"));
    const NumberRule fontSize = NumberRule::UpTo(Decimal::FromInteger(72), 2, true);
    EXPECT_EQ(base::NumberRefusalText(S("使用年限"), NumberRule::Column(base::kYearsColumn), NumberRefusal::TooLarge),
              S("使用年限不能超过9999999.99（整数最多7位，小数最多2位）！"));
    EXPECT_EQ(base::NumberRefusalText(S("字号"), fontSize, NumberRefusal::TooLarge), S("字号不能超过72！"));
    EXPECT_EQ(base::NumberRefusalText(S("字号"), fontSize, NumberRefusal::OutOfRule), S("字号必须是大于0的数字！"));
    // A range from a least value of its own: below it is out of the rule,
    // and the refusal names it.
    const NumberRule fromSix = NumberRule::Between(Decimal::FromInteger(6), Decimal::FromInteger(72), 2);
    EXPECT_EQ(base::ReadTypedNumber(S("5.99"), fromSix).refusal, NumberRefusal::OutOfRule);
    EXPECT_EQ(base::ReadTypedNumber(S("5.999"), fromSix).value, D("6"));
    EXPECT_EQ(base::ReadTypedNumber(S("-100"), fromSix).refusal, NumberRefusal::OutOfRule);
    EXPECT_EQ(base::ReadTypedNumber(S("73"), fromSix).refusal, NumberRefusal::TooLarge);
    EXPECT_EQ(base::NumberRefusalText(S("字号"), fromSix, NumberRefusal::OutOfRule), S("字号必须是不小于6的数字！"));
    EXPECT_EQ(base::NumberRefusalText(S("字号"), fromSix, NumberRefusal::NotANumber), S("字号必须是不小于6的数字！"));
    EXPECT_EQ(base::NumberRefusalText(S("字号"), fromSix, NumberRefusal::TooLarge), S("字号不能超过72！"));
}
