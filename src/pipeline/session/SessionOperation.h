#pragma once

#include "platform/QualityOfService.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class SerialQueue;
}

namespace pipeline {

/// One unit of work for an `OperationQueue`: a body that may be cancelled before it starts
/// and polls `isCancelled()` while it runs, and a completion hook that runs once when the
/// operation ends, however it ended (ran, cancelled while queued, or cancelled while running).
///
/// Thread safety: `cancel` and the state questions are safe from any thread; cancelling is
/// permanent and harmless to repeat. The body and the completion run on the queue's thread.
class SessionOperation {
public:
    using Body = std::function<void(SessionOperation&)>;
    using Completion = std::function<void()>;

    SessionOperation(Body body, Completion completion)
        : m_body(std::move(body)), m_completion(std::move(completion))
    {
    }

    void cancel() { m_cancelled.store(true); }
    bool isCancelled() const { return m_cancelled.load(); }
    /// True only while the body runs.
    bool isExecuting() const { return m_executing.load(); }
    /// True once the body (if any ran) and the completion have returned.
    bool isFinished() const { return m_finished.load(); }

    /// Runs the body unless cancelled, then the completion. Called once, by the queue.
    void run();

private:
    Body m_body;
    Completion m_completion;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_executing{false};
    std::atomic<bool> m_finished{false};
};

/// A queue of `SessionOperation`s that runs one at a time, in the order they were added, on a
/// serial queue of the dispatch layer. Operations cancelled while queued still pass through, so
/// that each completion runs exactly once.
///
/// Thread safety: `add` from any thread. Destruction lets queued operations run to the end.
class OperationQueue {
public:
    OperationQueue(std::string label, platform::QualityOfService qos);
    ~OperationQueue();

    void add(std::shared_ptr<SessionOperation> operation);
    const std::shared_ptr<platform::SerialQueue>& queue() const { return m_queue; }

private:
    std::shared_ptr<platform::SerialQueue> m_queue;
};

} // namespace pipeline
