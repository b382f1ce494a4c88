#include "pipeline/io/ImageDecoder.h"
#include "pipeline/io/ImageProbe.h"

#include "FixtureFiles.h"
#include "pipeline/io/FileBytes.h"
#include "pipeline/io/detail/FormatDecoders.h"
#include "support/FifoWatch.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Small files built to make a decoder over-allocate or wait: each must fail at once with a
// clear error instead.
namespace pipeline::io {
namespace {

struct TiffEntry {
    std::uint16_t tag;
    std::uint16_t type; // 3 short, 4 long
    std::uint32_t value;
};

void append16(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void append32(std::string& out, std::uint32_t v)
{
    append16(out, v & 0xFFFF);
    append16(out, v >> 16);
}

// A little-endian TIFF of one directory (entries in tag order, one value each) followed by
// `dataBytes` bytes of grey; the tag 324/273 entry is pointed at them.
std::string tinyTiff(std::vector<TiffEntry> entries, std::uint32_t dataBytes)
{
    const std::uint32_t dataOffset = 8 + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    std::string out{'I', 'I', 42, 0};
    append32(out, 8);
    append16(out, static_cast<std::uint32_t>(entries.size()));
    for (TiffEntry& e : entries) {
        if (e.tag == 273 || e.tag == 324)
            e.value = dataOffset;
        append16(out, e.tag);
        append16(out, e.type);
        append32(out, 1);
        if (e.type == 3) {
            append16(out, e.value);
            append16(out, 0);
        } else {
            append32(out, e.value);
        }
    }
    append32(out, 0);
    out.append(dataBytes, '\x80');
    return out;
}

TEST(HostileInput, TiffTileFarLargerThanItsImageIsRefusedBeforeAllocating)
{
    testing_support::TempFolder folder;
    // A 16 × 16 grey image in one tile that claims 2^28 rows: 4 GiB of tile buffer for a file of
    // a few hundred bytes.
    const auto file = folder / "tall-tile.tif";
    testing_support::writeText(file, tinyTiff({{256, 3, 16},
                                               {257, 3, 16},
                                               {258, 3, 8},
                                               {259, 3, 1},
                                               {262, 3, 1},
                                               {277, 3, 1},
                                               {322, 4, 16},
                                               {323, 4, 1u << 28},
                                               {324, 4, 0},
                                               {325, 4, 256}},
                                              256));
    const auto decoded = decodeImageFile(file);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().kind, ImageFileError::Kind::Corrupt) << decoded.error().detail;
    EXPECT_NE(decoded.error().detail.find("tile"), std::string::npos) << decoded.error().detail;
}

TEST(HostileInput, TiffTileOverhangingASmallImageStillDecodes)
{
    testing_support::TempFolder folder;
    // Writers that use one tile size for every image put a small image in one larger tile.
    const auto file = folder / "overhang.tif";
    testing_support::writeText(file, tinyTiff({{256, 3, 20},
                                               {257, 3, 10},
                                               {258, 3, 8},
                                               {259, 3, 1},
                                               {262, 3, 1},
                                               {277, 3, 1},
                                               {322, 4, 256},
                                               {323, 4, 256},
                                               {324, 4, 0},
                                               {325, 4, 256 * 256}},
                                              256 * 256));
    const auto decoded = decodeImageFile(file);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().detail;
    EXPECT_EQ(decoded->texture->width(), 20);
    EXPECT_EQ(decoded->texture->height(), 10);
}

// The peak resident memory of this process so far, in bytes.
std::int64_t peakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::int64_t(usage.ru_maxrss) * 1024;
}

TEST(HostileInput, PngChunkClaimingGigabytesFailsWithoutAllocatingThem)
{
    testing_support::TempFolder folder;
    // Signature and header of a real 1 × 1 PNG, then a text chunk that claims 2 GiB and ends
    // after three bytes: 44 bytes in all.
    fixtures::writePng(folder / "tiny.png", fixtures::RawPixels::rgb8(1, 1, {10, 20, 30}));
    std::string bytes = testing_support::readText(folder / "tiny.png").substr(0, 33);
    bytes += std::string("\x7F\xFF\xFF\xFF", 4) + "tEXtabc";
    ASSERT_EQ(bytes.size(), 44u);
    testing_support::writeText(folder / "huge-text.png", bytes);

    const std::int64_t peakBefore = peakResidentBytes();
    const auto decoded = decodeImageFile(folder / "huge-text.png");
    ASSERT_FALSE(decoded.has_value());
    EXPECT_NE(decoded.error().detail.find("too large"), std::string::npos) << decoded.error().detail;
    EXPECT_LT(peakResidentBytes() - peakBefore, std::int64_t(256) << 20);
}

// File names are bytes: a name in Latin-1 decodes like any other, in every format.
TEST(HostileInput, PhotosWithNamesThatAreNotUtf8Decode)
{
    const std::filesystem::path kTestData = "../shared/testdata";
    testing_support::TempFolder folder;
    for (const char* sample : {"jpeg/canon_sx60hs_rot90.jpg", "tiff/fujifilm_mx2900.tif", "heic/samsung_sm_g975f.heic",
                               "png/exif_chunk_after_idat_1x1.png"}) {
        SCOPED_TRACE(sample);
        const std::filesystem::path source = kTestData / sample;
        const auto file = folder / ("caf\xe9" + source.extension().string());
        std::filesystem::copy_file(source, file, std::filesystem::copy_options::overwrite_existing);
        const auto probe = probeImageFile(file);
        ASSERT_TRUE(probe.has_value()) << probe.error().detail;
        DecodeOptions options;
        options.minimumLongEdge = 256;
        const auto decoded = decodeImageFile(file, options);
        ASSERT_TRUE(decoded.has_value()) << decoded.error().detail;
        EXPECT_EQ(decoded->fullWidth, probe->width());
    }
}

// A pipe named like a photo must be refused without being opened: opening a FIFO for reading
// waits for a writer, possibly forever. Every way into a file is tried, the format decoders
// included, since each opens the file itself.
TEST(HostileInput, PipesAreRefusedWithoutWaiting)
{
    using Call = std::function<bool(const std::filesystem::path&)>; // true: it failed
    const std::pair<const char*, Call> calls[] = {
        {"probeImageFile", [](const auto& f) { return !probeImageFile(f); }},
        {"decodeImageFile", [](const auto& f) { return !decodeImageFile(f); }},
        {"readFilePrefix", [](const auto& f) { return !readFilePrefix(f, 64); }},
        {"readWholeFile", [](const auto& f) { return !readWholeFile(f); }},
        {"probePng", [](const auto& f) { return !detail::probePng(f); }},
        {"decodePng", [](const auto& f) { return !detail::decodePng(f); }},
        {"probeTiff", [](const auto& f) { return !detail::probeTiff(f); }},
        {"decodeTiff", [](const auto& f) { return !detail::decodeTiff(f); }},
        {"probeHeif", [](const auto& f) { return !detail::probeHeif(f); }},
        {"decodeHeif", [](const auto& f) {
             bool thumbnail = false;
             int width = 0, height = 0;
             return !detail::decodeHeif(f, 0, thumbnail, width, height);
         }},
    };
    testing_support::TempFolder folder;
    int index = 0;
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        const auto fifo = folder / ("pipe" + std::to_string(index++) + ".jpg");
        bool failed = false;
        testing_support::makeFifo(fifo);
        EXPECT_FALSE(testing_support::watchFifo(fifo, [&] { failed = call(fifo); }).opened);
        EXPECT_TRUE(failed);
    }
    const auto refused = readWholeFile(folder / "pipe0.jpg");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, ImageFileError::Kind::Unsupported);
    EXPECT_NE(refused.error().detail.find("not a regular file"), std::string::npos) << refused.error().detail;
}

} // namespace
} // namespace pipeline::io
