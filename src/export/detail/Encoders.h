#pragma once

#include "export/ExportMetadata.h"
#include "export/RenderedPhoto.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace exporting::detail {

/// What every encoder gets: the finished pixels (the fourth channel is ignored), the ICC profile
/// of their space, the metadata blocks, and for the lossy formats the quality 0…1.
struct EncodeInput {
    const RenderedPhoto& photo;
    const std::vector<std::uint8_t>& iccProfile;
    const ExportMetadata& metadata;
    double quality = 0.85;
};

// Each encoder writes one file through `descriptor`, an empty file open for writing that the
// caller owns (and closes). Errors are the library's message, for the log; the caller reports
// them as a write failure. Thread contract: any thread; encoders share no state.

/// 8-bit baseline JPEG through TurboJPEG, with EXIF (APP1), ICC (APP2) and IPTC (APP13) segments.
std::expected<void, std::string> encodeJpeg(const EncodeInput& input, int descriptor);
/// 8-bit HEIC (HEVC through x265) with the ICC profile and an EXIF block.
std::expected<void, std::string> encodeHeic(const EncodeInput& input, int descriptor);
/// 16-bit RGB PNG with iCCP and eXIf chunks.
std::expected<void, std::string> encodePng(const EncodeInput& input, int descriptor);
/// 16-bit RGB uncompressed TIFF with the ICC profile; the EXIF, GPS and IPTC fields are then added
/// to the file at `path` (the same file as `descriptor`) by exiv2.
std::expected<void, std::string> encodeTiff(const EncodeInput& input, int descriptor, const std::filesystem::path& path);

/// Writes all of `bytes` to `descriptor`, resuming after short writes and interruptions.
std::expected<void, std::string> writeAll(int descriptor, const std::uint8_t* bytes, std::size_t size);

/// 8-bit RGB rows, top first, from the 16-bit photo (rounded, the fourth channel dropped).
std::vector<std::uint8_t> eightBitRgb(const RenderedPhoto& photo);

} // namespace exporting::detail
