#include "canvas/FrameScheduler.h"

#include "canvas/ReleaseOffQueue.h"
#include "platform/Clock.h"
#include "platform/DispatchQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

namespace canvas {

std::shared_ptr<FrameScheduler> FrameScheduler::make(std::shared_ptr<platform::DispatchQueue> queue,
                                                     double refreshRate)
{
    return std::shared_ptr<FrameScheduler>(new FrameScheduler(std::move(queue), refreshRate));
}

FrameScheduler::FrameScheduler(std::shared_ptr<platform::DispatchQueue> queue, double refreshRate)
    : m_queue(std::move(queue))
    , m_refreshRate(refreshRate > 0 ? refreshRate : kDefaultRefreshRate)
{
}

FrameScheduler::~FrameScheduler()
{
    if (m_pendingTick) {
        m_pendingTick->cancel();
    }
}

std::uint64_t FrameScheduler::makeId()
{
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

void FrameScheduler::request(std::uint64_t id, Callback callback)
{
    m_callbacks[id] = std::move(callback);
    m_lastWork = platform::processClock().now();
    if (!m_ticking) {
        m_ticking = true;
        m_nextTickAt = m_lastWork + refreshInterval();
        scheduleTick();
    }
}

void FrameScheduler::request(std::uint64_t id, Callback callback, double due)
{
    request(id, std::move(callback));
    if (due < m_nextTickAt)
        rescheduleTick(due);
}

void FrameScheduler::rescheduleTick(double at)
{
    if (m_pendingTick)
        m_pendingTick->cancel();
    m_nextTickAt = std::max(at, platform::processClock().now());
    scheduleTick();
}

void FrameScheduler::remove(std::uint64_t id) { m_callbacks.erase(id); }

void FrameScheduler::setRefreshRate(double hertz)
{
    if (hertz > 0) {
        m_refreshRate = hertz;
    }
}

void FrameScheduler::scheduleTick()
{
    // Waking a thread on Linux takes about 0.1 ms, twice over here (the timer, then the queue).
    // While a drag's edits come once per refresh, every late tick holds all later frames back
    // by as much, so the tick is posted early and spins out the rest on its queue. Virtual
    // clocks are exact.
    const platform::Clock& clock = platform::processClock();
    const double lead = clock.isManual() ? 0.0 : kWakeLead;
    std::weak_ptr<FrameScheduler> weak = weak_from_this();
    m_pendingTick = m_queue->after(m_nextTickAt - lead - clock.now(), [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->runDueTick();
        // The scheduler holds its queue, which cannot end on its own thread, and its owner may
        // have let go of it meanwhile.
        releaseOffQueue(std::move(self));
    });
}

void FrameScheduler::waitOutLead() const
{
    // A manual clock moves only on the thread that advances it, which may be this one: waiting
    // on it could never end, and the queue posted the tick once it was due by the same rule.
    const platform::Clock& clock = platform::processClock();
    if (clock.isManual())
        return;
    // A real tick is posted at most the lead early; the bound on the spin's own time holds even
    // if the clock were replaced while the tick was pending.
    const auto spinEnd = std::chrono::steady_clock::now() + std::chrono::duration<double>(2 * kWakeLead);
    while (!platform::isDue(m_nextTickAt, clock.now()) && std::chrono::steady_clock::now() < spinEnd) {
    }
}

void FrameScheduler::runDueTick()
{
    waitOutLead();
    m_pendingTick.reset();
    // The next refresh counts from this tick's start: the callbacks' cost does not stretch the
    // interval, and when they outlast it the next tick is due at once.
    m_nextTickAt = platform::processClock().now() + refreshInterval();
    tick();
    // A callback may have brought the next tick forward already.
    if (m_ticking && !m_pendingTick)
        scheduleTick();
}

void FrameScheduler::tick()
{
    const std::map<std::uint64_t, Callback> snapshot = m_callbacks;
    for (const auto& [id, callback] : snapshot) {
        m_callbacks.erase(id);
        const bool again = callback();
        // A registration made meanwhile (by this callback or an earlier one) stands.
        if (again && !m_callbacks.contains(id)) {
            m_callbacks[id] = callback;
        }
    }
    const double now = platform::processClock().now();
    if (!snapshot.empty()) {
        m_lastWork = now;
    }
    if (m_callbacks.empty() && platform::hasElapsed(m_lastWork, kIdleStopSeconds, now)) {
        m_ticking = false;
    }
}

} // namespace canvas
