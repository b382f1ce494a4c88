#include "canvas/QuickPreview.h"

#include "canvas/StandInImage.h"
#include "pipeline/io/ImageLimits.h"
#include "pipeline/thumbnails/ThumbnailRendering.h"

#include <QLoggingCategory>

#include <cmath>

namespace canvas {

namespace {

Q_LOGGING_CATEGORY(previewLog, "vellomarine.camera-preview")

bool hasArea(double width, double height)
{
    return std::isfinite(width) && std::isfinite(height) && width >= 1 && height >= 1;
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

std::optional<QuickPreview> quickPreview(const core::Photo& photo)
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
    const auto thumb = pipeline::decodeUneditedThumbnail(photo, kQuickPreviewMaxSide);
    if (!thumb)
        return std::nullopt;
    return quickPreviewOf(thumb->image, thumb->pixelSize);
}

} // namespace canvas
