/*
 * Turns an analysis record into the bytes of one file and back. The file is a four-byte header
 * length, a JSON header with the format, key, values and image descriptions, and then the raw
 * planes one after another in the order of the images. Decoding checks the header and key first,
 * then the values, then walks the images with a running offset that each decoded plane moves
 * forward. One bad part makes the whole result nothing, so a caller gets a complete record or
 * none. The functions share no mutable state.
 */
#include "pipeline/analysis/AnalysisFile.h"

#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace pipeline {
namespace {

// The length prefix and the checksum's words are copied in native order too, so they rest on this
// as well.
static_assert(std::endian::native == std::endian::little, "analysis planes are stored in native little-endian order");

using Json = nlohmann::json;

constexpr std::size_t kLengthBytes = 4;
constexpr std::uint64_t kBytesPerPixel = sizeof(Rgba);

// The length of the well-formed UTF-8 sequence at `at` (shortest form, no surrogates, at most
// U+10FFFF), or 0 when the bytes there are not one.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at)
{
    // Past the end this reads 0, which is not a continuation byte, so a sequence cut off by the
    // end of the text fails without a separate bounds check.
    const auto byte = [&](std::size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u; };
    const auto continues = [&](std::size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
        return byte(i) >= low && byte(i) <= high;
    };
    const unsigned lead = byte(0);
    if (lead < 0x80)
        return 1;
    // Leads C0 and C1 could only spell values below 0x80 in a longer form than needed, so they
    // fall through to 0, as stray continuation bytes do.
    if (lead >= 0xC2 && lead <= 0xDF)
        return continues(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After E0, a second byte below A0 would spell a value that fits in two bytes; after ED,
        // one above 9F would spell a surrogate (ED A0 80 is U+D800).
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return continues(1, low, high) && continues(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // After F0, a second byte below 90 would spell a value that fits in three bytes; after F4,
        // one above 8F would pass U+10FFFF.
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return continues(1, low, high) && continues(2) && continues(3) ? 4 : 0;
    }
    return 0;
}

// The key as UTF-8 text for the header: bytes that are not part of a well-formed sequence are
// written as "\xHH", so that keys built from file names in other encodings are stored too.
std::string keyText(std::string_view key)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(key.size());
    for (std::size_t at = 0; at < key.size();) {
        if (const std::size_t length = utf8SequenceLength(key, at)) {
            text.append(key.substr(at, length));
            at += length;
            continue;
        }
        // Just one byte is consumed, so the next one gets its own chance: the bytes E2 41 become
        // "\xE2" followed by "A".
        const auto byte = static_cast<unsigned char>(key[at++]);
        text += "\\x";
        text += kHex[byte >> 4];
        text += kHex[byte & 0xF];
    }
    return text;
}

std::string checksumText(std::uint64_t checksum)
{
    // Sixteen digits and the terminator. The zero padding gives equal checksums equal text, which
    // decodePlane compares as strings.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(checksum));
    return text;
}

std::string_view planeBytes(const AnalysisPixels& plane)
{
    return {reinterpret_cast<const char*>(plane.pixels->data()), plane.byteCount()};
}

// Whether every component is finite: the exponent bits of none are all set. Written on the bits so
// that the loop vectorises.
bool allFinite(const std::vector<Rgba>& pixels)
{
    const auto* components = reinterpret_cast<const std::uint32_t*>(pixels.data());
    const std::size_t count = pixels.size() * 4;
    std::uint32_t nonFinite = 0;
    // 1.0 has the bits 3F800000 and passes; infinity (7F800000) and a quiet NaN (7FC00000) both
    // match the mask.
    for (std::size_t i = 0; i < count; ++i)
        nonFinite |= static_cast<std::uint32_t>((components[i] & 0x7F800000u) == 0x7F800000u);
    return nonFinite == 0;
}

Json valueJson(float value)
{
    // JSON has no number for NaN or infinity, and the library would write null, which
    // valueFromJson refuses. The three strings here must match the ones it reads.
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    return static_cast<double>(value);
}

std::optional<float> valueFromJson(const Json& json)
{
    if (json.is_number()) {
        // Integers are accepted too, since JSON text may hold a whole number without a fraction.
        const double value = json.get<double>();
        // A double beyond float's range is infinite, not undefined.
        if (std::fabs(value) > std::numeric_limits<float>::max())
            return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        return static_cast<float>(value);
    }
    if (!json.is_string())
        return std::nullopt;
    const std::string& text = json.get_ref<const std::string&>();
    if (text == "inf")
        return std::numeric_limits<float>::infinity();
    if (text == "-inf")
        return -std::numeric_limits<float>::infinity();
    if (text == "nan")
        return std::numeric_limits<float>::quiet_NaN();
    return std::nullopt;
}

bool isWholePlane(const AnalysisPixels& plane)
{
    // The order matters: the sizes are known to be positive before they are cast to unsigned, and
    // the pointer is tested before it is followed. Rows must have no padding, because the encoder
    // copies a plane as one block.
    return plane.width >= 1 && plane.height >= 1 && plane.layout == kAnalysisPlaneLayout && plane.pixels
        && plane.rowBytes == static_cast<std::size_t>(plane.width) * kBytesPerPixel
        && plane.pixels->size() >= static_cast<std::size_t>(plane.width) * static_cast<std::size_t>(plane.height);
}

Json imageJson(const AnalysisMap& map)
{
    // The checksum reads the plane's bytes, so isWholePlane must have passed first. decodePlane
    // looks these names up; renaming one makes files already stored unreadable.
    return Json{{"width", map.pixels.width},
                {"height", map.pixels.height},
                {"rowBytes", map.pixels.rowBytes},
                {"bitmapInfo", map.pixels.layout},
                {"data", map.data},
                {"checksum", checksumText(analysisPlaneChecksum(planeBytes(map.pixels)))}};
}

std::optional<std::uint64_t> nonNegativeInteger(const Json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end())
        return std::nullopt;
    // The parser stores non-negative whole numbers as unsigned. A negative number fails the sign
    // test below, and a fraction such as 4.0 counts as a float and is refused.
    if (found->is_number_unsigned())
        return found->get<std::uint64_t>();
    if (found->is_number_integer() && found->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(found->get<std::int64_t>());
    return std::nullopt;
}

// The plane described by `image` at `offset`, repacked into whole rows of pixels. Nothing when
// the entry is malformed, not our layout, or the plane runs past the end of `bytes`.
std::optional<AnalysisMap> decodePlane(const Json& image, std::string_view bytes, std::size_t& offset)
{
    if (!image.is_object())
        return std::nullopt;
    const auto width = nonNegativeInteger(image, "width");
    const auto height = nonNegativeInteger(image, "height");
    const auto rowBytes = nonNegativeInteger(image, "rowBytes");
    const auto layout = nonNegativeInteger(image, "bitmapInfo");
    const auto data = image.find("data");
    const auto checksum = image.find("checksum");
    if (!width || !height || !rowBytes || !layout || data == image.end() || !data->is_boolean()
        || checksum == image.end() || !checksum->is_string())
        return std::nullopt;
    if (*width < 1 || *height < 1 || *layout != kAnalysisPlaneLayout)
        return std::nullopt;
    // The division comes first so that the product after it cannot wrap. Padded rows are accepted
    // here, although the encoder writes none.
    if (*width > std::numeric_limits<std::uint64_t>::max() / kBytesPerPixel || *rowBytes < *width * kBytesPerPixel)
        return std::nullopt;
    std::uint64_t size = 0;
    // The offset never exceeds the file's size, so the subtraction cannot wrap, whereas adding a
    // huge size to the offset could.
    if (__builtin_mul_overflow(*rowBytes, *height, &size) || size > bytes.size() - offset)
        return std::nullopt;
    const std::string_view plane = bytes.substr(offset, static_cast<std::size_t>(size));
    // The checksum covers the stored bytes, row padding included, and is compared before memory
    // for the pixels is allocated.
    if (checksum->get_ref<const std::string&>() != checksumText(analysisPlaneChecksum(plane)))
        return std::nullopt;
    // The plane lies inside the file, so both sides are far below int's range.
    const auto w = static_cast<std::size_t>(*width);
    const auto h = static_cast<std::size_t>(*height);
    // The checks above bound this allocation by the number of bytes really present, whatever width
    // and height the header claims.
    std::vector<Rgba> pixels(w * h);
    // With 16-byte pixels, a width of 2 and rowBytes of 48, row 1 is read from byte 48 and lands
    // at pixel 2; the 16 bytes of padding are left out.
    for (std::size_t row = 0; row < h; ++row)
        std::memcpy(pixels.data() + row * w, plane.data() + row * *rowBytes, w * kBytesPerPixel);
    // A map of NaNs would develop as black, or worse, and be reported as a success.
    if (!allFinite(pixels))
        return std::nullopt;
    // Moves past the stored size, padding included, to where the next plane begins.
    offset += static_cast<std::size_t>(size);
    return makeAnalysisMap(std::move(pixels), static_cast<int>(w), static_cast<int>(h), data->get<bool>());
}

std::optional<std::vector<float>> decodeValues(const Json& values)
{
    std::vector<float> result;
    result.reserve(values.size());
    for (const Json& value : values) {
        // Skipping an unreadable value would shift the later ones to wrong positions, so the whole
        // list is refused.
        const auto decoded = valueFromJson(value);
        if (!decoded)
            return std::nullopt;
        result.push_back(*decoded);
    }
    return result;
}

struct Header {
    Json json;
    // Counted from the start of the file, so it includes the length prefix.
    std::size_t planesOffset = 0;
};

std::optional<Header> decodeHeader(std::string_view bytes, std::string_view key)
{
    // Also keeps the subtraction below from wrapping.
    if (bytes.size() < kLengthBytes + 1)
        return std::nullopt;
    std::uint32_t length = 0;
    std::memcpy(&length, bytes.data(), kLengthBytes);
    if (bytes.size() - kLengthBytes < length)
        return std::nullopt;
    // With exceptions turned off, malformed or empty text comes back as a discarded value.
    Json header = Json::parse(bytes.substr(kLengthBytes, length), nullptr, false);
    if (header.is_discarded() || !header.is_object())
        return std::nullopt;
    const auto format = header.find("format");
    if (format == header.end() || !format->is_number_integer() || format->get<std::int64_t>() != kAnalysisFileFormat)
        return std::nullopt;
    const auto storedKey = header.find("key");
    const auto values = header.find("values");
    const auto images = header.find("images");
    if (storedKey == header.end() || !storedKey->is_string() || values == header.end() || !values->is_array()
        || images == header.end() || !images->is_array())
        return std::nullopt;
    // The file's name is just a digest of the key, so the full key is compared to turn a collision
    // or a renamed file into a miss.
    if (storedKey->get_ref<const std::string&>() != keyText(key))
        return std::nullopt;
    // The iterators above point into the header, so it is moved out after their last use.
    return Header{std::move(header), kLengthBytes + length};
}

} // namespace

