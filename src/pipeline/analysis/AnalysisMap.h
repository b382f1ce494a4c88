#pragma once

#include "pipeline/engine/Image.h"
#include "pipeline/engine/Rgba.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pipeline {

class RenderContext;

/// The layout word of every analysis plane this program makes: four little-endian IEEE 32-bit
/// float components per pixel (red, green, blue, alpha; alpha last and premultiplied), rows from
/// the bottom row up, as the engine renders them. It names the layout in the disk tier of the
/// analysis cache; a plane with another word is not ours and is never read.
inline constexpr std::uint32_t kAnalysisPlaneLayout = 0x56514631; // "VQF1"

/// The pixels of an analysis map: width × height float RGBA pixels, row 0 at the bottom, rows
/// tightly packed (`rowBytes` = 16 × width). Immutable once made; shared freely between threads.
struct AnalysisPixels {
    int width = 0;
    int height = 0;
    std::size_t rowBytes = 0;
    std::uint32_t layout = kAnalysisPlaneLayout;
    std::shared_ptr<const std::vector<Rgba>> pixels;

    std::size_t byteCount() const { return rowBytes * static_cast<std::size_t>(height); }
};

/// One analysis map: pixels computed once at a small size, whether they are data rather than
/// colour, and an image over them for the filter graph. The engine works in one linear space,
/// so `data` changes no pixel here; it records what the values mean and travels to disk.
/// A plain value: copies share the pixels. Any thread.
struct AnalysisMap {
    AnalysisPixels pixels;
    bool data = false;
    Image image;
};

/// A map over `pixels` (row 0 at the bottom); nothing when the sides are below 1 or the buffer
/// holds fewer than width × height pixels.
std::optional<AnalysisMap> makeAnalysisMap(std::vector<Rgba> pixels, int width, int height, bool data);

/// `image` rendered over its integral extent into a map (moved to the origin). Nothing when the
/// image is null, its extent empty or unbounded, or the render cannot be started.
std::optional<AnalysisMap> renderAnalysisMap(const Image& image, const RenderContext& context, bool data);

/// The bytes of pixel rows the present maps hold: the memory cost of cached analyses.
std::size_t mapsCost(const std::vector<std::optional<AnalysisMap>>& maps);

} // namespace pipeline
