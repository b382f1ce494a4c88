/*
 * Names pressure levels for the log, creates the kernel-backed source, passes a test's levels to
 * its stored handler and sizes physical memory.
 */
#include "platform/MemoryPressure.h"

#include "platform/MemoryPressureWatcher.h"

#include <unistd.h>

namespace platform {

const char* levelName(MemoryPressureLevel level)
{
    switch (level) {
    case MemoryPressureLevel::normal: return "normal";
    case MemoryPressureLevel::warning: return "warning";
    case MemoryPressureLevel::critical: return "critical";
    }
    return "normal";
}

void ManualMemoryPressureSource::start(Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void ManualMemoryPressureSource::deliver(MemoryPressureLevel level)
{
    // The copy is taken under the lock and called outside it, so a handler that calls back into
    // this source does not deadlock on m_mutex.
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        handler = m_handler;
    }
    if (handler)
        handler(level);
}

std::shared_ptr<MemoryPressureSource> makeSystemMemoryPressureSource()
{
    return std::make_shared<MemoryPressureWatcher>();
}

std::uint64_t physicalMemoryBytes()
{
    constexpr std::uint64_t kFallbackBytes = 8ull << 30;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf answers -1 when it cannot tell, which must be caught before the casts turn it into a
    // huge unsigned number.
    if (pages <= 0 || pageSize <= 0)
        return kFallbackBytes;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

} // namespace platform
