#pragma once

#include "pipeline/engine/Texture.h"
#include "pipeline/raw/PixelSize.h"
#include "platform/PixelMemory.h"

#include <cstddef>
#include <memory>

namespace pipeline {

/// The decoder's own look after the linear-space hook, in one pass over the linear image:
/// false-colour suppression (away from the left and right edges, red and blue depart from green
/// by the median of their differences to green over the 3 × 3 neighbourhood, or by the median of
/// their ratios to green where that departs less, so that a dark pixel among bright ones takes
/// their tint, not their difference: the thin lines of colour a demosaic leaves along edges go,
/// colours wider than a line stay, and across strong luminance edges what colour is left is
/// damped; never more than a stop below the 3 × 3 neighbourhood's darkest luminance),
/// sharpening, the
/// DNG baseline exposure, the RAW display tone (`rawDisplayTone`: sensor white to display white)
/// and the turn upright.
struct BaseRenderSettings {
    /// Sharpening: the luminance high-pass (centre minus a 3 × 3 binomial blur) times this amount,
    /// cored against noise and kept within the 3 × 3 neighbourhood's luminance range (no halos),
    /// changes the pixel's luminance only: red, green and blue are scaled alike, so every colour
    /// keeps its chromaticity and no edge gains colour. Luminance never goes below zero; a pixel
    /// without luminance is unchanged. 0 skips it. Negative channels of the linear image (colours
    /// outside sRGB) keep their sign.
    float sharpnessAmount = 0;
    /// Linear gain of the baseline exposure (2^EV); 1 without one.
    float baselineGain = 1;
    /// EXIF orientation code of the stored image.
    int orientation = 1;
};

/// The upright size of the rendering of `linear`.
PixelSize uprightSizeOf(const Texture& linear, int orientation);

/// The base rendering of one linear image up to its gain: per pixel, red, green and blue with
/// false colour suppressed, and the sharpening factor, in the linear image's stored frame. Only
/// the gain and the display tone act after them, so a rendering at another gain (an exposure
/// change) from here gives the same bits as one from the linear image, without the
/// neighbourhood work. Empty until `renderBase` fills it; 16 bytes a pixel.
class CleanedLinear {
public:
    int width() const { return m_width; }
    int height() const { return m_height; }
    /// Planes red, green, blue and factor of the row, `width` each.
    const float* row(int y) const { return values() + static_cast<std::size_t>(y) * kPlanes * m_width; }
    float* row(int y) { return values() + static_cast<std::size_t>(y) * kPlanes * m_width; }
    /// Sized for `width` × `height`, contents undefined; keeps its memory when the size is
    /// unchanged. Pixel memory: a display-sized set is mapped with huge pages, so the frame that
    /// fills it first does not pay a fault per 4 KiB (that frame went stale on 8 cores).
    void resize(int width, int height);
    /// Frees the memory.
    void clear();

    static constexpr int kPlanes = 4;

private:
    float* values() const { return reinterpret_cast<float*>(m_values.get()); }

    int m_width = 0;
    int m_height = 0;
    platform::PixelMemory m_values;
};

/// Renders `linear` (stored frame, row 0 = bottom) into `target` (of `uprightSizeOf`, every
/// pixel overwritten). Rows run in parallel (oneTBB); any thread, no locks; `linear` is only read.
/// With `cleaned`, also keeps the rendering before its gain there (resized to `linear`'s size).
void renderBase(const Texture& linear, const BaseRenderSettings& settings, Texture& target,
                CleanedLinear* cleaned = nullptr);

/// Keeps in `cleaned` (resized to `linear`'s size) what `renderBase` with it keeps, without
/// rendering an output: a later `renderBaseFromCleaned` at any gain gives the bits of a
/// rendering from `linear` with this sharpening. Threads as `renderBase`.
void cleanBase(const Texture& linear, float sharpnessAmount, CleanedLinear& cleaned);

/// Renders what `renderBase` kept in `cleaned` at `settings`' gain and orientation (its
/// sharpening is the one `cleaned` was made with) into `target` (of `cleaned`'s upright size):
/// the same bits as `renderBase` from the linear image. Threads as `renderBase`.
void renderBaseFromCleaned(const CleanedLinear& cleaned, const BaseRenderSettings& settings, Texture& target);

} // namespace pipeline
