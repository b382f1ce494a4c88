/*
 * Turns a HEIF file into a probe result or a StoredImage, calling libheif through the function
 * table of HeifLibrary.h. Probing and decoding both start in openPrimary, which loads the library,
 * fills the caller's context and hands back the primary image's handle. A decode then reads the
 * "meta" box once and uses it twice: to refuse oversized coded pictures and to work out the
 * rotation. After that it tries three sources in order: an embedded thumbnail, the primary image
 * as untransformed 8-bit planes, and the primary image as interleaved samples that libheif has
 * turned upright. The pixels stay in libheif's own buffer, which the StoredImage keeps alive
 * through its owner.
 */
#include "pipeline/io/HeifCodedSize.h"
#include "pipeline/io/HeifLibrary.h"
#include "pipeline/io/HeifOrientation.h"
#include "pipeline/io/ImageLimits.h"
#include "pipeline/io/Orientation.h"
#include "pipeline/io/RegularFile.h"
#include "pipeline/io/detail/FormatDecoders.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace pipeline::io::detail {
namespace {

// The item boxes of a photo take a few KiB, even with hundreds of tiles; a larger one is
// decoded with libheif's own transformations.
constexpr std::size_t kMaxMetaBytes = 4 << 20;

// The deleters go through heif() because libheif is opened at run time. A unique_ptr skips its
// deleter when it holds null, so a context that was never allocated does not touch the table,
// whose pointers stay null until the library is loaded.
struct ContextFreer {
    void operator()(heif_context* context) const { heif().heif_context_free(context); }
};
struct HandleReleaser {
    void operator()(heif_image_handle* handle) const { heif().heif_image_handle_release(handle); }
};
using ContextPtr = std::unique_ptr<heif_context, ContextFreer>;
using HandlePtr = std::unique_ptr<heif_image_handle, HandleReleaser>;

// Sorts libheif's errors into the kinds callers act on. The kind matters beyond the message:
// decodeHeif retries an Unsupported planar decode on the interleaved road, but returns any other
// error as it is.
ImageFileError heifError(const std::string& what, const heif_error& error)
{
    const bool unsupported = error.code == heif_error_Unsupported_filetype || error.code == heif_error_Unsupported_feature;
    // The subcode counts whatever the main code says, so input refused for passing a security
    // limit is reported as TooLarge, not Corrupt. This test also wins over the unsupported one
    // below.
    const bool tooLarge = error.code == heif_error_Memory_allocation_error
        || error.subcode == heif_suberror_Security_limit_exceeded;
    const auto kind = tooLarge ? ImageFileError::Kind::TooLarge
        : unsupported          ? ImageFileError::Kind::Unsupported
                               : ImageFileError::Kind::Corrupt;
    return {kind, what + ": " + (error.message ? error.message : "libheif error")};
}

// The primary image of the file. libheif reads the boxes only; image data stays on disk until
// an image is decoded. Its size limit refuses oversized images before any allocation.
std::expected<HandlePtr, ImageFileError> openPrimary(const std::filesystem::path& file, ContextPtr& context)
{
    // libheif opens by path and would wait forever on a pipe.
    if (auto regular = checkRegularFile(file); !regular)
        return std::unexpected(regular.error());
    // Has to come before the first use of heif(): until the load succeeds, the table holds null
    // function pointers.
    if (!loadHeifLibrary())
        return std::unexpected(ImageFileError{ImageFileError::Kind::Unsupported, file.string() + ": libheif is not available"});
    context.reset(heif().heif_context_alloc());
    if (!context)
        return std::unexpected(ImageFileError{ImageFileError::Kind::Corrupt, file.string() + ": libheif cannot start"});
    // Set before the file is read, so that the read below already works under the limit.
    heif().heif_context_set_maximum_image_size_limit(context.get(), static_cast<int>(kMaxImageSide));
    if (heif_error error = heif().heif_context_read_from_file(context.get(), file.c_str(), nullptr); error.code != heif_error_Ok)
        return std::unexpected(heifError(file.string(), error));
    heif_image_handle* handle = nullptr;
    if (heif_error error = heif().heif_context_get_primary_image_handle(context.get(), &handle); error.code != heif_error_Ok)
        return std::unexpected(heifError(file.string(), error));
    // The caller owns the handle from here, while the context stays in the caller's ContextPtr.
    return HandlePtr(handle);
}

// The largest thumbnail whose long edge reaches minimumLongEdge and whose shape is the image's.
HandlePtr suitableThumbnail(heif_image_handle* primary, int minimumLongEdge, int fullWidth, int fullHeight)
{
    // A negative count would become a huge size_t in the vector below, so it is clamped to zero
    // there; the loop then has nothing to visit.
    const int count = heif().heif_image_handle_get_number_of_thumbnails(primary);
    std::vector<heif_item_id> ids(static_cast<std::size_t>(std::max(count, 0)));
    heif().heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
    HandlePtr best;
    for (heif_item_id id : ids) {
        heif_image_handle* candidate = nullptr;
        // A thumbnail that cannot be opened is skipped, not reported: the worst outcome is that
        // the primary image is decoded instead.
        if (heif().heif_image_handle_get_thumbnail(primary, id, &candidate).code != heif_error_Ok)
            continue;
        HandlePtr thumbnail(candidate);
        const int width = heif().heif_image_handle_get_width(candidate);
        const int height = heif().heif_image_handle_get_height(candidate);
        // For a 4000x3000 image and a minimum of 256, a 320x240 thumbnail passes both tests, while
        // a 160x120 one has the right shape but is too small.
        if (std::max(width, height) < minimumLongEdge || !thumbnailMatchesAspect(width, height, fullWidth, fullHeight))
            continue;
        // Comparing widths is enough, as all candidates that get here have nearly the same shape.
        // On equal widths the earlier one stays. The move releases the handle `best` held before.
        if (!best || width > heif().heif_image_handle_get_width(best.get()))
            best = std::move(thumbnail);
    }
    return best;
}

// Colour of an image without an ICC profile, from its nclx box; codes of ITU-T H.273.
ColorEncoding encodingFromNclx(const heif_image_handle* handle)
{
    // Primaries and transfer are set independently, and a code that is not mapped leaves the
    // default of its own field. An image without a readable nclx box gets the defaults for both.
    ColorEncoding encoding;
    heif_color_profile_nclx* nclx = nullptr;
    if (heif().heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
        return encoding;
    if (nclx->color_primaries == heif_color_primaries_SMPTE_EG_432_1)
        encoding.primaries = ColorEncoding::Primaries::DisplayP3;
    else if (nclx->color_primaries == heif_color_primaries_ITU_R_BT_2020_2_and_2100_0)
        encoding.primaries = ColorEncoding::Primaries::Bt2020;
    switch (nclx->transfer_characteristics) {
    case heif_transfer_characteristic_linear: encoding.transfer = ColorEncoding::Transfer::Linear; break;
    case heif_transfer_characteristic_ITU_R_BT_709_5:
    case heif_transfer_characteristic_ITU_R_BT_601_6:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit: encoding.transfer = ColorEncoding::Transfer::Bt709; break;
    default: break; // sRGB, unspecified, and HDR curves we do not map
    }
    // libheif allocated the profile, so its own function must free it; the early return above
    // leaves when there is no profile to free.
    heif().heif_nclx_color_profile_free(nclx);
    return encoding;
}

// Answers an empty vector both when there is no ICC profile and when reading it fails, so
// setColour needs a single test. An nclx description is not raw ICC data and is left to
// encodingFromNclx.
std::vector<std::uint8_t> iccProfileOf(const heif_image_handle* handle)
{
    const auto type = heif().heif_image_handle_get_color_profile_type(handle);
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC)
        return {};
    std::vector<std::uint8_t> profile(heif().heif_image_handle_get_raw_color_profile_size(handle));
    if (profile.empty() || heif().heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok)
        return {};
    return profile;
}

// The ICC profile takes precedence; the nclx box is consulted only when no profile bytes came
// back, which includes a profile that could not be read.
void setColour(StoredImage& image, const heif_image_handle* handle)
{
    image.iccProfile = iccProfileOf(handle);
    if (image.iccProfile.empty())
        image.encoding = encodingFromNclx(handle);
}

// An opaque 8-bit image, untransformed, as libheif's planar RGB: its interleaved output costs
// the planes and the interleaved copy at once (measured for a 12 MP photo: 72 against 42 MiB
// with the rotated copy skipped too). `orientation` stands for the container's rotation.
std::expected<StoredImage, ImageFileError> decodeUntransformed(heif_image_handle* handle, int orientation,
                                                              const std::string& what)
{
    // The "ispe" size is the one before transformations, which is what this decode yields. For a
    // 4032x3024 picture turned by a quarter, the handle's ordinary width and height would say
    // 3024x4032 and the size check below would fail.
    const int width = heif().heif_image_handle_get_ispe_width(handle);
    const int height = heif().heif_image_handle_get_ispe_height(handle);
    if (auto fits = checkImageSize(width, height, what); !fits)
        return std::unexpected(fits.error());
    const std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options*)> options(
        heif().heif_decoding_options_alloc(), heif().heif_decoding_options_free);
    if (!options)
        return std::unexpected(ImageFileError{ImageFileError::Kind::TooLarge, what + ": out of memory"});
    // The rotation travels in image.orientation instead. If libheif applied it as well, the
    // picture would be turned twice.
    options->ignore_transformations = 1;
    heif_image* decoded = nullptr;
    if (heif_error error = heif().heif_decode_image(handle, &decoded, heif_colorspace_RGB, heif_chroma_444, options.get());
        error.code != heif_error_Ok)
        return std::unexpected(heifError(what, error));
    // Takes ownership at once, so that each error return below releases the image. It is shared
    // because the planes stored later point into this buffer and must not outlive it.
    std::shared_ptr<heif_image> owner(decoded, heif().heif_image_release);

