/*
 * Develops a source at full size into a texture and records the parameters that tell later whether
 * the result still fits an edit. The render is only encoded here: the caller commits the buffer,
 * and the pixels exist once it has run.
 */
#include "pipeline/source/FullStage.h"

#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/source/ImageSource.h"

#include <new>

namespace pipeline {

core::RawParams developedRawParams(const core::Adjustments& edit, bool isRaw, bool keepSharpness)
{
    core::RawParams params = edit.rawParams();
    if (isRaw)
        return params;
    // Zeroed so that edits differing only in these controls compare equal for a bitmap: moving
    // contrast from 0 to 30 keeps its stage valid.
    params.contrast = params.white = params.black = 0;
    params.dehaze = params.shadows = params.highlights = 0;
    if (!keepSharpness)
        params.sharpness = 0;
    return params;
}

std::optional<FullStage> stageFullTexture(ImageSource& source, const core::Adjustments& edit,
                                          std::shared_ptr<Texture> reuse, CommandBuffer& buffer,
                                          const RenderContext& context, RawLinearCache* linearCache)
{
    const IntRect extent = source.extent().integral();
    if (extent.isEmpty() || extent.x != 0 || extent.y != 0 || extent.width > kMaxTextureSide
        || extent.height > kMaxTextureSide)
        return std::nullopt;
    const Image developed = source.stage(edit, true, linearCache, false, false);
    if (developed.isNull())
        return std::nullopt;
    std::shared_ptr<Texture> texture = std::move(reuse);
    // A texture of another size is let go here and replaced, as the render has to cover the extent
    // exactly.
    if (!texture || texture->width() != extent.width || texture->height() != extent.height) {
        try {
            texture = Texture::makeUninitialized(extent.width, extent.height);
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }
    try {
        RenderEngine::encodeRender(developed, texture, buffer, &context);
    } catch (const RenderTaskError&) {
        return std::nullopt;
    }
    // Built before the texture pointer is moved into the result below.
    const Image image = Image::fromTexture(texture).cropped(Rect::of(extent));
    return FullStage{std::move(texture), image, developedRawParams(edit, source.isRaw(), false)};
}

} // namespace pipeline
