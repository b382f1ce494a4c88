#pragma once

#include <atomic>
#include <mutex>

namespace platform {

/// The one source of time for everything that waits: autosave delays, bursts, frame pacing,
/// notices, timing samples. Seconds on a monotonic clock; only differences mean anything.
///
/// Thread safety: `now()` may be called from any thread.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    /// True for a clock that only moves when told to; delayed work then fires on `advance`
    /// instead of on a real timer.
    virtual bool isManual() const { return false; }
};

/// Real monotonic time (CLOCK_MONOTONIC), the process default.
class SystemClock final : public Clock {
public:
    double now() const override;
};

/// Virtual time for tests: starts at `start` and moves only through `advance`, which also
/// hands every delayed work item that became due to its queue before returning.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1000.0) : m_now(start) {}
    double now() const override { return m_now.load(); }
    bool isManual() const override { return true; }
    void advance(double seconds);

private:
    std::atomic<double> m_now;
};

/// The process clock. A `SystemClock` unless a test installed another one.
Clock& processClock();

/// The process clock's time, in seconds.
inline double now()
{
    return processClock().now();
}

/// Installs `replacement` as the process clock until the guard is destroyed. Tests only; install
/// it before any delayed work is scheduled and keep it alive while work may read it.
class ScopedClockOverride {
public:
    explicit ScopedClockOverride(Clock& replacement);
    ~ScopedClockOverride();
    ScopedClockOverride(const ScopedClockOverride&) = delete;
    ScopedClockOverride& operator=(const ScopedClockOverride&) = delete;

private:
    Clock* m_previous;
};

} // namespace platform
