#pragma once
// A table of constant rows the program reads all run long, keyed by an int
// `code` (one row per code, in ascending code order): the program's own,
// unless another table was handed in to be read instead (a test's table
// with kinds of its own). Nothing of a table is ever changed: a row read
// stays valid as long as the table it was read from lives.
//
// May be read from any thread; the table handed in must outlive its use.

#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

namespace base {

template <typename Row>
class TableInUse {
public:
    using Table = std::vector<Row>;

    explicit TableInUse(Table own) : m_own(std::move(own)) {}
    TableInUse(const TableInUse &) = delete;
    TableInUse &operator=(const TableInUse &) = delete;

    // The program's own rows.
    const Table &Own() const { return m_own; }
    // The table handed in last; the program's own until then.
    const Table &InUse() const { return *m_inUse.load(); }

    // Reads `table` from now on (Own(): the program's own again). A table
    // that is empty, whose codes do not ascend (a code twice among them) or
    // with a row `accepts` refuses is refused: false, and the table in use
    // stays.
    template <typename Accepts>
    bool Use(const Table &table, Accepts accepts)
    {
        if (table.empty())
            return false;
        for (std::size_t i = 0; i < table.size(); ++i)
            if ((i > 0 && table[i].code <= table[i - 1].code) || !accepts(table[i]))
                return false;
        m_inUse.store(&table);
        return true;
    }
    bool Use(const Table &table)
    {
        return Use(table, [](const Row &) { return true; });
    }

private:
    const Table m_own;
    std::atomic<const Table *> m_inUse{&m_own};
};

} // namespace base
