/*
 * Renders two small images from a photo session's developed base: the one a histogram is measured
 * on and the edited thumbnail. Both paths run the base through `edited` (tone maps, then the
 * filter graph) and the crop geometry, then encode into a new texture on a command buffer of the
 * session's queue, whose completion delivers the image. The histogram path starts from a reduced
 * copy kept in the session by base revision. The thumbnail path samples the full base and turns it
 * down unless `baseServes` accepts it for the edit.
 */
#include "canvas/SessionProducts.h"

#include "core/CropGeometry.h"
#include "pipeline/engine/CommandBuffer.h"
#include "pipeline/engine/CommandQueue.h"
#include "pipeline/engine/CropGeometry.h"
#include "pipeline/engine/FlatEdges.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/graph/AnalysisMaps.h"
#include "pipeline/graph/Pipeline.h"
#include "pipeline/session/PhotoSession.h"
#include "pipeline/source/FullStage.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace canvas {

namespace {

using core::ExportError;
using pipeline::Image;

bool finishedCleanly(pipeline::CommandBuffer& buffer)
{
    // Both tests count: a buffer that reached `completed` but carries an error text is treated as
    // failed.
    return buffer.status() == pipeline::CommandBuffer::Status::completed && buffer.error().empty();
}

/// The crop rectangle of `edit` on the full-size photo, moved inside the straightened image.
core::Rect fittedCrop(const pipeline::PhotoSession& session, const core::Adjustments& edit)
{
    // Everything here is in full-photo pixels, so histogram and thumbnail cut out the same region
    // whatever the size of the image they start from.
    return core::fitCropRect(core::cropRect(edit, session.size[0], session.size[1]), session.size[0], session.size[1],
                             core::cropRotationRadians(edit.straighten));
}

/// `image` through `edit`'s filter graph, at `scale` of the full photo.
std::expected<Image, ExportError> edited(pipeline::PhotoSession& session, const Image& image,
                                         const core::Adjustments& edit, double scale)
{
    // The maps are asked for at this image's own extent, and their error goes back unchanged,
    // while an empty graph result becomes `renderFailed`.
    const auto maps = session.toneMaps(edit, image.extent());
    if (!maps)
        return std::unexpected(maps.error());
    const Image result = pipeline::Pipeline::apply(image, edit, *maps, session.isRaw(), scale);
    if (result.isNull())
        return std::unexpected(ExportError::renderFailed);
    return result;
}

/// The small copy of the base the histogram starts from, rebuilt once per base revision.
std::expected<Image, ExportError> histogramBase(pipeline::PhotoSession& session, pipeline::CommandBuffer& buffer)
{
    // The revision is the whole key: edits that leave the base alone share this copy, so code that
    // replaces the base must also move `baseRevision`, or the histogram keeps measuring the old
    // pixels.
    if (session.histogramBase && session.histogramBase->revision == session.baseRevision)
        return session.histogramBase->image;
    // The edges are resampled from the image's own border, not from transparency: a flat photo
    // stays flat, and an all-white one counts as wholly clipped.
    const Image base = session.currentSlot().base;
    // Only the extent of the analysis reduction is used; the pixels are resampled separately
    // below.
    const pipeline::Rect reduced = pipeline::analysisDownscale(base).image.extent();
    // For example, a base 2048 wide reduced to 256 gives 0.125. The lower bound of 1 keeps an
    // empty base from dividing by zero.
    const double scale = reduced.width / std::max(base.extent().width, 1.0);
    const Image small = base.clampedToExtent().lanczosScaled(scale).cropped(reduced);
    const pipeline::IntRect r = small.extent().integral();
    if (small.isNull() || r.isEmpty())
        return std::unexpected(ExportError::renderFailed);
    std::shared_ptr<pipeline::Texture> texture;
    // A texture of unchanged size is written again instead of allocated. The write goes into the
    // caller's buffer ahead of the histogram render that reads it.
    if (session.histogramBase && session.histogramBase->texture->width() == r.width &&
        session.histogramBase->texture->height() == r.height)
        texture = session.histogramBase->texture;
    else
        texture = pipeline::Texture::make(r.width, r.height);
    try {
        // The shift puts the image's whole-pixel origin at the texture's pixel 0, 0.
        pipeline::RenderEngine::encodeRender(small.translated(-r.x, -r.y), texture, buffer,
                                             session.scratchContext.get());
    } catch (const pipeline::RenderTaskError&) {
        return std::unexpected(ExportError::renderFailed);
    }
    const Image image = Image::fromTexture(texture).cropped({0, 0, double(r.width), double(r.height)});
    session.histogramBase = pipeline::PhotoSession::HistogramBase{texture, image, session.baseRevision};
    return image;
}

} // namespace

