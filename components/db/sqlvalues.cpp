#include "components/db/sqlvalues.h"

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
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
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
    QString s = QString::number(rounded, 'f', 4);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString SqlNumber(double value) { return NumberText(value); }

QString SqlNumber(const QString &text) { return NumberText(ToNumber(text)); }

QString SqlDate(const QDate &date)
{
    return SqlQuote(date.toString(QStringLiteral("yyyy-MM-dd")));
}

QString SqlDateTime(const QDateTime &dateTime)
{
    return SqlQuote(dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

QString NullifyEmptySqlValues(const QString &sql)
{
    static const QString kNull = QStringLiteral("NULL");
    QString out;
    out.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    // Position in `out` of the last comma written outside literals, and
    // whether only blanks have followed it since.
    bool afterComma = false;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'')) {
            // Read the whole literal, with doubled quotes inside it.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && sql.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const qsizetype end = qMin(j, n - 1); // index of the closing quote
            const bool empty = (end == i + 1) && j < n;
            // An N prefix belongs to the literal: N'' is empty too.
            if (empty && out.endsWith(QLatin1Char('N'))) {
                const qsizetype p = out.size() - 2;
                if (p < 0 || !(out.at(p).isLetterOrNumber() || out.at(p) == QLatin1Char('_')))
                    out.chop(1);
            }
            if (empty)
                out += kNull;
            else
                out += sql.mid(i, end - i + 1);
            i = end + 1;
            afterComma = false;
            continue;
        }
        if (c == QLatin1Char(',')) {
            if (afterComma)
                out += kNull;
            out += c;
            afterComma = true;
            ++i;
            continue;
        }
        if (!c.isSpace())
            afterComma = false;
        out += c;
        ++i;
    }
    return out;
}

} // namespace db
