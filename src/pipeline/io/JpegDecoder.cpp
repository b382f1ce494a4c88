/*
 * Probes JPEG files, finds their EXIF thumbnail and decodes their pixels to 8-bit grey or RGB.
 * Probing needs the marker walk alone. Decoding reads the same bytes twice: TurboJPEG gives the
 * size, colour space and pixels, while the marker walk gives the ICC profile and EXIF orientation.
 * The orientation is only recorded in the result; the pixels stay in the file's stored order.
 */
#include "pipeline/io/ExifReader.h"
#include "pipeline/io/FileBytes.h"
#include "pipeline/io/ImageHead.h"
#include "pipeline/io/ImageProbe.h"
#include "pipeline/io/ImageLimits.h"
#include "pipeline/io/JpegHeader.h"
#include "pipeline/io/JpegScale.h"
#include "pipeline/io/detail/FormatDecoders.h"
#include "pipeline/io/detail/IoLog.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

namespace pipeline::io::detail {
namespace {

// Lets a unique_ptr own the handle, so that the early error returns of a decode release it too.
struct TurboJpegCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};

ImageFileError corrupt(const std::string& what, std::string_view message)
{
    return {ImageFileError::Kind::Corrupt, what + ": " + std::string(message)};
}

// libjpeg reports damaged data only as warnings and fills the rest of the image with grey. A
// warning that means missing or undecodable data fails the decode; others (extraneous bytes
// before a marker, unusual markers) are harmless in files from real cameras.
bool isDamageWarning(std::string message)
{
    // The message is taken by value, so lower-casing it leaves the caller's text intact for the
    // log. The unsigned char matters because tolower is undefined for negative values.
    std::transform(message.begin(), message.end(), message.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // "Corrupt JPEG data: bad Huffman code" matches, while "Corrupt JPEG data: 3 extraneous bytes
    // before marker 0xd9" does not, since "bad" must follow the colon.
    return message.find("premature end") != std::string::npos || message.find("huffman") != std::string::npos
        || message.find("corrupt jpeg data: bad") != std::string::npos;
}

int exifOrientation(const JpegHeader& header)
{
    // Without an orientation tag the image counts as 1, upright as stored.
    return sanitizedOrientation(readExif(header.exif).orientation.value_or(1));
}

} // namespace

std::expected<ImageProbe, ImageFileError> probeJpeg(const std::filesystem::path& file)
{
    const auto head = readImageHead(file);
    if (!head)
        return std::unexpected(head.error());
    return probeJpegHeader(head->jpeg, file.string());
}

std::span<const std::uint8_t> jpegExifThumbnail(std::span<const std::uint8_t> bytes)
{
    const JpegHeader header = readJpegHeader(bytes);
    const ExifSummary exif = readExif(header.exif);
    if (exif.thumbnailLength == 0)
        return {};
    // The offset counts from the start of the EXIF block, not of the file, and must lie inside it,
    // as subspan does no check. The result is a view into `bytes`, which must outlive it.
    return header.exif.subspan(exif.thumbnailOffset, exif.thumbnailLength);
}

std::expected<StoredImage, ImageFileError> decodeJpeg(std::span<const std::uint8_t> bytes, int minimumLongEdge,
                                                      const std::string& what)
{
    const std::unique_ptr<void, TurboJpegCloser> handle(tjInitDecompress());
    if (!handle)
        return std::unexpected(corrupt(what, "TurboJPEG cannot start"));
    auto* data = const_cast<unsigned char*>(bytes.data()); // TurboJPEG 2 takes non-const input it never writes
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling, &colourspace) != 0)
        return std::unexpected(corrupt(what, tjGetErrorStr2(handle.get())));
    // The caps apply to the full size, before scaling, so asking for a small result does not admit
    // a larger file.
    if (auto fits = checkImageSize(width, height, what); !fits)
        return std::unexpected(fits.error());
    // TurboJPEG can decompress these two only to CMYK pixels, not to the RGB requested below.
    if (colourspace == TJCS_CMYK || colourspace == TJCS_YCCK)
        return std::unexpected(ImageFileError{ImageFileError::Kind::Unsupported, what + ": CMYK JPEG"});

    const JpegHeader header = readJpegHeader(bytes);
    const tjscalingfactor scale = smallestJpegScaleReaching(width, height, minimumLongEdge);
    const bool grey = colourspace == TJCS_GRAY;
    StoredImage image;
    // The scale itself is never passed on: tjDecompress2 picks the largest factor that fits the
    // given width and height. TJSCALED rounds up as the library does, so 4001 at 1/8 becomes 501;
    // rounding down to 500 would make it choose a smaller factor.
    image.width = TJSCALED(width, scale);
    image.height = TJSCALED(height, scale);
    image.samplesPerPixel = image.colorChannels = grey ? 1 : 3;
    image.iccProfile = header.iccProfile;
    image.orientation = exifOrientation(header);
    // The size and sample count must be set before this call, which learns them from `image`
    // alone.
    std::uint8_t* pixels = allocatePixels(image);

    if (tjDecompress2(handle.get(), data, size, pixels, image.width, static_cast<int>(image.rowBytes), image.height,
                      grey ? TJPF_GRAY : TJPF_RGB, 0) != 0) {
        const std::string message = tjGetErrorStr2(handle.get());
        // tjDecompress2 returns failure for warnings as well as for fatal errors, and the error
        // code tells them apart. After a mere warning the pixels have been written, so the image
        // is kept unless the text speaks of damage.
        if (tjGetErrorCode(handle.get()) != TJERR_WARNING || isDamageWarning(message))
            return std::unexpected(corrupt(what, message));
        qCInfo(lcImageFiles, "%s: decoded despite a warning: %s", what.c_str(), message.c_str());
    }
    return image;
}

} // namespace pipeline::io::detail

namespace pipeline::io {

// The decoding caps are not applied here, so a probe can succeed for a file that decodeJpeg
// refuses as too large.
std::expected<ImageProbe, ImageFileError> probeJpegHeader(const JpegHeader& header, const std::string& what)
{
    if (!header.hasFrame || header.width <= 0 || header.height <= 0)
        return std::unexpected(detail::corrupt(what, "JPEG header ends before the image size"));
    // The decoder reads 8-bit JPEG only.
    return ImageProbe{ImageFormat::Jpeg, header.width, header.height, detail::exifOrientation(header), 8};
}

} // namespace pipeline::io
