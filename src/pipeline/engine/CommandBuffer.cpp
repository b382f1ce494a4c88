/*
 * Collects callables, hands them to an executor once and runs them on its worker. Steps and
 * handlers are filled before commit and then touched only by the worker, while the mutex covers
 * the state that other threads may read. Completion has two stages: the status changes after the
 * steps, but waiters are released only after the handlers have returned.
 */
#include "pipeline/engine/CommandBuffer.h"

#include "pipeline/engine/Event.h"
#include "pipeline/engine/detail/CommandExecutor.h"

#include <cassert>
#include <exception>

namespace pipeline {

CommandBuffer::CommandBuffer(std::shared_ptr<detail::CommandExecutor> executor)
    : m_executor(std::move(executor))
{
}

void CommandBuffer::encode(Step step)
{
    assert(status() == Status::notCommitted && "encoding into a committed command buffer");
    m_steps.push_back(std::move(step));
}

void CommandBuffer::encodeWait(std::shared_ptr<Event> event, std::uint64_t value)
{
    encode([event = std::move(event), value] { event->waitUntilSignaled(value); });
}

void CommandBuffer::encodeSignal(std::shared_ptr<Event> event, std::uint64_t value)
{
    encode([event = std::move(event), value] { event->signal(value); });
}

void CommandBuffer::addCompletedHandler(CompletionHandler handler)
{
    assert(status() == Status::notCommitted && "adding a handler to a committed command buffer");
    m_handlers.push_back(std::move(handler));
}

void CommandBuffer::commit()
{
    {
        std::lock_guard lock(m_mutex);
        assert(m_status == Status::notCommitted && "committing a command buffer twice");
        // With asserts compiled out, this still keeps a second commit from submitting the buffer
        // twice.
        if (m_status != Status::notCommitted) {
            return;
        }
        m_status = Status::committed;
    }
    // Submitted outside the lock, because the worker may start at once and needs the same mutex.
    // The shared pointer keeps the buffer alive in the queue, so it must itself be owned by one.
    m_executor->submit(shared_from_this());
}

void CommandBuffer::waitUntilCompleted()
{
    std::unique_lock lock(m_mutex);
    if (m_status == Status::notCommitted) {
        return;
    }
    // The flag is tested before sleeping, so a buffer that has already finished does not block.
    m_done.wait(lock, [&] { return m_handlersDone; });
}

CommandBuffer::Status CommandBuffer::status() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

std::string CommandBuffer::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

void CommandBuffer::execute()
{
    for (Step& step : m_steps) {
        try {
            step();
        } catch (const std::exception& failure) {
            std::lock_guard lock(m_mutex);
            if (m_error.empty()) {
                m_error = failure.what();
            }
        }
    }
    m_steps.clear(); // releases textures and images the steps captured
    {
        std::lock_guard lock(m_mutex);
        m_status = Status::completed;
    }
    // No lock is held here, so a handler may call status() and error(). It must not wait on this
    // buffer, since the flag is set only after the last handler returns.
    for (CompletionHandler& handler : m_handlers) {
        handler(*this);
    }
    m_handlers.clear();
    {
        std::lock_guard lock(m_mutex);
        m_handlersDone = true;
    }
    m_done.notify_all();
}

} // namespace pipeline
