/*
 * Measures how readable drawn text is from the pixels alone: each pixel becomes a luminance, the
 * median stands for the background, and the largest contrast against it is the result.
 */
#include "TextContrast.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace text_contrast {

double luminance(QRgb pixel)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(pixel)) + 0.7152 * linear(qGreen(pixel)) + 0.0722 * linear(qBlue(pixel));
}

// The larger value goes on top, so the order of arguments doesn't matter; white on black gives
// 1.05 / 0.05 = 21.
double contrastRatio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

double textContrast(const QImage& picture, const QRect& area)
{
    const double scale = picture.devicePixelRatio();
    // Points become pixels: at scale 2, x 10 starts at pixel 20. The cut to the picture keeps
    // `pixel()` within its bounds.
    const QRect pixels = QRect(QPoint(int(area.left() * scale), int(area.top() * scale)), area.size() * scale)
                             .intersected(picture.rect());
    std::vector<double> levels;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            levels.push_back(luminance(picture.pixel(x, y)));
    }
    // An area outside the picture has no median; 1 means no contrast.
    if (levels.empty())
        return 1;
    std::vector<double> sorted = levels;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double background = sorted[sorted.size() / 2];
    double strongest = 1;
    for (double level : levels)
        strongest = std::max(strongest, contrastRatio(level, background));
    return strongest;
}

} // namespace text_contrast
