/*
 * Opens a reduced-size RAW source for quick display and warms it by rendering one small tile per
 * recipe. make pairs the source with a render context of its own; warmControls then takes the four
 * recipes from warmRecipes, stages each on that source and renders it through that context, one
 * after another. The preview keeps no record of progress, so the return value alone tells whether
 * warming got to the end.
 */
#include "pipeline/session/RawPreview.h"

#include "pipeline/engine/CommandBuffer.h"
#include "pipeline/engine/CommandQueue.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/source/ImageSource.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace pipeline {
namespace {

/// Side of the square each warm render fills. On the GPU the warm renders prime programs and
/// caches; the CPU engine has none, so a small tile at the centre is the cheapest render that
/// still runs the whole development of the recipe. The sequence and its checks stay as they are.
constexpr int kWarmTileSide = 16;

// A value already in use is kept, so -30 stays -30; exactly 0 becomes the nudge.
double nudgedTone(double value, double nudge)
{
    return value != 0 ? value : nudge;
}

/// The centre tile of `extent`, at most kWarmTileSide a side, at least one pixel.
IntRect warmTile(const Rect& extent)
{
    const IntRect whole = extent.integral();
    // A 3000 × 2000 extent at the origin gives a 16 × 16 tile at (1492, 992). The lower bound of 1
    // keeps an empty extent from asking for a texture without pixels.
    const int width = std::clamp(whole.width, 1, kWarmTileSide);
    const int height = std::clamp(whole.height, 1, kWarmTileSide);
    return {whole.x + (whole.width - width) / 2, whole.y + (whole.height - height) / 2, width, height};
}

} // namespace

RawPreview::RawPreview(std::shared_ptr<ImageSource> source, std::shared_ptr<RenderContext> context)
    : m_source(std::move(source)), m_context(std::move(context))
{
}

std::shared_ptr<RawPreview> RawPreview::make(const core::Photo& photo, std::shared_ptr<CommandQueue> queue,
                                             double scale, double width, double height)
{
    const double s = std::min(scale, 0.5);
    ImageSource::OpenOptions options;
    options.isRaw = true;
    options.scale = s;
    // The scale is capped but the decoding size has a floor: at scale 0.1 a 6000 × 4000 photo gets
    // a target long edge of 1500, not 600.
    options.targetLongEdge = std::max(s, 0.25) * std::max(width, height);
    std::shared_ptr<ImageSource> source = ImageSource::open(photo.url, options);
    if (!source)
        return nullptr;
    return std::shared_ptr<RawPreview>(
        new RawPreview(std::move(source), makeSessionContext(std::move(queue), true, false)));
}

std::array<core::Adjustments, 4> RawPreview::warmRecipes(const core::Adjustments& a)
{
    core::Adjustments first = a;
    // Unlike the other tones, a negative shadows value is replaced as well, since the test is for
    // above 0.
    first.shadows = a.shadows > 0 ? a.shadows : 0.01;
    first.highlights = nudgedTone(a.highlights, -0.01);
    first.contrast = nudgedTone(a.contrast, 0.01);
    first.white = nudgedTone(a.white, 0.01);
    first.black = nudgedTone(a.black, -0.01);
    first.dehaze = 0;
    core::Adjustments second = first;
    // The step turns downwards at the upper bound, so exposure 4 becomes 3.99 and not 4.01.
    second.temperature += a.temperature < 150 ? 1 : -1;
    second.tint += a.tint < 100 ? 1 : -1;
    second.exposure += a.exposure < 4 ? 0.01 : -0.01;
    core::Adjustments third = first;
    third.dehaze = nudgedTone(a.dehaze, 0.01);
    return {first, second, third, a};
}

bool RawPreview::warmControls(const core::Adjustments& adjustments, CommandQueue& queue,
                              const StillWanted& stillWanted) const
{
    if (!stillWanted())
        return false;
    const IntRect tile = warmTile(m_source->extent());
    std::shared_ptr<Texture> target;
    try {
        target = Texture::make(tile.width, tile.height);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (const core::Adjustments& recipe : warmRecipes(adjustments)) {
        if (!stillWanted())
            return false;
        const Image image = m_source->stage(recipe, true, nullptr, true, false);
        if (image.isNull())
            return false;
        const auto buffer = queue.commandBuffer();
        if (!buffer)
            return false;
        try {
            m_context->startTaskToRender(image, tile, target, 0, 0, *buffer);
        } catch (const RenderTaskError&) {
            return false;
        }
        buffer->commit();
        // Each render finishes before the next one starts, because all four write to the same
        // target and a failure must end the loop.
        buffer->waitUntilCompleted();
        if (buffer->status() != CommandBuffer::Status::completed || !buffer->error().empty())
            return false;
    }
    return stillWanted();
}

} // namespace pipeline
