#include "pipeline/io/ExifReader.h"
#include "pipeline/io/ImageLimits.h"
#include "pipeline/io/RegularFile.h"
#include "pipeline/io/detail/FormatDecoders.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace pipeline::io::detail {
namespace {

// eXIf chunks larger than this are not metadata we want (our choice).
constexpr std::uint32_t kMaxExifChunkBytes = 1 << 20;
// The largest chunk other than image data libpng may allocate, and how many text and unknown
// chunks it keeps (our choices: ICC profiles and EXIF stay far below; a photo has a handful).
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t(16) << 20;
constexpr png_uint_32 kMaxCachedChunks = 256;

// libpng reports errors by calling our handler, which must not return: it records the message
// and jumps back to readPng. Plain data only, so the jump skips no destructor.
struct PngFailure {
    std::jmp_buf jump;
    char message[256];
    bool exceededLimits; // libpng says so only in a warning before its "Invalid IHDR data" error
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    std::longjmp(failure->jump, 1);
}

// libpng reports a chunk beyond the allocation limit as a benign error, a warning by default,
// and then allocates and clears the chunk's whole claimed length anyway. That one is an error
// here. Other benign errors stay warnings: turning them all into errors would refuse common
// files whose only fault is a slightly wrong ICC profile or a misplaced ancillary chunk.
bool isChunkLimitWarning(png_const_charp message)
{
    return std::strstr(message, "chunk data is too large") != nullptr;
}

void onPngWarning(png_structp png, png_const_charp message)
{
    if (isChunkLimitWarning(message))
        onPngError(png, message); // same jump as any libpng error, from the same call
    if (std::strstr(message, "exceeds user limit"))
        static_cast<PngFailure*>(png_get_error_ptr(png))->exceededLimits = true;
}

class PngReader {
public:
    PngReader()
    {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &m_failure, onPngError, onPngWarning);
        if (m_png)
            m_info = png_create_info_struct(m_png);
    }
    ~PngReader() { png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    bool isValid() const { return m_png && m_info; }
    const char* message() const { return m_failure.message; }
    bool exceededLimits() const { return m_failure.exceededLimits; }

    /// Reads the header, sets up the transforms and describes `image`; false on a libpng error.
    bool readHeader(std::FILE* file, StoredImage& image);
    /// Decodes every row into `image`'s buffer (allocated by the caller); false on a libpng error.
    bool readRows(std::vector<png_bytep>& rows);

private:
    void describe(StoredImage& image);

    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    PngFailure m_failure{};
};

bool PngReader::readHeader(std::FILE* file, StoredImage& image)
{
    if (setjmp(m_failure.jump))
        return false;
    png_init_io(m_png, file);
    // libpng refuses larger images itself, before it allocates anything for them.
    png_set_user_limits(m_png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(m_png, kMaxChunkBytes);
    png_set_chunk_cache_max(m_png, kMaxCachedChunks);
    png_read_info(m_png, m_info);
    png_set_expand(m_png); // palette → RGB, low bit depths → 8, transparency chunk → alpha
    if (png_get_bit_depth(m_png, m_info) == 16)
        png_set_swap(m_png); // PNG stores 16-bit samples big-endian
    png_set_interlace_handling(m_png);
    png_read_update_info(m_png, m_info);
    describe(image);
    return true;
}

void PngReader::describe(StoredImage& image)
{
    image.width = static_cast<int>(png_get_image_width(m_png, m_info));
    image.height = static_cast<int>(png_get_image_height(m_png, m_info));
    image.sampleType = png_get_bit_depth(m_png, m_info) == 16 ? SampleType::UInt16 : SampleType::UInt8;
    image.samplesPerPixel = png_get_channels(m_png, m_info);
    const png_byte colourType = png_get_color_type(m_png, m_info);
    image.colorChannels = (colourType & PNG_COLOR_MASK_COLOR) ? 3 : 1;
    image.alphaIndex = (colourType & PNG_COLOR_MASK_ALPHA) ? image.colorChannels : -1;

    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    int srgbIntent = 0;
    double gamma = 0;
    if (png_get_iCCP(m_png, m_info, &name, &compression, &profile, &profileLength) && profile)
        image.iccProfile.assign(profile, profile + profileLength);
    else if (!png_get_sRGB(m_png, m_info, &srgbIntent) && png_get_gAMA(m_png, m_info, &gamma) && gamma > 0
             && std::abs(gamma - 0.45455) > 0.01) {
        // A file gamma other than sRGB's: samples are linear light to the power 1/gamma.
        image.encoding.transfer = ColorEncoding::Transfer::Gamma;
        image.encoding.decodingGamma = 1.0 / gamma;
    }

    // Only an eXIf chunk before the image data counts, so that the header probe and the decoder
    // agree on the orientation.
    png_uint_32 exifLength = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(m_png, m_info, &exifLength, &exif) && exif)
        image.orientation = sanitizedOrientation(readExif({exif, exifLength}).orientation.value_or(1));
}

bool PngReader::readRows(std::vector<png_bytep>& rows)
{
    if (setjmp(m_failure.jump))
        return false;
    png_read_image(m_png, rows.data());
    return true;
}

std::uint32_t bigEndian32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

// Whether `data` is the body of a chunk of `type` whose stored CRC is `storedCrc`.
bool chunkCrcMatches(const std::uint8_t* type, const std::vector<std::uint8_t>& data, std::uint32_t storedCrc)
{
    uLong crc = crc32(0L, type, 4);
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    return crc == storedCrc;
}

// Reads the eXIf chunk that precedes the image data, if any, for its orientation. libpng drops an
// ancillary chunk whose CRC is wrong, so such a chunk gives no orientation here either: the probe
// and the decoder must agree on the photo's upright size.
int orientationBeforeImageData(std::FILE* file)
{
    std::uint8_t chunk[8];
    while (std::fread(chunk, 1, 8, file) == 8) {
        const std::uint32_t length = bigEndian32(chunk);
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0 || std::memcmp(chunk + 4, "IEND", 4) == 0)
            break;
        if (std::memcmp(chunk + 4, "eXIf", 4) == 0 && length <= kMaxExifChunkBytes) {
            std::vector<std::uint8_t> exif(length);
            std::uint8_t crc[4];
            if (std::fread(exif.data(), 1, length, file) != length || std::fread(crc, 1, 4, file) != 4)
                break;
            if (!chunkCrcMatches(chunk + 4, exif, bigEndian32(crc)))
                return 1;
            return sanitizedOrientation(readExif(exif).orientation.value_or(1));
        }
        if (std::fseek(file, static_cast<long>(length) + 4, SEEK_CUR) != 0) // data and CRC
            break;
    }
    return 1;
}

} // namespace

