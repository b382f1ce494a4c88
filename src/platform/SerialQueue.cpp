#include "platform/SerialQueue.h"

#include "platform/BackgroundWork.h"

#include <QtGlobal>

#include <future>

namespace platform {

std::shared_ptr<SerialQueue> SerialQueue::make(std::string label, QualityOfService qos)
{
    return std::shared_ptr<SerialQueue>(new SerialQueue(std::move(label), qos));
}

SerialQueue::SerialQueue(std::string label, QualityOfService qos)
    : DispatchQueue(std::move(label))
    , m_qos(qos)
{
    m_thread = std::thread([this, pending = m_pending] {
        configureCurrentThread(this->label().c_str(), m_qos);
        run(this, pending);
    });
}

SerialQueue::~SerialQueue()
{
    const bool fromItsOwnWork = isCurrent();
    // The thread left to itself counts as background work until it ends. The work running here
    // is counted, so the process's background work cannot have finished yet.
    if (fromItsOwnWork)
        (void)detail::admitBackgroundWork();
    {
        std::lock_guard lock(m_pending->mutex);
        m_pending->stopping = true;
        m_pending->orphaned = fromItsOwnWork;
    }
    m_pending->wake.notify_one();
    if (fromItsOwnWork)
        m_thread.detach();
    else
        m_thread.join();
}

void SerialQueue::async(std::function<void()> work)
{
    (void)enqueue(std::move(work));
}

bool SerialQueue::enqueue(std::function<void()> work)
{
    if (!detail::admitBackgroundWork())
        return false;
    {
        std::lock_guard lock(m_pending->mutex);
        m_pending->work.push_back(std::move(work));
    }
    m_pending->wake.notify_one();
    return true;
}

void SerialQueue::sync(const std::function<void()>& work)
{
    Q_ASSERT_X(!isCurrent(), "SerialQueue::sync", "called on its own queue");
    std::promise<void> done;
    const bool queued = enqueue([&] {
        work();
        done.set_value();
    });
    // With the workers finished, the caller is the only one left to run it: what a flush at
    // exit hands over still happens.
    if (!queued)
        runAsCurrent(work);
    else
        done.get_future().wait();
}

// Static, and reaching the queue only while it exists: its destructor may run inside `work`.
void SerialQueue::run(SerialQueue* queue, const std::shared_ptr<Pending>& pending)
{
    for (;;) {
        std::function<void()> work;
        bool orphaned = false;
        {
            std::unique_lock lock(pending->mutex);
            pending->wake.wait(lock, [&] { return pending->stopping || !pending->work.empty(); });
            orphaned = pending->orphaned;
            if (pending->work.empty()) {
                // Stopping, and everything queued has run.
                lock.unlock();
                if (orphaned)
                    detail::backgroundWorkDone();
                return;
            }
            work = std::move(pending->work.front());
            pending->work.pop_front();
        }
        if (orphaned)
            work();
        else
            queue->runAsCurrent(work);
        work = nullptr; // what it captured goes before the item counts as done
        detail::backgroundWorkDone();
    }
}

} // namespace platform
