#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace library {

/// The process-wide limit on photo metadata reads: at most `kPermits` files are read at once,
/// however many folders load together, so that a library on one slow card does not queue a
/// hundred seeks. A counting semaphore that also keeps the figures the tests and benchmark read.
///
/// Thread safety: every method may be called from any thread; `acquire` blocks without limit.
class MetadataReadGate {
public:
    static constexpr int kPermits = 4;

    /// The one gate of the process.
    static MetadataReadGate& shared();

    void acquire();
    void release();

    /// Reads admitted since the last reset.
    std::int64_t admittedCount() const;
    /// The most reads held at once since the last reset.
    int peakConcurrentReads() const;
    /// Zeroes both figures (tests and benchmarks, between runs).
    void resetFigures();
    /// Reads holding a permit now.
    int inUse() const;
    /// Tests only: runs on the reading thread right after each admission, permit held. Set it
    /// while no read runs.
    void setAdmissionHookForTesting(std::function<void()> hook) { m_admissionHook = std::move(hook); }

private:
    // m_mutex guards m_inUse, m_peak and m_admitted.
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    int m_inUse = 0;
    int m_peak = 0;
    std::int64_t m_admitted = 0;
    std::function<void()> m_admissionHook;
};

/// Holds one permit of a gate for its lifetime.
class MetadataReadPermit {
public:
    explicit MetadataReadPermit(MetadataReadGate& gate) : m_gate(gate) { m_gate.acquire(); }
    ~MetadataReadPermit() { m_gate.release(); }
    MetadataReadPermit(const MetadataReadPermit&) = delete;
    MetadataReadPermit& operator=(const MetadataReadPermit&) = delete;

private:
    MetadataReadGate& m_gate;
};

} // namespace library
