#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace core {

/// A value guarded by its own lock, shared by reference between threads.
///
/// Every access goes through `withLock`, which holds the lock only while the caller's function
/// runs. The lock is not recursive: the function must not call `withLock` on the same object,
/// nor call out, wait or do I/O. Share it as `std::shared_ptr<Locked<T>>`; the value dies with
/// the last reference.
template <typename T>
class Locked {
public:
    explicit Locked(T value) : m_value(std::move(value)) {}
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    /// Runs `body(value)` under the lock and returns its result.
    template <typename Body>
    decltype(auto) withLock(Body&& body)
    {
        std::lock_guard lock(m_mutex);
        return std::forward<Body>(body)(m_value);
    }

    /// A copy of the value, read under the lock.
    T get()
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }

private:
    std::mutex m_mutex; // guards m_value
    T m_value;
};

} // namespace core
