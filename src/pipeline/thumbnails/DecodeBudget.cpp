/*
 * Limits concurrent decoding by counting bytes under a mutex. A `Ticket` pairs `acquire` with
 * `release` over its lifetime, and a release wakes blocked callers to test again whether they fit.
 */
#include "pipeline/thumbnails/DecodeBudget.h"

namespace pipeline {

DecodeBudget& DecodeBudget::shared()
{
    static DecodeBudget budget(std::int64_t{160} << 20);
    return budget;
}

DecodeBudget::Ticket::Ticket(DecodeBudget& budget, std::int64_t bytes) : m_budget(budget), m_bytes(bytes)
{
    m_budget.acquire(m_bytes);
}

DecodeBudget::Ticket::~Ticket()
{
    m_budget.release(m_bytes);
}

void DecodeBudget::acquire(std::int64_t bytes)
{
    if (bytes <= 0)
        return; // small work takes no part, even beside a decode larger than the whole budget
    std::unique_lock lock(m_mutex);
    // With a capacity of 160 MiB and 100 in use, a request for 70 waits; one for 200 passes only
    // when nothing is in use.
    const auto fits = [&] { return m_inUse == 0 || m_inUse + bytes <= m_capacity; };
    if (!fits()) {
        ++m_waiting;
        m_freed.wait(lock, fits);
        --m_waiting;
    }
    m_inUse += bytes;
    ++m_granted;
}

void DecodeBudget::release(std::int64_t bytes)
{
    if (bytes <= 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_inUse -= bytes;
    }
    // Waiters ask for different sizes, so all are woken: a single wake-up could reach one that
    // still does not fit.
    m_freed.notify_all();
}

std::int64_t DecodeBudget::inUse() const
{
    std::lock_guard lock(m_mutex);
    return m_inUse;
}

int DecodeBudget::waiting() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

std::int64_t DecodeBudget::granted() const
{
    std::lock_guard lock(m_mutex);
    return m_granted;
}

} // namespace pipeline
