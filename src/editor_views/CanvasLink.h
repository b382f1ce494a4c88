#pragma once

#include "editor/CanvasRenderer.h"

#include <memory>

namespace canvas {
class Canvas;
}

namespace editor_views {

/// The editor model's renderer over the live canvas it shares with the editor screen: every
/// call goes to the canvas unchanged. The editor model owns a renderer outright, while the
/// canvas is shared (its queued work holds it weakly), so the model holds this link instead.
///
/// Main thread only, as the renderer interface says.
class CanvasLink final : public editor::CanvasRenderer {
public:
    explicit CanvasLink(std::shared_ptr<canvas::Canvas> canvas);

    canvas::Canvas& canvas() const { return *m_canvas; }
    const std::shared_ptr<canvas::Canvas>& shared() const { return m_canvas; }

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
    std::optional<CropFrame> fittedCropFrame() const override;
    std::optional<QTransform> pixelToViewTransform() const override;
    void setMaskOverlay(std::optional<editor::MaskOverlay> overlay, bool masking) override;
    void pickWhitePoint(double x, double y, WhitePointCompletion completion) override;

private:
    std::shared_ptr<canvas::Canvas> m_canvas;
};

} // namespace editor_views