    StoredImage image;
    image.width = heif().heif_image_get_primary_width(decoded);
    image.height = heif().heif_image_get_primary_height(decoded);
    // Corrupt, not Unsupported, so decodeHeif returns this error and does not decode the same
    // damaged stream a second time.
    if (image.width != width || image.height != height)
        return std::unexpected(ImageFileError{ImageFileError::Kind::Corrupt,
            what + ": decoded size " + std::to_string(image.width) + "x" + std::to_string(image.height)
                + " differs from the announced " + std::to_string(width) + "x" + std::to_string(height)});
    // The planes are pushed in R, G, B order. Each must have 8 bits and the full size, since only
    // a pointer and a stride are stored and the reader has no other way to learn of a smaller
    // plane. The Unsupported error sends decodeHeif to decodeHandle.
    for (const heif_channel channel : {heif_channel_R, heif_channel_G, heif_channel_B}) {
        int stride = 0;
        const std::uint8_t* plane = heif().heif_image_get_plane_readonly(decoded, channel, &stride);
        if (!plane || heif().heif_image_get_bits_per_pixel(decoded, channel) != 8
            || heif().heif_image_get_width(decoded, channel) != width || heif().heif_image_get_height(decoded, channel) != height)
            return std::unexpected(ImageFileError{ImageFileError::Kind::Unsupported, what + ": libheif gave no RGB planes"});
        image.planes.push_back({plane, static_cast<std::size_t>(stride)});
    }
    image.owner = owner;
    image.orientation = orientation;
    setColour(image, handle);
    return image;
}

