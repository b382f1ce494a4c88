#include "pipeline/io/ImageDecoder.h"
#include "pipeline/io/ImageProbe.h"

#include "FixtureFiles.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <random>

namespace pipeline::io {
namespace {

using testing_support::kTestData;

// Overwrites a few runs of bytes with noise, past the first `keep` bytes so that the format is
// still recognised and the library, not the sniffer, meets the damage.
std::string damaged(std::string bytes, std::size_t keep, unsigned seed)
{
    std::mt19937 random(seed);
    for (int run = 0; run < 4; ++run) {
        const std::size_t at = keep + random() % (bytes.size() - keep - 64);
        for (std::size_t i = 0; i < 32; ++i)
            bytes[at + i] = static_cast<char>(random());
    }
    return bytes;
}

// Damaged files must give a clean result, decoded or refused: never a crash, a hang or an
// exception. Whatever decodes must still have the size its header promised.
TEST(CorruptInput, NoiseInsideFilesNeverCrashes)
{
    testing_support::TempFolder folder;
    fixtures::writePng(folder / "pattern.png",
                       fixtures::RawPixels::rgb8(64, 64, std::vector<std::uint8_t>(64 * 64 * 3, 77)));
    const std::filesystem::path sources[] = {kTestData / "jpeg/htc_g1_tahoe_gps.jpg", kTestData / "tiff/fujifilm_mx2900.tif",
                                             kTestData / "tiff/dji_xt2_thermal16_gps.tiff", folder / "pattern.png",
                                             kTestData / "heic/samsung_sm_g975f.heic"};
    for (const auto& source : sources) {
        const auto original = testing_support::readText(source);
        // Noise goes between the header and the last 64 bytes: a missing or tiny file (test data
        // not found from another working folder) would put it out of bounds.
        ASSERT_GT(original.size(), 128u) << source << " was not read; tests run from the project root";
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(source.string() + " seed " + std::to_string(seed));
            const auto bytes = damaged(original, 64, seed);
            const auto file = folder / ("noisy" + std::to_string(seed) + source.extension().string());
            testing_support::writeText(file, bytes);
            const auto probe = probeImageFile(file);
            DecodeOptions options;
            options.minimumLongEdge = 256; // keeps the HEIF case quick through its thumbnail
            options.allowEmbeddedThumbnail = true;
            const auto decoded = decodeImageFile(file, options);
            if (decoded && probe && !decoded->fromEmbeddedThumbnail) {
                EXPECT_EQ(decoded->fullWidth, probe->width());
                EXPECT_EQ(decoded->fullHeight, probe->height());
            }
        }
    }
}

} // namespace
} // namespace pipeline::io
