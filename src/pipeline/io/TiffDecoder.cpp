#include "pipeline/io/ImageLimits.h"
#include "pipeline/io/RegularFile.h"
#include "pipeline/io/detail/FormatDecoders.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace pipeline::io::detail {
namespace {

// libtiff's own allocations per call (strip buffers, tag arrays); ours are checked separately.
constexpr tmsize_t kMaxLibraryAllocation = tmsize_t(512) << 20;
// Tiles may overhang the image: writers use one tile size for every image, so a small image can
// sit in a single larger tile. Up to this side a tile is plausible whatever the image's size
// (our choice); beyond it, a tile side may reach the image's side rounded up to whole 16-pixel
// steps, as tile sides are multiples of 16.
constexpr std::uint32_t kMaxOverhangingTileSide = 1024;

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Per-handle handlers: libtiff's default ones print to stderr; ours keep the first error's text
// for the ImageFileError and drop warnings (unknown tags are common in camera files).
int onTiffError(TIFF*, void* userData, const char* module, const char* format, va_list arguments)
{
    auto* message = static_cast<std::string*>(userData);
    if (!message->empty())
        return 1;
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    *message = std::string(module ? module : "libtiff") + ": " + text;
    return 1;
}

int onTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

ImageFileError tiffError(const std::string& what, const std::string& message)
{
    return {ImageFileError::Kind::Corrupt, what + ": " + (message.empty() ? "unreadable TIFF" : message)};
}

// Opened with memory mapping off ("m"): a mapped file on a drive that goes away would fault.
// Only regular files: libtiff's own open would wait forever on a pipe.
std::expected<TiffPtr, ImageFileError> openTiff(const std::filesystem::path& file, std::string& lastError)
{
    auto fd = openRegularFile(file);
    if (!fd)
        return std::unexpected(fd.error());
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, onTiffError, &lastError);
    TIFFOpenOptionsSetWarningHandlerExtR(options, onTiffWarning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibraryAllocation);
    TiffPtr tiff(TIFFFdOpenExt(fd->get(), file.c_str(), "rm", options));
    TIFFOpenOptionsFree(options);
    if (!tiff)
        return std::unexpected(tiffError(file.string(), lastError));
    fd->release(); // TIFFClose closes it now
    return tiff;
}

struct TiffLayout {
    std::uint32_t width = 0, height = 0;
    std::uint16_t samplesPerPixel = 1, bitsPerSample = 1, sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
    std::uint16_t extraCount = 0;
    const std::uint16_t* extraTypes = nullptr;
};

TiffLayout readLayout(TIFF* tiff)
{
    TiffLayout layout;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &layout.sampleFormat);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout.planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &layout.orientation);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &layout.extraCount, &layout.extraTypes);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric);
    return layout;
}

std::uint64_t largestTileSide(std::uint32_t imageSide)
{
    const std::uint64_t wholeSteps = (std::uint64_t(imageSide) + 15) / 16 * 16;
    return std::max<std::uint64_t>(wholeSteps, kMaxOverhangingTileSide);
}

// A tile's buffer is allocated before a byte of it is read, so its size comes from the header
// alone: a tile far larger than the image would have a tiny file ask for gigabytes.
std::expected<void, ImageFileError> checkTileSize(TIFF* tiff, const TiffLayout& layout, const std::string& what)
{
    if (!TIFFIsTiled(tiff))
        return {}; // libtiff bounds strips by the image's height itself
    std::uint32_t tileWidth = 0;
    std::uint32_t tileLength = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength);
    if (tileWidth == 0 || tileLength == 0 || tileWidth > largestTileSide(layout.width)
        || tileLength > largestTileSide(layout.height))
        return std::unexpected(ImageFileError{ImageFileError::Kind::Corrupt,
            what + ": tile " + std::to_string(tileWidth) + "x" + std::to_string(tileLength)
                + " does not fit an image of " + std::to_string(layout.width) + "x" + std::to_string(layout.height)});
    return {};
}

