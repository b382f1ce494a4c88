#pragma once

#include "export/ExportMetadata.h"
#include "export/RenderedPhoto.h"

#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <system_error>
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

/// A whole encoded file, ready to be written in one go.
using EncodedFile = std::vector<std::uint8_t>;

// Each encoder makes the whole file in memory, so that the temporary file on disk exists only
// while the finished bytes are written. Errors are the library's message, for the log; the
// caller reports them as a write failure. Thread contract: any thread; encoders share no state.

/// 8-bit baseline JPEG through TurboJPEG, with EXIF (APP1), ICC (APP2) and IPTC (APP13) segments.
std::expected<EncodedFile, std::string> encodeJpeg(const EncodeInput& input);
/// How x265 encodes one HEIC file.
struct HeicTuning {
    /// libheif's quality scale, 0…100; its x265 plugin turns it into the constant rate factor
    /// (100 − quality) / 2, so it does not mean what the same number means to a JPEG encoder.
    int quality = 50;
    std::string preset = "medium"; ///< an x265 preset, "ultrafast" … "placebo"
    bool fullChroma = false;       ///< 4:4:4 instead of 4:2:0
    /// Further x265 options (name without the "x265:" prefix, value), applied last.
    std::vector<std::pair<std::string, std::string>> options;
};

/// The tuning for a lossy quality 0…1 on the JPEG encoder's scale (not finite: 0.85): at each
/// quality the HEIC is smaller than the JPEG and about as close to the pixels (luma SSIM),
/// measured on the sample photos with bench/export/heic_quality. The encoder quality never falls
/// as `quality` rises.
HeicTuning heicTuning(double quality);

/// 8-bit HEIC (HEVC through x265) with the ICC profile, an EXIF block and, since HEIF has no place
/// for IPTC, the XMP that mirrors it; encoded with `heicTuning(input.quality)`.
std::expected<EncodedFile, std::string> encodeHeic(const EncodeInput& input);
/// The same with the given tuning (`input.quality` is not read), for measuring candidates.
std::expected<EncodedFile, std::string> encodeHeic(const EncodeInput& input, const HeicTuning& tuning);
/// 16-bit RGB PNG with iCCP, one eXIf chunk, and the IPTC as a compressed "Raw profile type iptc"
/// text chunk (the form exiv2, ExifTool and ImageMagick read).
std::expected<EncodedFile, std::string> encodePng(const EncodeInput& input);
/// 16-bit RGB uncompressed TIFF with the ICC profile and the resolution the EXIF block gives (72 dpi
/// without one); the EXIF, GPS and IPTC fields are then added by exiv2.
std::expected<EncodedFile, std::string> encodeTiff(const EncodeInput& input);

/// Writes all of `bytes` to `descriptor`, resuming after short writes and interruptions; the
/// system's error when a write fails (no space left, an I/O error).
std::expected<void, std::error_code> writeAll(int descriptor, const std::uint8_t* bytes, std::size_t size);

/// 8-bit RGB rows, top first, from the 16-bit photo (rounded, the fourth channel dropped).
std::vector<std::uint8_t> eightBitRgb(const RenderedPhoto& photo);

/// IPTC records wrapped as a Photoshop image resource (8BIM, id 0x0404, padded to an even size):
/// how JPEG's APP13 segment and PNG's raw IPTC profile carry them. Empty for no records.
std::vector<std::uint8_t> photoshopIptcResource(const std::vector<std::uint8_t>& iptc);

} // namespace exporting::detail
