/*
 * Writes and reads back JPEG files that carry a photo's full size as text in their EXIF
 * description. Encoding compresses the bitmap, builds a small EXIF segment around the "WxH" text
 * and splices it in behind the JPEG start marker. Reading goes the other way: it finds the
 * description, turns it into a size and only then decodes the pixels, so a file without a usable
 * size costs no decode. The writer emits little-endian TIFF, while the reader takes both byte
 * orders.
 */
#include "pipeline/thumbnails/ThumbnailFile.h"

#include "pipeline/io/FileBytes.h"
#include "pipeline/io/ImageLimits.h"
#include "pipeline/io/JpegHeader.h"
#include "pipeline/io/JpegScale.h"

#include <turbojpeg.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

namespace pipeline {
namespace {

constexpr int kJpegQuality = 80;
constexpr std::uint16_t kImageDescriptionTag = 270;
constexpr std::uint16_t kAsciiType = 2;

struct TjHandleDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjHandleDeleter>;

void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An APP1 "Exif" segment: a little-endian TIFF header, IFD0 with the one description entry,
// no next IFD, then the text itself.
std::vector<std::uint8_t> exifSegment(const std::string& description)
{
    std::vector<std::uint8_t> tiff = {'I', 'I', 42, 0};
    appendLittleEndian(tiff, 8, 4);                            // IFD0 right after the header
    appendLittleEndian(tiff, 1, 2);                            // one entry
    appendLittleEndian(tiff, kImageDescriptionTag, 2);
    appendLittleEndian(tiff, kAsciiType, 2);
    std::vector<std::uint8_t> text(description.begin(), description.end());
    text.push_back(0);
    // The count includes the terminating zero: "640x480" is 7 characters and is written as 8.
    appendLittleEndian(tiff, static_cast<std::uint32_t>(text.size()), 4);
    // Up to four bytes sit in the entry itself, as TIFF readers expect; longer text follows the IFD.
    const bool inlineText = text.size() <= 4;
    if (inlineText) {
        text.resize(4, 0);
        tiff.insert(tiff.end(), text.begin(), text.end());
    } else {
        // Offsets count from the start of the TIFF header: 8 for the header, 2 for the entry
        // count, 12 for the entry and 4 for the next-IFD offset put the text at 26.
        appendLittleEndian(tiff, 8 + 2 + 12 + 4, 4);
    }
    appendLittleEndian(tiff, 0, 4); // no next IFD
    if (!inlineText)
        tiff.insert(tiff.end(), text.begin(), text.end());

    // The length counts its own 2 bytes and the 6 of the "Exif" identifier, but not the FF E1
    // marker. For "6000x4000" the TIFF part is 26 + 10 = 36 bytes, so 44 is written, high byte
    // first.
    const auto length = static_cast<std::uint32_t>(2 + 6 + tiff.size());
    std::vector<std::uint8_t> segment = {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                                         static_cast<std::uint8_t>(length), 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    return segment;
}

std::string sizeDescription(const io::PixelSize& size)
{
    // A side that is not finite is written as 0, which parseSizeDescription refuses, so such a
    // file reads back as a miss.
    const auto whole = [](double value) {
        return std::isfinite(value) ? std::to_string(static_cast<long long>(std::trunc(value))) : std::string("0");
    };
    return whole(size.width) + "x" + whole(size.height);
}

std::optional<double> readWholeNumber(std::string_view piece)
{
    double value = 0;
    // from_chars ignores the locale and also reads "inf" and "nan", which is why the caller still
    // tests for finite values.
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size())
        return std::nullopt;
    return value;
}

std::uint32_t readTiffValue(std::span<const std::uint8_t> bytes, std::size_t at, int size, bool littleEndian)
{
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        // The caller must have checked that all the bytes are in range. Big-endian 01 0E: the
        // first round takes 0E as the low byte, the second adds 01 shifted by 8, giving 270.
        const std::uint32_t byte = bytes[at + static_cast<std::size_t>(littleEndian ? i : size - 1 - i)];
        value |= byte << (8 * i);
    }
    return value;
}

} // namespace

std::optional<std::vector<std::uint8_t>> encodeThumbnailJpeg(const QImage& image, const io::PixelSize& pixelSize)
{
    if (image.isNull())
        return std::nullopt;
    const QImage rgb = image.convertToFormat(QImage::Format_RGBX8888);
    TjHandle compressor(tjInitCompress());
    if (!compressor)
        return std::nullopt;
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    const int rc = tjCompress2(compressor.get(), rgb.constBits(), rgb.width(), static_cast<int>(rgb.bytesPerLine()),
                               rgb.height(), TJPF_RGBX, &jpeg, &jpegSize, TJSAMP_420, kJpegQuality, TJFLAG_ACCURATEDCT);
    // Takes over the buffer before the result is tested, so the early return frees it too.
    std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(jpeg, tjFree);
    if (rc != 0 || jpegSize < 2)
        return std::nullopt;
    const std::vector<std::uint8_t> segment = exifSegment(sizeDescription(pixelSize));
    std::vector<std::uint8_t> bytes;
    bytes.reserve(jpegSize + segment.size());
    bytes.insert(bytes.end(), jpeg, jpeg + 2); // SOI: the EXIF segment must come right after it
    bytes.insert(bytes.end(), segment.begin(), segment.end());
    bytes.insert(bytes.end(), jpeg + 2, jpeg + jpegSize);
    return bytes;
}

