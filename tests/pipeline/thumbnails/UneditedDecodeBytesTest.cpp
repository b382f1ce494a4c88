/*
 * Checks which unedited decodes count against the shared DecodeBudget. One test compares the byte
 * estimate for each format and size, the other holds the budget fully taken and watches which real
 * files still get a thumbnail. The grant count is the evidence, read before and after.
 */
#include "pipeline/thumbnails/UneditedDecodeBytes.h"

#include "pipeline/thumbnails/DecodeBudget.h"
#include "pipeline/thumbnails/ThumbnailRendering.h"
#include "support/HangLimit.h"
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
    // The last two rows have a width of zero or less: even a format that is otherwise counted must
    // then give no positive byte count.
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
    // Two bytes for each pixel of a raw: 48,000,000 here.
    EXPECT_EQ(pipeline::uneditedDecodeBytes(ImageFormat::Raw, {6000, 4000}), 6000 * 4000 * 2);
}

std::future<bool> decodeAsync(const fs::path& file)
{
    // The async policy forces a thread. A deferred task would never become ready in wait_for and
    // would run only inside get.
    return std::async(std::launch::async, [file] {
        const auto photo = core::Photo::fromDirectoryEntry(file, file.parent_path());
        return photo && pipeline::decodeUneditedThumbnail(*photo, 1024).has_value();
    });
}

// Beside a budget that is all taken: a phone HEIC (its own thumbnail stands in) and a DCT-scaled
// JPEG are made at once; a PNG, which has no thumbnail, asks the budget for its full decode and
// is made once the budget is given back.
TEST(UneditedDecodeBytes, OnlyFullDecodesAskTheSharedBudget)
{
    // The shift is done in 64 bits, as 1 << 40 does not fit an int. Held by pointer so that the
    // budget can be given back in mid-test.
    auto oversized = std::make_unique<DecodeBudget::Ticket>(DecodeBudget::shared(), std::int64_t{1} << 40);
    // Read after the oversized ticket was granted, so that ticket is not part of the difference.
    const std::int64_t grantedBefore = DecodeBudget::shared().granted();
    auto heic = decodeAsync(kTestData / "heic" / "samsung_sm_g975f.heic");
    auto jpeg = decodeAsync(kTestData / "jpeg" / "canon_eos_450d.jpg");
    ASSERT_EQ(heic.wait_for(testing_support::kHangLimit), std::future_status::ready) << "the HEIC waited behind the budget";
    ASSERT_EQ(jpeg.wait_for(testing_support::kHangLimit), std::future_status::ready) << "the JPEG waited behind the budget";
    EXPECT_TRUE(heic.get());
    EXPECT_TRUE(jpeg.get());
    EXPECT_EQ(DecodeBudget::shared().granted(), grantedBefore);

    auto png = decodeAsync(kTestData / "png" / "exif_chunk_after_idat_1x1.png");
    oversized.reset();
    EXPECT_TRUE(png.get());
    // Exactly one more grant, the PNG's: even a tiny image asks when it needs a full decode.
    EXPECT_EQ(DecodeBudget::shared().granted(), grantedBefore + 1);
    EXPECT_EQ(DecodeBudget::shared().inUse(), 0);
}

} // namespace
