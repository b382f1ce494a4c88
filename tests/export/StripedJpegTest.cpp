/*
 * Compresses one synthetic RGB picture through both the striped and the one-pass JPEG paths,
 * decodes the two results with TurboJPEG and requires identical pixels. A scan of the header for a
 * restart interval tells whether the encoder really split the picture, so a silent fallback to one
 * pass cannot pass as a striped result.
 */
#include "export/detail/StripedJpeg.h"

#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

/// Smooth gradients, hard edges and noise, so that every strip codes something different.
Bytes testPicture(int width, int height)
{
    Bytes rgb(std::size_t(width) * std::size_t(height) * 3);
    // The fixed seed gives the same grain on each run, so a failure can be repeated.
    std::mt19937 noise(7);
    std::uniform_int_distribution<int> grain(-12, 12);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
            const double wave = 0.5 + 0.5 * std::sin(x * 0.05) * std::cos(y * 0.031);
            // Tiles of 37 by 23 pixels are not multiples of 8 or 16, so the hard edges fall at
            // changing places within the coding blocks.
            const bool edge = ((x / 37) + (y / 23)) % 2 == 0;
            // Clamping comes before the narrowing: 255 plus a grain of 12 is 267, which would wrap
            // to 11 as a byte.
            p[0] = std::uint8_t(std::clamp(int(255 * wave) + grain(noise), 0, 255));
            p[1] = std::uint8_t(std::clamp((edge ? 200 : 40) + grain(noise), 0, 255));
            p[2] = std::uint8_t(std::clamp((x * 255) / std::max(1, width - 1) + grain(noise), 0, 255));
        }
    }
    return rgb;
}

struct Decoded {
    int width = 0;
    int height = 0;
    Bytes rgb;
};

// A header or pixel failure gives an empty result of size 0 by 0, which the caller's size checks
// catch.
Decoded decode(const Bytes& jpeg)
{
    const std::unique_ptr<void, int (*)(tjhandle)> decompressor(tjInitDecompress(), tjDestroy);
    Decoded out;
    int subsampling = 0;
    int colourspace = 0;
    if (tjDecompressHeader3(decompressor.get(), jpeg.data(), jpeg.size(), &out.width, &out.height, &subsampling,
                            &colourspace)
        != 0)
        return {};
    out.rgb.resize(std::size_t(out.width) * std::size_t(out.height) * 3);
    if (tjDecompress2(decompressor.get(), jpeg.data(), jpeg.size(), out.rgb.data(), out.width, 0, out.height, TJPF_RGB,
                      TJFLAG_ACCURATEDCT)
        != 0)
        return {};
    return out;
}

// Looks for the DRI marker (FF DD) and gives up at the first start of scan (FF DA), since
// entropy-coded data follows it.
bool hasRestartInterval(const Bytes& jpeg)
{
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDD)
            return true;
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            return false;
    }
    return false;
}

struct Case {
    const char* name;
    int width;
    int height;
    int subsampling;
    int quality;
    bool striped;
};

// Strips coded apart and joined by restart markers decode to exactly the pixels of one pass:
// sides that are not whole MCUs, both subsamplings our qualities use, a narrow tall picture of
// many strips, and one too low for a second strip, which stays byte for byte as it was.
TEST(StripedJpeg, DecodesToThePixelsOfOnePass)
{
    // With 4:2:0 an MCU is 16 pixels square, so 1201 by 803 leaves 1 column and 3 rows over; 9
    // rows fill only one MCU row.
    const Case cases[] = {
        {"export size, 4:4:4", 1600, 1067, TJSAMP_444, 92, true},
        {"odd sides, 4:2:0", 1201, 803, TJSAMP_420, 60, true},
        {"narrow and tall", 37, 2000, TJSAMP_444, 92, true},
        {"one strip", 500, 9, TJSAMP_420, 80, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes rgb = testPicture(c.width, c.height);
        const auto striped = exporting::detail::compressJpeg(rgb.data(), c.width, c.height, c.subsampling, c.quality);
        const auto single =
            exporting::detail::compressJpegInOnePass(rgb.data(), c.width, c.height, c.subsampling, c.quality);
        ASSERT_TRUE(striped.has_value()) << striped.error();
        ASSERT_TRUE(single.has_value()) << single.error();
        EXPECT_EQ(hasRestartInterval(*striped), c.striped);
        if (!c.striped) {
            EXPECT_EQ(*striped, *single);
        }

        const Decoded fromStrips = decode(*striped);
        const Decoded fromOnePass = decode(*single);
        ASSERT_EQ(fromStrips.width, c.width);
        ASSERT_EQ(fromStrips.height, c.height);
        // A failed one-pass decode is empty and stops here, before the pixels are compared.
        ASSERT_EQ(fromOnePass.rgb.size(), fromStrips.rgb.size());
        EXPECT_TRUE(fromStrips.rgb == fromOnePass.rgb);
    }
}

} // namespace
