#pragma once

// A lamp in a real photo at night, as a camera records it: a warm bulb whose core blows and whose
// glow crosses each channel's clip at its own radius, balanced for indoor light (the white
// balance lifts blue far past green), with shot noise, read noise on the saturated photosites
// too, and per-channel clip levels of a 12-bit camera's file, each some 10 % below the declared
// white. The photo's dark detail (twigs, needles) lies in front of the outer glow. Shared by the
// highlight tests and the highlight bench.

#include "HighlightTestScenes.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace raw_tests {

struct BlownLight {
    double x = 0, y = 0;      ///< centre, photosites
    double coreRadius = 0;    ///< photosites
    /// The photo's pixels within this radius make the test's ring.
    double ringRadius() const { return 4 * coreRadius; }
};

inline double linearOfByte(int byte)
{
    const double v = byte / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

/// `photo` (8-bit sRGB) as a night scene lit by `light`: the photo a few stops down, the bulb's
/// light added, partly hidden by the photo's darker detail.
inline testing_support::DngScene blownLightScene(const QImage& photo, BlownLight light)
{
    return [photo, light](int x, int y) {
        const QRgb p = photo.pixel(std::clamp(x, 0, photo.width() - 1), std::clamp(y, 0, photo.height() - 1));
        const double r = linearOfByte(qRed(p)), g = linearOfByte(qGreen(p)), b = linearOfByte(qBlue(p));
        const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        // Dark detail covers part of the glow beyond the bulb's own halo.
        const double d = std::hypot(x - light.x, y - light.y);
        const double open = d < 2 * light.coreRadius ? 1.0 : std::clamp(0.25 + 3 * luma, 0.25, 1.0);
        // A bright core falling off smoothly through the penumbra: 30× white at the centre, white
        // at about 1.6 core radii, clear of every clip by about 3.
        const double t = d / light.coreRadius;
        const double level = 30 * std::exp(-1.4 * t * t) + 4 * std::exp(-1.3 * t);
        // The bulb's colour, warmer than the light the picture is balanced for.
        const double glow = level * open;
        const double night = 0.08;
        return testing_support::SceneColour{night * r + glow * 1.0, night * g + glow * 0.78, night * b + glow * 0.55};
    };
}

/// A 12-bit camera's file balanced for 3400 K: black 128, white 4095, each channel saturating
/// below white at a level of its own, 9000 electrons and 6 units of read noise.
inline testing_support::DngSpec blownLightSpec(int width, int height, testing_support::DngScene scene)
{
    testing_support::DngSpec spec{.width = width, .height = height, .illuminantKelvin = 3400};
    spec.blackLevel = 128;
    spec.whiteLevel = 4095;
    spec.channelSaturation = std::array<std::uint16_t, 3>{3625, 3805, 3710};
    spec.electronsAtWhite = 9000;
    spec.readNoise = 6;
    spec.scene = std::move(scene);
    return spec;
}

/// What the ring around a developed light shows: of its near-white pixels (L* 85 … 99.5), the
/// share that is bluish (b* < −5); and the largest jump of the blown core's outline between
/// neighbouring directions, in pixels (the radius where L* first falls below 97, interpolated
/// along 720 rays).
struct LightRing {
    double bluishShare = 0;
    int nearWhite = 0;
    double largestStep = 0;
};

/// `developed` is a full-size development (texture rows from the bottom) of a scene with `light`.
inline LightRing measureLightRing(const pipeline::Texture& developed, BlownLight light)
{
    LightRing ring;
    const int height = developed.height();
    const auto lightnessAt = [&](double x, double y) {
        const int ix = std::clamp(static_cast<int>(std::lround(x)), 0, developed.width() - 1);
        const int iy = std::clamp(static_cast<int>(std::lround(y)), 0, height - 1);
        return labAt(developed, ix, height - 1 - iy)[0];
    };
    int bluish = 0;
    const int reach = static_cast<int>(std::ceil(light.ringRadius()));
    for (int y = static_cast<int>(light.y) - reach; y <= static_cast<int>(light.y) + reach; ++y) {
        for (int x = static_cast<int>(light.x) - reach; x <= static_cast<int>(light.x) + reach; ++x) {
            if (x < 0 || y < 0 || x >= developed.width() || y >= height
                || std::hypot(x - light.x, y - light.y) > light.ringRadius())
                continue;
            const auto lab = labAt(developed, x, height - 1 - y);
            if (lab[0] < 85 || lab[0] > 99.5)
                continue;
            ++ring.nearWhite;
            bluish += lab[2] < -5;
        }
    }
    ring.bluishShare = ring.nearWhite > 0 ? static_cast<double>(bluish) / ring.nearWhite : 0.0;

    constexpr int kRays = 720;
    std::array<double, kRays> radius{};
    for (int i = 0; i < kRays; ++i) {
        const double angle = 2 * 3.14159265358979 * i / kRays;
        const double dx = std::cos(angle), dy = std::sin(angle);
        double previous = lightnessAt(light.x, light.y);
        radius[static_cast<std::size_t>(i)] = previous < 97 ? 0.0 : light.ringRadius();
        for (double s = 0.25; previous >= 97 && s < light.ringRadius(); s += 0.25) {
            // Bilinear lightness along the ray.
            const double px = light.x + s * dx, py = light.y + s * dy;
            const int x0 = static_cast<int>(std::floor(px)), y0 = static_cast<int>(std::floor(py));
            const double fx = px - x0, fy = py - y0;
            const double l = (1 - fy) * ((1 - fx) * lightnessAt(x0, y0) + fx * lightnessAt(x0 + 1, y0))
                             + fy * ((1 - fx) * lightnessAt(x0, y0 + 1) + fx * lightnessAt(x0 + 1, y0 + 1));
            if (l < 97) {
                radius[static_cast<std::size_t>(i)] = s - 0.25 * (97 - l) / std::max(previous - l, 1e-6);
                break;
            }
            previous = l;
        }
    }
    for (int i = 0; i < kRays; ++i)
        ring.largestStep = std::max(ring.largestStep, std::abs(radius[static_cast<std::size_t>(i)]
                                                                 - radius[static_cast<std::size_t>((i + 1) % kRays)]));
    return ring;
}

} // namespace raw_tests
