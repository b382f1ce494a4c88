#include "platform/SerialQueue.h"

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
    m_thread = std::thread([this] {
        configureCurrentThread(this->label().c_str(), m_qos);
        run();
    });
}

SerialQueue::~SerialQueue()
{
    Q_ASSERT_X(!isCurrent(), "SerialQueue", "destroyed from its own work");
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SerialQueue::async(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
    }
    m_wake.notify_one();
}

void SerialQueue::sync(const std::function<void()>& work)
{
    Q_ASSERT_X(!isCurrent(), "SerialQueue::sync", "called on its own queue");
    std::promise<void> done;
    async([&] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

void SerialQueue::run()
{
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_work.empty(); });
            if (m_work.empty())
                return; // stopping, and everything queued has run
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        runAsCurrent(work);
    }
}

} // namespace platform
