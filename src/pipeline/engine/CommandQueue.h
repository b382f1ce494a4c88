#pragma once

#include "platform/QualityOfService.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace pipeline {

class CommandBuffer;

namespace detail {
class CommandExecutor;
}

/// A serial executor of command buffers, the engine's stand-in for a GPU command queue. Buffers
/// run one at a time in commit order on a worker thread of their own (started when work
/// arrives, gone when the queue is idle), named after the queue's label. Renders inside a
/// buffer spread their tiles over oneTBB's workers in the render context's arena.
///
/// A buffer that waits on an event holds up this queue only, never another queue.
///
/// Thread safety: any thread. Owned by `shared_ptr`; buffers already committed run to the end
/// even when the queue object goes away first.
class CommandQueue {
public:
    static std::shared_ptr<CommandQueue> make(std::string label,
                                              platform::QualityOfService qos = platform::QualityOfService::userInitiated);
    explicit CommandQueue(std::string label, platform::QualityOfService qos);

    const std::string& label() const { return m_label; }

    /// A new, empty buffer for this queue, or null once the queue has been shut down.
    std::shared_ptr<CommandBuffer> commandBuffer();
    /// No more buffers from now on; buffers already handed out still commit and run.
    void shutDown();
    bool isShutDown() const;
    /// How many buffers the queue has handed out so far.
    std::uint64_t commandBuffersMade() const { return m_buffersMade.load(); }

private:
    std::string m_label;
    std::atomic<std::uint64_t> m_buffersMade{0};
    std::shared_ptr<detail::CommandExecutor> m_executor;
};

} // namespace pipeline
