#pragma once

#include "platform/DispatchQueue.h"
#include "platform/QualityOfService.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

/// A queue that runs its work one item at a time, in order, on its own thread named after its
/// label ("vellomarine.sidecars" runs on the thread "sidecars"). State that a serial queue owns
/// is touched only from its work; methods that need it call `assertOnQueue()`.
///
/// Destruction lets the queued work finish, then joins the thread; it must not happen on the
/// queue itself. Delayed work not yet due when the queue goes is dropped.
class SerialQueue final : public DispatchQueue {
public:
    static std::shared_ptr<SerialQueue> make(std::string label, QualityOfService qos);
    ~SerialQueue() override;

    using DispatchQueue::async;
    void async(std::function<void()> work) override;

    /// Runs `work` on the queue and waits for it. Never call it from the queue itself.
    void sync(const std::function<void()>& work);

    QualityOfService qualityOfService() const { return m_qos; }

private:
    SerialQueue(std::string label, QualityOfService qos);
    void run();

    const QualityOfService m_qos;
    // m_mutex guards m_work and m_stopping.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_work;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace platform
