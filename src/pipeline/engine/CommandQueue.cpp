#include "pipeline/engine/CommandQueue.h"

#include "pipeline/engine/CommandBuffer.h"
#include "pipeline/engine/detail/CommandExecutor.h"
#include "platform/BackgroundWork.h"

#include <thread>

namespace pipeline {

std::shared_ptr<CommandQueue> CommandQueue::make(std::string label, platform::QualityOfService qos)
{
    return std::make_shared<CommandQueue>(std::move(label), qos);
}

CommandQueue::CommandQueue(std::string label, platform::QualityOfService qos)
    : m_label(label)
    , m_executor(std::make_shared<detail::CommandExecutor>(std::move(label), qos))
{
}

std::shared_ptr<CommandBuffer> CommandQueue::commandBuffer()
{
    if (m_executor->isShutDown()) {
        return nullptr;
    }
    ++m_buffersMade;
    return std::make_shared<CommandBuffer>(m_executor);
}

void CommandQueue::shutDown()
{
    m_executor->shutDown();
}

bool CommandQueue::isShutDown() const
{
    return m_executor->isShutDown();
}

namespace detail {

void CommandExecutor::submit(std::shared_ptr<CommandBuffer> buffer)
{
    // Once the process's background work has finished, nothing runs off the main thread.
    if (!platform::detail::admitBackgroundWork())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(buffer));
        if (m_draining) {
            m_arrived.notify_one();
            return;
        }
        m_draining = true;
    }
    // The thread counts as background work until it ends, linger included; the buffer just
    // admitted holds the end of the background work off, so this admission holds too.
    const bool counted = platform::detail::admitBackgroundWork();
    std::thread([self = shared_from_this(), counted]() mutable {
        self->drain();
        self.reset();
        if (counted)
            platform::detail::backgroundWorkDone();
    }).detach();
}

void CommandExecutor::shutDown()
{
    std::lock_guard lock(m_mutex);
    m_shutDown = true;
}

bool CommandExecutor::isShutDown() const
{
    std::lock_guard lock(m_mutex);
    return m_shutDown;
}

void CommandExecutor::drain()
{
    platform::configureCurrentThread(m_label.c_str(), m_qos);
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A queue that is fed once per frame finds its thread still there: starting one per
        // buffer costs the committing thread a creation and the next buffer a new stack.
        if (m_pending.empty()
            && !m_arrived.wait_for(lock, kLinger, [&] { return !m_pending.empty(); })) {
            m_draining = false;
            return;
        }
        std::shared_ptr<CommandBuffer> next = std::move(m_pending.front());
        m_pending.pop_front();
        lock.unlock();
        next->execute();
        next.reset(); // what the buffer captured goes now, not after the linger
        platform::detail::backgroundWorkDone();
        lock.lock();
    }
}

} // namespace detail

} // namespace pipeline
