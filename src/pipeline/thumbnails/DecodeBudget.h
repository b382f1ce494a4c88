#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pipeline {

/// Bytes of full-resolution decoding that thumbnail jobs may hold at once. The fast lane runs
/// eight jobs; eight RAW mosaics of a 24 MP camera alone would pass 380 MiB, and eight 12 MP
/// HEIF decodes 400 MiB, so such decodes queue here (by their estimate, UneditedDecodeBytes.h)
/// while smaller work (DCT-scaled JPEGs, embedded previews) takes no part.
///
/// A decode may start while the bytes in use plus its own stay within the capacity, or when
/// nothing else is in use, so that a photo larger than the whole budget still decodes, alone.
/// Thread safety: any thread; `acquire` blocks and belongs on worker threads.
class DecodeBudget {
public:
    explicit DecodeBudget(std::int64_t capacityBytes) : m_capacity(capacityBytes) {}

    /// The budget of the process's thumbnail decodes: 160 MiB.
    static DecodeBudget& shared();

    /// Holds `bytes` (≥ 0) of the budget from construction to destruction.
    class Ticket {
    public:
        Ticket(DecodeBudget& budget, std::int64_t bytes);
        ~Ticket();
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;

    private:
        DecodeBudget& m_budget;
        std::int64_t m_bytes;
    };

    /// Blocks until `bytes` fit (see the class), then counts them; 0 returns at once.
    void acquire(std::int64_t bytes);
    /// Gives back what one `acquire` counted and wakes the waiters.
    void release(std::int64_t bytes);
    std::int64_t inUse() const;
    /// How many `acquire` calls are blocked now, waiting for bytes to be given back.
    int waiting() const;
    /// How many acquisitions of more than 0 bytes were granted so far: the full-resolution
    /// decodes that thumbnail jobs made.
    std::int64_t granted() const;

private:
    const std::int64_t m_capacity;
    mutable std::mutex m_mutex; // guards m_inUse, m_waiting and m_granted
    std::condition_variable m_freed;
    std::int64_t m_inUse = 0;
    int m_waiting = 0;
    std::int64_t m_granted = 0;
};

} // namespace pipeline
