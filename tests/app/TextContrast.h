#pragma once

#include <QImage>
#include <QRect>

namespace text_contrast {

/// Relative luminance of an sRGB pixel (0 black, 1 white).
double luminance(QRgb pixel);

/// The contrast ratio of two luminances, 1 to 21.
double contrastRatio(double a, double b);

/// How strongly the text in `area` (in points of `picture`) stands out from what it is drawn on:
/// the contrast against the area's background (its median luminance) of its most contrasting
/// pixel. Where text is the only thing drawn, its full-coverage pixels carry its colour.
double textContrast(const QImage& picture, const QRect& area);

} // namespace text_contrast
