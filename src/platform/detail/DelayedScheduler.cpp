#include "platform/detail/DelayedScheduler.h"

#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/QualityOfService.h"

#include <sys/prctl.h>

#include <chrono>

namespace platform::detail {

DelayedScheduler& DelayedScheduler::shared()
{
    // Leaked on purpose: the timer thread may still wait when static destructors run.
    static auto* scheduler = new DelayedScheduler;
    return *scheduler;
}

DelayedScheduler::DelayedScheduler()
{
    m_thread = std::thread([this] {
        configureCurrentThread("vellomarine.timer", QualityOfService::userInteractive);
        // The canvas paces its frames by these deadlines. Linux lets a sleeping thread wake up
        // to 50 µs late by default, and while a drag's edits come once per refresh every late
        // tick holds all later frames back by as much: 1 µs keeps the ticks on time.
        prctl(PR_SET_TIMERSLACK, 1000UL);
        run();
    });
    m_thread.detach();
}

void DelayedScheduler::schedule(double deadline, std::weak_ptr<DispatchQueue> queue,
                                std::shared_ptr<WorkItem> item)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return; // the item goes on the caller's thread, which is not a worker's at that point
        m_entries.push(Entry{deadline, m_sequence++, std::move(queue), std::move(item)});
    }
    m_wake.notify_one();
}

void DelayedScheduler::stop()
{
    decltype(m_entries) dropped;
    {
        std::unique_lock lock(m_mutex);
        m_stopped = true;
        dropped.swap(m_entries);
        m_fired.wait(lock, [this] { return !m_firing; });
    }
    m_wake.notify_one();
}

std::vector<DelayedScheduler::Entry> DelayedScheduler::takeDue(double now)
{
    std::vector<Entry> due;
    while (!m_entries.empty() && isDue(m_entries.top().deadline, now)) {
        due.push_back(m_entries.top());
        m_entries.pop();
    }
    return due;
}

void DelayedScheduler::fireDue()
{
    std::vector<Entry> due;
    {
        std::lock_guard lock(m_mutex);
        due = takeDue(processClock().now());
    }
    // Posting happens outside the lock: a queue may schedule more delayed work while we post.
    for (auto& entry : due) {
        if (entry.item->isCancelled())
            continue;
        if (auto queue = entry.queue.lock())
            queue->async(std::move(entry.item));
    }
    // Only a manual clock reaches here by `advance`; real time wakes its waiters by itself.
    if (processClock().isManual())
        notifyClockListeners();
}

void DelayedScheduler::clockChanged()
{
    {
        // The clock replaced may be destroyed once this returns: the timer thread lets go of it
        // first (it reads the clock only under the lock or while firing).
        std::unique_lock lock(m_mutex);
        m_fired.wait(lock, [this] { return !m_firing; });
    }
    m_wake.notify_one();
    notifyClockListeners();
}

std::uint64_t DelayedScheduler::addClockListener(std::function<void()> listener)
{
    std::lock_guard lock(m_listenerMutex);
    const std::uint64_t id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void DelayedScheduler::removeClockListener(std::uint64_t id)
{
    std::lock_guard lock(m_listenerMutex);
    m_listeners.erase(id);
}

void DelayedScheduler::notifyClockListeners()
{
    // Held across the calls on purpose (see the header): a listener's owner can only go away
    // after removing it, which waits here.
    std::lock_guard lock(m_listenerMutex);
    for (auto& [id, listener] : m_listeners)
        listener();
}

void DelayedScheduler::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_stopped) {
            // Stopped for good: the clock may be gone by now, so the thread only sleeps.
            m_wake.wait(lock);
            continue;
        }
        const Clock& clock = processClock();
        if (m_entries.empty() || clock.isManual()) {
            m_wake.wait(lock);
        } else {
            const double wait = m_entries.top().deadline - clock.now();
            if (wait > 0) {
                m_wake.wait_for(lock, std::chrono::duration<double>(wait));
            }
        }
        if (m_stopped || processClock().isManual())
            continue;
        m_firing = true;
        lock.unlock();
        fireDue();
        lock.lock();
        m_firing = false;
        m_fired.notify_all();
    }
}

} // namespace platform::detail