std::expected<Image, ExportError> histogramImage(pipeline::PhotoSession& session, const core::Adjustments& edit,
                                                 std::function<void(Image)> completed)
{
    // One buffer carries the reduced copy (when it has to be rebuilt) and the histogram render, in
    // that order, since the second samples the first.
    const auto buffer = session.queue->commandBuffer();
    if (!buffer)
        return std::unexpected(ExportError::renderFailed);
    const auto base = histogramBase(session, *buffer);
    if (!base)
        return std::unexpected(base.error());
    const double baseWidth = std::max(session.currentSlot().base.extent().width, 1.0);
    // The graph needs the scale relative to the full photo, so the display scale is multiplied by
    // the further reduction: at display scale 0.5, a base 2048 wide and a copy 256 wide give 0.5 *
    // 256 / 2048 = 0.0625.
    auto graph = edited(session, *base, edit, session.displayScale * base->extent().width / baseWidth);
    if (!graph)
        return std::unexpected(graph.error());
    const pipeline::CropGeometry geometry{session.size[0], session.size[1], core::cropRotationRadians(edit.straighten),
                                          fittedCrop(session, edit), false};
    Image image = pipeline::applyCropGeometry(*graph, geometry);
    const pipeline::Rect e = image.extent();
    // Partial edge pixels are dropped, so 255.6 by 170.3 becomes 255 by 170. A very thin crop
    // keeps at least one pixel, which the clamped border below fills instead of transparency.
    const double w = std::max(std::floor(e.width), 1.0);
    const double h = std::max(std::floor(e.height), 1.0);
    // Our canvas presents sRGB: the histogram measures what the screen shows.
    image = pipeline::Pipeline::convertOutput(image.clampedToExtent().cropped({0, 0, w, h}),
                                              pipeline::OutputSpace::sRGB, pipeline::OutputPrecision::eightBit);
    const pipeline::IntRect r = image.extent().integral();
    if (r.isEmpty())
        return std::unexpected(ExportError::renderFailed);
    const auto texture = pipeline::Texture::make(r.width, r.height);
    try {
        pipeline::RenderEngine::encodeRender(image.translated(-r.x, -r.y), texture, *buffer,
                                             session.scratchContext.get());
    } catch (const pipeline::RenderTaskError&) {
        return std::unexpected(ExportError::renderFailed);
    }
    const Image result = Image::fromTexture(texture).cropped({0, 0, double(r.width), double(r.height)});
    if (completed) {
        // The handler has to be attached before the commit. It captures the image by value and
        // nothing of the session, because it may run on another thread.
        buffer->addCompletedHandler([completed = std::move(completed), result](pipeline::CommandBuffer& done) {
            if (finishedCleanly(done))
                completed(result);
        });
    }
    buffer->commit();
    // Returned as soon as the work is committed, so its pixels may not be written yet; whoever
    // reads them on the CPU has to wait for `completed`.
    return result;
}

