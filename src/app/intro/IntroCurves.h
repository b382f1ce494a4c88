#pragma once

#include <QColor>

#include <algorithm>

namespace app::intro {

// The intro's easing curves; x is clamped to 0…1 first.
inline double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
inline double smoothstep(double x)
{
    const double c = clamp01(x);
    return c * c * (3 - 2 * c);
}
inline double easeOut(double x)
{
    const double c = clamp01(x);
    return 1 - (1 - c) * (1 - c) * (1 - c);
}
inline double easeInOut(double x)
{
    const double c = clamp01(x);
    if (c < 0.5)
        return 4 * c * c * c;
    const double d = 2 - 2 * c;
    return 1 - d * d * d / 2;
}

/// A colour as three sRGB channels of 0…255, blended channel by channel before it is drawn.
struct Rgb {
    double r = 0, g = 0, b = 0;

    QColor color(double opacity = 1) const
    {
        return QColor::fromRgbF(float(clamp01(r / 255)), float(clamp01(g / 255)), float(clamp01(b / 255)),
                                float(clamp01(opacity)));
    }
    /// The colour `amount` of the way to `other`.
    Rgb toward(const Rgb& other, double amount) const
    {
        return {r + (other.r - r) * amount, g + (other.g - g) * amount, b + (other.b - b) * amount};
    }
};

/// The night ground the picture fades in from, the veil's colour and the birds' ink.
inline constexpr Rgb kGround{9, 8, 17};

} // namespace app::intro
