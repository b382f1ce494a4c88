#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pipeline {

class Event;

namespace detail {
class CommandExecutor;
}

/// An ordered batch of encoded work for one command queue, the engine's stand-in for a GPU
/// command buffer. Work is encoded first (renders, event waits and signals, plain steps), then
/// `commit` hands the batch to its queue and returns at once: commit never waits. The queue runs
/// committed buffers one after another in commit order, each buffer's steps in encoding order;
/// then the buffer's completion handlers run, in the order they were added, before the queue
/// starts the next buffer.
///
/// A step that throws marks the buffer as failed (`error()`); the remaining steps still run so
/// that event signals are never lost. Completion handlers run on the queue's worker thread and
/// must not wait for later work of the same queue.
///
/// Thread safety: encode and commit from one thread at a time; `status`, `error` and
/// `waitUntilCompleted` from any thread. Encoding after commit is a programming error.
class CommandBuffer : public std::enable_shared_from_this<CommandBuffer> {
public:
    enum class Status { notCommitted, committed, completed };
    using Step = std::function<void()>;
    using CompletionHandler = std::function<void(CommandBuffer&)>;

    explicit CommandBuffer(std::shared_ptr<detail::CommandExecutor> executor);

    void encode(Step step);
    /// Later work of this buffer (and of the buffers after it on the queue) waits until `event`
    /// reaches `value`.
    void encodeWait(std::shared_ptr<Event> event, std::uint64_t value);
    void encodeSignal(std::shared_ptr<Event> event, std::uint64_t value);
    void addCompletedHandler(CompletionHandler handler);

    void commit();
    /// Blocks until the buffer has run and its completion handlers have returned. Waiting on a
    /// buffer that was never committed returns at once.
    void waitUntilCompleted();

    Status status() const;
    /// The message of the first step that failed, empty when none did.
    std::string error() const;

    /// Runs the encoded work and the handlers; called by the queue's worker only.
    void execute();

private:
    std::shared_ptr<detail::CommandExecutor> m_executor;
    // Encoded before commit, read by the worker after it: no lock needed for these two.
    std::vector<Step> m_steps;
    std::vector<CompletionHandler> m_handlers;

    mutable std::mutex m_mutex; // guards m_status, m_error, m_handlersDone
    std::condition_variable m_done;
    Status m_status = Status::notCommitted;
    std::string m_error;
    bool m_handlersDone = false;
};

} // namespace pipeline
