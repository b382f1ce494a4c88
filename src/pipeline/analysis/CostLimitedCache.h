#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace pipeline {

/// A thread-safe object cache bounded by the summed cost of its entries: inserting past the
/// limit evicts the least recently used entries (a lookup counts as a use) until the total fits
/// again. An entry whose own cost exceeds the limit is not kept. `Value` is copied out under the
/// lock, so it should be cheap to copy (a shared pointer).
///
/// Thread safety: every method may be called from any thread; the lock is held only while the
/// table changes, and evicted values are released after it is let go.
template <class Value>
class CostLimitedCache {
public:
    explicit CostLimitedCache(std::size_t costLimit) : m_costLimit(costLimit) {}

    std::size_t costLimit() const { return m_costLimit; }

    /// The value under `key`, made the most recently used; a default `Value` when absent.
    Value object(std::string_view key)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_index.find(std::string(key));
        if (found == m_index.end())
            return {};
        m_order.splice(m_order.begin(), m_order, found->second);
        return found->second->value;
    }

    void setObject(std::string key, Value value, std::size_t cost)
    {
        std::list<Entry> evicted;
        {
            std::lock_guard lock(m_mutex);
            takeOut(key, evicted);
            if (cost > m_costLimit)
                return;
            m_order.push_front(Entry{key, std::move(value), cost});
            m_index.emplace(std::move(key), m_order.begin());
            m_totalCost += cost;
            while (m_totalCost > m_costLimit)
                takeOut(m_order.back().key, evicted);
        }
    }

    void removeObject(std::string_view key)
    {
        std::list<Entry> evicted;
        std::lock_guard lock(m_mutex);
        takeOut(std::string(key), evicted);
    }

    /// Drops every entry (memory pressure).
    void removeAllObjects()
    {
        std::list<Entry> evicted;
        std::lock_guard lock(m_mutex);
        evicted.swap(m_order);
        m_index.clear();
        m_totalCost = 0;
    }

    std::size_t totalCost() const
    {
        std::lock_guard lock(m_mutex);
        return m_totalCost;
    }

private:
    struct Entry {
        std::string key;
        Value value;
        std::size_t cost = 0;
    };

    // Moves the entry under `key`, if any, into `evicted`, so its value dies outside the lock.
    void takeOut(const std::string& key, std::list<Entry>& evicted)
    {
        const auto found = m_index.find(key);
        if (found == m_index.end())
            return;
        const auto entry = found->second;
        m_index.erase(found);
        m_totalCost -= entry->cost;
        evicted.splice(evicted.end(), m_order, entry);
    }

    const std::size_t m_costLimit;
    mutable std::mutex m_mutex; // guards m_order, m_index and m_totalCost
    std::list<Entry> m_order;   // most recently used first
    std::unordered_map<std::string, typename std::list<Entry>::iterator> m_index;
    std::size_t m_totalCost = 0;
};

} // namespace pipeline
