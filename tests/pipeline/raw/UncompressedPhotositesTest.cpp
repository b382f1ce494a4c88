/*
 * Checks the project's own reading of uncompressed photosites against LibRaw, which serves as the
 * reference. One test writes a DNG, unpacks it with LibRaw, opens it again as a RawMosaic and
 * compares the two photosite by photosite. The other cuts the same kind of file one byte short and
 * expects an error in place of a mosaic.
 */
#include "pipeline/raw/RawMosaic.h"
#include "pipeline/raw/UncompressedPhotosites.h"
#include "support/DngWriter.h"
#include "support/TempFolder.h"

#include <libraw/libraw.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using testing_support::DngSpec;
using testing_support::TempFolder;

// Gives a scene that varies along both axes, so a shifted row or column changes the values. The
// stuck photosites mark the first and last positions, (0, 0) and (63, 47) for 64 by 48, where a
// wrong offset or a short last row would show.
DngSpec textured(int width, int height)
{
    DngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.electronsAtWhite = 4000;
    spec.stuckPhotosites = {{0, 0}, {width - 1, height - 1}};
    spec.scene = [](int x, int y) {
        const double wave = 0.5 + 0.45 * std::sin(x * 0.37) * std::cos(y * 0.23);
        return testing_support::SceneColour{wave, 0.3 * wave, 1.0 - wave};
    };
    return spec;
}

struct Layout {
    const char* name;
    DngSpec spec;
};

// Our own reading must give every photosite LibRaw's unpacking gives: whole sensors, sides
// that are odd or not a multiple of the band height, and a mosaic stored after a preview.
TEST(UncompressedPhotosites, EveryPhotositeIsWhatLibRawUnpacks)
{
    DngSpec afterPreview = textured(130, 98);
    afterPreview.previewWidth = 32;
    afterPreview.previewHeight = 24;
    const Layout layouts[] = {
        {"even", textured(64, 48)},
        {"odd sides", textured(65, 193)},
        {"after a preview", afterPreview},
    };
    TempFolder folder;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const auto file = folder / (std::string(layout.name) + ".dng");
        ASSERT_TRUE(testing_support::writeBayerDng(file, layout.spec));

        LibRaw reference;
        ASSERT_EQ(reference.open_file(file.c_str()), LIBRAW_SUCCESS);
        // Without this check the comparison could pass with LibRaw's unpacking on both sides.
        ASSERT_TRUE(pipeline::readsUncompressedPhotosites(reference)) << "the file takes LibRaw's road";
        ASSERT_EQ(reference.unpack(), LIBRAW_SUCCESS);
        const auto& sizes = reference.imgdata.sizes;
        const std::uint16_t* unpacked = reference.imgdata.rawdata.raw_image;
        // raw_pitch counts bytes and the pointer steps in 16-bit photosites, hence the division.
        const int stride = static_cast<int>(sizes.raw_pitch / sizeof(std::uint16_t));

        const auto mosaic = pipeline::RawMosaic::open(file);
        ASSERT_TRUE(mosaic.has_value()) << mosaic.error().detail;
        ASSERT_EQ((*mosaic)->width(), sizes.width);
        ASSERT_EQ((*mosaic)->height(), sizes.height);
        int differing = 0;
        for (int y = 0; y < sizes.height; ++y) {
            // LibRaw's buffer includes the sensor's margins, while the mosaic has the size of the
            // visible area, so the top and left margins are skipped first.
            const std::uint16_t* expected = unpacked + (y + sizes.top_margin) * stride + sizes.left_margin;
            for (int x = 0; x < sizes.width; ++x)
                differing += (*mosaic)->row(y)[x] != expected[x];
        }
        EXPECT_EQ(differing, 0);
    }
}

// The last photosite's second byte missing is enough to refuse the file, as LibRaw does.
TEST(UncompressedPhotosites, DataEndingOneByteEarlyIsRefused)
{
    TempFolder folder;
    const auto file = folder / "short.dng";
    ASSERT_TRUE(testing_support::writeBayerDng(file, textured(64, 48)));
    {
        LibRaw raw;
        ASSERT_EQ(raw.open_file(file.c_str()), LIBRAW_SUCCESS);
        const auto& unpacker = raw.get_internal_data_pointer()->unpacker_data;
        const auto end = static_cast<std::uintmax_t>(unpacker.data_offset) + 64 * 48 * 2;
        // resize_file would lengthen a file that is too short, so the data must be known to reach
        // the end before the cut. Here they take 64 * 48 * 2 = 6144 bytes, of which 6143 remain.
        ASSERT_GE(std::filesystem::file_size(file), end);
        std::filesystem::resize_file(file, end - 1);
    }
    const auto mosaic = pipeline::RawMosaic::open(file);
    ASSERT_FALSE(mosaic.has_value());
    EXPECT_EQ(mosaic.error().kind, pipeline::RawError::Kind::corrupt);
}

} // namespace
