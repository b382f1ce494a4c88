#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

/// A process-wide timing recorder for development runs, switched on by VELLOMARINE_PERF=1.
///
/// When off, every call returns at once without taking the lock. When on, it keeps bounded
/// sample lists (stage notes, frame encode and GPU times, input latencies, RAW-stage times,
/// input-to-presentation times) and prints a "[perf]" line per frame and per RAW stage to
/// standard output. Every list that grows past 2048 samples drops its oldest 1024 at once.
///
/// Times are seconds on the process clock (platform::processClock()); lines show milliseconds.
/// There is no GPU: the "GPU" figures (frame and RAW-stage) are the time the image engine spent
/// running the work on the CPU, and the RAW-stage line names it "engine".
/// Thread safety: any thread may call anything; the lock is held only while lists change and
/// lines are printed after it is released.
class Perf {
public:
    /// The token of one input change; handed back when the frame showing it is presented.
    struct Input {
        std::uint64_t epoch = 0;
        std::uint64_t revision = 0;
        friend bool operator==(const Input&, const Input&) = default;
    };

    /// A copy of the recorded samples, for tests and diagnostics.
    struct Samples {
        std::vector<double> encodes, latencies, raw, presentations, feedback, gaps, gpus;
        std::map<std::string, std::vector<double>, std::less<>> notes;
        std::vector<std::uint64_t> pendingRevisions;
        std::uint64_t presentedRevision = 0;
        std::int64_t inputCount = 0;
        std::int64_t presentedCount = 0;
    };

    using LineSink = std::function<void(std::string_view line)>;

    /// The shared recorder, enabled when VELLOMARINE_PERF is exactly "1" (or the one a test
    /// installed with `ScopedPerfOverride`).
    static Perf& shared();
    /// Whether `value` (the variable's value, null when unset) turns the recorder on.
    static bool isEnabledBy(const char* value);

    /// A recorder of its own, printing through `sink` (standard output when empty).
    explicit Perf(bool enabled, LineSink sink = {});

    bool isEnabled() const { return m_enabled; }

    void note(std::string_view label, double seconds);
    Input markInput(double time);
    void recordFrame(double encodeSeconds, double gpuSeconds, std::optional<double> latencySeconds);
    void recordRawStage(double gpuSeconds, double totalSeconds);
    void recordPresentation(std::optional<Input> token, double time);

    Samples samples() const;

private:
    void print(std::string_view line) const;

    const bool m_enabled;
    const bool m_log;
    const LineSink m_sink;

    mutable std::mutex m_mutex; // guards everything below
    std::deque<double> m_encodes, m_latencies, m_raw, m_presentations, m_feedback, m_gaps, m_gpus;
    std::map<std::string, std::deque<double>, std::less<>> m_notes;
    const std::uint64_t m_epoch = 0;
    std::uint64_t m_revision = 0;
    std::uint64_t m_presentedRevision = 0;
    struct Pending {
        std::uint64_t revision;
        double time;
    };
    std::deque<Pending> m_pending;
    std::optional<double> m_lastPresentation;
    std::int64_t m_inputCount = 0;
    std::int64_t m_presentedCount = 0;
};

/// Installs `replacement` as the shared recorder until the guard is destroyed. Tests only; the
/// replacement must outlive every call that may still be running on it (keep it static).
class ScopedPerfOverride {
public:
    explicit ScopedPerfOverride(Perf& replacement);
    ~ScopedPerfOverride();
    ScopedPerfOverride(const ScopedPerfOverride&) = delete;
    ScopedPerfOverride& operator=(const ScopedPerfOverride&) = delete;

private:
    Perf* m_previous;
};

} // namespace core
