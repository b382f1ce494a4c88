#pragma once

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace platform {

/// The one source of time: for everything that waits (autosave delays, bursts, frame pacing,
/// notices, timing samples) seconds on a monotonic clock, where only differences mean anything;
/// for dates shown or stored (greetings, edit dates, day titles) the calendar's time.
///
/// Thread safety: both readings may be taken from any thread.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    /// Seconds since 1970-01-01 00:00 UTC. Never for waits: it jumps when the time is set.
    virtual double wallSeconds() const = 0;
    /// True for a clock that only moves when told to; delayed work then fires on `advance`
    /// instead of on a real timer.
    virtual bool isManual() const { return false; }
};

/// Real monotonic time (CLOCK_MONOTONIC), the process default; the calendar is
/// CLOCK_REALTIME.
class SystemClock final : public Clock {
public:
    double now() const override;
    double wallSeconds() const override;
};

/// Virtual time for tests: starts at `start` and moves only through `advance`, which also
/// hands every delayed work item that became due to its queue before returning. Its calendar
/// starts at `wallStart` and moves with it, so a test sees the same date at every run.
class ManualClock final : public Clock {
public:
    /// Wednesday 18 June 2025, 09:30 UTC: an ordinary working morning.
    static constexpr double kDefaultWallStart = 1'750'239'000.0;

    explicit ManualClock(double start = 1000.0, double wallStart = kDefaultWallStart)
        : m_now(start), m_wallOffset(wallStart - start) {}
    double now() const override { return m_now.load(); }
    double wallSeconds() const override { return m_now.load() + m_wallOffset.load(); }
    bool isManual() const override { return true; }
    void advance(double seconds);
    /// Moves the calendar to `seconds` since 1970 without moving the monotonic time: no delayed
    /// work comes due.
    void setWallSeconds(double seconds) { m_wallOffset.store(seconds - m_now.load()); }

private:
    std::atomic<double> m_now;
    std::atomic<double> m_wallOffset;
};

/// True when a wait that ends at `deadline` is over at `now`. Virtual time moves in fractional
/// steps from a start that follows the machine's uptime; far from zero, a sum of such steps
/// (1/120 + 1/120) can round a few ulps short of the same span added at once (1/60), and a
/// frame tick would then come half a frame late. A microsecond of slack is far below anything
/// a user or a real timer could tell apart.
inline bool isDue(double deadline, double now)
{
    constexpr double kSlackSeconds = 1e-6;
    return deadline <= now + kSlackSeconds;
}

/// True when `seconds` have passed since `start` at `now`: a span is over when the deadline it
/// names `isDue`, never by comparing a difference of readings exactly.
inline bool hasElapsed(double start, double seconds, double now)
{
    return isDue(start + seconds, now);
}

/// How far a span of `durationSeconds` that began at `start` has come at `now`, from 0 to 1;
/// exactly 1 once its end `isDue` (so an animation's last frame is never a refresh late) and for
/// a span of no length; 0 before it begins.
inline double progressOf(double start, double durationSeconds, double now)
{
    if (durationSeconds <= 0 || hasElapsed(start, durationSeconds, now))
        return 1.0;
    return std::clamp((now - start) / durationSeconds, 0.0, 1.0);
}

/// The process clock. A `SystemClock` unless a test installed another one.
Clock& processClock();

/// The process clock's time, in seconds.
inline double now()
{
    return processClock().now();
}

/// The process clock's calendar time, in seconds since 1970-01-01 00:00 UTC.
inline double wallSeconds()
{
    return processClock().wallSeconds();
}

/// The process clock's calendar time in the system's time zone.
QDateTime wallDateTime();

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
