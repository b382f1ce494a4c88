/*
 * Lets an editor own a renderer outright while the canvas behind it stays shared. Each call goes
 * straight to the canvas with the same arguments and brings back its answer, so the wrapper adds
 * no state, locking or checks of its own. Destroying it gives up one share of the canvas, which
 * lives on while others hold it.
 */
#include "canvas/EditorRenderer.h"

#include "canvas/Canvas.h"

namespace canvas {

namespace {

/// Forwards the whole interface; a method added to the interface belongs here as well.
class SharedCanvasRenderer final : public editor::CanvasRenderer {
public:
    explicit SharedCanvasRenderer(std::shared_ptr<Canvas> canvas) : m_canvas(std::move(canvas)) {}

    // Arguments taken by value are moved on, here and below, so that callbacks and sessions are
    // handed over without another copy; those taken by reference pass through untouched.
    void setCallbacks(Callbacks callbacks) override { m_canvas->setCallbacks(std::move(callbacks)); }
    void setAdjustments(const core::Adjustments& edit) override { m_canvas->setAdjustments(edit); }
    void setShowOriginal(bool shown) override { m_canvas->setShowOriginal(shown); }
    void setShowClipping(bool shown) override { m_canvas->setShowClipping(shown); }
    void setAssessment(bool on) override { m_canvas->setAssessment(on); }
    void setCropEditing(bool on) override { m_canvas->setCropEditing(on); }
    void setZoom(std::optional<double> scale) override { m_canvas->setZoom(scale); }
    std::optional<double> zoom() const override { return m_canvas->zoom(); }
    Size drawableSize() const override { return m_canvas->drawableSize(); }
    double fitSessionScale() const override { return m_canvas->fitSessionScale(); }
    Size fitReserve() const override { return m_canvas->fitReserve(); }
    std::uint64_t showPhoto(const core::Photo& photo, const core::Adjustments& edit,
                            std::shared_ptr<pipeline::PhotoSession> session, std::optional<double> slide) override
    {
        return m_canvas->showPhoto(photo, edit, std::move(session), slide);
    }
    void updateInputs(const Url& photo) override { m_canvas->updateInputs(photo); }
    void updateLayoutInput(std::shared_ptr<pipeline::PhotoSession> session) override
    {
        m_canvas->updateLayoutInput(std::move(session));
    }
    void setLayoutInputs(const QImage& image, const core::Photo& photo, std::uint64_t previewGeneration,
                         const Size& photoSize) override
    {
        m_canvas->setLayoutInputs(image, photo, previewGeneration, photoSize);
    }
    // Only the canvas is told: the wrapper keeps its share, and later calls still reach the same
    // canvas.
    void deactivate() override { m_canvas->deactivate(); }
    std::shared_ptr<platform::DispatchQueue> queue() const override { return m_canvas->queue(); }
    void installFullResolution(std::optional<pipeline::PhotoSession::Full> full,
                               std::shared_ptr<pipeline::PhotoSession> session) override
    {
        m_canvas->installFullResolution(std::move(full), std::move(session));
    }
    void requestEditedThumbnail(const core::Photo& photo, const core::Adjustments& edit) override
    {
        m_canvas->requestEditedThumbnail(photo, edit);
    }
    // `CropOverlayView` asks for this at each repaint in crop mode; an empty answer passes through
    // and leaves the overlay undrawn.
    std::optional<CropFrame> fittedCropFrame() const override { return m_canvas->fittedCropFrame(); }
    std::optional<QTransform> pixelToViewTransform() const override { return m_canvas->pixelToViewTransform(); }
    void setMaskOverlay(std::optional<editor::MaskOverlay> overlay, bool masking) override
    {
        m_canvas->setMaskOverlay(std::move(overlay), masking);
    }
    void crossFade() override { m_canvas->crossFade(); }
    void setControlsIntent(bool moving) override { m_canvas->setControlsIntent(moving); }
    // The completion goes to the canvas with the request; the wrapper neither calls nor keeps it.
    void pickWhitePoint(double x, double y, WhitePointCompletion completion) override
    {
        m_canvas->pickWhitePoint(x, y, std::move(completion));
    }

private:
    std::shared_ptr<Canvas> m_canvas;
};

} // namespace

// `canvas` must not be null, as the forwarding methods dereference it unchecked. It should be the
// canvas the editor's view shows, so that tools and picture share one layout.
std::unique_ptr<editor::CanvasRenderer> makeEditorRenderer(std::shared_ptr<Canvas> canvas)
{
    return std::make_unique<SharedCanvasRenderer>(std::move(canvas));
}

} // namespace canvas
