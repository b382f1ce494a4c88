/*
 * Recognises an image container by comparing the leading bytes of a file with fixed signatures,
 * and gives each format a name to print. The fixed signatures at byte 0 are tried first; HEIF
 * needs a walk through a list of brands, so it comes last.
 */
#include "pipeline/io/ImageFormat.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pipeline::io {
namespace {

bool startsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> magic)
{
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// HEIF files open with an 'ftyp' box whose major or compatible brands name a HEIF image brand.
bool isHeifBrand(const std::uint8_t* brand)
{
    static constexpr std::array<const char*, 8> kBrands = {
        "heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"};
    return std::any_of(kBrands.begin(), kBrands.end(),
                       [&](const char* known) { return std::memcmp(brand, known, 4) == 0; });
}

bool isHeif(std::span<const std::uint8_t> bytes)
{
    // The shortest usable input is 12 bytes: a 4-byte box size, "ftyp" and the major brand.
    if (bytes.size() < 12 || std::memcmp(bytes.data() + 4, "ftyp", 4) != 0)
        return false;
    const std::size_t boxSize = (std::size_t(bytes[0]) << 24) | (std::size_t(bytes[1]) << 16)
        | (std::size_t(bytes[2]) << 8) | bytes[3];
    // The brand list ends at the box's stated size or at the end of the bytes, whichever comes
    // first, so a wrong size cannot lead past the input. A 24-byte box has brands at 16 and 20.
    const std::size_t end = std::min(boxSize, bytes.size());
    if (isHeifBrand(bytes.data() + 8))
        return true;
    // Compatible brands follow the major brand and its 4-byte minor version.
    for (std::size_t at = 16; at + 4 <= end; at += 4) {
        if (isHeifBrand(bytes.data() + at))
            return true;
    }
    return false;
}

} // namespace

ImageFormat sniffImageFormat(std::span<const std::uint8_t> bytes)
{
    if (startsWith(bytes, {0xFF, 0xD8, 0xFF}))
        return ImageFormat::Jpeg;
    if (startsWith(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return ImageFormat::Png;
    // "II" is little-endian and "MM" big-endian; 42 marks classic TIFF and 43 BigTIFF.
    if (startsWith(bytes, {'I', 'I', 42, 0}) || startsWith(bytes, {'M', 'M', 0, 42})
        || startsWith(bytes, {'I', 'I', 43, 0}) || startsWith(bytes, {'M', 'M', 0, 43}))
        return ImageFormat::Tiff;
    if (isHeif(bytes))
        return ImageFormat::Heif;
    return ImageFormat::Unknown;
}

std::string_view formatName(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Jpeg: return "JPEG";
    case ImageFormat::Png: return "PNG";
    case ImageFormat::Tiff: return "TIFF";
    case ImageFormat::Heif: return "HEIF";
    case ImageFormat::Raw: return "RAW";
    case ImageFormat::Unknown: break;
    }
    return "unknown";
}

} // namespace pipeline::io
