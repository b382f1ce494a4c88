/*
 * Holds what the queues have in common: delayed posting, which turns a delay into a deadline for
 * the shared scheduler, and a per-thread marker of the queue whose work is running.
 */
#include "platform/DispatchQueue.h"

#include "platform/Clock.h"
#include "platform/detail/DelayedScheduler.h"

#include <QtGlobal>

namespace platform {
namespace {

thread_local const DispatchQueue* t_currentQueue = nullptr;

} // namespace

void DispatchQueue::async(std::shared_ptr<WorkItem> item)
{
    async([item = std::move(item)] { item->perform(); });
}

std::shared_ptr<WorkItem> DispatchQueue::after(double delaySeconds, std::function<void()> work)
{
    auto item = WorkItem::make(std::move(work));
    after(delaySeconds, item);
    return item;
}

void DispatchQueue::after(double delaySeconds, std::shared_ptr<WorkItem> item)
{
    // A negative delay counts as zero, so the item is due at once.
    const double deadline = processClock().now() + std::max(0.0, delaySeconds);
    detail::DelayedScheduler::shared().schedule(deadline, weak_from_this(), std::move(item));
}

bool DispatchQueue::isCurrent() const
{
    return t_currentQueue == this;
}

void DispatchQueue::assertOnQueue() const
{
    Q_ASSERT_X(isCurrent(), "DispatchQueue::assertOnQueue", m_label.c_str());
}

void DispatchQueue::runAsCurrent(const std::function<void()>& work) const
{
    // The destructor puts the outer queue back even when `work` throws, so nested runs unwind in
    // order: A, B inside it, then A again.
    struct Restore {
        const DispatchQueue* outer;
        ~Restore() { t_currentQueue = outer; }
    } restore{t_currentQueue};
    t_currentQueue = this;
    work();
}

} // namespace platform
