#pragma once

// Screen-sized synthetic inputs for the kernel benchmarks: a photo-like colour field (a tonal
// ramp from deep shadow to above white across x, hues and saturation varying along y, so branchy
// kernels see their usual mix of in- and out-of-gamut pixels), a guide, a haze model and a mask.

#include "pipeline/engine/Rgba.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace kernels_bench {

/// 2560 × 1600: a large laptop screen, the frame the editor must redraw within a refresh.
constexpr int kWidth = 2560;
constexpr int kHeight = 1600;
constexpr std::size_t kPixelCount = std::size_t(kWidth) * kHeight;

inline std::vector<pipeline::Rgba> photoLike()
{
    std::vector<pipeline::Rgba> pixels(kPixelCount);
    for (int y = 0; y < kHeight; ++y) {
        const float hue = 6.2831853f * float(y) / kHeight;
        const float saturation = 0.2f + 0.7f * float((y * 7) % kHeight) / kHeight;
        for (int x = 0; x < kWidth; ++x) {
            const float luma = std::exp2(-12.0f + 13.0f * float(x) / kWidth); // 2^-12 … 2
            const float r = luma * (1 + saturation * std::cos(hue));
            const float g = luma * (1 + saturation * std::cos(hue - 2.0944f));
            const float b = luma * (1 + saturation * std::cos(hue + 2.0944f));
            pixels[std::size_t(y) * kWidth + x] = {r, g, b, 1};
        }
    }
    return pixels;
}

/// A guided-filter guide: slope, offset and mid-scale detail varying slowly.
inline std::vector<pipeline::Rgba> guideLike()
{
    std::vector<pipeline::Rgba> pixels(kPixelCount);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float a = 0.3f + 0.6f * float(x) / kWidth;
            const float b = -3.0f + 2.5f * float(y) / kHeight;
            pixels[std::size_t(y) * kWidth + x] = {a, b, 0.2f * std::sin(float(x + y) * 0.05f), 1};
        }
    }
    return pixels;
}

/// A haze model (slope, offset, bound), the same everywhere.
inline std::vector<pipeline::Rgba> hazeModelLike() { return std::vector<pipeline::Rgba>(kPixelCount, {0.7f, 0.05f, 0.9f, 1}); }

/// Mask coverage: a horizontal ramp from 0 to 1.
inline std::vector<pipeline::Rgba> maskLike()
{
    std::vector<pipeline::Rgba> pixels(kPixelCount);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float w = float(x) / kWidth;
            pixels[std::size_t(y) * kWidth + x] = {w, w, w, 1};
        }
    }
    return pixels;
}

/// The same image at `factor` brightness (a reference or an original).
inline std::vector<pipeline::Rgba> scaled(const std::vector<pipeline::Rgba>& in, float factor)
{
    std::vector<pipeline::Rgba> out(in);
    for (pipeline::Rgba& p : out)
        p = {p.r * factor, p.g * factor, p.b * factor, p.a};
    return out;
}

} // namespace kernels_bench
