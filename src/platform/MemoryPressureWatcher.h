#pragma once

#include "platform/MemoryPressure.h"

#include <memory>
#include <thread>

namespace platform {

/// Watches the kernel's memory pressure on a thread of its own ("memory-pressure", utility
/// priority) and delivers level changes there.
///
/// Where the kernel accepts a pressure-stall trigger on /proc/pressure/memory, the thread sleeps
/// in poll() until the trigger fires, grades the stall shares, and while pressure lasts reads them
/// again every 2 s to see it end (the kernel announces pressure, never its end). Elsewhere it
/// reads MemAvailable from /proc/meminfo every 2 s. Both need a blocking or repeating wait on
/// the kernel's real time, which is why this watcher has its own thread instead of the dispatch
/// layer's delayed work: it samples the machine, not the app, so the injectable clock has no say,
/// and tests inject a `ManualMemoryPressureSource` instead of reading the machine.
///
/// Edges: with neither file readable the level stays normal and the thread ends. A trigger the
/// kernel drops (POLLERR) falls back to polling.
///
/// Thread safety: `start` once, from any thread. Destruction stops and joins the thread (from
/// the handler itself it lets the thread finish on its own); the handler is not called after.
class MemoryPressureWatcher final : public MemoryPressureSource {
public:
    MemoryPressureWatcher();
    ~MemoryPressureWatcher() override;
    MemoryPressureWatcher(const MemoryPressureWatcher&) = delete;
    MemoryPressureWatcher& operator=(const MemoryPressureWatcher&) = delete;

    void start(Handler handler) override;

private:
    struct Watch;

    std::shared_ptr<Watch> m_watch;
    std::thread m_thread;
};

} // namespace platform
