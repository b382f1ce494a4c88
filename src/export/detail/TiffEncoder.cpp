/*
 * Encodes a rendered photo as an uncompressed 16-bit RGB TIFF in memory, then adds its Exif and
 * IPTC. writeImage runs libtiff over a MemoryFile through the read, write and seek callbacks, with
 * writeTags before writePixels because the scanlines need the layout the tags set. addMetadata
 * then has exiv2 rewrite the finished bytes, so it can only run once libtiff has closed the file.
 * libtiff's failures gather in one error string and exiv2's arrive as exceptions; both leave
 * encodeTiff as an error text.
 */
#include "export/detail/Encoders.h"

#include "pipeline/io/Exiv2Setup.h"

#include <exiv2/exiv2.hpp>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace exporting::detail {

namespace {

// Keeps only the first message, so later errors that follow from it do not hide the cause.
// `userData` is the string writeImage registered; text beyond 511 characters is cut.
int onTiffError(TIFF*, void* userData, const char* module, const char* format, va_list arguments)
{
    char message[512];
    std::vsnprintf(message, sizeof message, format, arguments);
    auto* text = static_cast<std::string*>(userData);
    if (text->empty())
        *text = std::string(module != nullptr ? module : "libtiff") + ": " + message;
    return 1; // handled: nothing reaches stderr
}

// A nonzero result marks the warning as handled, so libtiff's default handler does not print it.
int onTiffWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct Resolution {
    float x = 72;
    float y = 72;
    std::uint16_t unit = RESUNIT_INCH;
};

// Zero or negative terms give `otherwise`, which also rules out a division by zero; 300/1 gives
// 300.
float positiveRatio(const Exiv2::Exifdatum& datum, float otherwise)
{
    const Exiv2::Rational ratio = datum.toRational(0);
    if (ratio.first <= 0 || ratio.second <= 0)
        return otherwise;
    return float(ratio.first) / float(ratio.second);
}

/// The resolution the metadata gives the main image, else 72 dpi. It belongs in the TIFF's own
/// directory, which libtiff writes and exiv2 leaves as it is.
Resolution resolutionOf(const ExportMetadata& metadata)
{
    Resolution resolution;
    if (metadata.exif.empty())
        return resolution;
    try {
        pipeline::io::prepareExiv2();
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, metadata.exif.data(), std::uint32_t(metadata.exif.size()));
        const auto x = exif.findKey(Exiv2::ExifKey("Exif.Image.XResolution"));
        const auto y = exif.findKey(Exiv2::ExifKey("Exif.Image.YResolution"));
        const auto unit = exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
        // The two axes are taken only as a pair, so a block with just one of them leaves both at
        // the default.
        if (x != exif.end() && y != exif.end() && x->count() > 0 && y->count() > 0) {
            resolution.x = positiveRatio(*x, resolution.x);
            resolution.y = positiveRatio(*y, resolution.y);
        }
        // The range check comes before the narrowing to 16 bits, and keeps out units that TIFF
        // does not define.
        if (unit != exif.end() && unit->count() > 0 && unit->toLong(0) >= RESUNIT_NONE && unit->toLong(0) <= RESUNIT_CENTIMETER)
            resolution.unit = std::uint16_t(unit->toLong(0));
    } catch (const std::exception&) {
        // A block exiv2 cannot read has no resolution to give; addMetadata reports it.
    }
    return resolution;
}

bool writeTags(TIFF* tiff, const EncodeInput& input)
{
    const Resolution resolution = resolutionOf(input.metadata);
    const RenderedPhoto& photo = input.photo;
    // The order matters for the last call: TIFFDefaultStripSize works from the width, sample count
    // and bit depth, so these must be set first. The && chain keeps that order and stops at the
    // first tag libtiff refuses.
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(photo.width()))
        && TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(photo.height()))
        && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3) && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16)
        && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB)
        && TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
        && TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE)
        && TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT)
        && TIFFSetField(tiff, TIFFTAG_XRESOLUTION, resolution.x) && TIFFSetField(tiff, TIFFTAG_YRESOLUTION, resolution.y)
        && TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, resolution.unit)
        && TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    if (ok && !input.iccProfile.empty())
        ok = TIFFSetField(tiff, TIFFTAG_ICCPROFILE, std::uint32_t(input.iccProfile.size()), input.iccProfile.data());
    return ok;
}

bool writePixels(TIFF* tiff, const RenderedPhoto& photo)
{
    // One line is reused for the whole image, so the repacking needs no second copy of the photo.
    std::vector<std::uint16_t> line(std::size_t(photo.width()) * 3);
    for (int y = 0; y < photo.height(); ++y) {
        const auto source = photo.row(y);
        for (int x = 0; x < photo.width(); ++x) {
            // The photo has four samples per pixel and the file three, so the fourth is dropped:
            // pixel 2 goes from source samples 8 to 10 to line samples 6 to 8.
            line[3 * std::size_t(x)] = source[4 * std::size_t(x)];
            line[3 * std::size_t(x) + 1] = source[4 * std::size_t(x) + 1];
            line[3 * std::size_t(x) + 2] = source[4 * std::size_t(x) + 2];
        }
        if (TIFFWriteScanline(tiff, line.data(), std::uint32_t(y), 0) < 0)
            return false;
    }
    return true;
}

// A growing file in memory for libtiff's client interface.
struct MemoryFile {
    EncodedFile bytes;
    std::size_t position = 0;
};

