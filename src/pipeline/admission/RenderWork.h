#pragma once

#include "core/ExportError.h"
#include "platform/ClockCondition.h"
#include "platform/MemoryPressure.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pipeline {

/// Posted on the default notification centre, delivered on the main queue, whenever the render
/// gate's memory-pressure flag changes. Observers ask `RenderWork::isUnderPressure()` which way.
inline constexpr const char* kRenderMemoryPressureNotification = "VellomarineRenderMemoryPressure";

/// The process-wide gate for heavy image work the user is not waiting for (neighbouring sessions,
/// thumbnails and quick previews of edited photos, background RAW preparation, export), and the
/// keeper of the memory-pressure flag.
///
/// Admission: at most two background jobs at once (one while the editor is open or under memory
/// pressure); a second job only while the summed estimates stay within min(memory / 4, 3 GiB),
/// while a lone job of any size below the hard cap passes; nothing while urgent (interactive)
/// work runs, for `surfaceLifetime` after it ends, or within 0.12 s of canvas input (0.6 s while
/// editing). A job whose estimate exceeds the hard cap (half the physical memory) is refused
/// outright, before anything is decoded: such a render cannot succeed on this machine. Blocked
/// callers re-test in 0.05 s slices of the process clock and on every change that can admit them;
/// a promoted job passes every limit but the hard cap.
///
/// Memory pressure: warning or critical from the source sets the flag, normal clears it. Every
/// event with pressure empties the brush raster cache (through the registered emptier); every
/// change of the flag posts `kRenderMemoryPressureNotification` once.
///
/// Pairing: each admission (`admit` or `tryStart` answering yes) is ended by exactly one
/// `finish` with the same estimate; each `beginUrgent` by one `endUrgent` or
/// `endUrgentWithoutSurfaceLifetime`. A refused job never calls `finish`.
///
/// Thread safety: every method may be called from any thread; `admit` and `waitQuiet` block and
/// belong on background queues, never the main thread. All state sits under one mutex, held only
/// for comparisons and counter updates. The caller's tests (cancellation, promotion) run under
/// it and must only read a flag under a lock of their own. The brush emptier and notification
/// run outside it. Lifetime: `shared()` lives for the whole process; others die with their
/// last owner, and their source with them.
class RenderWork {
public:
    /// Answers whether the caller gave up (cancellation) or was promoted. An empty test is false.
    using Test = std::function<bool()>;

    /// Why `admit` turned a job away.
    enum class Refusal {
        cancelled, ///< the cancellation test said yes: not a failure, nothing to show
        tooLarge,  ///< the estimate exceeds the hard cap: the render fails
    };

    /// One waiting request's promotion flag, shared between the request's owner (who promotes)
    /// and the job waiting in `admit` (whose promotion test reads it). Any thread.
    class Priority {
    public:
        /// After promoting, call `RenderWork::broadcast()` so the waiting job sees it at once.
        void promote();
        bool isPromoted() const;

    private:
        mutable std::mutex m_lock; // guards m_promoted
        bool m_promoted = false;
    };

    /// A snapshot of the counters, for logs and tests.
    struct Counters {
        std::int64_t jobs = 0;
        std::int64_t bytes = 0;
        std::int64_t urgent = 0;
        std::int64_t waiting = 0; ///< callers blocked in `admit` or `waitQuiet`
    };

    static constexpr double kSurfaceLifetimeSeconds = 1.2;

    /// The gate of the process: physical memory, the kernel's memory pressure, 1.2 s.
    static RenderWork& shared();

    /// A gate over `memoryBytes` (> 0) that watches `pressureSource` when one is given.
    static std::shared_ptr<RenderWork> make(std::uint64_t memoryBytes,
                                            std::shared_ptr<platform::MemoryPressureSource> pressureSource,
                                            double surfaceLifetimeSeconds = kSurfaceLifetimeSeconds);

    RenderWork(const RenderWork&) = delete;
    RenderWork& operator=(const RenderWork&) = delete;

    // Background jobs.

