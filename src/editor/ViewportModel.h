#pragma once

#include <QObject>

#include <optional>

namespace editor {

class CanvasRenderer;

/// The canvas zoom as the zoom control sees it: the zoom (nothing: fit) and the fit scale the
/// canvas last reported, and the logarithmic slider position between fit and the largest zoom.
///
/// Main thread only; owned by the editor model. The renderer is borrowed from the same owner
/// and outlives this model; without one, slider input does nothing.
class ViewportModel final : public QObject {
    Q_OBJECT
public:
    static constexpr double kMaxZoom = 4.0;
    /// Slider positions up to this one mean fit.
    static constexpr double kFitFraction = 0.005;

    std::optional<double> zoom() const { return m_zoom; }
    double fitScale() const { return m_fitScale; }
    void setRenderer(CanvasRenderer* renderer) { m_renderer = renderer; }

    /// The canvas's report; publishes only the fields that changed.
    void update(std::optional<double> zoom, double fitScale);

    /// The slider position in 0…1. It is 0 at fit and whenever the scales give no finite
    /// position (a fit scale or zoom of 0 or below, or not finite): a slider never gets a NaN.
    double zoomFraction() const;
    /// Slider input: asks the canvas for the zoom at `t` and publishes what the canvas holds.
    void setZoomFraction(double t);

Q_SIGNALS:
    void zoomChanged();
    void fitScaleChanged();

private:
    std::optional<double> m_zoom;
    double m_fitScale = 0.25;
    CanvasRenderer* m_renderer = nullptr;
};

} // namespace editor
