/*
 * Decodes an image file of any supported format into a texture and turns every failure into an
 * ImageFileError. The first bytes decide the format, whatever the file is called; the format's
 * decoder then yields a StoredImage, possibly an embedded thumbnail or a scaled-down picture,
 * along with the upright size of the full image. The texture writer finally reduces that by a
 * whole factor. The caller's beforeImageDecode callback runs only when the image itself is about
 * to be decoded, not when a thumbnail serves.
 */
#include "pipeline/io/ImageDecoder.h"

#include "pipeline/io/FileBytes.h"
#include "pipeline/io/JpegHeader.h"
#include "pipeline/io/ExifReader.h"
#include "pipeline/io/TextureWriter.h"
#include "pipeline/io/detail/FormatDecoders.h"
#include "pipeline/io/detail/IoLog.h"

#include <algorithm>
#include <exception>
#include <new>

namespace pipeline::io {
namespace {

// A decoder's picture with the upright size of the full image beside it. The two differ when the
// picture is a thumbnail, was scaled while decoding or is still to be rotated.
struct StoredDecode {
    StoredImage image;
    int fullWidth = 0;
    int fullHeight = 0;
    bool fromEmbeddedThumbnail = false;
};

using StoredResult = std::expected<StoredDecode, ImageFileError>;

// The least long edge an embedded thumbnail must reach to stand in for the image; 0: none may.
int thumbnailMinimumLongEdge(const DecodeOptions& options)
{
    if (!options.allowEmbeddedThumbnail)
        return 0;
    // A minimum of 1 accepts any thumbnail that has pixels. Without anyThumbnailSize, a
    // minimumLongEdge of 0 asks for the full image, and the 0 passed on rules thumbnails out.
    return options.anyThumbnailSize ? 1 : options.minimumLongEdge;
}

void beforeImage(const DecodeOptions& options)
{
    if (options.beforeImageDecode)
        options.beforeImageDecode();
}

// For decoders that give the whole image, so the full size is the picture's own, turned upright:
// 4000x3000 stored with an axis-swapping orientation is reported as 3000x4000.
StoredResult whole(std::expected<StoredImage, ImageFileError> image)
{
    if (!image)
        return std::unexpected(image.error());
    const bool swaps = orientationSwapsAxes(image->orientation);
    const int width = swaps ? image->height : image->width;
    const int height = swaps ? image->width : image->height;
    return StoredDecode{std::move(*image), width, height, false};
}

// The EXIF thumbnail stands in for the image when it is large enough and of the same shape;
// it carries no orientation of its own, so the main image's applies.
std::optional<StoredImage> jpegThumbnail(std::span<const std::uint8_t> bytes, int minimumLongEdge, int orientation,
                                         int fullWidth, int fullHeight, const std::string& what)
{
    const auto embedded = detail::jpegExifThumbnail(bytes);
    if (embedded.empty())
        return std::nullopt;
    auto thumbnail = detail::decodeJpeg(embedded, 0, what + " (EXIF thumbnail)");
    if (!thumbnail)
        return std::nullopt;
    thumbnail->orientation = orientation;
    // The full size passed in is upright, so the thumbnail's is turned the same way before shapes
    // are compared. Otherwise a matching thumbnail of a portrait photo would be rejected.
    const bool swaps = orientationSwapsAxes(orientation);
    const int width = swaps ? thumbnail->height : thumbnail->width;
    const int height = swaps ? thumbnail->width : thumbnail->height;
    if (std::max(width, height) < minimumLongEdge || !detail::thumbnailMatchesAspect(width, height, fullWidth, fullHeight))
        return std::nullopt;
    return std::move(*thumbnail);
}

StoredResult decodeJpegFile(const std::filesystem::path& file, const DecodeOptions& options)
{
    const auto bytes = readWholeFile(file);
    if (!bytes)
        return std::unexpected(bytes.error());
    // The full size comes from the header: a DCT-scaled decode is smaller.
    const JpegHeader header = readJpegHeader(*bytes);
    // A file without an orientation tag counts as 1, upright.
    const int orientation = sanitizedOrientation(readExif(header.exif).orientation.value_or(1));
    const bool swaps = orientationSwapsAxes(orientation);
    const int fullWidth = swaps ? header.height : header.width;
    const int fullHeight = swaps ? header.width : header.height;
    // Without a frame header the full size is unknown, and no thumbnail could be checked against
    // it.
    if (const int thumbnailEdge = thumbnailMinimumLongEdge(options); header.hasFrame && thumbnailEdge > 0) {
        if (auto thumbnail = jpegThumbnail(*bytes, thumbnailEdge, orientation, fullWidth, fullHeight, file.string()))
            return StoredDecode{std::move(*thumbnail), fullWidth, fullHeight, true};
    }
    beforeImage(options);
    auto image = detail::decodeJpeg(*bytes, options.minimumLongEdge, file.string());
    if (!image)
        return std::unexpected(image.error());
    return StoredDecode{std::move(*image), fullWidth, fullHeight, false};
}

StoredResult decodeStored(const std::filesystem::path& file, ImageFormat format, const DecodeOptions& options)
{
    switch (format) {
    case ImageFormat::Jpeg: return decodeJpegFile(file, options);
    // PNG has no thumbnail road here, so the callback always runs before the decode.
    case ImageFormat::Png: beforeImage(options); return whole(detail::decodePng(file));
    case ImageFormat::Tiff:
    case ImageFormat::Heif: {
        StoredDecode decoded;
        const int thumbnailEdge = thumbnailMinimumLongEdge(options);
        // Passed down because only the TIFF and HEIF decoders find out, once the file is open,
        // whether a thumbnail will do.
        const auto before = [&options] { beforeImage(options); };
        auto image = format == ImageFormat::Tiff
            ? detail::decodeTiff(file, thumbnailEdge, decoded.fromEmbeddedThumbnail, decoded.fullWidth,
                                 decoded.fullHeight, before)
            : detail::decodeHeif(file, thumbnailEdge, decoded.fromEmbeddedThumbnail, decoded.fullWidth,
                                 decoded.fullHeight, before);
        if (!image)
            return std::unexpected(image.error());
        decoded.image = std::move(*image);
        return decoded;
    }
    case ImageFormat::Raw:
    case ImageFormat::Unknown: break;
    }
    return std::unexpected(ImageFileError{ImageFileError::Kind::Unsupported,
                                          file.string() + ": not a JPEG, PNG, TIFF or HEIF file"});
}

// Whole blocks to average so the long edge stays at or above the requested one.
int reductionFactor(const StoredImage& image, int minimumLongEdge)
{
    if (minimumLongEdge <= 0)
        return 1;
    // For a 4000x3000 picture and a minimum of 1024, 4000 / 1024 gives 3 and a long edge of about
    // 1333; a factor of 4 would give 1000, too small. For a picture already below the minimum the
    // division gives 0, raised to 1, so nothing is enlarged.
    return std::max(1, std::max(image.width, image.height) / minimumLongEdge);
}

std::expected<DecodedImage, ImageFileError> decode(const std::filesystem::path& file, const DecodeOptions& options)
{
    const auto leading = readFilePrefix(file, kFormatSniffBytes);
    if (!leading)
        return std::unexpected(leading.error());
    const ImageFormat format = sniffImageFormat(*leading);
    auto stored = decodeStored(file, format, options);
    if (!stored)
        return std::unexpected(stored.error());
    std::string note;
    DecodedImage decoded;
    // The factor comes from the decoded picture, not the full size, so a thumbnail or an already
    // scaled JPEG is not reduced twice.
    decoded.texture = writeTexture(stored->image, reductionFactor(stored->image, options.minimumLongEdge), &note);
    decoded.fullWidth = stored->fullWidth;
    decoded.fullHeight = stored->fullHeight;
    decoded.format = format;
    decoded.fromEmbeddedThumbnail = stored->fromEmbeddedThumbnail;
    if (!note.empty())
        qCInfo(lcImageFiles, "%s: %s", file.c_str(), note.c_str());
    return decoded;
}

} // namespace

std::expected<DecodedImage, ImageFileError> decodeImageFile(const std::filesystem::path& file,
                                                            const DecodeOptions& options)
{
    std::expected<DecodedImage, ImageFileError> result;
    try {
        result = decode(file, options);
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, so that running out of memory is
        // reported as TooLarge and not as a corrupt file.
        result = std::unexpected(ImageFileError{ImageFileError::Kind::TooLarge, file.string() + ": out of memory"});
    } catch (const std::exception& error) {
        // The libraries are C APIs, but libheif and lcms2 are C++ inside: nothing may escape a file.
        result = std::unexpected(ImageFileError{ImageFileError::Kind::Corrupt, file.string() + ": " + error.what()});
    }
    // Errors from all the roads above meet here, so each failed decode is logged in one place.
    if (!result)
        qCWarning(lcImageFiles, "%s", result.error().detail.c_str());
    return result;
}

} // namespace pipeline::io
