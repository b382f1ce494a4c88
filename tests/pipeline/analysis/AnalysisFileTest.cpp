/*
 * Checks the file format of the analysis cache from both sides: records are encoded and read back,
 * and files built by hand are given to the decoder alone. A file is a four-byte header length, a
 * JSON header with the key, the values and the map entries, and then the pixel planes of the maps
 * that are present. Small helpers build these parts separately, so a test can falsify one of them.
 * A file that does not fit gives no record at all, not part of one.
 */
#include "pipeline/analysis/AnalysisFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace pipeline {
namespace {

// Red holds the pixel's index, so lost or swapped pixels show up in a comparison.
AnalysisMap gradientMap(int width, int height, bool data)
{
    std::vector<Rgba> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.push_back({static_cast<float>(i), 0.5f, -1.25f, 1});
    return *makeAnalysisMap(std::move(pixels), width, height, data);
}

// Two maps with an absent one between them, so order and gaps both matter. The last plane, 2 × 4
// pixels or 128 bytes, ends the file, which the tests that cut or change the final byte rely on.
AnalysisRecord sampleRecord()
{
    return {{gradientMap(3, 2, false), std::nullopt, gradientMap(2, 4, true)}, {0.25f, -3.5f}};
}

// A file whose header is `header` (as JSON text) followed by `planeBytes`.
std::string fileWith(const std::string& header, const std::string& planeBytes)
{
    const auto length = static_cast<std::uint32_t>(header.size());
    std::string file(4, '\0');
    std::memcpy(file.data(), &length, 4);
    return file + header + planeBytes;
}

std::string imageHeader(const std::string& key, const nlohmann::json& image)
{
    // The braces around `image` turn it into an array of one. Nothing is checked, so a test can
    // pass a plain number or an object with missing fields.
    return nlohmann::json{
        {"format", kAnalysisFileFormat}, {"key", key}, {"values", nlohmann::json::array()}, {"images", {image}}}
        .dump();
}

std::string checksumOf(std::string_view plane)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(analysisPlaneChecksum(plane)));
    return text;
}

// An image entry whose checksum is that of `plane`.
nlohmann::json image(std::int64_t width, std::int64_t height, std::int64_t rowBytes, std::string_view plane = {},
                     std::uint64_t layout = kAnalysisPlaneLayout)
{
    return {{"width", width},       {"height", height}, {"rowBytes", rowBytes},
            {"bitmapInfo", layout}, {"data", true},     {"checksum", checksumOf(plane)}};
}

TEST(AnalysisFile, RecordsRoundTripWithAbsentMapsAndTheirOrder)
{
    const AnalysisRecord record = sampleRecord();
    const auto bytes = encodeAnalysisFile("photo|key", record);
    ASSERT_TRUE(bytes);
    const auto decoded = decodeAnalysisFile(*bytes + "trailing bytes are ignored", "photo|key");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->values, record.values);
    ASSERT_EQ(decoded->maps.size(), 3u);
    EXPECT_FALSE(decoded->maps[1]);
    for (const std::size_t i : {0u, 2u}) {
        ASSERT_TRUE(decoded->maps[i]);
        EXPECT_EQ(*decoded->maps[i]->pixels.pixels, *record.maps[i]->pixels.pixels);
        EXPECT_EQ(decoded->maps[i]->data, record.maps[i]->data);
        EXPECT_EQ(decoded->maps[i]->image.extent(), record.maps[i]->image.extent());
    }
}

TEST(AnalysisFile, AllAbsentMapsWriteOnlyAHeader)
{
    const AnalysisRecord record{{std::nullopt, std::nullopt}, {1, 2, 3}};
    const auto bytes = encodeAnalysisFile("k", record);
    ASSERT_TRUE(bytes);
    std::uint32_t length = 0;
    std::memcpy(&length, bytes->data(), 4);
    EXPECT_EQ(bytes->size(), 4 + length);
    EXPECT_EQ(bytes->find(' '), std::string::npos) << "compact JSON";
    const auto decoded = decodeAnalysisFile(*bytes, "k");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->maps.size(), 2u);
    EXPECT_EQ(decoded->values, record.values);
}

TEST(AnalysisFile, NonFiniteValuesTravelAsStrings)
{
    const float inf = std::numeric_limits<float>::infinity();
    const auto bytes = encodeAnalysisFile("k", {{}, {inf, -inf, std::nanf(""), 0.1f}});
    ASSERT_TRUE(bytes);
    // JSON has no notation for infinities or NaN, so they are written as strings. Another string
    // in their place, such as "big" in the next test, is refused.
    EXPECT_NE(bytes->find(R"(["inf","-inf","nan",)"), std::string::npos);
    const auto decoded = decodeAnalysisFile(*bytes, "k");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->values[0], inf);
    EXPECT_EQ(decoded->values[1], -inf);
    EXPECT_TRUE(std::isnan(decoded->values[2]));
    EXPECT_EQ(decoded->values[3], 0.1f);
}

