#pragma once
// A small exact model of the stock posting, written for the tests and
// sharing nothing with the program's routines: whole ten-thousandths in
// 64 bits, products in 128 bits, every quotient rounded once, half away from
// zero. It posts a document's lines all or nothing, in the posting order
// (goods, warehouse, batch by UTF-16 code units, ties in plan order), keeps
// each arrival's trace, and takes a document back in the take-back order
// (the lines of a stock row last first).

#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace postingmodel {

constexpr qint64 kScale = 10000;
constexpr qint64 kLimit = 999999999999999; // 99999999999.9999

// A decimal text ("-12.5", "0.0001", "NULL" is nothing) in ten-thousandths;
// more than 4 decimals are rounded half away from zero.
inline std::optional<qint64> Units(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("NULL"))
        return std::nullopt;
    const bool negative = t.startsWith(QLatin1Char('-'));
    const QString digits = negative || t.startsWith(QLatin1Char('+')) ? t.mid(1) : t;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? digits : digits.left(point);
    QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    qint64 units = 0;
    for (const QChar c : whole)
        units = units * 10 + (c.unicode() - '0');
    const bool up = fraction.size() > 4 && fraction.at(4).unicode() >= '5';
    fraction = fraction.left(4).leftJustified(4, QLatin1Char('0'));
    for (const QChar c : fraction)
        units = units * 10 + (c.unicode() - '0');
    units += up ? 1 : 0;
    return negative ? -units : units;
}

inline QString Text(qint64 units)
{
    const bool negative = units < 0;
    const qint64 a = negative ? -units : units;
    QString text = QString::number(a / kScale);
    if (const qint64 f = a % kScale) {
        QString fraction = QStringLiteral("%1").arg(f, 4, 10, QLatin1Char('0'));
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        text += QLatin1Char('.') + fraction;
    }
    return negative ? QLatin1Char('-') + text : text;
}
inline QString Text(const std::optional<qint64> &units) { return units ? Text(*units) : QStringLiteral("NULL"); }

// n / d rounded half away from zero.
inline qint64 Quotient(__int128 n, __int128 d)
{
    if (d < 0) {
        n = -n;
        d = -d;
    }
    const bool negative = n < 0;
    const __int128 a = negative ? -n : n;
    const __int128 q = (2 * a + d) / (2 * d);
    return qint64(negative ? -q : q);
}

struct Key {
    QString company, warehouse, goods, batch;
    bool operator<(const Key &o) const
    {
        return std::tie(company, warehouse, goods, batch) < std::tie(o.company, o.warehouse, o.goods, o.batch);
    }
    bool operator==(const Key &o) const
    {
        return std::tie(company, warehouse, goods, batch) == std::tie(o.company, o.warehouse, o.goods, o.batch);
    }
};

struct Row {
    qint64 quantity = 0;
    std::optional<qint64> price;
    bool operator==(const Row &) const = default;
};

struct Trace {
    qint64 quantityBefore = 0;
    std::optional<qint64> priceBefore;
    qint64 priceAfter = 0;
    bool operator==(const Trace &) const = default;
};

enum class Pricing { Average, Keep, GiveBack };

struct Line {
    bool out = false;
    Key key;
    qint64 quantity = 0; // not negative
    qint64 price = 0;
    Pricing pricing = Pricing::Average;
    std::optional<Trace> restore;
    std::optional<Trace> trace; // set by the posting
};

// The stock, row by row.
class Stock {
public:
    std::map<Key, Row> rows;

    // Posts `lines` (in plan order) in the posting order; all or nothing.
    // Answers the plan position of the first line that does not post, or -1.
    int Post(std::vector<Line> &lines) { return Apply(lines, PostingOrder(lines)); }

