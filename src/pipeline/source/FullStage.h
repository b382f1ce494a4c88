#pragma once

#include "core/Adjustments.h"
#include "pipeline/engine/Image.h"

#include <memory>
#include <optional>

namespace pipeline {

class CommandBuffer;
class ImageSource;
class RawLinearCache;
class RenderContext;
class Texture;

/// A full-resolution development kept in a texture: the texture, an image over it cropped to
/// the source's extent, and the RAW parameters it was made with.
struct FullStage {
    std::shared_ptr<Texture> texture;
    Image image;
    core::RawParams params;
};

/// The RAW parameters a development of `edit` depends on: for a bitmap the six RAW tone
/// controls play no part and are 0, and so is sharpness when `keepSharpness` is false.
core::RawParams developedRawParams(const core::Adjustments& edit, bool isRaw, bool keepSharpness);

/// Develops `source` with `edit` (through `linearCache` when given) and encodes the render of
/// the result into `reuse` when its size is the extent's, otherwise into a new working-format
/// texture, on `buffer`, without committing it. The extent must start at (0, 0) with no side
/// above 16384 pixels. Nothing when the extent is refused, development yields nothing, the
/// texture cannot be had or the render cannot be started. Runs where the source's owner runs
/// its developments; the texture holds the pixels once `buffer` has completed.
std::optional<FullStage> stageFullTexture(ImageSource& source, const core::Adjustments& edit,
                                          std::shared_ptr<Texture> reuse, CommandBuffer& buffer,
                                          const RenderContext& context, RawLinearCache* linearCache);

} // namespace pipeline