// The sample type we read directly, or nothing when libtiff's 8-bit RGBA reader must do it.
std::optional<SampleType> directSampleType(const TiffLayout& layout)
{
    const bool colourModel = layout.photometric == PHOTOMETRIC_MINISBLACK || layout.photometric == PHOTOMETRIC_RGB;
    const int colourChannels = layout.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    if (!colourModel || layout.samplesPerPixel < colourChannels)
        return std::nullopt;
    if (layout.sampleFormat == SAMPLEFORMAT_UINT && layout.bitsPerSample == 8)
        return SampleType::UInt8;
    if (layout.sampleFormat == SAMPLEFORMAT_UINT && layout.bitsPerSample == 16)
        return SampleType::UInt16;
    if (layout.sampleFormat == SAMPLEFORMAT_IEEEFP && layout.bitsPerSample == 16)
        return SampleType::Float16;
    if (layout.sampleFormat == SAMPLEFORMAT_IEEEFP && layout.bitsPerSample == 32)
        return SampleType::Float32;
    return std::nullopt;
}

// Brings associated (premultiplied) alpha back to straight alpha, which the converter expects.
template <typename Sample>
void unassociateAlpha(StoredImage& image, std::uint8_t* pixels, float fullScale)
{
    for (int y = 0; y < image.height; ++y) {
        auto* samples = reinterpret_cast<Sample*>(pixels + static_cast<std::size_t>(y) * image.rowBytes);
        for (int x = 0; x < image.width; ++x, samples += image.samplesPerPixel) {
            const float alpha = static_cast<float>(samples[image.alphaIndex]);
            if (alpha <= 0)
                continue;
            for (int c = 0; c < image.colorChannels; ++c)
                samples[c] = static_cast<Sample>(std::min(fullScale, static_cast<float>(samples[c]) * fullScale / alpha));
        }
    }
}

void unassociate(StoredImage& image, std::uint8_t* pixels)
{
    switch (image.sampleType) {
    case SampleType::UInt8: unassociateAlpha<std::uint8_t>(image, pixels, 255.0f); break;
    case SampleType::UInt16: unassociateAlpha<std::uint16_t>(image, pixels, 65535.0f); break;
    case SampleType::Float16: unassociateAlpha<_Float16>(image, pixels, 1.0f); break;
    case SampleType::Float32: unassociateAlpha<float>(image, pixels, 1.0f); break;
    }
}

// Copies one decoded strip or tile (bw × bh samples of one plane, or of all planes when
// contiguous) into the interleaved image.
void copyBlock(const std::uint8_t* block, std::uint32_t bx, std::uint32_t by, std::uint32_t bw, std::uint32_t bh,
               int plane, bool separate, StoredImage& image, std::uint8_t* pixels)
{
    const std::size_t sampleBytes = bytesPerSample(image.sampleType);
    const std::size_t blockPixelBytes = separate ? sampleBytes : sampleBytes * image.samplesPerPixel;
    const std::uint32_t columns = std::min<std::uint32_t>(bw, image.width - bx);
    const std::uint32_t rows = std::min<std::uint32_t>(bh, image.height - by);
    for (std::uint32_t row = 0; row < rows; ++row) {
        const std::uint8_t* from = block + static_cast<std::size_t>(row) * bw * blockPixelBytes;
        std::uint8_t* to = pixels + (by + row) * image.rowBytes + bx * sampleBytes * image.samplesPerPixel;
        if (!separate) {
            std::memcpy(to, from, columns * blockPixelBytes);
            continue;
        }
        for (std::uint32_t x = 0; x < columns; ++x)
            std::memcpy(to + (x * image.samplesPerPixel + plane) * sampleBytes, from + x * sampleBytes, sampleBytes);
    }
}