// The result is stored with each plane and computed again on reading. Changing a constant, a
// rotation or the order of steps makes planes already on disk fail the comparison.
std::uint64_t analysisPlaneChecksum(std::string_view bytes)
{
    // Four independent lanes of multiply-and-rotate over 8-byte words, so that the CPU overlaps
    // them; the tail and the length are folded in at the end.
    constexpr std::uint64_t kOdd1 = 0x9E3779B185EBCA87ull;
    constexpr std::uint64_t kOdd2 = 0xC2B2AE3D27D4EB4Full;
    std::uint64_t lanes[4] = {kOdd1, kOdd2, ~kOdd1, ~kOdd2};
    std::size_t at = 0;
    // For 100 bytes this runs three times and stops at 96; the last four bytes go through the tail
    // loop.
    for (; at + 32 <= bytes.size(); at += 32) {
        for (int lane = 0; lane < 4; ++lane) {
            std::uint64_t word = 0;
            // Copied because the view promises no alignment for an 8-byte read.
            std::memcpy(&word, bytes.data() + at + 8 * lane, 8);
            lanes[lane] = std::rotl(lanes[lane] + word * kOdd2, 31) * kOdd1;
        }
    }
    std::uint64_t sum = bytes.size() * kOdd1;
    for (const std::uint64_t lane : lanes)
        sum = std::rotl(sum ^ lane, 27) * kOdd1 + kOdd2;
    for (; at < bytes.size(); ++at)
        sum = std::rotl(sum ^ (static_cast<unsigned char>(bytes[at]) * kOdd1), 11) * kOdd2;
    // Mixes the high bits into the low ones.
    return sum ^ (sum >> 29);
}

