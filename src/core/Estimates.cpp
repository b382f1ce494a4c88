/*
 * Plain arithmetic for two estimates: the memory a photo will take, and the canvas size derived
 * from the first visible top-level window.
 */
#include "core/Estimates.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace core {
namespace {

// The window parts around the canvas, in points.
constexpr double kSidePanelsWidth = 291;
constexpr double kHeaderHeight = 77;
constexpr double kPhotoBarHeight = 52;
constexpr double kMinimumCanvasSide = 100;

} // namespace

std::int64_t estimatedSessionBytes(bool isRaw, int width, int height, double scale)
{
    const double s = std::clamp(scale, 0.05, 1.0);
    // Widening to 64 bits before the multiplication keeps large products from overflowing int. A
    // 6000 × 4000 RAW at scale 0.5 gives 3000 × 2000 × 8 = 48,000,000, doubled to 96,000,000
    // bytes.
    const auto w = static_cast<std::int64_t>(std::ceil(s * width));
    const auto h = static_cast<std::int64_t>(std::ceil(s * height));
    const std::int64_t bytes = w * h * 8;
    return isRaw ? bytes * 2 : bytes;
}

PixelSize canvasPixelSizeForContent(double width, double height, double devicePixelRatio)
{
    const double canvasWidth = std::max(width - kSidePanelsWidth, kMinimumCanvasSide);
    const double canvasHeight = std::max(height - (kHeaderHeight + kPhotoBarHeight), kMinimumCanvasSide);
    // The cast drops the fraction: 1000 × 800 points at ratio 1.5 leaves 709 × 671 points, so 1063
    // × 1006 pixels.
    return {static_cast<int>(canvasWidth * devicePixelRatio), static_cast<int>(canvasHeight * devicePixelRatio)};
}

std::optional<PixelSize> estimatedCanvasPixelSize()
{
    if (!qGuiApp)
        return std::nullopt;
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible())
            continue;
        return canvasPixelSizeForContent(window->width(), window->height(), window->devicePixelRatio());
    }
    return std::nullopt;
}

} // namespace core
