/*
 * Converts linear sRGB colours to CIE L*a*b* and measures how far apart two of them are. Colours
 * go through labOf first, because both difference functions take triples in the order L*, a*, b*.
 * deltaE is the plain distance, while deltaE00 scales lightness, chroma and hue differences
 * separately before combining them.
 */
#pragma once

#include "pipeline/engine/Texture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace raw_tests {

/// CIE L*a*b* (D65 white) of a linear sRGB colour.
inline std::array<double, 3> labOf(double r, double g, double b)
{
    // Each row is divided by its own sum, so r = g = b = 1 gives x = y = z = 1, hence L* 100 and
    // a* = b* = 0.
    const double x = (0.412453 * r + 0.357580 * g + 0.180423 * b) / 0.950456;
    const double y = 0.212671 * r + 0.715160 * g + 0.072169 * b;
    const double z = (0.019334 * r + 0.119193 * g + 0.950227 * b) / 1.088754;
    // The straight line near black also covers zero and negative input; f(0) = 16/116 makes L* 0.
    const auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

inline std::array<double, 3> labOf(const pipeline::Rgba& p)
{
    return labOf(p.r, p.g, p.b);
}

/// CIE 1976 colour difference.
inline double deltaE(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

/// CIEDE2000 colour difference.
inline double deltaE00(const std::array<double, 3>& lab1, const std::array<double, 3>& lab2)
{
    constexpr double kPi = 3.14159265358979323846;
    constexpr double kDegree = kPi / 180;
    const auto seventh = [](double c) { return std::pow(c, 7); };
    const double c1 = std::hypot(lab1[1], lab1[2]);
    const double c2 = std::hypot(lab2[1], lab2[2]);
    const double cMean = (c1 + c2) / 2;
    // Stretches a* for dull colours: 1 + g is 1.5 at zero mean chroma and about 1.15 at 25.
    const double g = 0.5 * (1 - std::sqrt(seventh(cMean) / (seventh(cMean) + seventh(25))));
    const double a1 = (1 + g) * lab1[1];
    const double a2 = (1 + g) * lab2[1];
    const double c1p = std::hypot(a1, lab1[2]);
    const double c2p = std::hypot(a2, lab2[2]);
    const auto hueOf = [&](double b, double a) {
        const double h = std::atan2(b, a);
        return h < 0 ? h + 2 * kPi : h;
    };
    const double h1 = c1p == 0 ? 0 : hueOf(lab1[2], a1);
    const double h2 = c2p == 0 ? 0 : hueOf(lab2[2], a2);
    double dh = 0;
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        // Takes the short way round the circle: from 350° to 20° is −330°, which becomes +30°.
        if (dh > kPi)
            dh -= 2 * kPi;
        if (dh < -kPi)
            dh += 2 * kPi;
    }
    const double dL = lab2[0] - lab1[0];
    const double dC = c2p - c1p;
    const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(dh / 2);
    const double lMean = (lab1[0] + lab2[0]) / 2;
    const double cpMean = (c1p + c2p) / 2;
    // A grey has hue 0 here, so the sum is the other colour's hue.
    double hMean = h1 + h2;
    if (c1p * c2p != 0) {
        // Hues 350° and 20° average to (370 − 360) / 2 = 5°, not 185°.
        if (std::abs(h1 - h2) <= kPi)
            hMean = (h1 + h2) / 2;
        else
            hMean = (h1 + h2 + (h1 + h2 < 2 * kPi ? 2 * kPi : -2 * kPi)) / 2;
    }
    const double t = 1 - 0.17 * std::cos(hMean - 30 * kDegree) + 0.24 * std::cos(2 * hMean)
        + 0.32 * std::cos(3 * hMean + 6 * kDegree) - 0.20 * std::cos(4 * hMean - 63 * kDegree);
    const double dTheta = 30 * kDegree * std::exp(-std::pow((hMean / kDegree - 275) / 25, 2));
    const double rc = 2 * std::sqrt(seventh(cpMean) / (seventh(cpMean) + seventh(25)));
    const double sl = 1 + 0.015 * std::pow(lMean - 50, 2) / std::sqrt(20 + std::pow(lMean - 50, 2));
    const double sc = 1 + 0.045 * cpMean;
    const double sh = 1 + 0.015 * cpMean * t;
    // Couples chroma and hue differences, most strongly for blues near 275°.
    const double rt = -std::sin(2 * dTheta) * rc;
    return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) + rt * (dC / sc) * (dH / sh));
}

inline double chromaOf(const std::array<double, 3>& lab)
{
    return std::hypot(lab[1], lab[2]);
}

} // namespace raw_tests
