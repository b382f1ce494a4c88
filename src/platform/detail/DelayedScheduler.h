#pragma once

#include "platform/WorkItem.h"

#include <condition_variable>
#include <cstdint>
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

    // m_mutex guards m_entries and m_sequence.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::priority_queue<Entry, std::vector<Entry>, Later> m_entries;
    std::uint64_t m_sequence = 0;
    std::thread m_thread;
};

} // namespace platform::detail