// Decodes to interleaved RGB(A), 8 bits or 16-bit little-endian for deeper images; libheif
// applies the container's rotation, mirroring and crop (ignore_transformations stays false).
std::expected<StoredImage, ImageFileError> decodeHandle(heif_image_handle* handle, const std::string& what)
{
    // Unlike decodeUntransformed, this takes the size after transformations, because libheif
    // applies them during this decode. The comparison after the decode relies on that.
    const int width = heif().heif_image_handle_get_width(handle);
    const int height = heif().heif_image_handle_get_height(handle);
    if (auto fits = checkImageSize(width, height, what); !fits)
        return std::unexpected(fits.error());
    const bool alpha = heif().heif_image_handle_has_alpha_channel(handle);
    // libheif reports an unknown depth as -1, which counts as 8 bits here.
    const bool deep = heif().heif_image_handle_get_luma_bits_per_pixel(handle) > 8;
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* decoded = nullptr;
    if (heif_error error = heif().heif_decode_image(handle, &decoded, heif_colorspace_RGB, chroma, nullptr);
        error.code != heif_error_Ok)
        return std::unexpected(heifError(what, error));
    std::shared_ptr<heif_image> owner(decoded, heif().heif_image_release);

    StoredImage image;
    image.width = heif().heif_image_get_primary_width(decoded);
    image.height = heif().heif_image_get_primary_height(decoded);
    image.sampleType = deep ? SampleType::UInt16 : SampleType::UInt8;
    image.samplesPerPixel = alpha ? 4 : 3;
    // With alpha, the samples run R, G, B, A, so alpha has index 3; -1 stands for none.
    image.alphaIndex = alpha ? 3 : -1;
    int stride = 0;
    image.pixels = heif().heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    image.rowBytes = static_cast<std::size_t>(stride);
    image.owner = owner;
    if (!image.pixels || image.width <= 0 || image.height <= 0)
        return std::unexpected(ImageFileError{ImageFileError::Kind::Corrupt, what + ": libheif gave no pixels"});
    // libheif decodes at the size the coded stream states, which a damaged file can make far
    // larger than the size its header announces, the one the caps were checked against.
    if (image.width != width || image.height != height)
        return std::unexpected(ImageFileError{ImageFileError::Kind::Corrupt,
            what + ": decoded size " + std::to_string(image.width) + "x" + std::to_string(image.height)
                + " differs from the announced " + std::to_string(width) + "x" + std::to_string(height)});
    if (deep) {
        // Samples hold the coded bit depth (10 or 12 bits); stretch them to the 16-bit range.
        const int bits = heif().heif_image_get_bits_per_pixel_range(decoded, heif_channel_interleaved);
        // The bounds keep the shifts meaningful: 16-bit samples already fill the range, and below
        // 8 bits the second shift count would be negative.
        if (bits > 8 && bits < 16) {
            // The samples are rewritten in place, in the plane image.pixels already points at, so
            // no second buffer is needed.
            auto* mutablePixels = heif().heif_image_get_plane(decoded, heif_channel_interleaved, &stride);
            for (int y = 0; y < image.height; ++y) {
                auto* samples = reinterpret_cast<std::uint16_t*>(mutablePixels + static_cast<std::size_t>(y) * stride);
                // Repeating the top bits in the freed low bits maps the full range onto the full
                // range. With 10 bits, 1023 becomes 65472 | 63 = 65535 and 512 becomes 32768 | 32
                // = 32800; a plain shift would leave white at 65472. With 12 bits, 4095 becomes
                // 65520 | 15 = 65535.
                for (int i = 0; i < image.width * image.samplesPerPixel; ++i)
                    samples[i] = static_cast<std::uint16_t>((samples[i] << (16 - bits)) | (samples[i] >> (2 * bits - 16)));
            }
        }
    }
    setColour(image, handle);
    return image;
}

