#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace pipeline {

/// A monotonic counter that orders work across command queues: command buffers signal it
/// (`CommandBuffer::encodeSignal`) and wait on it (`CommandBuffer::encodeWait`), and CPU code
/// may wait on it too. The value starts at 0 and never goes down: signalling a lower value than
/// the current one changes nothing.
///
/// Thread safety: every method may be called from any thread. Owned by `shared_ptr`.
class Event {
public:
    static std::shared_ptr<Event> make() { return std::make_shared<Event>(); }

    std::uint64_t signaledValue() const;
    void signal(std::uint64_t value);
    /// Blocks until the value reaches `value`.
    void waitUntilSignaled(std::uint64_t value) const;
    /// As above, giving up after `timeoutSeconds`; true when the value was reached.
    bool waitUntilSignaled(std::uint64_t value, double timeoutSeconds) const;

private:
    mutable std::mutex m_mutex; // guards m_value
    mutable std::condition_variable m_changed;
    std::uint64_t m_value = 0;
};

} // namespace pipeline
