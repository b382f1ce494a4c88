/*
 * Checks the thumbnail file format and the trimming of the folder that holds such files. The
 * format tests encode an image together with the pixel size of its original, write the bytes to
 * disk and load them back, so encoder and loader are tested as a pair; the parser for the size
 * text is also tested alone. The trim tests lay out files with chosen sizes and times and look at
 * which ones survive. Tests that touch the disk make their own temporary folder, so none depends
 * on what another left behind.
 */
#include "pipeline/thumbnails/DiskTrim.h"
#include "pipeline/thumbnails/ThumbnailFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(ThumbnailFile, SizeDescriptionIsTwoFiniteNumbersAboveZero)
{
    struct Case {
        const char* text;
        std::optional<pipeline::io::PixelSize> expected;
    };
    // What decides is how many numbers remain: "6000x4000xabc" leaves two and passes, "6000"
    // leaves one and "1x2x3" three, and both fail. One bad side, as in "6000x0", refuses the whole
    // text.
    const Case cases[] = {
        {"6000x4000", pipeline::io::PixelSize{6000, 4000}},
        {"x6000xx4000x", pipeline::io::PixelSize{6000, 4000}}, // empty pieces are dropped
        {"6000x4000xabc", pipeline::io::PixelSize{6000, 4000}}, // pieces that do not read too
        {"6000", std::nullopt},
        {"1x2x3", std::nullopt},
        {"nanx4000", std::nullopt},
        {"infx4000", std::nullopt},
        {"6000x0", std::nullopt},
        {"-6000x4000", std::nullopt},
        {"1e400x4000", std::nullopt}, // out of range
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pipeline::parseSizeDescription(c.text), c.expected);
    }
}

// Integer division keeps the colours in range: at width 640 red runs from 0 to 639 * 255 / 640 =
// 254. A 1 by 1 image gets the single colour (0, 0, 128).
QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBX8888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 128));
    return image;
}

TEST(ThumbnailFile, WrittenFilesReadBackWithTheirSizeAtTheAskedBucket)
{
    testing_support::TempFolder folder;
    // The fractional size must come back cut, not rounded: 6000.7 reads as 6000, where rounding
    // would give 6001.
    const auto bytes = pipeline::encodeThumbnailJpeg(gradient(640, 427), {6000.7, 4000.2});
    ASSERT_TRUE(bytes);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loader opens it.
    std::ofstream(folder / "t.jpg", std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                            static_cast<std::streamsize>(bytes->size()));
    // 192 is not reached by halving 640, so the loader has to hit the asked size exactly and not
    // just the nearest half.
    for (const int size : {640, 320, 192}) {
        SCOPED_TRACE(size);
        const auto thumb = pipeline::loadDescribedThumbnail(folder / "t.jpg", size);
        ASSERT_TRUE(thumb);
        EXPECT_EQ(thumb->pixelSize, (pipeline::io::PixelSize{6000, 4000}));
        EXPECT_EQ(std::max(thumb->image.width(), thumb->image.height()), size);
    }
}

TEST(ThumbnailFile, ShortDescriptionsReadBack)
{
    // "1x1" fits inside its directory entry, where TIFF keeps texts of up to four bytes.
    testing_support::TempFolder folder;
    const auto bytes = pipeline::encodeThumbnailJpeg(gradient(1, 1), {1, 1});
    ASSERT_TRUE(bytes);
    std::ofstream(folder / "t.jpg", std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                            static_cast<std::streamsize>(bytes->size()));
    const auto thumb = pipeline::loadDescribedThumbnail(folder / "t.jpg", 640);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->pixelSize, (pipeline::io::PixelSize{1, 1}));
}

TEST(ThumbnailFile, FilesWithoutAUsableDescriptionAreMisses)
{
    testing_support::TempFolder folder;
    for (const auto* description : {"1x", "0x1", "nan", "1x-1"}) {
        SCOPED_TRACE(description);
        // "11x1" has four characters, as many as the longest replacement, "1x-1", so each damaged
        // text fits in its place.
        auto bytes = pipeline::encodeThumbnailJpeg(gradient(32, 16), {11, 1});
        ASSERT_TRUE(bytes);
        // Overwrite the description "11x1" in place with a damaged one, padded with NULs.
        const std::string original = "11x1";
        auto at = std::search(bytes->begin(), bytes->end(), original.begin(), original.end());
        ASSERT_NE(at, bytes->end());
        std::string replacement(description);
        // Equal length leaves the rest of the file where it was, so only the text is damaged and
        // not the structure around it.
        replacement.resize(original.size(), '\0');
        std::copy(replacement.begin(), replacement.end(), at);
        std::ofstream(folder / "d.jpg", std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                                static_cast<std::streamsize>(bytes->size()));
        EXPECT_FALSE(pipeline::loadDescribedThumbnail(folder / "d.jpg", 640));
    }
    std::ofstream(folder / "junk.jpg") << "not a jpeg";
    EXPECT_FALSE(pipeline::loadDescribedThumbnail(folder / "junk.jpg", 640));
    EXPECT_FALSE(pipeline::loadDescribedThumbnail(folder / "missing.jpg", 640));
}

TEST(ThumbnailDiskTrim, DeletesOldestFirstUntilAtMostTheLimit)
{
    testing_support::TempFolder folder;
    constexpr std::uintmax_t kMiB = 1 << 20;
    // 12 sparse files of 128 MiB: 1.5 GiB, written one minute apart.
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int i = 0; i < 12; ++i) {
        const fs::path file = folder / (std::to_string(i) + ".jpg");
        std::ofstream(file).put('x');
        fs::resize_file(file, 128 * kMiB);
        // The time is set after the resize, because changing the size updates it.
        fs::last_write_time(file, base + std::chrono::minutes(i));
    }
    // An hour older than file 0, this one would be the first to go if the trim looked at it.
    // Counted but spared, its 512 MiB would cost four more of the numbered files.
    const fs::path capital = folder / "OLD.JPG";
    std::ofstream(capital).put('x');
    fs::resize_file(capital, 512 * kMiB);
    fs::last_write_time(capital, base - std::chrono::hours(1));

    pipeline::trimThumbnailFolder(folder.path());

    // The twelve files make 1536 MiB. Without the four oldest, 8 * 128 = 1024 MiB remain, which
    // equals the limit and may stay.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(fs::exists(folder / (std::to_string(i) + ".jpg")), i >= 4) << i;
    EXPECT_TRUE(fs::exists(capital)) << "neither counted nor deleted";
}

TEST(ThumbnailDiskTrim, LeavesASmallTierAndAMissingFolderAlone)
{
    testing_support::TempFolder folder;
    std::ofstream(folder / "a.jpg") << "x";
    pipeline::trimThumbnailFolder(folder.path());
    EXPECT_TRUE(fs::exists(folder / "a.jpg"));
    // Coming back without an exception is the whole check here.
    pipeline::trimThumbnailFolder(folder / "missing");
}

} // namespace
