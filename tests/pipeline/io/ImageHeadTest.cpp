/*
 * Tests how much of a file readImageHead reads and what it learns from it. For a JPEG the reading
 * goes on until the first scan is reached or the file ends, and probeJpegHeader then takes the
 * picture size from the parsed header. Long headers are made by padding a real photo with filler
 * segments, which leaves its own segments unchanged behind them.
 */
#include "pipeline/io/ImageHead.h"

#include "pipeline/io/ImageProbe.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

namespace pipeline::io {
namespace {

using testing_support::kTestData;

/// The JPEG with `count` APP15 segments of `size` payload bytes inserted after its SOI, so that
/// its header runs past the first read.
std::string withLongHeader(const std::string& jpeg, int count, std::size_t size)
{
    std::string padded = jpeg.substr(0, 2);
    for (int i = 0; i < count; ++i) {
        // A segment's length field counts its own two bytes but not the marker. A payload of
        // 60,000 gives 60,002, written as EA 62; the field has 16 bits, so `size` may be at most
        // 65,533.
        const std::size_t length = size + 2;
        padded += "\xFF\xEF";
        padded += static_cast<char>(length >> 8);
        padded += static_cast<char>(length & 0xFF);
        // The filler contains no 0xFF byte, so nothing inside it can pass for a marker.
        padded += std::string(size, static_cast<char>(0x5A));
    }
    return padded + jpeg.substr(2);
}

TEST(ImageHead, AJpegIsReadOnlyToItsFirstScan)
{
    const std::filesystem::path file = kTestData / "jpeg/canon_eos_1300d.jpg";
    const auto head = readImageHead(file);
    ASSERT_TRUE(head.has_value()) << head.error().detail;
    EXPECT_EQ(head->format, ImageFormat::Jpeg);
    EXPECT_TRUE(head->jpeg.reachedScan);
    EXPECT_FALSE(head->jpeg.exif.empty());
    // This header fits in the first read, so the head must be exactly that long.
    EXPECT_EQ(head->bytes.size(), kImageHeadBytes);
    EXPECT_LT(head->bytes.size(), std::filesystem::file_size(file) / 20);
}

TEST(ImageHead, HeadersLongerThanTheFirstReadAreFollowedToTheScan)
{
    testing_support::TempFolder folder;
    const std::string original = testing_support::readText(kTestData / "jpeg/sony_dsc_h9.jpg");
    struct Case {
        const char* name;
        int segments;
        std::size_t size;
    };
    // Just past the first read, a little more, and far more (the reads double).
    const Case cases[] = {{"one.jpg", 1, 60'000}, {"two.jpg", 2, 65'000}, {"nine.jpg", 9, 65'000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = folder / c.name;
        testing_support::writeText(file, withLongHeader(original, c.segments, c.size));
        const auto head = readImageHead(file);
        ASSERT_TRUE(head.has_value()) << head.error().detail;
        EXPECT_TRUE(head->jpeg.reachedScan);
        EXPECT_FALSE(head->jpeg.exif.empty());
        // Reading must stop soon after the scan is found, not fall back to loading the whole file.
        EXPECT_LT(head->bytes.size(), std::filesystem::file_size(file));
        const auto probe = probeJpegHeader(head->jpeg, file.string());
        ASSERT_TRUE(probe.has_value());
        // The size is that of the original photo, so its frame header was found behind the
        // padding.
        EXPECT_EQ(probe->storedWidth, 3264);
        EXPECT_EQ(probe->storedHeight, 2448);
    }
}

TEST(ImageHead, OtherFormatsAndCutFilesGiveWhatTheyHold)
{
    testing_support::TempFolder folder;
    const auto png = readImageHead(kTestData / "png/exif_chunk_after_idat_1x1.png");
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->format, ImageFormat::Png);
    EXPECT_FALSE(png->jpeg.hasFrame);

    // Cut inside a long segment: the head holds the whole file and no frame.
    const std::string padded = withLongHeader(testing_support::readText(kTestData / "jpeg/sony_dsc_h9.jpg"), 3, 60'000);
    // Each padding segment takes 60,004 bytes with marker and length, so the third runs from
    // offset 120,010 to 180,014 and the cut at 150,000 falls inside it.
    testing_support::writeText(folder / "cut.jpg", padded.substr(0, 150'000));
    const auto cut = readImageHead(folder / "cut.jpg");
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->bytes.size(), 150'000u);
    EXPECT_FALSE(cut->jpeg.reachedScan);
    EXPECT_FALSE(probeJpegHeader(cut->jpeg, "cut.jpg").has_value());

    EXPECT_FALSE(readImageHead(folder / "missing.jpg").has_value());
    // A directory must be refused just as a missing file is.
    EXPECT_FALSE(readImageHead(folder / ".").has_value());
}

} // namespace
} // namespace pipeline::io
