#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

/// How hard the system is pressed for memory, mildest first.
enum class MemoryPressureLevel {
    normal,   ///< nothing to do
    warning,  ///< release what can be rebuilt
    critical, ///< release everything not on screen
};

const char* levelName(MemoryPressureLevel level);

/// Where memory-pressure events come from: the kernel (`makeSystemMemoryPressureSource`) or a
/// test (`ManualMemoryPressureSource`).
///
/// Contract: after `start`, the handler receives levels one at a time, never two at once, in the
/// order they happened, on a thread that is not the main thread. `start` is called once. The
/// handler is never called after the source's destructor has returned.
class MemoryPressureSource {
public:
    using Handler = std::function<void(MemoryPressureLevel)>;

    virtual ~MemoryPressureSource() = default;
    virtual void start(Handler handler) = 0;
};

/// A source that delivers whatever a test tells it to, on the test's thread, so that nothing
/// depends on the real machine's memory. Every `deliver` reaches the handler, repeated levels
/// included. Callers deliver from one thread at a time.
class ManualMemoryPressureSource final : public MemoryPressureSource {
public:
    void start(Handler handler) override;
    /// Calls the handler with `level`; does nothing before `start`.
    void deliver(MemoryPressureLevel level);

private:
    std::mutex m_mutex; // guards m_handler
    Handler m_handler;
};

/// The kernel's view of memory pressure: pressure-stall triggers where the kernel offers them,
/// otherwise polling of the available memory. Only level changes are delivered, starting from
/// normal. See `MemoryPressureWatcher`.
std::shared_ptr<MemoryPressureSource> makeSystemMemoryPressureSource();

/// Physical memory of the machine in bytes. When the system cannot tell, 8 GiB: a middling
/// machine, so that memory caps derived from it stay reasonable.
std::uint64_t physicalMemoryBytes();

} // namespace platform
