#pragma once

namespace pipeline {

/// A pixel size (width × height).
struct PixelSize {
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(const PixelSize&, const PixelSize&) = default;
};

} // namespace pipeline
