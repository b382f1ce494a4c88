#pragma once

#include "canvas/CanvasInputs.h"
#include "core/Locked.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {
class DispatchQueue;
class SerialQueue;
}

namespace pipeline {
class PhotoSession;
class PhotoAnalysis;
struct PreparedControls;
}

namespace canvas {

/// Warms up the shown photo in the background once it has settled: for a RAW photo it builds
/// and develops the quick RAW preview that draft stages develop from (holding one urgent unit
/// of the render gate meanwhile), once the last edit has rested, and readies the session for an
/// exposure drag on the render queue (`pipeline::prepareExposureDrag`) once per showing; for
/// any other photo it computes the tone analysis off the render queue. At most one timer of
/// each kind is armed per session; a refused or stale preparation is tried again 0.15 s later
/// while the photo stays shown.
///
/// Thread contract: `schedule` and everything but the work itself on the render queue, which
/// owns the session fields it writes; the heavy work on the serial utility queue
/// "vellomarine.analysis-warmup". Inputs are read under their lock. Owned by `shared_ptr`;
/// timers and posted work hold it and the session weakly.
class CanvasPreparation : public std::enable_shared_from_this<CanvasPreparation> {
public:
    static constexpr double kSettleDelay = 0.7;
    static constexpr double kRawDraftDelay = 0.05;
    static constexpr double kIdlePrepareDelay = 2.5;
    static constexpr double kRetryDelay = 0.15;
    /// The quick RAW preview is built only once the last edit is this old: a drag develops its
    /// own drafts, and the preview's decode and warm-up would slow every one of them.
    static constexpr double kEditRest = 0.45;

    static std::shared_ptr<CanvasPreparation> make(std::shared_ptr<core::Locked<CanvasInputs>> inputs,
                                                   std::shared_ptr<platform::DispatchQueue> queue,
                                                   std::function<bool()> transitionRunning);
    ~CanvasPreparation();

    /// The wait before the work: 0.05 s for a RAW photo still without its preview, else the
    /// settle time, less the time since the switch, but never below 0.05 s.
    static double firstDelay(bool raw, bool hasDraft, double sinceSwitch);

    void schedule(const std::shared_ptr<pipeline::PhotoSession>& session);

    /// The queue the heavy work runs on (tests wait on it).
    const std::shared_ptr<platform::SerialQueue>& workers() const { return m_workers; }

private:
    CanvasPreparation(std::shared_ptr<core::Locked<CanvasInputs>> inputs,
                      std::shared_ptr<platform::DispatchQueue> queue, std::function<bool()> transitionRunning);

    bool canPrepare(const CanvasInputs& inputs, const pipeline::PhotoSession& session, double now) const;
    void rawControlsTimer(const std::shared_ptr<pipeline::PhotoSession>& session, std::uint64_t generation);
    void scheduleDragPreparation(const std::shared_ptr<pipeline::PhotoSession>& session, double sinceSwitch);
    /// Readies the drag while the photo is shown, unzoomed and still; otherwise tries again
    /// later while it stays shown.
    void prepareDrag(const std::shared_ptr<pipeline::PhotoSession>& session);
    void prepareRawControls(const std::shared_ptr<pipeline::PhotoSession>& session, std::uint64_t generation);
    void finish(std::shared_ptr<pipeline::PreparedControls> prepared, bool stale,
                const std::shared_ptr<pipeline::PhotoSession>& session,
                std::uint64_t generation, bool stillWanted, std::int64_t revision);
    void retryLater(const std::shared_ptr<pipeline::PhotoSession>& session);
    void warmAnalysis(const std::shared_ptr<pipeline::PhotoSession>& session);
    std::shared_ptr<pipeline::PhotoAnalysis> buildAnalysis(const pipeline::PhotoSession& session,
                                                           const core::Adjustments& edit);
    bool analysisStillWanted(const pipeline::PhotoSession& session, const core::Adjustments& edit) const;
    bool shows(const pipeline::PhotoSession& session) const;

    const std::shared_ptr<core::Locked<CanvasInputs>> m_inputs;
    const std::shared_ptr<platform::DispatchQueue> m_queue;
    const std::function<bool()> m_transitionRunning;
    std::shared_ptr<platform::SerialQueue> m_workers;
};

} // namespace canvas
