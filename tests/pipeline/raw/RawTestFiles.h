#pragma once

#include "pipeline/engine/Texture.h"
#include "pipeline/kernels/RawDisplayTone.h"
#include "pipeline/raw/RawDecoder.h"
#include "support/DngWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

#include <memory>
#include <string>

namespace raw_tests {

/// Writes `spec` as a DNG into `folder` and opens it; a failed test when either step fails.
inline std::unique_ptr<pipeline::RawDecoder> openGenerated(const testing_support::TempFolder& folder,
                                                           const testing_support::DngSpec& spec,
                                                           const std::string& name = "photo.dng")
{
    const auto file = folder / name;
    EXPECT_TRUE(testing_support::writeBayerDng(file, spec));
    auto decoder = pipeline::RawDecoder::open(file);
    EXPECT_TRUE(decoder.has_value()) << (decoder ? "" : decoder.error().detail);
    return decoder ? std::move(*decoder) : nullptr;
}

/// The mean of the (2r + 1)² pixels around (x, y); texture coordinates (row 0 at the bottom).
inline pipeline::Rgba meanAround(const pipeline::Texture& texture, int x, int y, int r = 2)
{
    pipeline::Rgba sum;
    int count = 0;
    for (int j = y - r; j <= y + r; ++j) {
        for (int i = x - r; i <= x + r; ++i) {
            sum = sum + texture.pixel(i, j);
            ++count;
        }
    }
    return sum * (1.0f / static_cast<float>(count));
}

inline pipeline::Rgba centreOf(const pipeline::Texture& texture)
{
    return meanAround(texture, texture.width() / 2, texture.height() / 2);
}

/// How development shows a scene colour: the decoder's display tone of it.
inline testing_support::SceneColour displayed(testing_support::SceneColour c)
{
    float r = static_cast<float>(c.r), g = static_cast<float>(c.g), b = static_cast<float>(c.b);
    pipeline::kernels::rawDisplayTone(r, g, b);
    return {r, g, b};
}

/// The developed output, or a failed test and an empty texture.
inline std::shared_ptr<const pipeline::Texture> develop(pipeline::RawDecoder& decoder)
{
    auto output = decoder.outputTexture();
    EXPECT_TRUE(output.has_value()) << (output ? "" : output.error().detail);
    return output ? *output : std::make_shared<pipeline::Texture>(1, 1);
}

/// Whether two textures hold the same bits.
inline bool sameBits(const pipeline::Texture& a, const pipeline::Texture& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), static_cast<std::size_t>(a.width()) * 4 * sizeof(pipeline::Half)) != 0)
            return false;
    return true;
}

} // namespace raw_tests