std::expected<ImageProbe, ImageFileError> probePng(const std::filesystem::path& file)
{
    const auto stream = openRegularStream(file);
    if (!stream)
        return std::unexpected(stream.error());
    // Signature, then the IHDR chunk: length, type, width, height, bit depth.
    std::uint8_t head[25];
    if (std::fread(head, 1, sizeof head, stream->get()) != sizeof head || std::memcmp(head + 12, "IHDR", 4) != 0)
        return std::unexpected(ImageFileError{ImageFileError::Kind::Corrupt, file.string() + ": PNG header incomplete"});
    const auto width = static_cast<int>(std::min<std::uint32_t>(bigEndian32(head + 16), INT32_MAX));
    const auto height = static_cast<int>(std::min<std::uint32_t>(bigEndian32(head + 20), INT32_MAX));
    if (width <= 0 || height <= 0)
        return std::unexpected(ImageFileError{ImageFileError::Kind::Corrupt, file.string() + ": PNG size is zero"});
    std::fseek(stream->get(), 8 + 8 + bigEndian32(head + 8) + 4, SEEK_SET);
    return ImageProbe{ImageFormat::Png, width, height, orientationBeforeImageData(stream->get()), head[24]};
}

std::expected<StoredImage, ImageFileError> decodePng(const std::filesystem::path& file)
{
    const std::string what = file.string();
    const auto stream = openRegularStream(file);
    if (!stream)
        return std::unexpected(stream.error());
    PngReader reader;
    if (!reader.isValid())
        return std::unexpected(ImageFileError{ImageFileError::Kind::Corrupt, what + ": libpng cannot start"});
    StoredImage image;
    if (!reader.readHeader(stream->get(), image)) {
        const bool tooLarge = reader.exceededLimits();
        return std::unexpected(ImageFileError{tooLarge ? ImageFileError::Kind::TooLarge : ImageFileError::Kind::Corrupt,
                                              what + ": " + reader.message()});
    }
    if (auto fits = checkImageSize(image.width, image.height, what); !fits)
        return std::unexpected(fits.error());
    std::uint8_t* pixels = allocatePixels(image);
    std::vector<png_bytep> rows(image.height);
    for (int y = 0; y < image.height; ++y)
        rows[y] = pixels + static_cast<std::size_t>(y) * image.rowBytes;
    if (!reader.readRows(rows))
        return std::unexpected(ImageFileError{ImageFileError::Kind::Corrupt, what + ": " + reader.message()});
    return image;
}

} // namespace pipeline::io::detail