std::optional<std::string> encodeAnalysisFile(std::string_view key, const AnalysisRecord& record)
{
    Json values = Json::array();
    for (const float value : record.values)
        values.push_back(valueJson(value));
    Json images = Json::array();
    // Within this function the total hides the helper of the same name.
    std::size_t planeBytes = 0;
    for (const auto& map : record.maps) {
        if (!map) {
            // A null holds the place of a missing map, so the maps keep their positions when read
            // back.
            images.push_back(nullptr);
            continue;
        }
        if (!isWholePlane(map->pixels))
            return std::nullopt;
        images.push_back(imageJson(*map));
        planeBytes += map->pixels.byteCount();
    }
    std::string header;
    try {
        header = Json{{"format", kAnalysisFileFormat},
                      {"key", keyText(key)},
                      {"values", std::move(values)},
                      {"images", std::move(images)}}
                     .dump();
    } catch (const Json::exception&) {
        return std::nullopt; // not expected: every text is UTF-8 by now
    }
    // The length prefix has 32 bits and could not express a longer header.
    if (header.size() > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    const auto length = static_cast<std::uint32_t>(header.size());
    std::string file(kLengthBytes, '\0');
    std::memcpy(file.data(), &length, kLengthBytes);
    file.reserve(kLengthBytes + header.size() + planeBytes);
    file += header;
    // The planes must follow the order of the image entries, because the header records no
    // offsets.
    for (const auto& map : record.maps) {
        if (map)
            file.append(reinterpret_cast<const char*>(map->pixels.pixels->data()), map->pixels.byteCount());
    }
    return file;
}

std::optional<AnalysisRecord> decodeAnalysisFile(std::string_view bytes, std::string_view key)
{
    try {
        const auto header = decodeHeader(bytes, key);
        if (!header)
            return std::nullopt;
        auto values = decodeValues(header->json.at("values"));
        if (!values)
            return std::nullopt;
        AnalysisRecord record{{}, std::move(*values)};
        // With a 300-byte header the first plane starts at 304; if it takes 96 bytes, the next
        // starts at 400. A null entry leaves the offset where it is.
        std::size_t offset = header->planesOffset;
        for (const Json& image : header->json.at("images")) {
            if (image.is_null()) {
                record.maps.emplace_back();
                continue;
            }
            auto map = decodePlane(image, bytes, offset);
            if (!map)
                return std::nullopt;
            record.maps.push_back(std::move(map));
        }
        return record;
    } catch (const std::exception&) {
        return std::nullopt; // a header the checks above did not foresee, or no memory for a plane
    }
}

} // namespace pipeline