// Gives fewer bytes than asked near the end and 0 exactly at it; a position past the end, which
// seekMemory allows, is an error.
tmsize_t readMemory(thandle_t handle, void* data, tmsize_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    if (size < 0 || file->position > file->bytes.size())
        return -1;
    const std::size_t count = std::min(std::size_t(size), file->bytes.size() - file->position);
    std::memcpy(data, file->bytes.data() + file->position, count);
    file->position += count;
    return tmsize_t(count);
}

tmsize_t writeMemory(thandle_t handle, void* data, tmsize_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    if (size < 0)
        return -1;
    try {
        const std::size_t end = file->position + std::size_t(size);
        // Grows the buffer only when the write passes its end. libtiff also seeks back to fill in
        // offsets, and such a write must overwrite in place without cutting off what follows.
        if (end > file->bytes.size())
            file->bytes.resize(end);
    } catch (const std::bad_alloc&) {
        // An exception must not pass through libtiff's C frames, so it becomes an error result
        // here.
        return -1; // libtiff reports the short write
    }
    std::memcpy(file->bytes.data() + file->position, data, std::size_t(size));
    file->position += std::size_t(size);
    return size;
}

toff_t seekMemory(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    const std::int64_t base = whence == SEEK_CUR ? std::int64_t(file->position)
        : whence == SEEK_END                     ? std::int64_t(file->bytes.size())
                                                 : 0;
    // `offset` is unsigned, so a backward seek arrives wrapped round; the signed conversion makes
    // it negative again. Seeking past the end moves only the position, and a later write grows the
    // buffer.
    const std::int64_t target = base + std::int64_t(offset);
    if (target < 0)
        return toff_t(-1);
    file->position = std::size_t(target);
    return toff_t(target);
}

// Nothing to release: writeImage owns the MemoryFile and takes its bytes after the close.
int closeMemory(thandle_t)
{
    return 0;
}

toff_t sizeOfMemory(thandle_t handle)
{
    return toff_t(static_cast<MemoryFile*>(handle)->bytes.size());
}

// Returning 0 says that the file cannot be mapped, so libtiff uses readMemory instead.
int mapNothing(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapNothing(thandle_t, void*, toff_t) {}

std::expected<EncodedFile, std::string> writeImage(const EncodeInput& input)
{
    // `error` and `file` are handed to libtiff by address, so both must outlive the TIFF handle.
    std::string error;
    const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), onTiffError, &error);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), onTiffWarning, nullptr);
    MemoryFile file;
    TIFF* tiff = TIFFClientOpenExt("export.tif", "w", &file, readMemory, writeMemory, seekMemory, closeMemory,
                                   sizeOfMemory, mapNothing, unmapNothing, options.get());
    if (tiff == nullptr)
        return std::unexpected(error.empty() ? std::string("libtiff: cannot open the file") : error);
    const bool written = writeTags(tiff, input) && writePixels(tiff, input.photo) && TIFFFlush(tiff);
    TIFFClose(tiff);
    // TIFFClose returns no status, so a failure while closing shows only in `error`; it is
    // therefore checked after the close even when `written` is true.
    if (!written || !error.empty())
        return std::unexpected(error.empty() ? std::string("libtiff: cannot write") : error);
    return std::move(file.bytes);
}

// exiv2 rewrites the TIFF's directories around the unchanged strips.
std::expected<void, std::string> addMetadata(const EncodeInput& input, EncodedFile& file)
{
    pipeline::io::prepareExiv2();
    try {
        Exiv2::ExifData exif;
        if (!input.metadata.exif.empty())
            Exiv2::ExifParser::decode(exif, input.metadata.exif.data(), std::uint32_t(input.metadata.exif.size()));
        Exiv2::IptcData iptc;
        if (!input.metadata.iptc.empty())
            Exiv2::IptcParser::decode(iptc, input.metadata.iptc.data(), std::uint32_t(input.metadata.iptc.size()));
        // With nothing to add, the file stays exactly as libtiff wrote it.
        if (exif.empty() && iptc.empty())
            return {};
        // exiv2 reads `file` in place until it writes its own copy.
        auto image = Exiv2::ImageFactory::open(file.data(), long(file.size()));
        // Reads the entries libtiff wrote first, so that the loop below merges into them: a datum
        // replaces the entry with the same key and the others stay.
        image->readMetadata();
        for (const Exiv2::Exifdatum& datum : exif)
            image->exifData()[datum.key()] = datum.value();
        image->setIptcData(iptc);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        EncodedFile rewritten(std::size_t(io.size()));
        io.seek(0, Exiv2::BasicIo::beg);
        if (std::size_t(io.read(rewritten.data(), long(rewritten.size()))) != rewritten.size())
            return std::unexpected(std::string("exiv2: the rewritten file could not be read back"));
        // Replaced only after the full read, since the image was opened on this buffer.
        file = std::move(rewritten);
        return {};
    } catch (const std::exception& error) {
        return std::unexpected(std::string("exiv2: ") + error.what());
    }
}

} // namespace

std::expected<EncodedFile, std::string> encodeTiff(const EncodeInput& input)
{
    auto file = writeImage(input);
    if (!file)
        return file;
    // A metadata failure fails the whole export, even though the pixels are already encoded.
    if (auto added = addMetadata(input, *file); !added)
        return std::unexpected(added.error());
    return file;
}

} // namespace exporting::detail
