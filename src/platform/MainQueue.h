#pragma once

#include "platform/DispatchQueue.h"

#include <deque>
#include <mutex>

namespace platform {

/// The queue of the main thread, where models live and results come back to.
///
/// Once `bindToEventLoop()` has been called (after the `QCoreApplication` exists) work is posted
/// to the Qt event loop and runs there in posting order. Before that, or in tests without an
/// event loop, work waits in the queue until `drain()` runs it on the calling thread: a
/// deterministic stand-in for one or more turns of the loop.
class MainQueue final : public DispatchQueue {
public:
    using DispatchQueue::async;
    void async(std::function<void()> work) override;

    /// Hands everything queued so far, and all later work, to the Qt event loop.
    void bindToEventLoop();
    /// Back to the drainable mode; tests call it when their application object goes away.
    void unbindFromEventLoop();

    /// Runs queued work on the caller until the queue is empty, including work that the run
    /// adds. Returns how many items ran. Only for the unbound mode.
    std::size_t drain();
    /// Runs the first queued item on the caller; false when the queue was empty. Only for the
    /// unbound mode: a test that must look between two items steps with it.
    bool runNext();

private:
    friend MainQueue& mainQueue();
    MainQueue() : DispatchQueue("vellomarine.main") {}

    /// Hands one item to the event loop; called with m_mutex held (it only posts an event).
    void post(std::function<void()> work);

    // m_mutex guards m_pending and m_bound.
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_pending;
    bool m_bound = false;
};

/// The one main queue of the process.
MainQueue& mainQueue();

} // namespace platform
