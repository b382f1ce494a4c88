#pragma once

#include <memory>
#include <mutex>

namespace core {

/// A cancelled flag handed from whoever starts background work to the work itself.
///
/// One flag per piece of work: to replace work, cancel the running work's flag, then make a new
/// flag for the new work. Workers test `isCancelled()` at their own checkpoints and stop early;
/// nothing is interrupted from outside. `cancel()` is safe from any thread, any number of times,
/// and the flag never goes back to false.
class Cancellation {
public:
    static std::shared_ptr<Cancellation> make() { return std::make_shared<Cancellation>(); }

    void cancel()
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }

    bool isCancelled() const
    {
        std::lock_guard lock(m_mutex);
        return m_cancelled;
    }

private:
    mutable std::mutex m_mutex; // guards m_cancelled
    bool m_cancelled = false;
};

/// Whether `cancellation` was cancelled; work without a flag is never cancelled.
inline bool isCancelled(const std::shared_ptr<Cancellation>& cancellation)
{
    return cancellation && cancellation->isCancelled();
}

} // namespace core