    // Takes back the stored lines of a document (plan order): a positive
    // quantity leaves at its price giving back the price it brought (with
    // its trace), a negative one comes back at the batch's own price.
    // Answers -1 or the plan position of the line that could not go back.
    struct Stored {
        Key key;
        qint64 quantity; // signed, as stored
        qint64 price;
        std::optional<Trace> trace;
    };
    int TakeBack(const std::vector<Stored> &stored)
    {
        std::vector<Line> lines;
        std::vector<std::size_t> plan;
        for (std::size_t i = 0; i < stored.size(); ++i) {
            const Stored &s = stored[i];
            if (s.quantity == 0)
                continue;
            Line line;
            line.out = s.quantity > 0;
            line.key = s.key;
            line.quantity = s.quantity > 0 ? s.quantity : -s.quantity;
            line.price = std::max<qint64>(s.price, 0);
            line.pricing = line.out ? Pricing::GiveBack : Pricing::Keep;
            line.restore = line.out ? s.trace : std::nullopt;
            lines.push_back(line);
            plan.push_back(i);
        }
        // Posting order, then the lines of each stock row last first; rows of
        // one goods, warehouse and batch in the order the posting met them.
        const std::vector<std::size_t> posting = PostingOrder(lines);
        std::vector<std::size_t> order;
        for (std::size_t begin = 0; begin < posting.size();) {
            std::size_t end = begin;
            const Key &first = lines[posting[begin]].key;
            while (end < posting.size() && lines[posting[end]].key.goods == first.goods
                   && lines[posting[end]].key.warehouse == first.warehouse && lines[posting[end]].key.batch == first.batch)
                ++end;
            QStringList companies;
            for (std::size_t i = begin; i < end; ++i)
                if (!companies.contains(lines[posting[i]].key.company))
                    companies << lines[posting[i]].key.company;
            for (const QString &company : companies)
                for (std::size_t i = end; i-- > begin;)
                    if (lines[posting[i]].key.company == company)
                        order.push_back(posting[i]);
            begin = end;
        }
        const int failed = Apply(lines, order);
        return failed < 0 ? -1 : int(plan[std::size_t(failed)]);
    }

private:
    // UTF-16 code units, compared as numbers.
    static std::vector<char16_t> Code(const QString &text)
    {
        return std::vector<char16_t>(reinterpret_cast<const char16_t *>(text.utf16()),
                                     reinterpret_cast<const char16_t *>(text.utf16()) + text.size());
    }

    // The plan positions in the posting order: goods, warehouse, batch,
    // ties in plan order.
    static std::vector<std::size_t> PostingOrder(const std::vector<Line> &lines)
    {
        std::vector<std::size_t> order(lines.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&lines](std::size_t a, std::size_t b) {
            const Key &x = lines[a].key, &y = lines[b].key;
            return std::make_tuple(Code(x.goods), Code(x.warehouse), Code(x.batch))
                < std::make_tuple(Code(y.goods), Code(y.warehouse), Code(y.batch));
        });
        return order;
    }

    int Apply(std::vector<Line> &lines, const std::vector<std::size_t> &order)
    {
        std::map<Key, Row> before = rows;
        for (const std::size_t i : order) {
            if (!ApplyLine(lines[i])) {
                rows = before;
                for (Line &line : lines)
                    line.trace.reset();
                return int(i);
            }
        }
        return -1;
    }

    bool ApplyLine(Line &line)
    {
        const qint64 q = line.quantity, p = line.price;
        const auto found = rows.find(line.key);
        line.trace.reset();
        if (line.out) {
            if (found == rows.end() || found->second.quantity < q)
                return false;
            Row &row = found->second;
            if (line.pricing == Pricing::GiveBack) {
                const std::optional<Trace> &r = line.restore;
                if (r && r->priceBefore && row.quantity == r->quantityBefore + q && row.price
                    && *row.price == r->priceAfter) {
                    row.price = r->priceBefore;
                } else if (const qint64 left = row.quantity - q; left > 0) {
                    const qint64 price = Quotient(__int128(row.quantity) * row.price.value_or(0) - __int128(q) * p, left);
                    if (price >= 0 && price <= kLimit && Quotient(__int128(left) * price, kScale) <= kLimit)
                        row.price = price;
                }
            }
            row.quantity -= q;
            return true;
        }
        if (found == rows.end()) {
            if (q > kLimit)
                return false;
            rows[line.key] = Row{q, p};
            if (line.pricing == Pricing::Average)
                line.trace = Trace{0, std::nullopt, p};
            return true;
        }
        Row &row = found->second;
        if (row.quantity + q > kLimit)
            return false;
        if (line.pricing == Pricing::Average) {
            const std::optional<qint64> was = row.price;
            row.price = row.quantity <= 0
                ? p
                : Quotient(__int128(row.quantity) * was.value_or(0) + __int128(q) * p, row.quantity + q);
            line.trace = Trace{row.quantity, was, *row.price};
        }
        row.quantity += q;
        return true;
    }
};

} // namespace postingmodel
