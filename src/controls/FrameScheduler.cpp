/*
 * Keeps callbacks in a map by id and runs them from a one-shot main-queue timer. request() arms
 * it, tick() drops callbacks that return false, and the timer arms itself again while entries
 * remain.
 */
#include "controls/FrameScheduler.h"

#include "platform/MainQueue.h"

#include <vector>

namespace controls {

FrameScheduler& FrameScheduler::shared()
{
    static FrameScheduler scheduler;
    return scheduler;
}

std::uint64_t FrameScheduler::makeId()
{
    static std::uint64_t next = 0;
    return ++next;
}

void FrameScheduler::request(std::uint64_t id, Callback callback)
{
    m_callbacks[id] = std::move(callback);
    scheduleTick();
}

void FrameScheduler::remove(std::uint64_t id)
{
    m_callbacks.erase(id);
}

void FrameScheduler::tick()
{
    // Ids are copied first because callbacks may change the map; entries added under new ids wait
    // for the next tick.
    std::vector<std::uint64_t> ids;
    ids.reserve(m_callbacks.size());
    for (const auto& entry : m_callbacks)
        ids.push_back(entry.first);
    for (auto id : ids) {
        auto found = m_callbacks.find(id);
        if (found == m_callbacks.end())
            continue;
        // A copy: the callback may replace or remove its own entry while it runs.
        Callback callback = found->second;
        if (!callback())
            m_callbacks.erase(id);
    }
}

void FrameScheduler::scheduleTick()
{
    if (m_tickPending)
        return;
    m_tickPending = true;
    platform::mainQueue().after(kFallbackTickSeconds, [this] {
        // Cleared before tick(), so that a request() from a callback can arm the next timer.
        m_tickPending = false;
        tick();
        if (!m_callbacks.empty())
            scheduleTick();
    });
}

} // namespace controls