// Reads strips as blocks the width of the image, tiles as they are.
bool readBlocks(TIFF* tiff, const TiffLayout& layout, StoredImage& image, std::uint8_t* pixels)
{
    const bool tiled = TIFFIsTiled(tiff);
    const bool separate = layout.planar == PLANARCONFIG_SEPARATE;
    std::uint32_t bw = layout.width;
    std::uint32_t bh = 0;
    if (tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &bw);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &bh);
    } else {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &bh);
        bh = std::min(bh, layout.height);
    }
    const tmsize_t blockBytes = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    const std::size_t needed = std::size_t(bw) * bh * bytesPerSample(image.sampleType) * (separate ? 1 : image.samplesPerPixel);
    if (bw == 0 || bh == 0 || blockBytes <= 0 || static_cast<std::size_t>(blockBytes) < needed)
        return false;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(blockBytes));
    const int planes = separate ? layout.samplesPerPixel : 1;
    for (int plane = 0; plane < planes; ++plane) {
        for (std::uint32_t by = 0; by < layout.height; by += bh) {
            for (std::uint32_t bx = 0; bx < layout.width; bx += bw) {
                const tmsize_t got = tiled
                    ? TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, bx, by, 0, plane), block.data(), blockBytes)
                    : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, by, plane), block.data(), blockBytes);
                if (got < 0)
                    return false;
                copyBlock(block.data(), bx, by, bw, bh, plane, separate, image, pixels);
            }
        }
    }
    return true;
}

std::expected<StoredImage, ImageFileError> decodeDirect(TIFF* tiff, const TiffLayout& layout, SampleType type,
                                                        const std::string& what, const std::string& lastError)
{
    StoredImage image;
    image.width = static_cast<int>(layout.width);
    image.height = static_cast<int>(layout.height);
    image.sampleType = type;
    image.samplesPerPixel = layout.samplesPerPixel;
    image.colorChannels = layout.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    const bool hasAlpha = layout.extraCount > 0 && layout.samplesPerPixel > image.colorChannels
        && (layout.extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || layout.extraTypes[0] == EXTRASAMPLE_UNASSALPHA);
    image.alphaIndex = hasAlpha ? image.colorChannels : -1;
    if (type == SampleType::Float16 || type == SampleType::Float32)
        image.encoding.transfer = ColorEncoding::Transfer::Linear; // float images hold linear light
    std::uint8_t* pixels = allocatePixels(image);
    if (!readBlocks(tiff, layout, image, pixels))
        return std::unexpected(tiffError(what, lastError));
    if (hasAlpha && layout.extraTypes[0] == EXTRASAMPLE_ASSOCALPHA)
        unassociate(image, pixels);
    return image;
}

// Palette, YCbCr, CMYK, bilevel and odd bit depths: libtiff's reader turns them into 8-bit RGBA
// (alpha associated). Asking for the file's own orientation keeps the stored row order.
std::expected<StoredImage, ImageFileError> decodeThroughRgba(TIFF* tiff, const TiffLayout& layout,
                                                             const std::string& what, const std::string& lastError)
{
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tiff, message))
        return std::unexpected(ImageFileError{ImageFileError::Kind::Unsupported, what + ": " + message});
    StoredImage image;
    image.width = static_cast<int>(layout.width);
    image.height = static_cast<int>(layout.height);
    image.samplesPerPixel = 4;
    image.alphaIndex = 3;
    std::uint8_t* pixels = allocatePixels(image);
    if (!TIFFReadRGBAImageOriented(tiff, layout.width, layout.height, reinterpret_cast<std::uint32_t*>(pixels),
                                   layout.orientation, 1 /* stop on error */))
        return std::unexpected(tiffError(what, lastError));
    unassociate(image, pixels);
    return image;
}

std::vector<std::uint8_t> iccProfileOf(TIFF* tiff)
{
    std::uint32_t length = 0;
    void* profile = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &length, &profile) || !profile)
        return {};
    const auto* bytes = static_cast<const std::uint8_t*>(profile);
    return {bytes, bytes + length};
}

