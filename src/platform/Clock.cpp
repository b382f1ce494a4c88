/*
 * Reads the system's clocks and holds the one atomic pointer through which the process finds its
 * clock. Swapping that pointer or advancing manual time is followed by a call to the shared
 * delayed scheduler, so that waiting work keeps up with the clock in force.
 */
#include "platform/Clock.h"

#include "platform/detail/DelayedScheduler.h"

#include <cmath>
#include <time.h>

namespace platform {
namespace {

// Never destroyed: the timer thread may read the clock while static destructors run at exit.
SystemClock* const g_systemClock = new SystemClock;
std::atomic<Clock*> g_clock{g_systemClock};

} // namespace

double SystemClock::now() const
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double SystemClock::wallSeconds() const
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void ManualClock::advance(double seconds)
{
    double expected = m_now.load();
    // A failed exchange reloads `expected`, so concurrent advances add up: two of 0.5 from 1000
    // end at 1001.
    while (!m_now.compare_exchange_weak(expected, expected + seconds)) {
    }
    detail::DelayedScheduler::shared().fireDue();
}

Clock& processClock()
{
    return *g_clock.load();
}

QDateTime wallDateTime()
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(wallSeconds() * 1000.0)));
}

ScopedClockOverride::ScopedClockOverride(Clock& replacement)
    : m_previous(g_clock.exchange(&replacement))
{
    detail::DelayedScheduler::shared().clockChanged();
}

ScopedClockOverride::~ScopedClockOverride()
{
    // Nested overrides must end in reverse order, as each puts back the clock it replaced.
    g_clock.store(m_previous);
    detail::DelayedScheduler::shared().clockChanged();
}

} // namespace platform
