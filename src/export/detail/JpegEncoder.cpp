/*
 * Compresses the photo to a JPEG in memory and splices the metadata segments in near its front.
 * The pixels are first reduced to 8 bits, and the quality also decides the chroma subsampling. The
 * compressed stream is then cut in two: its head is copied, the EXIF, ICC and IPTC segments are
 * appended, and the rest follows unchanged. EXIF or IPTC too large for one segment is logged and
 * left out, while an ICC profile is split over several.
 */
#include "export/detail/Encoders.h"

#include "export/detail/ExportLog.h"
#include "export/detail/StripedJpeg.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>

namespace exporting::detail {

namespace {

// A marker segment's payload is at most 65533 bytes (its length field counts itself).
constexpr std::size_t kMaxSegmentPayload = 65533;
// An ICC chunk also carries "ICC_PROFILE\0", its number and the count.
constexpr std::size_t kMaxIccChunk = kMaxSegmentPayload - 14;

using Bytes = std::vector<std::uint8_t>;

void appendSegment(Bytes& out, std::uint8_t marker, std::string_view header, const std::uint8_t* data, std::size_t size)
{
    // The length counts its own two bytes but not the marker. Callers keep header and data within
    // kMaxSegmentPayload, so it fits the 16 bits written below.
    const std::size_t length = 2 + header.size() + size;
    out.insert(out.end(), {0xFF, marker, std::uint8_t(length >> 8), std::uint8_t(length & 0xFF)});
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), data, data + size);
}

void appendExif(Bytes& out, const Bytes& exif)
{
    static constexpr std::string_view kHeader("Exif\0\0", 6);
    if (exif.empty())
        return;
    if (exif.size() + kHeader.size() > kMaxSegmentPayload) {
        qCInfo(lcExport, "EXIF block of %zu bytes exceeds one JPEG segment; not written", exif.size());
        return;
    }
    appendSegment(out, 0xE1, kHeader, exif.data(), exif.size());
}

void appendIcc(Bytes& out, const Bytes& profile)
{
    // Rounds up: 65519 bytes make one chunk, 65520 make two, an empty profile none. Number and
    // count take one byte each, hence the limit of 255.
    const std::size_t chunks = (profile.size() + kMaxIccChunk - 1) / kMaxIccChunk;
    if (chunks == 0 || chunks > 255)
        return;
    for (std::size_t index = 0; index < chunks; ++index) {
        const std::size_t offset = index * kMaxIccChunk;
        const std::size_t size = std::min(kMaxIccChunk, profile.size() - offset);
        std::string header("ICC_PROFILE\0", 12);
        // Chunk numbers start at 1, not 0.
        header += char(index + 1);
        header += char(chunks);
        appendSegment(out, 0xE2, header, profile.data() + offset, size);
    }
}

// IPTC travels in a Photoshop image resource inside APP13.
void appendIptc(Bytes& out, const Bytes& iptc)
{
    const Bytes resource = photoshopIptcResource(iptc);
    if (resource.empty())
        return;
    // The explicit length keeps the closing NUL, which belongs to the identifier.
    static constexpr std::string_view kHeader("Photoshop 3.0\0", 14);
    if (resource.size() + kHeader.size() > kMaxSegmentPayload) {
        qCInfo(lcExport, "IPTC block of %zu bytes exceeds one JPEG segment; not written", iptc.size());
        return;
    }
    appendSegment(out, 0xED, kHeader, resource.data(), resource.size());
}

// Where our segments go: after SOI and, when TurboJPEG wrote one, the JFIF APP0 segment.
std::size_t insertionPoint(const std::uint8_t* jpeg, std::size_t size)
{
    // The length at bytes 4 and 5 counts itself, so the segment ends at 4 plus that length: 16
    // gives 20.
    if (size >= 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0)
        return std::min(size, 4 + ((std::size_t(jpeg[4]) << 8) | jpeg[5]));
    return 2;
}

int turboQuality(double quality)
{
    // The lower bound makes a quality of 0 come out as 1.
    return std::clamp(int(std::lround(quality * 100)), 1, 100);
}

} // namespace

std::expected<EncodedFile, std::string> encodeJpeg(const EncodeInput& input)
{
    const std::vector<std::uint8_t> rgb = eightBitRgb(input.photo);
    const int quality = turboQuality(input.quality);
    // Full colour resolution at high qualities, where 4:2:0 would be the visible loss.
    const int subsampling = quality >= 90 ? TJSAMP_444 : TJSAMP_420;
    const auto compressed = compressJpeg(rgb.data(), input.photo.width(), input.photo.height(), subsampling, quality);
    if (!compressed)
        return std::unexpected(compressed.error());
    const std::uint8_t* jpeg = compressed->data();
    const std::size_t jpegSize = compressed->size();

    const std::size_t split = insertionPoint(jpeg, jpegSize);
    EncodedFile file(jpeg, jpeg + split);
    appendExif(file, input.metadata.exif);
    appendIcc(file, input.iccProfile);
    appendIptc(file, input.metadata.iptc);
    file.insert(file.end(), jpeg + split, jpeg + jpegSize);
    return file;
}

} // namespace exporting::detail
