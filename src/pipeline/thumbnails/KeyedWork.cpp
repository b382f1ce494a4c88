/*
 * Hands out exclusive holds on text keys from one mutex-guarded set; a claim or acquire that
 * returns true must be paired with one release.
 */
#include "pipeline/thumbnails/KeyedWork.h"

#include <chrono>

namespace pipeline {

bool KeyedWork::claim(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    return m_active.insert(key).second;
}

bool KeyedWork::acquire(const std::string& key, const std::function<bool()>& isAbandoned)
{
    std::unique_lock lock(m_mutex);
    while (m_active.contains(key)) {
        if (isAbandoned())
            return false;
        m_condition.wait_for(lock, std::chrono::milliseconds(50));
    }
    if (isAbandoned())
        return false;
    m_active.insert(key);
    return true;
}

void KeyedWork::release(const std::string& key)
{
    {
        std::lock_guard lock(m_mutex);
        m_active.erase(key);
    }
    // Wakes all of them because waiters may want different keys: a single wake-up could reach one
    // whose key is still held.
    m_condition.notify_all();
}

bool KeyedWork::isHeld(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    return m_active.contains(key);
}

} // namespace pipeline