// The container's transformations as an orientation code, when they are only a rotation that
// we can apply ourselves; nothing for other images (alpha, more than 8 bits, mirrored, cropped).
std::optional<int> ownOrientation(const std::optional<std::vector<std::uint8_t>>& meta, heif_image_handle* primary)
{
    // The planar road delivers three 8-bit planes and no alpha, so other images are turned away
    // before their boxes are parsed.
    if (heif().heif_image_handle_has_alpha_channel(primary) || heif().heif_image_handle_get_luma_bits_per_pixel(primary) != 8
        || heif().heif_image_handle_get_chroma_bits_per_pixel(primary) != 8)
        return std::nullopt;
    if (!meta)
        return std::nullopt;
    const auto orientation = heifPrimaryOrientation(*meta);
    if (!orientation)
        return std::nullopt;
    // The rotation read must give libheif's own upright size.
    const bool swaps = orientationSwapsAxes(*orientation);
    // With an "ispe" size of 4032x3024 and orientation 6, the axes swap and libheif must report
    // 3024x4032. If it reports another size, it reads the transformations differently, and the
    // rotation is left to it.
    const int ispeWidth = heif().heif_image_handle_get_ispe_width(primary);
    const int ispeHeight = heif().heif_image_handle_get_ispe_height(primary);
    if ((swaps ? ispeHeight : ispeWidth) != heif().heif_image_handle_get_width(primary)
        || (swaps ? ispeWidth : ispeHeight) != heif().heif_image_handle_get_height(primary))
        return std::nullopt;
    return orientation;
}

} // namespace

