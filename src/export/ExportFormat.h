#pragma once

#include "pipeline/graph/ToneMaps.h"

#include <array>
#include <optional>
#include <string_view>

namespace exporting {

/// The file format of an export. `kAllFormats` lists them in the order the sheet offers them.
enum class ExportFormat {
    jpeg,
    heic,
    tiff,
    png,
};

inline constexpr std::array<ExportFormat, 4> kAllFormats = {
    ExportFormat::jpeg, ExportFormat::heic, ExportFormat::tiff, ExportFormat::png};

/// The stored name: "jpeg", "heic", "tiff", "png".
std::string_view rawValue(ExportFormat format);
std::optional<ExportFormat> exportFormatFromRaw(std::string_view raw);
/// The extension the written file gets, without the dot: "jpg", "heic", "tif", "png".
std::string_view fileExtension(ExportFormat format);
/// The uniform type identifier the format is known by elsewhere ("public.jpeg"…); informational
/// on Linux, where the encoder is chosen by the format itself.
std::string_view typeIdentifier(ExportFormat format);
/// JPEG and HEIC: 8 bits per channel with a quality; TIFF and PNG: 16 bits, lossless.
bool isLossy(ExportFormat format);

/// The colour space of written pixels: the pipeline's output space ("sRGB" or "displayP3").
using pipeline::OutputSpace;
using pipeline::rawValue;

} // namespace exporting
