/*
 * Turns program values into SQL literals or bound values, and converts between number texts and
 * doubles. Text literals, dates and lists all end in SqlQuote, which cleans the text with
 * WellFormedText before it doubles the quotes; bound texts take the same cleaning through
 * SqlBoundValue. Doubles are written by NumberText and TrimDecimalText, exact decimals by their
 * own text, and the OrNull writers choose between NULL and one of these. NullifyEmptySqlValues
 * works on a finished statement instead, token by token.
 */
#include "components/db/sqlvalues.h"

#include "components/db/connection.h"
#include "components/db/sqltranslator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace db {

QString WellFormedText(const QString &text)
{
    // Most texts need nothing: one look at each unit, no copy.
    const auto needsWork = [](QStringView t) {
        for (const QChar c : t)
            if (c.unicode() == 0 || c.isSurrogate())
                return true;
        return false;
    };
    const bool bom = text.startsWith(QChar(QChar::ByteOrderMark));
    // Paired surrogates are fine, so the slower checks run only after needsWork has found
    // something. Returning the argument itself keeps its shared buffer, which is how SqlBoundValue
    // sees that nothing changed.
    if (!bom && (!needsWork(text) || (!text.contains(QChar(0)) && text.isValidUtf16())))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = bom ? 1 : 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() == 0)
            continue;
        // A pair is copied as two units and the index moves past its low half; otherwise the next
        // pass would take that half for a lone surrogate and replace it.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.isSurrogate()) {
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += c;
        }
    }
    return out;
}

QString SqlQuote(const QString &value)
{
    const QString text = WellFormedText(value);
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : text) {
        if (c == QLatin1Char('\''))
            out += QLatin1Char('\'');
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

QVariant SqlBoundValue(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    const QString wellFormed = WellFormedText(text);
    // Equal data pointers mean that WellFormedText handed back the same buffer, so the original
    // variant goes on; a cleaned text has a buffer of its own.
    return wellFormed.constData() == text.constData() ? value : QVariant(wellFormed);
}

QVariant SqlBoundNumber(const base::Decimal &value, Dialect dialect)
{
    if (dialect == Dialect::PostgreSQL)
        return value.ToText();
    // The units count steps of 1/kScale, so a remainder of 0 means a whole number and the division
    // below loses nothing.
    if (value.units() % base::Decimal::kScale == 0)
        return qlonglong(value.units() / base::Decimal::kScale);
    // The count is exact in a double (at most 15 digits) and so is the
    // scale: ToDouble's division gives the double nearest to the exact
    // quotient.
    return value.ToDouble();
}

QVariant SqlBoundNumber(const std::optional<base::Decimal> &value, Dialect dialect)
{
    return value ? SqlBoundNumber(*value, dialect) : QVariant();
}

QString SqlQuoteList(const QStringList &values)
{
    QStringList quoted;
    quoted.reserve(values.size());
    for (const QString &v : values)
        quoted << SqlQuote(v);
    return quoted.join(QLatin1Char(','));
}

QString SqlQuoteKeyList(const QString &pickerKeys)
{
    QStringList keys;
    // The list "'12', 15,,''" gives "'12','15'": the empty part is skipped by the split, the blank
    // before 15 is trimmed, and the pair of quotes with nothing inside is dropped below.
    for (QString key : pickerKeys.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        key = key.trimmed();
        if (key.size() >= 2 && key.startsWith(QLatin1Char('\'')) && key.endsWith(QLatin1Char('\'')))
            key = key.mid(1, key.size() - 2);
        if (!key.isEmpty())
            keys << key;
    }
    return SqlQuoteList(keys);
}

namespace {

// A plain decimal ("-12.5", "3", ".5", "1e3") read without the locale
// machinery of QString::toDouble, to the same correctly rounded value;
// nothing for any other text (which QString::toDouble then reads).
std::optional<double> PlainDecimal(QStringView text)
{
    constexpr qsizetype kLongest = 40;
    if (text.isEmpty() || text.size() > kLongest)
        return std::nullopt;
    char buffer[kLongest];
    qsizetype n = 0;
    const bool plus = text.front() == u'+';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool allowed = (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e'
            || c == u'E';
        if (!allowed)
            return std::nullopt;
        if (i == 0 && c == u'+')
            continue; // from_chars takes no plus sign in front
        buffer[n++] = char(c);
    }
    // The skipped plus must not hide a second sign: "++5" leaves "+5" and "+-5" leaves "-5", and
    // both are refused. A lone "+" leaves nothing at all.
    if (n == 0 || buffer[0] == '+' || (plus && buffer[0] == '-'))
        return std::nullopt;
    double value = 0;
    const std::from_chars_result r = std::from_chars(buffer, buffer + n, value);
    // Reading must reach the last character: "1.2.3" stops at the second point and counts as no
    // plain decimal. A value out of range is refused too.
    if (r.ec != std::errc() || r.ptr != buffer + n)
        return std::nullopt;
    return value;
}

} // namespace

double ToNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    double v = 0;
    if (const std::optional<double> plain = PlainDecimal(t)) {
        v = *plain;
    } else {
        bool ok = false;
        v = t.toDouble(&ok);
        if (!ok)
            return 0.0;
    }
    return std::isfinite(v) ? v : 0.0;
}

