#include "database/postingorder.h"

#include <algorithm>
#include <numeric>

namespace database {

bool PostsBefore(const PostingKey &a, const PostingKey &b)
{
    if (const int c = QString::compare(a.goods, b.goods, Qt::CaseSensitive))
        return c < 0;
    if (const int c = QString::compare(a.warehouse, b.warehouse, Qt::CaseSensitive))
        return c < 0;
    return QString::compare(a.batch, b.batch, Qt::CaseSensitive) < 0;
}

std::vector<std::size_t> PostingOrder(const std::vector<PostingKey> &lines)
{
    std::vector<std::size_t> order(lines.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&lines](std::size_t a, std::size_t b) { return PostsBefore(lines[a], lines[b]); });
    return order;
}

std::vector<std::size_t> TakeBackOrder(const std::vector<PostingKey> &lines)
{
    const std::vector<std::size_t> posting = PostingOrder(lines);
    std::vector<std::size_t> order;
    order.reserve(posting.size());
    // A run of lines with the same goods, warehouse and batch: its stock
    // rows (one per company) keep the order in which the posting first
    // touched them, and the lines of each row come in reverse.
    for (std::size_t begin = 0; begin < posting.size();) {
        std::size_t end = begin + 1;
        while (end < posting.size() && !PostsBefore(lines[posting[begin]], lines[posting[end]]))
            ++end;
        std::vector<QString> rows;
        for (std::size_t i = begin; i < end; ++i)
            if (std::find(rows.begin(), rows.end(), lines[posting[i]].company) == rows.end())
                rows.push_back(lines[posting[i]].company);
        for (const QString &company : rows)
            for (std::size_t i = end; i-- > begin;)
                if (lines[posting[i]].company == company)
                    order.push_back(posting[i]);
        begin = end;
    }
    return order;
}

} // namespace database