// Compares shapes with a relative tolerance of 2 percent, enough for the rounding of small sizes.
// Against 6000x4000 (1.5), a 256x171 thumbnail (1.497) passes, while 160x120 (1.333) is 11 percent
// off and fails. Sizes of zero or less match nothing, which also keeps the divisions valid. Both
// sizes must be in the same orientation.
bool thumbnailMatchesAspect(int width, int height, int fullWidth, int fullHeight)
{
    if (width <= 0 || height <= 0 || fullWidth <= 0 || fullHeight <= 0)
        return false;
    const double ratio = double(width) / height;
    const double fullRatio = double(fullWidth) / fullHeight;
    return std::abs(ratio / fullRatio - 1.0) <= 0.02;
}

// Reads the size and depth from the boxes without decoding a picture. The size is the upright one,
// after the container's transformations, the same that decodeHeif reports as full size.
std::expected<ImageProbe, ImageFileError> probeHeif(const std::filesystem::path& file)
{
    // Declared before the handle, so that the handle is released first and the context freed last.
    ContextPtr context;
    auto handle = openPrimary(file, context);
    if (!handle)
        return std::unexpected(handle.error());
    const int width = heif().heif_image_handle_get_width(handle->get());
    const int height = heif().heif_image_handle_get_height(handle->get());
    if (width <= 0 || height <= 0)
        return std::unexpected(ImageFileError{ImageFileError::Kind::Corrupt, file.string() + ": HEIF image without a size"});
    // An unknown depth, -1 from libheif, is passed on as 0.
    return ImageProbe{ImageFormat::Heif, width, height, 1,
                      std::max(heif().heif_image_handle_get_luma_bits_per_pixel(handle->get()), 0)};
}

// The full size is the primary image's upright size, whether or not a thumbnail is returned in its
// place. It is written as soon as the file opens, so it may be set even when the call then fails;
// usedThumbnail becomes true only together with a thumbnail that decoded.
std::expected<StoredImage, ImageFileError> decodeHeif(const std::filesystem::path& file, int thumbnailMinimumLongEdge,
                                                      bool& usedThumbnail, int& fullWidth, int& fullHeight,
                                                      const std::function<void()>& beforeImage)
{
    usedThumbnail = false;
    ContextPtr context;
    auto primary = openPrimary(file, context);
    if (!primary)
        return std::unexpected(primary.error());
    fullWidth = heif().heif_image_handle_get_width(primary->get());
    fullHeight = heif().heif_image_handle_get_height(primary->get());
    // libheif sizes its buffers by the coded pictures, which our caps never saw.
    const auto meta = readHeifMetaBox(file, kMaxMetaBytes);
    // Comes before the thumbnail too, as any decode may allocate by the coded size. Without a
    // "meta" box the check is skipped, and ownOrientation will then leave the rotation to libheif.
    if (const auto excess = meta ? heifCodedSizeExcess(*meta, file) : std::nullopt)
        return std::unexpected(ImageFileError{ImageFileError::Kind::Corrupt, file.string() + ": " + *excess});
    if (thumbnailMinimumLongEdge > 0) {
        if (HandlePtr thumbnail = suitableThumbnail(primary->get(), thumbnailMinimumLongEdge, fullWidth, fullHeight)) {
            auto image = decodeHandle(thumbnail.get(), file.string());
            // A thumbnail that fails to decode is dropped without an error, and the primary image
            // is decoded as if there were none.
            if (image) {
                usedThumbnail = true;
                return image;
            }
        }
    }
    // Called only once no thumbnail will serve, just before the costly decode. The callback may be
    // empty.
    if (beforeImage)
        beforeImage();
    if (const auto orientation = ownOrientation(meta, primary->get())) {
        auto image = decodeUntransformed(primary->get(), *orientation, file.string());
        // A layout libheif does not give as 8-bit planes (a grey image, say) takes its own road.
        if (image || image.error().kind != ImageFileError::Kind::Unsupported)
            return image;
    }
    // The result is already upright, so no orientation is set on it.
    return decodeHandle(primary->get(), file.string());
}

} // namespace pipeline::io::detail
