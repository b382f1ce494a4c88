#pragma once

#include "canvas/CanvasFrames.h"
#include "canvas/CanvasInputs.h"
#include "canvas/Presentation.h"
#include "core/Locked.h"
#include "editor/CanvasRenderer.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace canvas {

class FrameScheduler;

/// The live editor canvas as the editor model sees it: every setter changes the shared
/// `CanvasInputs` under their lock and then asks the frame driver for a frame; frames are
/// rendered on the serial "vellomarine.render" queue and presented through `frames()` to the
/// view. Also holds the main-thread zoom animation.
///
/// Thread contract: main thread for every method and callback; `requestFrame` may come from any
/// thread. Owned by `shared_ptr` (work posted to other queues holds it weakly).
class Canvas final : public editor::CanvasRenderer, public std::enable_shared_from_this<Canvas> {
public:
    static constexpr double kZoomAnimationSeconds = 0.25;
    static constexpr double kToolInsetSeconds = 0.32;

    /// `refreshRate` is the display's (`QScreen::refreshRate`), 60 Hz when unknown.
    static std::shared_ptr<Canvas> make(double refreshRate = 60.0);
    ~Canvas() override;

    // editor::CanvasRenderer
    void setCallbacks(Callbacks callbacks) override;
    void setAdjustments(const core::Adjustments& edit) override;
    void setShowOriginal(bool shown) override;
    void setShowClipping(bool shown) override;
    void setAssessment(bool on) override;
    void setCropEditing(bool on) override;
    void setZoom(std::optional<double> scale) override;
    std::optional<double> zoom() const override;
    Size drawableSize() const override;
    double fitSessionScale() const override;
    std::uint64_t showPhoto(const core::Photo& photo, const core::Adjustments& edit,
                            std::shared_ptr<pipeline::PhotoSession> session, std::optional<double> slide) override;
    void updateInputs(const Url& photo) override;
    void updateLayoutInput(std::shared_ptr<pipeline::PhotoSession> session) override;
    void setLayoutInputs(const QImage& image, const core::Photo& photo, std::uint64_t previewGeneration,
                         const Size& photoSize) override;
    void deactivate() override;
    std::shared_ptr<platform::DispatchQueue> queue() const override;
    void installFullResolution(std::optional<pipeline::PhotoSession::Full> full,
                               std::shared_ptr<pipeline::PhotoSession> session) override;
    void requestEditedThumbnail(const core::Photo& photo, const core::Adjustments& edit) override;

    // The view's side.
    /// A view shows (true) or stopped showing (false) the frames; presentation starts over.
    void attachView(bool attached, double pointScale);
    /// The drawable's size in pixels and its point scale.
    void setDrawableSize(double width, double height, double pointScale);
    /// Zooms to `scale` keeping the image point under `anchor` (drawable pixels) in place.
    void setZoom(std::optional<double> scale, std::optional<Point> anchor);
    /// The same, animated over 0.25 s on the display clock.
    void animateZoom(std::optional<double> scale, std::optional<Point> anchor);
    void stopAnimation();
    /// Moves the zoomed photo by (dx, dy) drawable pixels; nothing while fitted.
    void pan(double dx, double dy);
    /// Top and right insets in points.
    void setInsets(double top, double right);
    /// The band covered at the bottom (the photo bar), in points; animated, it moves there over
    /// `kToolInsetSeconds`, one step per display frame, replacing a move still running.
    void setToolInset(bool animated, double insetPoints);
    double toolInset() const;
    void setBackground(pipeline::Rgba colour);
    void setRefreshRate(double hertz);
    void requestFrame() { m_frames->requestFrame(); }
    void crossFade() { m_frames->crossFade(); }

    CanvasLayout layout() const;
    CanvasInputs inputsSnapshot() const;
    const std::shared_ptr<PresentedFrames>& presented() const { return m_presented; }
    CanvasFrames& frames() { return *m_frames; }

private:
    explicit Canvas(double refreshRate);
    void publishViewport();
    void installReports();
    FrameScheduler& mainScheduler();

    std::shared_ptr<platform::DispatchQueue> m_queue;
    std::shared_ptr<core::Locked<CanvasInputs>> m_inputs;
    std::shared_ptr<PresentedFrames> m_presented;
    std::shared_ptr<CanvasFrames> m_frames;
    std::shared_ptr<FrameScheduler> m_mainScheduler;
    std::uint64_t m_zoomAnimation = 0;
    std::uint64_t m_insetAnimation = 0;
    double m_refreshRate;
    Callbacks m_callbacks;
};

} // namespace canvas
