/*
 * Counts permits under one mutex: callers block while all four are out, and each release wakes one
 * waiter.
 */
#include "library/metadata/MetadataReadGate.h"

#include <algorithm>

namespace library {

MetadataReadGate& MetadataReadGate::shared()
{
    static MetadataReadGate gate;
    return gate;
}

void MetadataReadGate::acquire()
{
    {
        std::unique_lock lock(m_mutex);
        m_freed.wait(lock, [this] { return m_inUse < kPermits; });
        ++m_inUse;
        ++m_admitted;
        m_peak = std::max(m_peak, m_inUse);
    }
    // Runs after the lock is dropped, so a hook can call inUse() or block without holding up
    // releases.
    if (m_admissionHook)
        m_admissionHook();
}

int MetadataReadGate::inUse() const
{
    std::lock_guard lock(m_mutex);
    return m_inUse;
}

void MetadataReadGate::release()
{
    {
        std::lock_guard lock(m_mutex);
        --m_inUse;
    }
    m_freed.notify_one();
}

std::int64_t MetadataReadGate::admittedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_admitted;
}

int MetadataReadGate::peakConcurrentReads() const
{
    std::lock_guard lock(m_mutex);
    return m_peak;
}

void MetadataReadGate::resetFigures()
{
    std::lock_guard lock(m_mutex);
    // Reads still holding a permit count towards the new peak: with 3 running it restarts at 3.
    m_peak = m_inUse;
    m_admitted = 0;
}

} // namespace library