// The second image (IFD1) of the file, when it is a reduced copy of the first whose long edge
// reaches minimumLongEdge and whose shape is the first's; nothing otherwise, and when it cannot
// be decoded. A second image counts as a copy when it says it is a reduced one, or when it is
// smaller on both sides: a second page of the same size is a picture of its own. It carries no
// orientation of its own: the main image's applies, as for JPEG EXIF thumbnails.
std::optional<StoredImage> decodePreview(TIFF* tiff, const TiffLayout& main, int minimumLongEdge,
                                         const std::string& what)
{
    if (!TIFFReadDirectory(tiff))
        return std::nullopt;
    const TiffLayout layout = readLayout(tiff);
    std::uint32_t subfileType = 0;
    TIFFGetField(tiff, TIFFTAG_SUBFILETYPE, &subfileType);
    const bool reduced = (subfileType & FILETYPE_REDUCEDIMAGE) != 0
        || (layout.width < main.width && layout.height < main.height);
    const int width = static_cast<int>(std::min<std::uint32_t>(layout.width, INT32_MAX));
    const int height = static_cast<int>(std::min<std::uint32_t>(layout.height, INT32_MAX));
    if (!reduced || std::max(width, height) < minimumLongEdge
        || !thumbnailMatchesAspect(width, height, static_cast<int>(main.width), static_cast<int>(main.height))
        || !checkImageSize(layout.width, layout.height, what) || !checkTileSize(tiff, layout, what))
        return std::nullopt;
    std::string lastError;
    const std::optional<SampleType> direct = directSampleType(layout);
    auto image = direct ? decodeDirect(tiff, layout, *direct, what, lastError)
                        : decodeThroughRgba(tiff, layout, what, lastError);
    if (!image)
        return std::nullopt;
    image->iccProfile = iccProfileOf(tiff);
    return std::move(*image);
}

} // namespace

std::expected<ImageProbe, ImageFileError> probeTiff(const std::filesystem::path& file)
{
    std::string lastError;
    const auto tiff = openTiff(file, lastError);
    if (!tiff)
        return std::unexpected(tiff.error());
    const TiffLayout layout = readLayout(tiff->get());
    if (layout.width == 0 || layout.height == 0 || layout.width > INT32_MAX || layout.height > INT32_MAX)
        return std::unexpected(tiffError(file.string(), "TIFF without a usable image size"));
    return ImageProbe{ImageFormat::Tiff, static_cast<int>(layout.width), static_cast<int>(layout.height),
                      sanitizedOrientation(layout.orientation), layout.bitsPerSample};
}

std::expected<StoredImage, ImageFileError> decodeTiff(const std::filesystem::path& file)
{
    bool usedPreview = false;
    int fullWidth = 0;
    int fullHeight = 0;
    return decodeTiff(file, 0, usedPreview, fullWidth, fullHeight);
}

std::expected<StoredImage, ImageFileError> decodeTiff(const std::filesystem::path& file, int previewMinimumLongEdge,
                                                      bool& usedPreview, int& fullWidth, int& fullHeight,
                                                      const std::function<void()>& beforeImage)
{
    usedPreview = false;
    const std::string what = file.string();
    std::string lastError;
    const auto opened = openTiff(file, lastError);
    if (!opened)
        return std::unexpected(opened.error());
    TIFF* const tiff = opened->get();
    TiffLayout layout = readLayout(tiff);
    if (auto fits = checkImageSize(layout.width, layout.height, what); !fits)
        return std::unexpected(fits.error());
    const int orientation = sanitizedOrientation(layout.orientation);
    const bool swaps = orientationSwapsAxes(orientation);
    fullWidth = static_cast<int>(swaps ? layout.height : layout.width);
    fullHeight = static_cast<int>(swaps ? layout.width : layout.height);
    std::vector<std::uint8_t> iccProfile = iccProfileOf(tiff);

    if (previewMinimumLongEdge > 0) {
        if (auto preview = decodePreview(tiff, layout, previewMinimumLongEdge, what)) {
            usedPreview = true;
            preview->orientation = orientation;
            if (preview->iccProfile.empty())
                preview->iccProfile = std::move(iccProfile); // the main image's colour
            return std::move(*preview);
        }
        if (!TIFFSetDirectory(tiff, 0))
            return std::unexpected(tiffError(what, lastError));
        lastError.clear(); // the preview's failure is not the image's
        layout = readLayout(tiff); // the tag arrays it points into were read anew
    }
    if (auto fits = checkTileSize(tiff, layout, what); !fits)
        return std::unexpected(fits.error());

    if (beforeImage)
        beforeImage();
    const std::optional<SampleType> direct = directSampleType(layout);
    auto image = direct ? decodeDirect(tiff, layout, *direct, what, lastError)
                        : decodeThroughRgba(tiff, layout, what, lastError);
    if (!image)
        return image;
    image->orientation = orientation;
    image->iccProfile = std::move(iccProfile);
    return image;
}

} // namespace pipeline::io::detail
