#pragma once

#include <cstdint>
#include <optional>

namespace core {

/// Bytes an opened photo is expected to hold: ceil(scale·width) × ceil(scale·height) × 8 (one
/// half-float RGBA texture), doubled for a RAW photo, which also keeps its linear image. The
/// scale is limited to 0.05 … 1.
std::int64_t estimatedSessionBytes(bool isRaw, int width, int height, double scale);

/// A size in device pixels.
struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

/// The editor canvas's size for a window content of `width` × `height` points at
/// `devicePixelRatio`: the sidebar and inspector (291 points) and the header and photo bar
/// (77 + 52 points) are taken away, each side kept at 100 points or more.
PixelSize canvasPixelSizeForContent(double width, double height, double devicePixelRatio);

/// The canvas size for the first visible top-level window, or nothing when no window is
/// visible. Main thread only; used before the canvas exists.
std::optional<PixelSize> estimatedCanvasPixelSize();

} // namespace core
