#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace platform {

/// A piece of work that can be cancelled until it starts. Cancelling is permanent, harmless to
/// repeat and safe from any thread; it never interrupts a run that has already begun.
class WorkItem {
public:
    explicit WorkItem(std::function<void()> work) : m_work(std::move(work)) {}

    static std::shared_ptr<WorkItem> make(std::function<void()> work)
    {
        return std::make_shared<WorkItem>(std::move(work));
    }

    void cancel() { m_cancelled.store(true, std::memory_order_release); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire); }

    /// Runs the work unless it was cancelled first. Queues call this; so may the owner.
    void perform()
    {
        if (!isCancelled())
            m_work();
    }

private:
    std::function<void()> m_work;
    std::atomic<bool> m_cancelled{false};
};

} // namespace platform