bool baseServes(const pipeline::PhotoSession& session, const core::Adjustments& edit)
{
    // A base that is not exact is refused even when its parameters would match.
    if (!session.baseExact || !session.baseParams)
        return false;
    core::RawParams wanted = pipeline::developedRawParams(edit.sanitized(), session.isRaw(), true);
    // A copy, so that levelling the sharpness for the comparison leaves the session's own record
    // alone.
    core::RawParams held = *session.baseParams;
    // A bitmap's base is developed from exposure and white balance alone.
    if (!session.isRaw())
        wanted.sharpness = held.sharpness = 0;
    // With a bitmap, a held sharpness of 0.4 against a wanted 0 still matches here, as both were
    // set to 0; for a RAW photo the same difference refuses the base.
    return wanted == held;
}

namespace {

/// The thumbnail's render, committed; false when it could not be started.
bool startThumbnail(pipeline::PhotoSession& session, const core::Adjustments& edit,
                    std::function<void(Image)>& completed)
{
    // Until the completion handler takes `completed`, each early return or exception leaves it
    // with `renderThumbnail`, which then answers with a null image.
    if (!baseServes(session, edit))
        return false;
    session.baseShown = true;
    const Image base = session.currentSlot().base;
    const auto graph = edited(session, base, edit, session.displayScale);
    if (!graph)
        return false;
    // The crop is decided on the full-size photo; the geometry scales it onto the base.
    const core::Rect full = fittedCrop(session, edit);
    const pipeline::CropGeometry geometry{session.size[0], session.size[1],
                                          core::cropRotationRadians(edit.straighten), full, false};
    const Image cropped = pipeline::applyCropGeometry(*graph, geometry);
    const pipeline::Rect q = cropped.extent();
    // The goal comes from the full-size crop, not from the base: a 6000 by 4000 crop aims for 640,
    // a 500 by 300 crop stays at 500 and is not enlarged.
    const double target = std::min(std::max(full.width, full.height), double(kEditedThumbnailEdge));
    const double longEdge = std::max(q.width, q.height);
    // Written as a negated comparison so that NaN is refused along with zero. The small tolerance
    // accepts a base whose long edge equals the target apart from rounding.
    if (!(longEdge > 0) || target > longEdge + 1e-9)
        return false; // the base is too small for the thumbnail
    // At most 1 apart from that tolerance. A cropped base of 2048 by 1365 with target 640 gives
    // 0.3125, and below a texture of 640 by 426 (426.56 rounded down).
    const double s = target / longEdge;
    const int tw = std::max(static_cast<int>(std::floor(s * q.width)), 1);
    const int th = std::max(static_cast<int>(std::floor(s * q.height)), 1);
    const Image thumbnail =
        pipeline::lanczosScaledFlat(cropped.translated(-q.x, -q.y), s).cropped({0, 0, double(tw), double(th)});
    const auto texture = pipeline::Texture::make(tw, th);
    const auto buffer = session.queue->commandBuffer();
    if (!buffer)
        return false;
    // May throw; nothing is caught here because `renderThumbnail` catches it and `completed` has
    // not been handed over yet.
    pipeline::RenderEngine::encodeRender(thumbnail, texture, *buffer, session.scratchContext.get());
    const Image result = Image::fromTexture(texture);
    // `std::exchange` leaves the caller's function definitely empty, which a plain move does not
    // promise. That emptiness tells `renderThumbnail` that the answer is now the handler's duty.
    buffer->addCompletedHandler([completed = std::exchange(completed, nullptr), result](pipeline::CommandBuffer& done) {
        completed(finishedCleanly(done) ? result : Image());
    });
    buffer->commit();
    return true;
}

} // namespace

void renderThumbnail(pipeline::PhotoSession& session, const core::Adjustments& edit,
                     std::function<void(Image)> completed)
{
    bool started = false;
    try {
        started = startThumbnail(session, edit, completed);
    } catch (const std::exception&) {
        // A thumbnail is never worth a failure on the canvas.
    }
    // The second test prevents a double answer: if something throws after the handler took the
    // callback, `started` is still false but `completed` is empty.
    if (!started && completed)
        completed(Image());
}

} // namespace canvas
