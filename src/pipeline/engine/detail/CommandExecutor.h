#pragma once

#include "platform/QualityOfService.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace pipeline {
class CommandBuffer;
}

namespace pipeline::detail {

/// The worker side of a command queue: a FIFO of committed buffers and at most one draining
/// thread. The thread is started when a buffer arrives at an idle queue and ends once the FIFO
/// has stayed dry for `kLinger`, so idle queues cost no thread and no queue ever needs joining. Shared by the queue
/// and its buffers; the draining thread keeps it alive while it runs.
class CommandExecutor : public std::enable_shared_from_this<CommandExecutor> {
public:
    CommandExecutor(std::string label, platform::QualityOfService qos) : m_label(std::move(label)), m_qos(qos) {}

    /// How long a drained thread waits for the next buffer before it ends: longer than the gap
    /// between the frames of a drag.
    static constexpr std::chrono::milliseconds kLinger{100};

    void submit(std::shared_ptr<CommandBuffer> buffer);
    void shutDown();
    bool isShutDown() const;

private:
    void drain();

    const std::string m_label;
    const platform::QualityOfService m_qos;
    mutable std::mutex m_mutex; // guards m_pending, m_draining, m_shutDown
    std::condition_variable m_arrived; // a buffer arrived while the thread drains or lingers
    std::deque<std::shared_ptr<CommandBuffer>> m_pending;
    bool m_draining = false;
    bool m_shutDown = false;
};

} // namespace pipeline::detail
