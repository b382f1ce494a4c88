/*
 * Hands each renderer call to the shared canvas and returns what the canvas answers. The link adds
 * no checks, caching or thread hops, so the order of calls and the state behind them are wholly
 * the canvas's. Arguments taken by value are moved through, which leaves no extra owner of a
 * session or callback here.
 */
#include "editor_views/CanvasLink.h"

#include "canvas/Canvas.h"

namespace editor_views {

// The canvas must not be null: the methods dereference it without a check. The link shares
// ownership, so the canvas lives at least as long as the link.
CanvasLink::CanvasLink(std::shared_ptr<canvas::Canvas> canvas)
    : m_canvas(std::move(canvas))
{
}

void CanvasLink::setCallbacks(Callbacks callbacks) { m_canvas->setCallbacks(std::move(callbacks)); }
void CanvasLink::setAdjustments(const core::Adjustments& edit) { m_canvas->setAdjustments(edit); }
void CanvasLink::setShowOriginal(bool shown) { m_canvas->setShowOriginal(shown); }
void CanvasLink::setShowClipping(bool shown) { m_canvas->setShowClipping(shown); }
void CanvasLink::setAssessment(bool on) { m_canvas->setAssessment(on); }
void CanvasLink::setCropEditing(bool on) { m_canvas->setCropEditing(on); }
// An empty scale means fit, and it is passed on as it is.
void CanvasLink::setZoom(std::optional<double> scale) { m_canvas->setZoom(scale); }
std::optional<double> CanvasLink::zoom() const { return m_canvas->zoom(); }
CanvasLink::Size CanvasLink::drawableSize() const { return m_canvas->drawableSize(); }
double CanvasLink::fitSessionScale() const { return m_canvas->fitSessionScale(); }

std::uint64_t CanvasLink::showPhoto(const core::Photo& photo, const core::Adjustments& edit,
                                    std::shared_ptr<pipeline::PhotoSession> session, std::optional<double> slide)
{
    // The returned number is the canvas's own; the link neither makes nor remembers it.
    return m_canvas->showPhoto(photo, edit, std::move(session), slide);
}

void CanvasLink::updateInputs(const Url& photo) { m_canvas->updateInputs(photo); }

void CanvasLink::updateLayoutInput(std::shared_ptr<pipeline::PhotoSession> session)
{
    m_canvas->updateLayoutInput(std::move(session));
}

void CanvasLink::setLayoutInputs(const QImage& image, const core::Photo& photo, std::uint64_t previewGeneration,
                                 const Size& photoSize)
{
    m_canvas->setLayoutInputs(image, photo, previewGeneration, photoSize);
}

void CanvasLink::deactivate() { m_canvas->deactivate(); }
std::shared_ptr<platform::DispatchQueue> CanvasLink::queue() const { return m_canvas->queue(); }

void CanvasLink::installFullResolution(std::optional<pipeline::PhotoSession::Full> full,
                                       std::shared_ptr<pipeline::PhotoSession> session)
{
    // Both the full-resolution result and its session are given up here; the caller's shared
    // pointer, if it was copied in, still keeps the session alive.
    m_canvas->installFullResolution(std::move(full), std::move(session));
}

void CanvasLink::requestEditedThumbnail(const core::Photo& photo, const core::Adjustments& edit)
{
    m_canvas->requestEditedThumbnail(photo, edit);
}

std::optional<CanvasLink::CropFrame> CanvasLink::fittedCropFrame() const { return m_canvas->fittedCropFrame(); }
std::optional<QTransform> CanvasLink::pixelToViewTransform() const { return m_canvas->pixelToViewTransform(); }

void CanvasLink::setMaskOverlay(std::optional<editor::MaskOverlay> overlay, bool masking)
{
    m_canvas->setMaskOverlay(std::move(overlay), masking);
}

void CanvasLink::pickWhitePoint(double x, double y, WhitePointCompletion completion)
{
    // The completion goes to the canvas untouched, so whoever passes it must guard against its own
    // end, as the editor model does with a weak pointer.
    m_canvas->pickWhitePoint(x, y, std::move(completion));
}

} // namespace editor_views
