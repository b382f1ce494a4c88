#pragma once

#include "canvas/CanvasInputs.h"
#include "canvas/Presentation.h"
#include "core/Locked.h"
#include "pipeline/engine/Image.h"
#include "pipeline/graph/Pipeline.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {
class DispatchQueue;
}

namespace canvas {

class AfterFrame;
class FrameScheduler;

/// What the frame driver reports to its canvas. Every callback is delivered on the main queue.
struct FrameReports {
    std::function<void(std::optional<std::filesystem::path>, const std::string&)> onFailure;
    std::function<void(const std::filesystem::path&)> onPhotoRendered;
    std::function<void(std::shared_ptr<pipeline::PhotoSession>)> onNeedsFullResolution;
    /// The photo's placement changed while the mask tool is on (see `FramePlacement`).
    std::function<void()> onFrameMoved;
};

/// The canvas's frame driver. Any thread may ask for a frame; bursts of requests become at most
/// one pass queued or running, and while the user edits at most one pass per display refresh.
/// A pass composes the frame (stand-in, preview or session through the filter graph, placed in
/// drawable pixels), tints the mask overlay's coverage, runs the transitions (cross-fade, slide,
/// appear), adds the background and clipping marks, renders the 8-bit sRGB frame and hands it to the main thread, which presents it. At most two frames are
/// rendered and not yet presented; a pass that finds both slots taken renders nothing and the
/// next presentation asks again.
///
/// Thread contract: `requestFrame` from any thread (it takes only the inputs lock, then posts);
/// everything else, and the frame-to-frame state, on the render queue. Owned by `shared_ptr`;
/// posted work holds it weakly.
class CanvasFrames : public std::enable_shared_from_this<CanvasFrames> {
public:
    static constexpr double kInteractiveWindow = 0.45;
    static constexpr double kPacingInterval = 1.0 / 60.0;
    static constexpr double kLeavingLinger = 0.4;
    static constexpr int kFramesInFlight = 2;
    static constexpr double kZoomSettle = 0.12;
    static constexpr double kRestageDelay = 0.25;
    static constexpr double kDetailRelease = 10.0;

    static std::shared_ptr<CanvasFrames> make(std::shared_ptr<core::Locked<CanvasInputs>> inputs,
                                              std::shared_ptr<platform::DispatchQueue> queue,
                                              std::shared_ptr<PresentedFrames> target, double refreshRate);
    ~CanvasFrames();

    void setReports(FrameReports reports);

    void requestFrame();
    /// Starts a cross-fade from the image on screen (render queue work, posted).
    void crossFade();
    /// The canvas stopped showing a photo: the last image lingers 0.4 s, the session last drawn
    /// releases its display state and the refinement worker its renderer.
    void deactivate();
    /// Follows a display of another refresh rate.
    void setRefreshRate(double hertz);

    /// Frames rendered and not yet presented; never above `kFramesInFlight`.
    int framesInFlight() const;
    /// Passes run so far (tests and the bench read it).
    std::uint64_t passCount() const;
    /// Runs `probe` on the render queue inside the next pass, before its frame (tests use it to
    /// act while a pass runs).
    void runDuringNextPass(std::function<void()> probe);
    /// What follows each frame of a session: refinement, edited thumbnails, preparation and the
    /// histogram.
    AfterFrame& afterFrame() { return *m_afterFrame; }

private:
    CanvasFrames(std::shared_ptr<core::Locked<CanvasInputs>> inputs, std::shared_ptr<platform::DispatchQueue> queue,
                 std::shared_ptr<PresentedFrames> target, double refreshRate);

    struct FrameState;
    struct Composed;

    FrameScheduler& scheduler();
    bool isReadyToRender();
    void renderIfReady();
    /// The pass must wait for its refresh: arms the render tick and meanwhile stages the base.
    void waitForRefresh();
    void stageAhead();
    void armRenderTick();
    void renderPass();
    void renderFrame();
    void drawLeaving(std::uint64_t generation);
    /// While the mask tool is on, tells the main thread when this frame places the photo
    /// differently from the last one, so the mask marks follow it.
    void publishPlacement(const CanvasInputs& state, int width, int height);
    Composed composeFrame(const CanvasInputs& state, double now, int width, int height);
    /// The composed image with the mask overlay's orange tint, when one is asked for and the
    /// frame shows a fresh, still picture.
    pipeline::Image maskTinted(const CanvasInputs& state, const Composed& composed, int width, int height);
    void requestExactBase(double delay);
    pipeline::Image frozenWhileMoving(const CanvasInputs& state, const pipeline::Image& live, int width, int height);
    bool mayUseDetail(const CanvasInputs& state, const pipeline::PhotoSession& session, double now);
    void requestFullResolution(const CanvasInputs& state, double now);
    /// One frame `delay` seconds later; `pending` (a frame-state flag) keeps it to one at a time.
    void requestLater(bool& pending, double delay);
    /// Ends the zoomed view of the session that showed full resolution once detail is no longer
    /// wanted; its full-resolution data goes 10 s later if the view stayed at fit.
    void endZoomedView(const CanvasInputs& state, bool detail);
    /// The last shown frame as pixels of its own, at the drawn size; null when there is none.
    pipeline::Image snapshotOfLastShown() const;
    pipeline::Image applyTransitions(const CanvasInputs& state, const Composed& composed, double now, int width,
                                     int height);
    pipeline::Image applyBackground(const CanvasInputs& state, int width, int height, const pipeline::Image& shown,
                                    bool held, pipeline::OutputPrecision precision);
    bool takeFrameSlot();
    void handOver(PresentedFrame frame, std::optional<std::filesystem::path> photo, bool firstFrame);
    void reportFailure(const std::string& message, std::optional<std::filesystem::path> photo,
                       std::uint64_t generation);
    void postToQueue(std::function<void(CanvasFrames&)> work);

    std::shared_ptr<core::Locked<CanvasInputs>> m_inputs;
    std::shared_ptr<platform::DispatchQueue> m_queue;
    std::shared_ptr<PresentedFrames> m_target;
    double m_refreshRate;
    std::uint64_t m_renderTick;
    std::uint64_t m_frameTick;
    std::shared_ptr<FrameScheduler> m_scheduler;
    std::unique_ptr<FrameState> m_state;
    std::shared_ptr<AfterFrame> m_afterFrame;

    mutable std::mutex m_mutex; // guards the fields below
    FrameReports m_reports;
    int m_inFlight = 0;
    bool m_waitingForSlot = false;
    std::uint64_t m_passes = 0;
    std::uint64_t m_serial = 0;
    std::function<void()> m_passProbe;
};

} // namespace canvas
