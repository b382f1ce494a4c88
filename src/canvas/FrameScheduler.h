#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace platform {
class DispatchQueue;
class WorkItem;
}

namespace canvas {

/// Runs per-refresh callbacks on one dispatch queue, paced by the display clock: one-shot delays
/// that renew themselves while there is work (Linux offers no display link to a widget that is
/// not OpenGL). Like a display's refresh, a tick comes one refresh interval after the previous
/// tick started, whatever its callbacks cost; a tick that overran the interval is followed at
/// once by a single tick (a refresh is never queued twice). Measured from the start, never from
/// the due time, so that a pass a tick runs always starts a whole interval after the previous
/// one. A callback returns whether it wants the next tick too. The clock stops 0.1 s after the
/// last callback finished, so an idle canvas costs no wake-ups; the first tick after a stop
/// comes one interval after the request that restarts it. On a real clock a tick starts within
/// microseconds of its due time: it is posted `kWakeLead` early and waits out the rest on the
/// queue, never starting before it is due.
///
/// Thread contract: every method except `make` runs on the scheduler's queue. The pending tick
/// holds the scheduler weakly. Time is the process clock, so tests drive it with virtual time.
class FrameScheduler : public std::enable_shared_from_this<FrameScheduler> {
public:
    using Callback = std::function<bool()>;
    static constexpr double kIdleStopSeconds = 0.1;
    static constexpr double kDefaultRefreshRate = 60.0;
    /// How long before its due time a tick is posted (real clocks only; see `scheduleTick`).
    static constexpr double kWakeLead = 0.0004;

    static std::shared_ptr<FrameScheduler> make(std::shared_ptr<platform::DispatchQueue> queue,
                                                double refreshRate = kDefaultRefreshRate);
    ~FrameScheduler();

    /// Registers `callback` under `id`, replacing an earlier one, and makes sure ticks come.
    void request(std::uint64_t id, Callback callback);
    /// As `request`, and the next tick comes no later than `due` (process clock; at once when it
    /// has passed). A caller that knows when its work may run next need not wait for a tick
    /// whose phase it did not choose: there is no display to keep in step with, so the ticks
    /// follow from there.
    void request(std::uint64_t id, Callback callback, double due);
    void remove(std::uint64_t id);
    /// Follows another display: the next ticks come at its rate (ignored unless above 0).
    void setRefreshRate(double hertz);
    double refreshInterval() const { return 1.0 / m_refreshRate; }

    bool isTicking() const { return m_ticking; }
    bool contains(std::uint64_t id) const { return m_callbacks.contains(id); }
    /// One tick: each registered callback runs once; see the header comment.
    void tick();

    static std::uint64_t makeId();

private:
    FrameScheduler(std::shared_ptr<platform::DispatchQueue> queue, double refreshRate);
    void scheduleTick();
    /// The pending tick, once it is due.
    void runDueTick();
    /// On a real clock, spins out the `kWakeLead` the tick was posted early by; returns at once
    /// on a manual clock.
    void waitOutLead() const;
    void rescheduleTick(double at);

    std::shared_ptr<platform::DispatchQueue> m_queue;
    double m_refreshRate;
    std::map<std::uint64_t, Callback> m_callbacks;
    double m_lastWork = 0;
    bool m_ticking = false;
    double m_nextTickAt = 0; ///< due time of the pending tick
    std::shared_ptr<platform::WorkItem> m_pendingTick;
};

} // namespace canvas
