#include "components/db/sqlvalues.h"

#include "components/db/sqltranslator.h"

#include <cmath>

namespace db {

QString SqlQuote(const QString &value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : value) {
        if (c == QLatin1Char('\''))
            out += QLatin1Char('\'');
        else if (c.unicode() == 0)
            continue; // no database stores it, and it would end the statement
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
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
    for (QString key : pickerKeys.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        key = key.trimmed();
        if (key.size() >= 2 && key.startsWith(QLatin1Char('\'')) && key.endsWith(QLatin1Char('\'')))
            key = key.mid(1, key.size() - 2);
        if (!key.isEmpty())
            keys << key;
    }
    return SqlQuoteList(keys);
}

double ToNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return 0.0;
    return v;
}

QString NumberText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    const double rounded = std::round(value * 10000.0) / 10000.0;
    return TrimDecimalText(QString::number(rounded, 'f', 4));
}

QString TrimDecimalText(QString s)
{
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

QString SqlNumber(double value) { return NumberText(value); }

QString SqlNumber(const QString &text)
{
    return base::RoundDecimalText(text).value_or(QStringLiteral("0"));
}

QString SqlDate(const QDate &date)
{
    return SqlQuote(date.toString(QStringLiteral("yyyy-MM-dd")));
}

QString SqlDateTime(const QDateTime &dateTime)
{
    return SqlQuote(dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

QString SqlTextOrNull(const QString &value)
{
    return value.trimmed().isEmpty() ? QStringLiteral("NULL") : SqlQuote(value);
}

QString SqlNumberOrNull(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("NULL") : SqlNumber(text);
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
        if (IsPunct(&token, QLatin1Char(',')) && IsPunct(before[i], QLatin1Char(',')))
            out += kNull; // a value left out between two commas
        out += token.text;
    }
    return out;
}

} // namespace db
