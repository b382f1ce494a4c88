#pragma once

#include "platform/WorkItem.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

/// Where work runs: a serial queue, a global concurrent queue or the main queue.
///
/// Guarantees: `async` never runs work inline; work posted to a serial queue (or the main queue)
/// from one thread runs in posting order, one item at a time. Delayed work (`after`) goes to the
/// queue once its delay has passed on the process clock (`platform::processClock()`); items due at the
/// same time keep their scheduling order. Not promised: which thread runs the work.
///
/// Thread safety: every method may be called from any thread. Queues are owned by `shared_ptr`;
/// delayed work that comes due after its queue is gone is dropped.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    explicit DispatchQueue(std::string label) : m_label(std::move(label)) {}
    virtual ~DispatchQueue() = default;
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const std::string& label() const { return m_label; }

    virtual void async(std::function<void()> work) = 0;
    /// Runs `item` unless it is cancelled before it starts.
    void async(std::shared_ptr<WorkItem> item);

    /// Runs `work` after `delaySeconds`; cancel the returned item to drop it.
    std::shared_ptr<WorkItem> after(double delaySeconds, std::function<void()> work);
    void after(double delaySeconds, std::shared_ptr<WorkItem> item);

    /// True while the calling code runs as work of this queue.
    bool isCurrent() const;
    /// Debug builds stop when the caller is not running on this queue.
    void assertOnQueue() const;

protected:
    /// Runs `work` with this queue marked as the current one. Implementations call it.
    void runAsCurrent(const std::function<void()>& work) const;

private:
    std::string m_label;
};

} // namespace platform
