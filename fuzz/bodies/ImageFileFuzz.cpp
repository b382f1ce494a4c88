#include "fuzz/bodies/FuzzTargets.h"

#include "fuzz/bodies/ScratchFiles.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/io/ImageDecoder.h"
#include "pipeline/io/ImageProbe.h"

#include <algorithm>
#include <span>

namespace fuzzing {
namespace {

using pipeline::io::ImageFormat;

/// Decodes above this many pixels are skipped (the probe still runs): the caps allow 2^28, but a
/// fuzzer that spends seconds on each huge decode finds nothing else. Our choice.
constexpr std::int64_t kDecodePixelBudget = std::int64_t(1) << 22;

/// The decode mode, taken from the input's length so that every mode is reached and a stored
/// input always replays the same way: full size, reduced, or reduced from a thumbnail.
pipeline::io::DecodeOptions optionsFor(std::size_t size)
{
    switch (size % 3) {
    case 0: return {};
    case 1: return {.minimumLongEdge = 16, .allowEmbeddedThumbnail = false};
    default: return {.minimumLongEdge = 16, .allowEmbeddedThumbnail = true};
    }
}

void checkDecoded(const pipeline::io::DecodedImage& image, const pipeline::io::DecodeOptions& options,
                  const std::expected<pipeline::io::ImageProbe, pipeline::io::ImageFileError>& probe)
{
    fuzzCheck(image.texture != nullptr, "a decode succeeded without pixels");
    const int width = image.texture->width();
    const int height = image.texture->height();
    fuzzCheck(width >= 1 && height >= 1 && image.fullWidth >= 1 && image.fullHeight >= 1,
              "a decode succeeded with an empty size");
    fuzzCheck(!image.fromEmbeddedThumbnail || options.allowEmbeddedThumbnail, "a thumbnail was decoded unasked");
    fuzzCheck(image.fromEmbeddedThumbnail || (width <= image.fullWidth && height <= image.fullHeight),
              "a decode is larger than the image's announced size");
    const int fullLongEdge = std::max(image.fullWidth, image.fullHeight);
    fuzzCheck(image.fromEmbeddedThumbnail || std::max(width, height) >= std::min(options.minimumLongEdge, fullLongEdge),
              "a reduced decode is smaller than asked");
    if (probe) {
        fuzzCheck(probe->width() == image.fullWidth && probe->height() == image.fullHeight,
                  "the probe and the decoder disagree on the image's size");
    }
}

int fuzzImageFile(ImageFormat format, const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> leading(data, std::min(size, pipeline::io::kFormatSniffBytes));
    if (pipeline::io::sniffImageFormat(leading) != format)
        return 0; // another target's format
    const auto file = scratchFileWith("image", data, size);
    const auto probe = pipeline::io::probeImageFile(file);
    if (probe && std::int64_t(probe->storedWidth) * probe->storedHeight > kDecodePixelBudget)
        return 0;
    const auto options = optionsFor(size);
    const auto image = pipeline::io::decodeImageFile(file, options);
    if (image)
        checkDecoded(*image, options, probe);
    else
        (void)image.error().userText();
    return 0;
}

} // namespace

// A bitmap photo: its header probe (the browser's grid) and its decode (thumbnails, the editor).
int fuzzJpeg(const std::uint8_t* data, std::size_t size)
{
    return fuzzImageFile(ImageFormat::Jpeg, data, size);
}

int fuzzPng(const std::uint8_t* data, std::size_t size)
{
    return fuzzImageFile(ImageFormat::Png, data, size);
}

int fuzzTiff(const std::uint8_t* data, std::size_t size)
{
    return fuzzImageFile(ImageFormat::Tiff, data, size);
}

int fuzzHeif(const std::uint8_t* data, std::size_t size)
{
    return fuzzImageFile(ImageFormat::Heif, data, size);
}

} // namespace fuzzing
