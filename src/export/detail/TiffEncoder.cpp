#include "export/detail/Encoders.h"

#include "export/detail/MetadataFile.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace exporting::detail {

namespace {

int onTiffError(TIFF*, void* userData, const char* module, const char* format, va_list arguments)
{
    char message[512];
    std::vsnprintf(message, sizeof message, format, arguments);
    auto* text = static_cast<std::string*>(userData);
    if (text->empty())
        *text = std::string(module != nullptr ? module : "libtiff") + ": " + message;
    return 1; // handled: nothing reaches stderr
}

int onTiffWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

bool writeTags(TIFF* tiff, const EncodeInput& input)
{
    const RenderedPhoto& photo = input.photo;
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(photo.width()))
        && TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(photo.height()))
        && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3) && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16)
        && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB)
        && TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
        && TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE)
        && TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT)
        && TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    if (ok && !input.iccProfile.empty())
        ok = TIFFSetField(tiff, TIFFTAG_ICCPROFILE, std::uint32_t(input.iccProfile.size()), input.iccProfile.data());
    return ok;
}

bool writePixels(TIFF* tiff, const RenderedPhoto& photo)
{
    std::vector<std::uint16_t> line(std::size_t(photo.width()) * 3);
    for (int y = 0; y < photo.height(); ++y) {
        const auto source = photo.row(y);
        for (int x = 0; x < photo.width(); ++x) {
            line[3 * std::size_t(x)] = source[4 * std::size_t(x)];
            line[3 * std::size_t(x) + 1] = source[4 * std::size_t(x) + 1];
            line[3 * std::size_t(x) + 2] = source[4 * std::size_t(x) + 2];
        }
        if (TIFFWriteScanline(tiff, line.data(), std::uint32_t(y), 0) < 0)
            return false;
    }
    return true;
}

std::expected<void, std::string> writeImage(const EncodeInput& input, int descriptor)
{
    std::string error;
    const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), onTiffError, &error);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), onTiffWarning, nullptr);
    // libtiff closes the descriptor it is given; it gets its own copy.
    const int own = ::dup(descriptor);
    TIFF* tiff = own >= 0 ? TIFFFdOpenExt(own, "export.tif", "w", options.get()) : nullptr;
    if (tiff == nullptr) {
        if (own >= 0)
            ::close(own);
        return std::unexpected(error.empty() ? std::string("libtiff: cannot open the file") : error);
    }
    const bool written = writeTags(tiff, input) && writePixels(tiff, input.photo) && TIFFFlush(tiff);
    TIFFClose(tiff);
    if (!written || !error.empty())
        return std::unexpected(error.empty() ? std::string("libtiff: cannot write") : error);
    return {};
}

// exiv2 rewrites the TIFF's directories around the unchanged strips.
std::expected<void, std::string> addMetadata(const EncodeInput& input, const std::filesystem::path& path)
{
    prepareExiv2();
    try {
        Exiv2::ExifData exif;
        if (!input.metadata.exif.empty())
            Exiv2::ExifParser::decode(exif, input.metadata.exif.data(), std::uint32_t(input.metadata.exif.size()));
        Exiv2::IptcData iptc;
        if (!input.metadata.iptc.empty())
            Exiv2::IptcParser::decode(iptc, input.metadata.iptc.data(), std::uint32_t(input.metadata.iptc.size()));
        if (exif.empty() && iptc.empty())
            return {};
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path.string());
        image->readMetadata();
        for (const Exiv2::Exifdatum& datum : exif)
            image->exifData()[datum.key()] = datum.value();
        image->setIptcData(iptc);
        image->writeMetadata();
        return {};
    } catch (const std::exception& error) {
        return std::unexpected(std::string("exiv2: ") + error.what());
    }
}

} // namespace

std::expected<void, std::string> encodeTiff(const EncodeInput& input, int descriptor, const std::filesystem::path& path)
{
    if (auto written = writeImage(input, descriptor); !written)
        return written;
    return addMetadata(input, path);
}

} // namespace exporting::detail
