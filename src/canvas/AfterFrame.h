#pragma once

#include "canvas/CanvasInputs.h"
#include "core/Adjustments.h"
#include "core/Locked.h"
#include "core/Photo.h"
#include "pipeline/engine/Image.h"
#include "pipeline/session/RawRefinement.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class DispatchQueue;
}

namespace pipeline {
class PhotoSession;
}

namespace canvas {

class CanvasPreparation;
class HistogramWorker;
class UrgentUnit;

/// The work that follows every frame that showed a photo session: it brings a RAW photo back to
/// full quality once the edit has rested (0.45 s, plus a back-off of up to 1.05 s while new
/// edits keep overtaking refinements), answers requests for edited thumbnails from the exact
/// base, schedules the background preparation of the shown photo and asks the histogram worker
/// for a new histogram when the photo or the edit changed, at a slower pace while the edit moves.
///
/// One refinement at a time runs on the refinement worker, holding one urgent unit of the
/// render gate until it ends on every path; a result is installed only while it still matches
/// what is on screen (the currency check). RAW values whose refinement produced nothing are not
/// refined again while the photo stays shown.
///
/// Thread contract: `run`, `photoSwitched`, `deactivated`, `serviceThumbnails` and
/// `refinementExpected` on the render queue, which owns all of the state below;
/// `requestEditedThumbnail` and `refinementIsCurrent` from any thread (they take only the
/// inputs lock). Lock order: inputs first, then the histogram worker. Made on the main thread
/// (the refinement worker observes memory pressure there); owned by `shared_ptr`, posted work
/// holds it weakly.
class AfterFrame : public std::enable_shared_from_this<AfterFrame> {
public:
    static constexpr double kRefineDelay = 0.45;
    static constexpr double kMaxRefineBackoff = 1.05;
    static constexpr double kThumbnailPatience = 4.0;
    /// While an edit moves, the shown photo's histogram is asked for at most this often.
    static constexpr double kHistogramPace = 0.5;
    /// Timers fire this much after the computed instant, so the edit is surely old enough.
    static constexpr double kTimerSlack = 0.01;

    /// One frame as the after-frame work sees it.
    struct Frame {
        double now = 0;
        bool interactive = false;
        double sinceChange = 0;
        /// The zoom shows more detail than the session's base holds.
        bool detail = false;
        std::uint64_t presentationGeneration = 0;
    };

    using Thumbnail = std::function<void(pipeline::Image)>;

    static std::shared_ptr<AfterFrame> make(std::shared_ptr<core::Locked<CanvasInputs>> inputs,
                                            std::shared_ptr<platform::DispatchQueue> queue,
                                            std::function<void()> requestFrame,
                                            std::function<bool()> transitionRunning);
    ~AfterFrame();

    void run(const std::shared_ptr<pipeline::PhotoSession>& session, const CanvasInputs& state, const Frame& frame);
    /// Whether composition should keep a draft base because a refinement will follow.
    bool refinementExpected(const pipeline::PhotoSession& session, const core::Adjustments& effective,
                            bool detail) const;
    /// The canvas shows another session (or none): refinement starts over.
    void photoSwitched();
    /// The canvas stopped showing photos: the refinement worker drops its renderer.
    void deactivated();

    /// Asks for a thumbnail of `edit` from `session`'s exact base; `completion` is called
    /// exactly once, within `kThumbnailPatience` (plus 0.05 s) while the render queue runs:
    /// with the thumbnail, or with a null image when the canvas stops showing the session, the
    /// shown RAW values differ from the edit's or the patience runs out.
    void requestEditedThumbnail(std::shared_ptr<pipeline::PhotoSession> session, const core::Adjustments& edit,
                                Thumbnail completion);
    void serviceThumbnails();
    /// Posts `CanvasPreparation::schedule` for `session` to the render queue.
    void schedulePreparation(std::shared_ptr<pipeline::PhotoSession> session);

    const std::shared_ptr<HistogramWorker>& histogram() const { return m_histogram; }
    const std::shared_ptr<pipeline::RawRefinement>& refinement() const { return m_refinement; }
    CanvasPreparation& preparation() { return *m_preparation; }

    // Observations for tests (render queue).
    double refineBackoff() const { return m_refineBackoff; }
    bool refinementBusy() const { return m_refinementBusy; }
    std::uint64_t refinementsStarted() const { return m_refinementsStarted; }
    const std::optional<core::RawParams>& refinementFailure() const { return m_refinementFailure; }

private:
    AfterFrame(std::shared_ptr<core::Locked<CanvasInputs>> inputs, std::shared_ptr<platform::DispatchQueue> queue,
               std::function<void()> requestFrame, std::function<bool()> transitionRunning);

    struct HistogramKey {
        core::Photo photo; ///< the file version: one replaced under its name is another photo
        core::Adjustments adjustments;
    };
    struct ThumbnailRequest {
        std::shared_ptr<pipeline::PhotoSession> session;
        core::Adjustments adjustments;
        Thumbnail completion;
        double until = 0;
    };
    /// What a refinement's result must still match to be installed.
    struct Currency {
        std::weak_ptr<AfterFrame> frames;
        std::weak_ptr<pipeline::PhotoSession> session;
        std::uint64_t presentationGeneration = 0;
        std::uint64_t rawEditGeneration = 0;
        core::RawParams params;
    };

    void updateBackoff(std::uint64_t rawEditGeneration, double now);
    void timeRefinement(const std::shared_ptr<pipeline::PhotoSession>& session, const core::Adjustments& effective,
                        const Frame& frame);
    /// Asks for a frame at process-clock time `at`.
    void armRefineTimer(double at);
    void startRefinement(const std::shared_ptr<pipeline::PhotoSession>& session, const core::Adjustments& edit,
                         std::uint64_t presentationGeneration);
    static bool refinementIsCurrent(const Currency& currency);
    void applyRefinement(std::optional<pipeline::RawRefinement::Result> result, const Currency& currency,
                         std::int64_t baseRevision);
    void requestHistogram(const std::shared_ptr<pipeline::PhotoSession>& session, const core::Adjustments& effective,
                          const Frame& frame);

    const std::shared_ptr<core::Locked<CanvasInputs>> m_inputs;
    const std::shared_ptr<platform::DispatchQueue> m_queue;
    const std::function<void()> m_requestFrame;
    const std::function<bool()> m_transitionRunning;
    std::shared_ptr<HistogramWorker> m_histogram;
    std::shared_ptr<pipeline::RawRefinement> m_refinement;
    const std::shared_ptr<CanvasPreparation> m_preparation;

    // Render queue only.
    bool m_refinePending = false;
    bool m_refinementBusy = false;
    std::optional<core::RawParams> m_refinementFailure;
    double m_refineBackoff = 0;
    std::optional<double> m_refineStartedAt;
    std::uint64_t m_lastRawEdit = 0;
    std::optional<HistogramKey> m_histogramKey;
    double m_histogramAskedAt = -1e9;
    std::vector<ThumbnailRequest> m_thumbnails;
    std::uint64_t m_refinementsStarted = 0;
};

} // namespace canvas