std::optional<io::PixelSize> parseSizeDescription(std::string_view description)
{
    std::vector<double> numbers;
    std::size_t start = 0;
    while (start <= description.size()) {
        // Without the cap, a missing "x" would give npos, and npos + 1 would wrap to 0 and restart
        // the loop for ever. "6000x4000" yields pieces at 0 and 5, then start becomes 10 and the
        // loop ends.
        const std::size_t end = std::min(description.find('x', start), description.size());
        const std::string_view piece = description.substr(start, end - start);
        if (!piece.empty())
            if (const auto number = readWholeNumber(piece))
                numbers.push_back(*number);
        start = end + 1;
    }
    // "x6000xx4000" still makes a size, as its empty pieces are dropped; "6000x4000x2" has three
    // numbers and does not.
    if (numbers.size() != 2)
        return std::nullopt;
    const auto usable = [](double value) { return std::isfinite(value) && value > 0; };
    if (!usable(numbers[0]) || !usable(numbers[1]))
        return std::nullopt;
    return io::PixelSize{numbers[0], numbers[1]};
}

std::optional<std::string> readImageDescription(std::span<const std::uint8_t> exif)
{
    if (exif.size() < 8)
        return std::nullopt;
    // The block must begin at the TIFF header itself, with no "Exif" identifier in front.
    const bool little = exif[0] == 'I' && exif[1] == 'I';
    if (!little && !(exif[0] == 'M' && exif[1] == 'M'))
        return std::nullopt;
    const std::size_t ifd = readTiffValue(exif, 4, 4, little);
    if (ifd + 2 > exif.size())
        return std::nullopt;
    const std::size_t entries = readTiffValue(exif, ifd, 2, little);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        // Tested per entry, so an entry count larger than the block ends here instead of reading
        // past it.
        if (entry + 12 > exif.size())
            return std::nullopt;
        if (readTiffValue(exif, entry, 2, little) != kImageDescriptionTag)
            continue;
        if (readTiffValue(exif, entry + 2, 2, little) != kAsciiType)
            return std::nullopt;
        const std::size_t count = readTiffValue(exif, entry + 4, 4, little);
        const std::size_t at = count <= 4 ? entry + 8 : readTiffValue(exif, entry + 8, 4, little);
        // The first test keeps the subtraction from wrapping; adding count to at instead could
        // overflow where size_t has 32 bits.
        if (at > exif.size() || count > exif.size() - at)
            return std::nullopt;
        std::string text(reinterpret_cast<const char*>(exif.data() + at), count);
        text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
        return text;
    }
    return std::nullopt;
}

QImage decodeJpegReduced(std::span<const std::uint8_t> bytes, int largestSize)
{
    TjHandle decompressor(tjInitDecompress());
    if (!decompressor || bytes.empty() || largestSize < 1)
        return {};
    const auto* data = bytes.data();
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(decompressor.get(), data, size, &width, &height, &subsampling, &colourspace) != 0)
        return {};
    if (!io::checkImageSize(width, height, "thumbnail"))
        return {};
    // A stored 640 x 427 file asked for at 192 decodes at 3/8 to 240 x 161, since 2/8 would reach
    // only 160; the smooth scaling below then brings it to 192.
    const tjscalingfactor scale = io::smallestJpegScaleReaching(width, height, largestSize);
    QImage image(TJSCALED(width, scale), TJSCALED(height, scale), QImage::Format_RGBX8888);
    if (image.isNull())
        return {};
    // A decoder warning, as for damaged data, also returns non-zero but leaves a bitmap worth
    // showing; only a fatal error discards it.
    if (tjDecompress2(decompressor.get(), data, size, image.bits(), image.width(),
                      static_cast<int>(image.bytesPerLine()), image.height(), TJPF_RGBX, 0) != 0
        && tjGetErrorCode(decompressor.get()) == TJERR_FATAL)
        return {};
    if (std::max(image.width(), image.height()) <= largestSize)
        return image;
    return image.scaled(largestSize, largestSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

std::optional<Thumb> loadDescribedThumbnail(const std::filesystem::path& file, int largestSize)
{
    const auto bytes = io::readWholeFile(file);
    if (!bytes)
        return std::nullopt;
    const io::JpegHeader header = io::readJpegHeader(*bytes);
    const auto description = readImageDescription(header.exif);
    if (!description)
        return std::nullopt;
    const auto pixelSize = parseSizeDescription(*description);
    if (!pixelSize)
        return std::nullopt;
    QImage image = decodeJpegReduced(*bytes, largestSize);
    if (image.isNull())
        return std::nullopt;
    return Thumb{std::move(image), *pixelSize};
}

} // namespace pipeline
