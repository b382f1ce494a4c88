/*
 * Maps each export format to its stored name, file extension and type identifier, and finds a
 * format again from its stored name.
 */
#include "export/ExportFormat.h"

namespace exporting {

std::string_view rawValue(ExportFormat format)
{
    switch (format) {
    case ExportFormat::jpeg: return "jpeg";
    case ExportFormat::heic: return "heic";
    case ExportFormat::tiff: return "tiff";
    case ExportFormat::png: return "png";
    }
    // Reached only by a value outside the enumerators, for instance one cast from an integer; it
    // is then treated as JPEG.
    return "jpeg";
}

std::optional<ExportFormat> exportFormatFromRaw(std::string_view raw)
{
    for (const ExportFormat format : kAllFormats) {
        // Searching through rawValue keeps both directions in step. The match is exact: "JPEG" and
        // "jpg" both give nothing.
        if (rawValue(format) == raw)
            return format;
    }
    return std::nullopt;
}

std::string_view fileExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::jpeg: return "jpg";
    case ExportFormat::heic: return "heic";
    case ExportFormat::tiff: return "tif";
    case ExportFormat::png: return "png";
    }
    return "jpg";
}

std::string_view typeIdentifier(ExportFormat format)
{
    switch (format) {
    case ExportFormat::jpeg: return "public.jpeg";
    case ExportFormat::heic: return "public.heic";
    case ExportFormat::tiff: return "public.tiff";
    case ExportFormat::png: return "public.png";
    }
    return "public.jpeg";
}

bool isLossy(ExportFormat format)
{
    return format == ExportFormat::jpeg || format == ExportFormat::heic;
}

} // namespace exporting
