#include "canvas/QuickPreview.h"

#include "canvas/StandInImage.h"
#include "pipeline/io/ImageDecoder.h"
#include "pipeline/io/ImageLimits.h"
#include "pipeline/session/DisplayScale.h"
#include "pipeline/source/EmbeddedPreview.h"
#include "pipeline/thumbnails/ThumbnailRendering.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <exception>

namespace canvas {

namespace {

Q_LOGGING_CATEGORY(previewLog, "vellomarine.camera-preview")

bool hasArea(double width, double height)
{
    return std::isfinite(width) && std::isfinite(height) && width >= 1 && height >= 1;
}

/// A decoded texture of a photo of `pixelSize` as its preview.
std::optional<QuickPreview> previewOfTexture(std::shared_ptr<pipeline::Texture> texture,
                                             pipeline::io::PixelSize pixelSize)
{
    if (!texture || !hasArea(texture->width(), texture->height()) || !hasArea(pixelSize.width, pixelSize.height))
        return std::nullopt;
    const double scale = texture->width() / pixelSize.width;
    return QuickPreview{ScaledImage{pipeline::Image::fromTexture(std::move(texture)), scale}, pixelSize};
}

} // namespace

std::optional<QuickPreview> quickPreviewOf(const QImage& bitmap, pipeline::io::PixelSize pixelSize)
{
    if (bitmap.isNull() || !hasArea(bitmap.width(), bitmap.height()) || !hasArea(pixelSize.width, pixelSize.height))
        return std::nullopt;
    const pipeline::Image image = standInImage(bitmap);
    if (image.isNull())
        return std::nullopt;
    return QuickPreview{ScaledImage{image, bitmap.width() / pixelSize.width}, pixelSize};
}

int quickPreviewLongEdge(pipeline::io::PixelSize photo, Size drawable)
{
    const auto fitted = pipeline::fittedDisplayScale(drawable.width, drawable.height, photo.width, photo.height);
    if (!fitted)
        return kQuickPreviewMaxSide;
    const double longEdge = std::ceil(*fitted * std::max(photo.width, photo.height));
    return static_cast<int>(std::clamp(longEdge, 1.0, double(kQuickPreviewMaxSide)));
}

std::optional<QuickPreview> quickPreview(const core::Photo& photo, Size drawable)
{
    const auto size = pipeline::io::filePixelSize(photo.url);
    if (!size)
        return std::nullopt;
    // The header is outside input: refuse absurd sizes before any decoder allocates for them.
    const auto allowed = pipeline::io::checkImageSize(static_cast<std::int64_t>(size->width),
                                                      static_cast<std::int64_t>(size->height), photo.name);
    if (!allowed) {
        qCInfo(previewLog, "%s", allowed.error().detail.c_str());
        return std::nullopt;
    }
    const int longEdge = quickPreviewLongEdge(*size, drawable);
    try {
        // Straight into the working format at the smallest reduction the decoder makes that
        // still covers the canvas: no resampling and no 8-bit round trip, which made the preview
        // slower than the session open it stands in for.
        if (photo.isRaw) {
            if (auto embedded = pipeline::rawEmbeddedPreview(photo.url, longEdge))
                return previewOfTexture(std::move(embedded->texture),
                                        {double(embedded->fullWidth), double(embedded->fullHeight)});
            const auto thumb = pipeline::decodeUneditedThumbnail(photo, longEdge, pipeline::OwnThumbnail::coveringSize);
            return thumb ? quickPreviewOf(thumb->image, thumb->pixelSize) : std::nullopt;
        }
        auto decoded = pipeline::io::decodeImageFile(photo.url, {longEdge, true});
        if (!decoded)
            return std::nullopt;
        return previewOfTexture(std::move(decoded->texture), {double(decoded->fullWidth), double(decoded->fullHeight)});
    } catch (const std::exception&) {
        return std::nullopt; // out of memory on a hostile file: no preview, never a crash
    }
}

} // namespace canvas
