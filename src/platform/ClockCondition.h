#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

/// A mutex and a condition whose timed waits count on the process clock, for code that blocks
/// a background thread until some state changes or some time has passed (render admission,
/// file claims).
///
/// Under the real clock a timed wait sleeps on a real timer. Under a manual clock it sleeps until
/// a broadcast or until the clock moves (`ManualClock::advance` wakes every condition), so tests
/// move virtual time instead of sleeping. Waits may end early: callers test their state again.
///
/// Thread safety: any thread. Never advance a manual clock, nor create or destroy another
/// condition, while holding one of these mutexes: the clock's wake-up takes the same mutex while
/// it holds the list of conditions. Owned by whoever guards state with it; it must outlive its
/// waiters.
class ClockCondition {
public:
    ClockCondition();
    ~ClockCondition();
    ClockCondition(const ClockCondition&) = delete;
    ClockCondition& operator=(const ClockCondition&) = delete;

    std::mutex& mutex() { return m_mutex; }

    /// Wakes every waiter. The caller may hold the mutex or not.
    void broadcast() { m_condition.notify_all(); }

    /// With `lock` held on `mutex()`: sleeps until a broadcast, until the process clock reaches
    /// `deadlineSeconds`, or a spurious wake-up, and returns with the lock held again.
    void waitUntil(std::unique_lock<std::mutex>& lock, double deadlineSeconds);

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::uint64_t m_clockListener = 0;
};

} // namespace platform
