/*
 * Walks a JPEG's marker segments up to the first scan and collects the frame size, EXIF block and
 * ICC profile. ICC chunks are gathered by number on the way and joined once the walk ends. The
 * EXIF block stays a view into the caller's bytes, while the profile is a copy. The walk keeps no
 * state between calls: given too short a prefix, it reports the length it needs, and the caller
 * starts over with more bytes.
 */
#include "pipeline/io/JpegHeader.h"

#include <cstring>
#include <map>

namespace pipeline::io {
namespace {

constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kEoi = 0xD9;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kApp2 = 0xE2;
constexpr char kExifId[] = "Exif\0\0";         // 6 bytes
constexpr char kIccId[] = "ICC_PROFILE";       // 12 bytes with its terminating zero

// Start-of-frame markers: C0–CF except DHT (C4), JPG (C8) and DAC (CC).
bool isStartOfFrame(std::uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers without a length field.
bool isStandalone(std::uint8_t marker)
{
    // The range stops short of D9, end of image, which has no length either but must end the walk
    // rather than be skipped.
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

// ICC profiles larger than one segment are split into numbered chunks; a profile is used only
// when every chunk is present.
std::vector<std::uint8_t> joinIccChunks(const std::map<int, std::span<const std::uint8_t>>& chunks,
                                        int expected)
{
    // The map holds one entry per sequence number, so a repeated chunk replaces the earlier one
    // and does not raise the count.
    if (expected <= 0 || static_cast<int>(chunks.size()) != expected)
        return {};
    std::vector<std::uint8_t> profile;
    for (int sequence = 1; sequence <= expected; ++sequence) {
        auto found = chunks.find(sequence);
        // The right count does not prove the right numbers: chunks 0 and 1 with two expected pass
        // the test above, but chunk 2 is missing.
        if (found == chunks.end())
            return {};
        profile.insert(profile.end(), found->second.begin(), found->second.end());
    }
    return profile;
}

void readFrame(std::span<const std::uint8_t> payload, JpegHeader& header)
{
    if (payload.size() < 6)
        return;
    // Byte 0 is the sample precision; height comes before width, both big-endian, so 0x0F 0xA0 is
    // 4000.
    header.height = payload[1] << 8 | payload[2];
    header.width = payload[3] << 8 | payload[4];
    header.components = payload[5];
    header.hasFrame = true;
}

} // namespace

JpegHeader readJpegHeader(std::span<const std::uint8_t> bytes)
{
    JpegHeader header;
    std::map<int, std::span<const std::uint8_t>> iccChunks;
    int iccChunkCount = 0;
    std::size_t at = 2; // after SOI
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return header;

    while (true) {
        // Four bytes cover a marker and its length field. At offset 20 with 22 bytes held, 24 are
        // wanted.
        if (at + 4 > bytes.size()) {
            header.bytesWanted = at + 4;
            break;
        }
        if (bytes[at] != 0xFF)
            break; // not a marker: malformed header
        std::uint8_t marker = bytes[at + 1];
        // Extra FF bytes may precede a marker; moving on by one leaves the last of them to
        // introduce it.
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        at += 2;
        if (isStandalone(marker))
            continue;
        if (marker == kEoi)
            break;
        const std::size_t length = std::size_t(bytes[at]) << 8 | bytes[at + 1];
        // The length includes its own two bytes, so 16 means 14 of payload; below 2 the
        // subtraction further down would wrap around.
        if (length < 2)
            break;
        // The whole segment must be present, even one that would be ignored, before the walk moves
        // on.
        if (at + length > bytes.size()) {
            header.bytesWanted = at + length;
            break;
        }
        const auto payload = bytes.subspan(at + 2, length - 2);
        at += length;
        if (marker == kSos) {
            header.reachedScan = true;
            break;
        }
        if (isStartOfFrame(marker) && !header.hasFrame)
            readFrame(payload, header);
        else if (marker == kApp1 && header.exif.empty() && payload.size() > 6
                 && std::memcmp(payload.data(), kExifId, 6) == 0)
            header.exif = payload.subspan(6);
        else if (marker == kApp2 && payload.size() > 14 && std::memcmp(payload.data(), kIccId, 12) == 0) {
            // After the 12-byte identifier come the chunk's number, counted from 1, and the total
            // number of chunks; profile data starts at byte 14. The total in the last chunk seen
            // is the one used.
            iccChunks[payload[12]] = payload.subspan(14);
            iccChunkCount = payload[13];
        }
    }
    // Each break above leads here, so a prefix that cuts off some chunks yields an empty profile,
    // not a partial one.
    header.iccProfile = joinIccChunks(iccChunks, iccChunkCount);
    return header;
}

} // namespace pipeline::io
