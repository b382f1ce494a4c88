#pragma once

#include "platform/WorkItem.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace platform {
class DispatchQueue;
}

namespace platform::detail {

/// Holds delayed work until its deadline on the process clock, then posts it to its queue.
///
/// One timer thread serves the process. With a manual clock it sleeps until the clock is
/// advanced, and `ManualClock::advance` posts what came due before it returns, so tests see
/// delayed work on its queue deterministically. Process-wide and never destroyed.
class DelayedScheduler {
public:
    static DelayedScheduler& shared();

    void schedule(double deadline, std::weak_ptr<DispatchQueue> queue, std::shared_ptr<WorkItem> item);
    /// Posts every entry whose deadline has passed, in deadline then scheduling order.
    void fireDue();
    /// The process clock was replaced: wake the timer so it re-reads the time.
    void clockChanged();
    /// Drops every entry and every later one, and returns once the timer thread posts no more:
    /// the end of the process's background work.
    void stop();

    /// Timed waits on a manual clock (`ClockCondition`) cannot sleep on a real timer: they sleep
    /// until woken, and these listeners wake them whenever a manual process clock advances or
    /// the process clock is replaced. Listeners run on the thread that moved the clock, outside
    /// the scheduler's lock, and must not add or remove listeners. Removal waits for a running
    /// call to end, so a listener may capture its owner until the owner removes it.
    std::uint64_t addClockListener(std::function<void()> listener);
    void removeClockListener(std::uint64_t id);

private:
    struct Entry {
        double deadline;
        std::uint64_t sequence;
        std::weak_ptr<DispatchQueue> queue;
        std::shared_ptr<WorkItem> item;
    };
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const
        {
            return a.deadline != b.deadline ? a.deadline > b.deadline : a.sequence > b.sequence;
        }
    };

    DelayedScheduler();
    void run();
    std::vector<Entry> takeDue(double now);
    void notifyClockListeners();

    // m_mutex guards m_entries, m_sequence, m_firing and m_stopped.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_fired;
    std::priority_queue<Entry, std::vector<Entry>, Later> m_entries;
    std::uint64_t m_sequence = 0;
    bool m_firing = false; // the timer thread posts due entries outside the lock
    bool m_stopped = false;
    std::thread m_thread;

    // m_listenerMutex guards m_listeners and m_nextListener; it is held while listeners run.
    std::mutex m_listenerMutex;
    std::map<std::uint64_t, std::function<void()>> m_listeners;
    std::uint64_t m_nextListener = 1;
};

} // namespace platform::detail
