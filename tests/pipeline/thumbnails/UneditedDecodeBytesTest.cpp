#include "pipeline/thumbnails/UneditedDecodeBytes.h"

#include "pipeline/thumbnails/DecodeBudget.h"
#include "pipeline/thumbnails/ThumbnailRendering.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

namespace {

namespace fs = std::filesystem;
using pipeline::DecodeBudget;
using pipeline::io::ImageFormat;
using namespace std::chrono_literals;

using testing_support::kTestData;

TEST(UneditedDecodeBytes, OnlyDecodesThatCannotReduceFirstAreCounted)
{
    struct Case {
        ImageFormat format;
        pipeline::io::PixelSize size;
        bool counted;
    };
    const Case cases[] = {
        {ImageFormat::Jpeg, {6000, 4000}, false}, // DCT-scaled before any full-size buffer
        {ImageFormat::Unknown, {6000, 4000}, false},
        {ImageFormat::Heif, {4032, 3024}, true},
        {ImageFormat::Tiff, {4000, 3000}, true},
        {ImageFormat::Png, {4000, 3000}, true},
        {ImageFormat::Raw, {6000, 4000}, true},
        {ImageFormat::Heif, {0, 3024}, false},
        {ImageFormat::Raw, {-1, 4000}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(pipeline::io::formatName(c.format)) + " " + std::to_string(c.size.width) + "x"
                     + std::to_string(c.size.height));
        EXPECT_EQ(pipeline::uneditedDecodeBytes(c.format, c.size) > 0, c.counted);
    }
    EXPECT_EQ(pipeline::uneditedDecodeBytes(ImageFormat::Raw, {6000, 4000}), 6000 * 4000 * 2);
}

std::future<bool> decodeAsync(const fs::path& file)
{
    return std::async(std::launch::async, [file] {
        const auto photo = core::Photo::fromDirectoryEntry(file, file.parent_path());
        return photo && pipeline::decodeUneditedThumbnail(*photo, 1024).has_value();
    });
}

// A full-size HEIC decode (its embedded thumbnail is smaller than 1024 pixels) waits for the
// shared budget; a DCT-scaled JPEG goes past it.
TEST(UneditedDecodeBytes, FullSizeHeicDecodesQueueForTheSharedBudget)
{
    auto oversized = std::make_unique<DecodeBudget::Ticket>(DecodeBudget::shared(), std::int64_t{1} << 40);
    auto heic = decodeAsync(kTestData / "heic" / "samsung_sm_g975f.heic");
    auto jpeg = decodeAsync(kTestData / "jpeg" / "canon_eos_450d.jpg");
    ASSERT_EQ(jpeg.wait_for(60s), std::future_status::ready) << "the JPEG waited behind the budget";
    EXPECT_TRUE(jpeg.get());
    // Alone, the decode takes about a second; so long a wait shows it queued.
    EXPECT_EQ(heic.wait_for(4s), std::future_status::timeout) << "the HEIC decoded beside a full budget";
    oversized.reset();
    EXPECT_TRUE(heic.get());
    EXPECT_EQ(DecodeBudget::shared().inUse(), 0);
}

} // namespace
