/*
 * Keeps a mutex-guarded counter that only rises and blocks callers until it reaches the value each
 * asked for.
 */
#include "pipeline/engine/Event.h"

#include <chrono>

namespace pipeline {

std::uint64_t Event::signaledValue() const
{
    std::lock_guard lock(m_mutex);
    return m_value;
}

void Event::signal(std::uint64_t value)
{
    {
        std::lock_guard lock(m_mutex);
        if (value <= m_value) {
            return;
        }
        m_value = value;
    }
    // Wakes every waiter because their targets may differ; the lock is already released, so none
    // wakes into a mutex held here.
    m_changed.notify_all();
}

void Event::waitUntilSignaled(std::uint64_t value) const
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_value >= value; });
}

bool Event::waitUntilSignaled(std::uint64_t value, double timeoutSeconds) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] { return m_value >= value; });
}

} // namespace pipeline
