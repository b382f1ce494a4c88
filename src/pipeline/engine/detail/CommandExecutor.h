#pragma once

#include "platform/QualityOfService.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace pipeline {
class CommandBuffer;
}

namespace pipeline::detail {

/// The worker side of a command queue: a FIFO of committed buffers and at most one draining
/// thread. The thread is started when a buffer arrives at an idle queue and ends when the FIFO
/// runs dry, so idle queues cost no thread and no queue ever needs joining. Shared by the queue
/// and its buffers; the draining thread keeps it alive while it runs.
class CommandExecutor : public std::enable_shared_from_this<CommandExecutor> {
public:
    CommandExecutor(std::string label, platform::QualityOfService qos) : m_label(std::move(label)), m_qos(qos) {}

    void submit(std::shared_ptr<CommandBuffer> buffer);
    void shutDown();
    bool isShutDown() const;

private:
    void drain();

    const std::string m_label;
    const platform::QualityOfService m_qos;
    mutable std::mutex m_mutex; // guards m_pending, m_draining, m_shutDown
    std::deque<std::shared_ptr<CommandBuffer>> m_pending;
    bool m_draining = false;
    bool m_shutDown = false;
};

} // namespace pipeline::detail
