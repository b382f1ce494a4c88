/*
 * Turns the preview stored inside a RAW file into an upright texture without developing the RAW
 * data. The file is opened through LibRaw, the preview's claimed size is checked, and its pixels
 * are unpacked, brought into one stored form, compared with the photo's shape and written out
 * reduced. Each failed step ends in an empty result, so callers see one kind of failure.
 */
#include "pipeline/source/EmbeddedPreview.h"

#include "pipeline/io/ImageLimits.h"
#include "pipeline/io/Orientation.h"
#include "pipeline/io/RegularFile.h"
#include "pipeline/io/TextureWriter.h"
#include "pipeline/io/detail/FormatDecoders.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <exception>
#include <span>

namespace pipeline {
namespace {

// Our choice: camera previews are a few MiB; anything claiming more is damaged or hostile.
constexpr std::int64_t kMaxPreviewBytes = std::int64_t(64) << 20;

// LibRaw allocates this block itself, so it must go back through LibRaw's own function and not
// through delete.
struct ProcessedImageDeleter {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};
using ProcessedImage = std::unique_ptr<libraw_processed_image_t, ProcessedImageDeleter>;

std::optional<io::StoredImage> storedPreview(const libraw_processed_image_t& preview, int minimumLongEdge,
                                             const std::string& what)
{
    if (preview.type == LIBRAW_IMAGE_JPEG) {
        auto image = io::detail::decodeJpeg(std::span(preview.data, preview.data_size), minimumLongEdge, what);
        return image ? std::optional(std::move(*image)) : std::nullopt;
    }
    if (preview.type != LIBRAW_IMAGE_BITMAP || preview.bits != 8 || (preview.colors != 3 && preview.colors != 1))
        return std::nullopt;
    if (!io::checkImageSize(preview.width, preview.height, what))
        return std::nullopt;
    io::StoredImage image;
    image.width = preview.width;
    image.height = preview.height;
    image.samplesPerPixel = preview.colors;
    image.colorChannels = preview.colors;
    image.rowBytes = static_cast<std::size_t>(preview.width) * preview.colors;
    // Keeps the copy below inside LibRaw's buffer: 160 × 120 pixels in 3 colours need 480 × 120 =
    // 57600 bytes, so a block of 57000 is refused.
    if (image.rowBytes * image.height > preview.data_size)
        return std::nullopt;
    std::uint8_t* pixels = io::allocatePixels(image);
    std::copy_n(preview.data, image.rowBytes * image.height, pixels);
    return image;
}

std::optional<EmbeddedPreview> readPreview(const std::filesystem::path& file, int minimumLongEdge, PreviewSize accepted)
{
    // LibRaw opens by path and would wait forever on a pipe.
    if (!io::checkRegularFile(file))
        return std::nullopt;
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    if (raw->open_file(file.c_str()) != LIBRAW_SUCCESS)
        return std::nullopt;
    const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
    const libraw_thumbnail_t& thumbnail = raw->imgdata.thumbnail;
    // The length is the file's own claim, so it is checked before unpacking. Exactly 64 MiB still
    // passes.
    if (thumbnail.tlength == 0 || static_cast<std::int64_t>(thumbnail.tlength) > kMaxPreviewBytes)
        return std::nullopt;
    if (thumbnail.tformat == LIBRAW_THUMBNAIL_BITMAP && !io::checkImageSize(thumbnail.twidth, thumbnail.theight, file.string()))
        return std::nullopt;
    if (raw->unpack_thumb() != LIBRAW_SUCCESS)
        return std::nullopt;
    int error = 0;
    ProcessedImage preview(raw->dcraw_make_mem_thumb(&error));
    if (!preview || error != LIBRAW_SUCCESS)
        return std::nullopt;

    // The photo's size is turned like the preview so that both compare upright: a 6000 × 4000
    // frame on its side counts as 4000 × 6000.
    const int orientation = io::orientationOfLibRawFlip(sizes.flip);
    const bool swaps = io::orientationSwapsAxes(orientation);
    const int fullWidth = swaps ? sizes.height : sizes.width;
    const int fullHeight = swaps ? sizes.width : sizes.height;
    auto stored = storedPreview(*preview, minimumLongEdge, file.string() + " (embedded preview)");
    if (!stored)
        return std::nullopt;
    stored->orientation = orientation; // the RAW's orientation, not the preview's own tag
    int width = 0, height = 0;
    // Reads the orientation set just above, so that assignment has to come first. A reduction of 1
    // gives the decoded size, merely turned.
    io::uprightReducedSize(*stored, 1, width, height);
    if ((accepted == PreviewSize::reachingMinimum && std::max(width, height) < minimumLongEdge)
        || !io::detail::thumbnailMatchesAspect(width, height, fullWidth, fullHeight))
        return std::nullopt;
    // The division rounds down so the long edge stays at or above the minimum: 1620 against 512
    // gives 3, hence about 540. The inner max prevents dividing by zero, and the outer one keeps a
    // smaller preview at its own size.
    const int reduction = std::max(1, std::max(width, height) / std::max(1, minimumLongEdge));
    return EmbeddedPreview{io::writeTexture(*stored, reduction), fullWidth, fullHeight};
}

} // namespace

std::optional<EmbeddedPreview> rawEmbeddedPreview(const std::filesystem::path& file, int minimumLongEdge,
                                                  PreviewSize accepted)
{
    try {
        return readPreview(file, minimumLongEdge, accepted);
    } catch (const std::exception&) {
        return std::nullopt; // out of memory or a LibRaw failure: no preview, the caller decodes
    } catch (...) {
        // Catches thrown values that do not derive from std::exception, which would otherwise
        // escape the caller's no-throw promise.
        return std::nullopt;
    }
}

} // namespace pipeline
