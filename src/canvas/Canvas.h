#pragma once

#include "canvas/CanvasFrames.h"
#include "canvas/CanvasInputs.h"
#include "canvas/Presentation.h"
#include "core/Locked.h"
#include "editor/CanvasRenderer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace core {
class SettingsStore;
}
namespace platform {
class WorkItem;
}

namespace canvas {

class FrameScheduler;

/// The live editor canvas as the editor model sees it: every setter changes the shared
/// `CanvasInputs` under their lock and then asks the frame driver for a frame; frames are
/// rendered on the serial "vellomarine.render" queue and presented through `frames()` to the
/// view. Also holds the main-thread zoom and inset animations, the resize check that remembers
/// the canvas size, and the quick preview shown until a session arrives.
///
/// Thread contract: main thread for every method and callback; `requestFrame` may come from any
/// thread. Owned by `shared_ptr` (work posted to other queues holds it weakly).
class Canvas final : public editor::CanvasRenderer, public std::enable_shared_from_this<Canvas> {
public:
    static constexpr double kZoomAnimationSeconds = 0.25;
    static constexpr double kInsetAnimationSeconds = 0.32;
    static constexpr double kResizeCheckDelay = 0.3;
    static constexpr double kPreviewGrace = 0.8;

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
    Size fitReserve() const override;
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
    std::optional<CropFrame> fittedCropFrame() const override;
    std::optional<QTransform> pixelToViewTransform() const override;
    void setControlsIntent(bool on) override;
    void setMaskOverlay(std::optional<editor::MaskOverlay> overlay, bool masking) override;
    void pickWhitePoint(double x, double y, WhitePointCompletion completion) override;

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
    /// The photo bar's height below the canvas in points (0: hidden); animated over 0.32 s.
    void setToolInset(double height, bool animated);
    /// Moves the zoomed photo by (dx, dy) drawable pixels; nothing while fitted.
    void pan(double dx, double dy);
    /// Top and right insets in points.
    void setInsets(double top, double right);
    void setBackground(pipeline::Rgba colour);
    /// Called on the main thread when a frame places the photo differently from the frame
    /// before while the mask tool is on, so that the mask marks follow it.
    void setOnFrameMoved(std::function<void()> callback);
    void setRefreshRate(double hertz);
    void requestFrame() { m_frames->requestFrame(); }
    void crossFade() override { m_frames->crossFade(); }

    /// Where the canvas size is remembered between runs; without one it is kept in memory only.
    void setSettings(std::shared_ptr<core::SettingsStore> settings);
    /// The canvas size in drawable pixels: the stored one until the active canvas has a size.
    std::optional<canvas::Size> savedCanvasSize();
    /// Runs the resize check once, 0.3 s after the last call (a burst of sizes makes one check).
    void scheduleResizeCheck();
    /// The window's sidebar animates (true) or came to rest (false). Meanwhile size changes
    /// only count as input for the render admission; the end publishes and checks once.
    void setSidebarResizing(bool resizing);
    /// The queue that decodes quick previews ("vellomarine.camera-preview").
    const std::shared_ptr<platform::DispatchQueue>& previewQueue() const { return m_previewQueue; }

    CanvasLayout layout() const;
    CanvasInputs inputsSnapshot() const;
    const std::shared_ptr<PresentedFrames>& presented() const { return m_presented; }
    CanvasFrames& frames() { return *m_frames; }

private:
    explicit Canvas(double refreshRate);
    void publishViewport();
    void installReports();
    FrameScheduler& mainScheduler();
    void endInsetAnimation();
    void resizeCheck();
    void schedulePreview(const core::Photo& photo, const core::Adjustments& edit, std::uint64_t generation);
    /// Runs on the preview queue. Holds the canvas only weakly: the last reference must never
    /// be dropped there, where the preview queue would have to join its own thread.
    static void loadPreview(const std::shared_ptr<core::Locked<CanvasInputs>>& inputs,
                            const std::weak_ptr<CanvasFrames>& frames, const std::weak_ptr<Canvas>& owner,
                            const core::Photo& photo, std::uint64_t generation);

    std::shared_ptr<platform::DispatchQueue> m_queue;
    std::shared_ptr<core::Locked<CanvasInputs>> m_inputs;
    std::shared_ptr<PresentedFrames> m_presented;
    std::shared_ptr<CanvasFrames> m_frames;
    std::shared_ptr<FrameScheduler> m_mainScheduler;
    std::shared_ptr<platform::DispatchQueue> m_previewQueue;
    std::uint64_t m_zoomAnimation = 0;
    std::uint64_t m_insetAnimation = 0;
    std::shared_ptr<platform::WorkItem> m_resizeCheck;
    std::shared_ptr<core::SettingsStore> m_settings;
    std::optional<std::optional<canvas::Size>> m_savedCanvasSize; ///< outer: read yet
    double m_refreshRate;
    Callbacks m_callbacks;
    std::function<void()> m_onFrameMoved;
};

} // namespace canvas
