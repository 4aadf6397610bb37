#pragma once
// A small bounded cache with least-recently-used eviction, keyed by
// statement text. A connection keeps two: the translations of the texts it
// ran, and its prepared statements (see connection.h).

#include <QHash>
#include <QString>

#include <list>
#include <utility>

namespace db {

template <typename Value>
class StatementCache {
public:
    explicit StatementCache(int capacity) : m_capacity(capacity > 0 ? capacity : 1) {}
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // The value kept for `key` (now the most recently used), or null.
    Value *find(const QString &key)
    {
        const auto it = m_index.constFind(key);
        if (it == m_index.constEnd())
            return nullptr;
        m_entries.splice(m_entries.begin(), m_entries, *it);
        return &m_entries.front().second;
    }

    // Keeps `value` for `key`, replacing an older value of the key; the
    // least recently used entry goes when the cache is full.
    Value &insert(const QString &key, Value value)
    {
        remove(key);
        if (int(m_entries.size()) >= m_capacity) {
            m_index.remove(m_entries.back().first);
            m_entries.pop_back();
        }
        m_entries.emplace_front(key, std::move(value));
        m_index.insert(key, m_entries.begin());
        return m_entries.front().second;
    }

    void remove(const QString &key)
    {
        const auto it = m_index.find(key);
        if (it == m_index.end())
            return;
        m_entries.erase(*it);
        m_index.erase(it);
    }

    void clear()
    {
        m_index.clear();
        m_entries.clear();
    }

    // Calls f(value) for every entry.
    template <typename F>
    void forEach(F f)
    {
        for (Entry &e : m_entries)
            f(e.second);
    }

    int size() const { return int(m_entries.size()); }
    int capacity() const { return m_capacity; }

private:
    using Entry = std::pair<QString, Value>;
    std::list<Entry> m_entries; // most recently used first
    QHash<QString, typename std::list<Entry>::iterator> m_index;
    int m_capacity;
};

} // namespace db
