#include "pipeline/io/ImageProbe.h"

#include "core/Photo.h"
#include "pipeline/io/FileBytes.h"
#include "pipeline/io/detail/FormatDecoders.h"

#include <exception>

namespace pipeline::io {

namespace {

bool haveSameStoredSize(const ImageProbe& a, const ImageProbe& b)
{
    return a.storedWidth == b.storedWidth && a.storedHeight == b.storedHeight;
}

// Most RAW formats are TIFF-shaped, and their first directory usually holds a small preview, so
// their size is the RAW decoder's: always for a DNG, and for another mosaic LibRaw reads when its
// size is not the first image's. A TIFF whose first image is the very mosaic LibRaw would read
// (16-bit sensor dumps, thermal images) stays a TIFF: the bitmap decoder shows it as it is.
// Only a file named as a RAW is developed as one; any other (a DNG renamed .tif) goes to the
// bitmap decoder, so the probe must measure what that decoder shows: the first directory.
std::expected<ImageProbe, ImageFileError> probeTiffShaped(const std::filesystem::path& file)
{
    if (!core::isRawFileName(file))
        return detail::probeTiff(file);
    const auto raw = detail::probeRaw(file, detail::RawProbeKinds::mosaicOrDng);
    if (raw && raw->isDng)
        return raw->probe;
    auto tiff = detail::probeTiff(file);
    if (raw && (!tiff || !haveSameStoredSize(*tiff, raw->probe)))
        return raw->probe;
    return tiff;
}

std::expected<ImageProbe, ImageFileError> probe(const std::filesystem::path& file)
{
    const auto leading = readFilePrefix(file, kFormatSniffBytes);
    if (!leading)
        return std::unexpected(leading.error());
    switch (sniffImageFormat(*leading)) {
    case ImageFormat::Jpeg: return detail::probeJpeg(file);
    case ImageFormat::Png: return detail::probePng(file);
    case ImageFormat::Tiff: return probeTiffShaped(file);
    case ImageFormat::Heif: return detail::probeHeif(file);
    case ImageFormat::Raw:
    case ImageFormat::Unknown: break;
    }
    if (auto raw = detail::probeRaw(file, detail::RawProbeKinds::any))
        return raw->probe;
    return std::unexpected(ImageFileError{ImageFileError::Kind::Unsupported,
                                          file.string() + ": not a JPEG, PNG, TIFF, HEIF or RAW file"});
}

} // namespace

std::expected<ImageProbe, ImageFileError> probeImageFile(const std::filesystem::path& file)
{
    try {
        return probe(file);
    } catch (const std::exception& error) { // nothing a library throws may escape a file
        return std::unexpected(ImageFileError{ImageFileError::Kind::Corrupt, file.string() + ": " + error.what()});
    }
}

PixelSize sourcePixelSize(const ImageProbe& probe)
{
    return {static_cast<double>(probe.width()), static_cast<double>(probe.height())};
}

std::optional<PixelSize> filePixelSize(const std::filesystem::path& file)
{
    const auto probe = probeImageFile(file);
    if (!probe)
        return std::nullopt;
    return sourcePixelSize(*probe);
}

} // namespace pipeline::io
