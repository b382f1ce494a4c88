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
/// Destruction lets the queued work finish, then joins the thread. Destroyed from its own work
/// (the last owner let go inside a job), it cannot join itself: the thread then finishes the
/// queued work on its own and ends, and `finishBackgroundWork` waits for that end. Delayed work
/// not yet due when the queue goes is dropped. Once the process's background work has finished,
/// `async` drops its work and `sync` runs its work on the caller.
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
    // Kept alive by the thread too, so that it can outlive a queue destroyed by its own work.
    struct Pending {
        // mutex guards work, stopping and orphaned.
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> work;
        bool stopping = false;
        bool orphaned = false;
    };

    SerialQueue(std::string label, QualityOfService qos);
    /// Queues `work`; false (and `work` dropped) once the background work has finished.
    bool enqueue(std::function<void()> work);
    static void run(SerialQueue* queue, const std::shared_ptr<Pending>& pending);

    const QualityOfService m_qos;
    const std::shared_ptr<Pending> m_pending = std::make_shared<Pending>();
    std::thread m_thread;
};

} // namespace platform
