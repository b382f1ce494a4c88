#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

/// Process-wide named notifications without payload: someone posts a name, every observer of
/// that name runs once on the main queue. Used where one subsystem announces a change that
/// several others react to (memory pressure reaching caches and sessions).
///
/// Guarantees: `post` may be called from any thread and never runs an observer inline; each
/// post runs the observers registered for its name, in registration order, on the main queue.
/// An observer whose token is gone by the time a post is delivered is not called.
/// Not promised: anything about which sender posted, nor coalescing of repeated posts.
///
/// Thread safety: every method may be called from any thread. Observers should hold their
/// targets weakly: a token released on another thread while its observer runs does not wait
/// for that run to end. A centre must outlive the posts in flight; the default centre lives for
/// the whole process.
class NotificationCenter {
public:
    /// Keeps one observer registered; destroying or resetting it unregisters the observer.
    class Token {
    public:
        Token() = default;
        Token(Token&& other) noexcept;
        Token& operator=(Token&& other) noexcept;
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        ~Token() { reset(); }

        void reset();
        bool isRegistered() const { return m_center != nullptr; }

    private:
        friend class NotificationCenter;
        Token(NotificationCenter* center, std::uint64_t id) : m_center(center), m_id(id) {}

        NotificationCenter* m_center = nullptr;
        std::uint64_t m_id = 0;
    };

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    /// The centre of the process, never destroyed.
    static NotificationCenter& defaultCenter();

    [[nodiscard]] Token addObserver(std::string name, std::function<void()> observer);

    /// Schedules the observers of `name` on the main queue.
    void post(std::string name);

private:
    using Observer = std::shared_ptr<const std::function<void()>>;
    struct Registration {
        std::uint64_t id;
        std::string name;
        Observer observer;
    };

    void remove(std::uint64_t id);
    void deliver(const std::string& name);
    std::vector<std::pair<std::uint64_t, Observer>> observersOf(const std::string& name);
    bool isRegistered(std::uint64_t id);

    // m_mutex guards m_registrations and m_nextId.
    std::mutex m_mutex;
    std::vector<Registration> m_registrations;
    std::uint64_t m_nextId = 1;
};

} // namespace platform
