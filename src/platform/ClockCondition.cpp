#include "platform/ClockCondition.h"

#include "platform/Clock.h"
#include "platform/detail/DelayedScheduler.h"

#include <QtGlobal>

#include <chrono>

namespace platform {

ClockCondition::ClockCondition()
{
    // Taking the mutex before notifying closes the gap between a waiter reading the clock and
    // starting to sleep: the waiter holds the mutex across both.
    m_clockListener = detail::DelayedScheduler::shared().addClockListener([this] {
        std::lock_guard lock(m_mutex);
        m_condition.notify_all();
    });
}

ClockCondition::~ClockCondition()
{
    detail::DelayedScheduler::shared().removeClockListener(m_clockListener);
}

void ClockCondition::waitUntil(std::unique_lock<std::mutex>& lock, double deadlineSeconds)
{
    Q_ASSERT_X(lock.owns_lock() && lock.mutex() == &m_mutex, "ClockCondition::waitUntil",
               "the caller must hold this condition's mutex");
    const Clock& clock = processClock();
    const double now = clock.now();
    if (isDue(deadlineSeconds, now))
        return;
    const double remaining = deadlineSeconds - now;
    if (clock.isManual()) {
        m_condition.wait(lock);
        return;
    }
    m_condition.wait_for(lock, std::chrono::duration<double>(remaining));
}

} // namespace platform
