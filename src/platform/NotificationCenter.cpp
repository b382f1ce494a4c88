/*
 * Keeps a list of named observers and calls them from the main queue. Registering hands out a
 * token whose reset or destruction takes the entry out again by its id. A post only queues a
 * delivery; the delivery copies the matching observers under the lock, then checks each one again
 * just before calling it.
 */
#include "platform/NotificationCenter.h"

#include "platform/MainQueue.h"

#include <algorithm>
#include <utility>

namespace platform {

NotificationCenter::Token::Token(Token&& other) noexcept
    : m_center(std::exchange(other.m_center, nullptr)), m_id(std::exchange(other.m_id, 0))
{
}

NotificationCenter::Token& NotificationCenter::Token::operator=(Token&& other) noexcept
{
    // Without this test a self-move would unregister the very observer the token is meant to keep.
    if (this == &other)
        return *this;
    reset();
    m_center = std::exchange(other.m_center, nullptr);
    m_id = std::exchange(other.m_id, 0);
    return *this;
}

void NotificationCenter::Token::reset()
{
    if (!m_center)
        return;
    m_center->remove(m_id);
    m_center = nullptr;
    m_id = 0;
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Leaked on purpose: posts may still be queued on the main queue while the process exits.
    static auto* center = new NotificationCenter;
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name,
                                                          std::function<void()> observer)
{
    std::lock_guard lock(m_mutex);
    const std::uint64_t id = m_nextId++;
    // The callable is shared so that a delivery's copy keeps it alive while it runs, even if its
    // registration is removed meanwhile.
    m_registrations.push_back(Registration{
        id, std::move(name), std::make_shared<const std::function<void()>>(std::move(observer))});
    return Token(this, id);
}

void NotificationCenter::post(std::string name)
{
    // The name is looked up at delivery, so an observer added after the post but before the
    // delivery is called too.
    mainQueue().async([this, name = std::move(name)] { deliver(name); });
}

void NotificationCenter::remove(std::uint64_t id)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_registrations, [id](const Registration& r) { return r.id == id; });
}

std::vector<std::pair<std::uint64_t, NotificationCenter::Observer>>
NotificationCenter::observersOf(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    std::vector<std::pair<std::uint64_t, Observer>> found;
    for (const auto& registration : m_registrations) {
        if (registration.name == name)
            found.emplace_back(registration.id, registration.observer);
    }
    return found;
}

bool NotificationCenter::isRegistered(std::uint64_t id)
{
    // The lock is released on return, before the observer runs, so an observer can reset its own
    // token without a deadlock.
    std::lock_guard lock(m_mutex);
    return std::ranges::any_of(m_registrations, [id](const Registration& r) { return r.id == id; });
}

void NotificationCenter::deliver(const std::string& name)
{
    // Observers run outside the lock: they may add or remove observers themselves. One that an
    // earlier observer removed is skipped.
    for (const auto& [id, observer] : observersOf(name)) {
        if (isRegistered(id))
            (*observer)();
    }
}

} // namespace platform