QString NumberText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Half goes away from zero on the scaled value: 12.34567 becomes 123456.7, then 123457, then
    // 12.3457.
    const double rounded = std::round(value * 10000.0) / 10000.0;
    // The digits QString::number(rounded, 'f', 4) gives, without its locale
    // machinery.
    char buffer[400];
    // The largest double has 309 digits before the point, so 400 bytes also hold the sign, the
    // point and four decimals.
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 4);
    if (r.ec != std::errc())
        return TrimDecimalText(QString::number(rounded, 'f', 4));
    return TrimDecimalText(QString::fromLatin1(buffer, r.ptr - buffer));
}

QString TrimDecimalText(QString s)
{
    // Without a point the zeros at the end carry value: "100" must not become "1".
    if (!s.contains(QLatin1Char('.')))
        return s;
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString SqlNumber(const base::Decimal &value) { return value.ToText(); }

QString RoundDecimalText(const QString &text, int places)
{
    return base::RoundPlainDecimalText(text, places).value_or(text);
}

QString SqlNumber(double value) { return NumberText(value); }

std::optional<QString> SqlNumber(const QString &text)
{
    std::optional<QString> number = base::RoundDecimalText(text);
    Q_ASSERT_X(number, "db::SqlNumber", "a number text no number door read");
    return number;
}

QString SqlDate(const QDate &date)
{
    // An invalid date formats as an empty text and would give the literal '', which is why
    // SqlDateOrNull tests the date first.
    return SqlQuote(date.toString(QStringLiteral("yyyy-MM-dd")));
}

QString SqlDateTime(const QDateTime &dateTime)
{
    return SqlQuote(dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

QString SqlTextOrNull(const QString &value)
{
    // Only the test looks at the trimmed text; a text that passes is written with its own blanks.
    return value.trimmed().isEmpty() ? QStringLiteral("NULL") : SqlQuote(value);
}

QString SqlQuoteOrNull(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("NULL") : SqlQuote(value);
}

QString SqlNumberOrNull(const std::optional<base::Decimal> &value)
{
    return value ? SqlNumber(*value) : QStringLiteral("NULL");
}

std::optional<QString> SqlNumberOrNull(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("NULL");
    return SqlNumber(text);
}

QString SqlDateOrNull(const QDate &date)
{
    return date.isValid() ? SqlDate(date) : QStringLiteral("NULL");
}

namespace {

bool IsSignificant(const SqlToken &token)
{
    return token.kind != SqlToken::Whitespace && token.kind != SqlToken::Comment;
}

bool IsPunct(const SqlToken *token, QChar symbol)
{
    return token && token->kind == SqlToken::Punct && token->text.size() == 1
        && token->text.at(0) == symbol;
}

// '' or N'': a literal with nothing between its quotes.
bool IsEmptyLiteral(const SqlToken &token)
{
    if (token.kind != SqlToken::String)
        return false;
    const QString &t = token.text;
    return t == QLatin1String("''") || t.compare(QLatin1String("N''"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString NullifyEmptySqlValues(const QString &sql)
{
    static const QString kNull = QStringLiteral("NULL");
    const std::vector<SqlToken> tokens = TokenizeSql(sql);
    // The significant neighbours of each token (blanks and comments skipped).
    const size_t n = tokens.size();
    std::vector<const SqlToken *> before(n, nullptr), after(n, nullptr);
    for (size_t i = 0, last = n; i < n; ++i) {
        // The neighbour is noted before the token itself is counted, so no token becomes its own
        // neighbour. The second loop does the same from the end.
        before[i] = last < n ? &tokens[last] : nullptr;
        if (IsSignificant(tokens[i]))
            last = i;
    }
    for (size_t i = n, next = n; i-- > 0;) {
        after[i] = next < n ? &tokens[next] : nullptr;
        if (IsSignificant(tokens[i]))
            next = i;
    }

    QString out;
    out.reserve(sql.size() + 16);
    for (size_t i = 0; i < n; ++i) {
        const SqlToken &token = tokens[i];
        if (IsEmptyLiteral(token)
            && (IsPunct(before[i], QLatin1Char('(')) || IsPunct(before[i], QLatin1Char(',')))
            && (IsPunct(after[i], QLatin1Char(',')) || IsPunct(after[i], QLatin1Char(')')))) {
            // An empty text standing as a whole value.
            out += kNull;
            continue;
        }
        // The second comma of a pair writes NULL and then itself, so "1,,,2" becomes
        // "1,NULL,NULL,2". An empty slot beside a bracket, as in "(,1)", is left alone.
        if (IsPunct(&token, QLatin1Char(',')) && IsPunct(before[i], QLatin1Char(',')))
            out += kNull; // a value left out between two commas
        out += token.text;
    }
    return out;
}

} // namespace db
