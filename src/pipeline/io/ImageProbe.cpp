#include "pipeline/io/ImageProbe.h"

#include "pipeline/io/FileBytes.h"
#include "pipeline/io/detail/FormatDecoders.h"

#include <exception>

namespace pipeline::io {

namespace {

std::expected<ImageProbe, ImageFileError> probe(const std::filesystem::path& file)
{
    const auto leading = readFilePrefix(file, kFormatSniffBytes);
    if (!leading)
        return std::unexpected(leading.error());
    switch (sniffImageFormat(*leading)) {
    case ImageFormat::Jpeg: return detail::probeJpeg(file);
    case ImageFormat::Png: return detail::probePng(file);
    case ImageFormat::Tiff: return detail::probeTiff(file);
    case ImageFormat::Heif: return detail::probeHeif(file);
    case ImageFormat::Unknown: break;
    }
    return std::unexpected(ImageFileError{ImageFileError::Kind::Unsupported, file.string() + ": not a JPEG, PNG, TIFF or HEIF file"});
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
