/*
 * Maps the canvas zoom to a slider position and back on a logarithmic scale, so equal slider steps
 * multiply the zoom equally.
 */
#include "editor/ViewportModel.h"

#include "editor/CanvasRenderer.h"

#include <algorithm>
#include <cmath>

namespace editor {

namespace {

bool isPositive(double value) { return std::isfinite(value) && value > 0; }

} // namespace

void ViewportModel::update(std::optional<double> zoom, double fitScale)
{
    if (zoom != m_zoom) {
        m_zoom = zoom;
        Q_EMIT zoomChanged();
    }
    if (fitScale != m_fitScale) {
        m_fitScale = fitScale;
        Q_EMIT fitScaleChanged();
    }
}

double ViewportModel::zoomFraction() const
{
    if (!m_zoom || m_fitScale >= kMaxZoom)
        return 0;
    // Logarithms of non-positive scales are undefined: such a state shows as fit.
    if (!isPositive(m_fitScale) || !isPositive(*m_zoom))
        return 0;
    // With a fit scale of 0.25, a zoom of 1 gives log 4 / log 16 = 0.5.
    const double t = std::log(*m_zoom / m_fitScale) / std::log(kMaxZoom / m_fitScale);
    return std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
}

void ViewportModel::setZoomFraction(double t)
{
    if (!m_renderer)
        return;
    std::optional<double> target;
    // The negated comparison makes a NaN position count as fit.
    const bool isFit = !(t > kFitFraction) || m_fitScale >= kMaxZoom || !isPositive(m_fitScale);
    if (!isFit)
        target = m_fitScale * std::pow(kMaxZoom / m_fitScale, std::min(t, 1.0));
    m_renderer->setZoom(target);
    // Reads the zoom back, since the canvas may hold another value than the one asked for.
    update(m_renderer->zoom(), m_fitScale);
}

} // namespace editor
