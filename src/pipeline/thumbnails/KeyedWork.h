#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace pipeline {

/// At most one holder per text key: the thumbnail loader keys it by disk file path, so that one
/// job at a time reads, renders or writes a given file.
///
/// Thread safety: any thread. The abandonment test of `acquire` runs with the mutex held and may
/// take the loader's lock (the fixed order: these claims first, then the loader's lock).
class KeyedWork {
public:
    /// Takes `key` when nobody holds it; never waits.
    bool claim(const std::string& key);
    /// Waits, in slices of 0.05 s, until `key` is free and takes it; false when `isAbandoned`
    /// answers yes first (tested before each wait and once more at the end).
    bool acquire(const std::string& key, const std::function<bool()>& isAbandoned);
    /// Frees `key` and wakes every waiter.
    void release(const std::string& key);
    bool isHeld(const std::string& key) const;

private:
    mutable std::mutex m_mutex; // guards m_active
    std::condition_variable m_condition;
    std::set<std::string> m_active;
};

} // namespace pipeline