TEST(AnalysisFile, DamagedOrForeignFilesAreMisses)
{
    const std::string good = *encodeAnalysisFile("k", sampleRecord());
    const std::string plane(2 * 16 * 2, '\0');
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string lengthPastEnd = good;
    const std::uint32_t huge = 0xFFFFFFF0u;
    std::memcpy(lengthPastEnd.data(), &huge, 4);
    // The sizes in a header can be any number, so the checks must hold for extreme ones. Two
    // pixels need 32 bytes a row, which makes 31 too short. Four rows of the largest 64-bit length
    // overflow the product. A width of 2^60 - 1 times 16 is 2^64 - 16, which wraps to -16 in
    // signed 64 bits and would seem to fit a row of 16.
    const Case cases[] = {
        {"empty", ""},
        {"four bytes", good.substr(0, 4)},
        {"length past the end", lengthPastEnd},
        {"plane cut short", good.substr(0, good.size() - 1)},
        {"header not JSON", fileWith("{nope", "")},
        {"header not an object", fileWith("[]", "")},
        {"key missing", fileWith(R"({"values":[],"images":[]})", "")},
        {"value not a number", fileWith(R"({"key":"k","values":["big"],"images":[]})", "")},
        {"zero width", fileWith(imageHeader("k", image(0, 2, 0)), plane)},
        {"negative height", fileWith(imageHeader("k", image(2, -1, 32)), plane)},
        {"row shorter than its pixels", fileWith(imageHeader("k", image(2, 2, 31)), plane)},
        {"row bytes overflow", fileWith(imageHeader("k", image(2, 4, std::numeric_limits<std::int64_t>::max())), plane)},
        {"width overflows the row", fileWith(imageHeader("k", image(std::numeric_limits<std::int64_t>::max() / 8, 1, 16)), plane)},
        {"another layout", fileWith(imageHeader("k", image(2, 2, 32, plane, 0x2101)), plane)},
        {"checksum of other bytes", fileWith(imageHeader("k", image(2, 2, 32, "other")), plane)},
        {"checksum missing", fileWith(imageHeader("k", {{"width", 2}, {"height", 2}, {"rowBytes", 32}, {"bitmapInfo", kAnalysisPlaneLayout}, {"data", true}}), plane)},
        {"format missing", fileWith(R"({"key":"k","values":[],"images":[]})", "")},
        {"an older format", fileWith(R"({"format":1,"key":"k","values":[],"images":[]})", "")},
        {"data flag missing", fileWith(imageHeader("k", {{"width", 2}, {"height", 2}, {"rowBytes", 32}, {"bitmapInfo", kAnalysisPlaneLayout}}), plane)},
        {"image not an object", fileWith(imageHeader("k", 7), plane)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decodeAnalysisFile(c.bytes, "k"));
    }
    EXPECT_FALSE(decodeAnalysisFile(good, "another key"));
    // The same helpers with matching numbers, 2 rows of 32 bytes for a plane of 64, give a file
    // that decodes.
    EXPECT_TRUE(decodeAnalysisFile(fileWith(imageHeader("k", image(2, 2, 32, plane)), plane), "k"));
}

TEST(AnalysisFile, PaddedRowsAreRepacked)
{
    // 1 × 2 pixels in rows of 24 bytes: 8 bytes of padding each.
    std::string planes(48, '\0');
    const float first[4] = {1, 2, 3, 4};
    const float second[4] = {5, 6, 7, 8};
    std::memcpy(planes.data(), first, 16);
    std::memcpy(planes.data() + 24, second, 16);
    // The checksum covers all 48 bytes, padding included, while the decoded map has tight rows of
    // 1 × 16 bytes.
    const auto decoded = decodeAnalysisFile(fileWith(imageHeader("k", image(1, 2, 24, planes)), planes), "k");
    ASSERT_TRUE(decoded);
    const auto& pixels = *decoded->maps[0]->pixels.pixels;
    EXPECT_EQ(pixels[0], (Rgba{1, 2, 3, 4}));
    EXPECT_EQ(pixels[1], (Rgba{5, 6, 7, 8}));
    EXPECT_EQ(decoded->maps[0]->pixels.rowBytes, 16u);
}

// Keys hold file names, and file names are bytes: one in Latin-1 must be stored and found again,
// and never match the key of another name.
TEST(AnalysisFile, KeysThatAreNotUtf8RoundTripAndStayApart)
{
    const std::string latin1 = "/photos/caf\xe9.jpg|post|false";
    const std::string other = "/photos/caf\xe8.jpg|post|false";
    const auto bytes = encodeAnalysisFile(latin1, sampleRecord());
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(decodeAnalysisFile(*bytes, latin1));
    EXPECT_FALSE(decodeAnalysisFile(*bytes, other));
    // If a stray Latin-1 byte were converted to its character in UTF-8, both names would end up
    // with the same key.
    EXPECT_FALSE(decodeAnalysisFile(*bytes, "/photos/caf\xc3\xa9.jpg|post|false")); // the same name in UTF-8
    // JSON text has to be UTF-8, so the encoder must cope with sequences that resemble it but are
    // not valid. Only its success is checked here.
    ASSERT_TRUE(encodeAnalysisFile("\xed\xa0\x80 surrogate, \xc0\xaf overlong, \xf4\x90\x80\x80 too high", {}));
}

// A plane damaged on disk, or one holding non-finite values, would give maps of garbage (an
// all-black export reported as a success): either is a miss.
TEST(AnalysisFile, DamagedOrNonFinitePlanesAreMisses)
{
    std::string damaged = *encodeAnalysisFile("k", sampleRecord());
    damaged.back() = static_cast<char>(damaged.back() ^ 0x01); // alpha 1.0 → 0.5, still finite
    // The changed value would pass a check for finite numbers, so the checksum has to catch it.
    EXPECT_FALSE(decodeAnalysisFile(damaged, "k"));

    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        AnalysisRecord record = sampleRecord();
        std::vector<Rgba> pixels = *record.maps[2]->pixels.pixels;
        pixels[3].g = bad;
        record.maps[2] = makeAnalysisMap(std::move(pixels), 2, 4, true);
        // Encoding accepts the bad value and stores a checksum of those same bytes, so the miss
        // has to come from a separate look at the pixel values.
        const auto bytes = encodeAnalysisFile("k", record);
        ASSERT_TRUE(bytes);
        EXPECT_FALSE(decodeAnalysisFile(*bytes, "k"));
    }
}

} // namespace
} // namespace pipeline