    /// Blocks until the job may start, then counts it. Refused when the estimate exceeds the hard
    /// cap (at once) or when `isCancelled` says yes (while waiting, or at the moment of
    /// admission); a refusal changes no counter. A waiting job tests `isCancelled` again when
    /// the clock moves or on `broadcast`: a canceller that needs the wait over at once (before
    /// joining the job's thread, say) broadcasts, since a virtual clock may never move again.
    std::expected<void, Refusal> admit(std::int64_t estimateBytes, const Test& isCancelled = {},
                                       const Test& isPromoted = {});
    /// Counts the job and answers true when it may start now and there is no memory pressure;
    /// otherwise changes nothing.
    bool tryStart(std::int64_t estimateBytes);
    void finish(std::int64_t estimateBytes);
    /// Blocks while urgent work runs or canvas input is recent; takes no job slot. False when
    /// `isCancelled` said yes.
    bool waitQuiet(const Test& isCancelled = {});

    // Urgent work and input.

    void beginUrgent();
    /// Ends urgent work and holds background jobs back for the surface lifetime.
    void endUrgent();
    /// Ends urgent work that leaves nothing on screen to protect (a RAW-controls preparation):
    /// background jobs may start at once.
    void endUrgentWithoutSurfaceLifetime();
    /// Records canvas input now, or at `clockSeconds` when the input has its own time stamp.
    void noteInput();
    void noteInput(double clockSeconds);
    void setEditing(bool editing);
    /// Wakes every waiter; promoters call it after `Priority::promote`, and cancellers that
    /// need a job's wait in `admit` over at once.
    void broadcast();

    // Memory pressure.

    bool isUnderPressure() const;
    /// Stores the flag, wakes every waiter, empties the brush raster cache when `underPressure`,
    /// and posts the notification when the flag changed.
    void pressureChanged(bool underPressure);
    /// The function that empties the brush raster cache; it runs on the thread that reports
    /// pressure and takes the cache's own lock, never while the gate's mutex is held.
    void setBrushRasterEmptier(std::function<void()> emptier);

    // Limits and state.

    /// What `admit` would decide without waiting: the admission test, for tests and logs.
    bool canStartNow(std::int64_t estimateBytes) const;
    /// No urgent work runs and input is quiet, as `waitQuiet` requires.
    bool isQuiet() const;
    Counters counters() const;
    /// min(memory / 4, 3 GiB): the summed estimates a second job must stay within.
    std::int64_t byteCap() const;
    /// Half the physical memory: no single job may be estimated above it.
    std::int64_t hardCap() const;
    bool exceedsHardCap(std::int64_t estimateBytes) const { return estimateBytes > hardCap(); }

private:
    RenderWork(std::uint64_t memoryBytes, std::shared_ptr<platform::MemoryPressureSource> source,
               double surfaceLifetimeSeconds);

    void handlePressureEvent(platform::MemoryPressureLevel level);
    // The following run with m_condition's mutex held.
    bool canStart(std::int64_t estimateBytes, double now) const;
    bool isQuietAt(double now) const;
    void count(std::int64_t estimateBytes);
    void releaseUrgent();

    // Fixed at creation.
    const std::uint64_t m_memory;
    const double m_surfaceLifetime;
    std::shared_ptr<platform::MemoryPressureSource> m_pressureSource;

    // m_condition's mutex guards every field below up to m_pressure.
    mutable platform::ClockCondition m_condition;
    std::int64_t m_jobs = 0;
    std::int64_t m_bytes = 0;
    std::int64_t m_urgent = 0;
    std::int64_t m_waiting = 0;
    bool m_editing = false;
    double m_lastInput;   // clock seconds; "never" is minus infinity
    double m_urgentEnded; // clock seconds; "never" is minus infinity
    bool m_pressure = false;

    // m_emptierMutex guards m_brushRasterEmptier; never held together with m_condition's mutex.
    std::mutex m_emptierMutex;
    std::function<void()> m_brushRasterEmptier;
};

/// The error to show for a refusal: `renderFailed` for a job too large, nothing for a
/// cancellation (which is never shown as a failure).
std::optional<core::ExportError> userError(RenderWork::Refusal refusal);

} // namespace pipeline
