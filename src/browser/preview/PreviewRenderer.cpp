#include "browser/preview/PreviewRenderer.h"

#include "pipeline/admission/RenderWork.h"
#include "pipeline/engine/Image.h"
#include "pipeline/source/EmbeddedPreview.h"
#include "pipeline/thumbnails/ThumbnailRendering.h"

#include <algorithm>
#include <exception>

namespace browser {
namespace {

/// A RAW file's embedded preview fitted to `maxPixel`: one that covers it at once (decoded no
/// larger than needed), else one that is still useful on screen.
QImage embeddedRawPreview(const core::Photo& photo, int maxPixel)
{
    auto preview = pipeline::rawEmbeddedPreview(photo.url, maxPixel);
    if (!preview && maxPixel > kSmallestUsefulEmbeddedPreview)
        preview = pipeline::rawEmbeddedPreview(photo.url, kSmallestUsefulEmbeddedPreview);
    if (!preview)
        return {};
    const auto image = pipeline::Image::fromTexture(std::move(preview->texture));
    return pipeline::renderBitmap(pipeline::fittedToLongEdge(image, maxPixel));
}

QImage renderUnedited(const core::Photo& photo, int maxPixel)
{
    if (photo.isRaw) {
        if (QImage preview = embeddedRawPreview(photo, maxPixel); !preview.isNull())
            return preview;
    }
    // Embedded thumbnails count only when they cover the wanted size, so a tiny EXIF thumbnail
    // gives way to a reduced decode of the photo itself.
    auto thumb = pipeline::decodeUneditedThumbnail(photo, maxPixel, pipeline::OwnThumbnail::coveringSize);
    return thumb ? thumb->image : QImage();
}

QImage renderEdited(const core::Photo& photo, const core::Adjustments& edit, int maxPixel,
                    const std::function<bool()>& isCancelled)
{
    const auto abandoned = [&] { return isCancelled && isCancelled(); };
    auto thumb = pipeline::renderEditedThumbnail(photo, edit, pipeline::RenderWork::shared(), abandoned, maxPixel);
    return thumb ? thumb->image : QImage();
}

} // namespace

QImage renderPreview(const core::Photo& photo, const std::optional<core::Adjustments>& edit, int maxPixel,
                     const std::function<bool()>& isCancelled)
{
    if (maxPixel < 1)
        return {};
    try {
        const QImage bitmap = edit ? renderEdited(photo, *edit, maxPixel, isCancelled) : renderUnedited(photo, maxPixel);
        if (bitmap.isNull())
            return {};
        // Converted here, off the main thread: the raster painter draws this format directly.
        return bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } catch (const std::exception&) {
        return {}; // out of memory on a hostile file: a failed preview, never a crash
    }
}

} // namespace browser
