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

} // namespace database
