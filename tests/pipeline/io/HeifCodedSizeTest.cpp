// A HEIF file whose coded pictures are larger than its header announces is refused from its
// boxes, before libheif allocates for the coded size.
#include "pipeline/io/HeifCodedSize.h"

#include "pipeline/admission/RenderWork.h"
#include "pipeline/io/HeifOrientation.h"
#include "pipeline/io/ImageDecoder.h"
#include "pipeline/io/detail/CodedPictureSize.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace pipeline::io {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const fs::path kPhotos[] = {"../shared/testdata/heic/apple_iphone13promax_rot90.heic",
                            "../shared/testdata/heic/samsung_sm_g975f.heic"};
const fs::path kCodedBeyondAnnounced = "tests/fuzz/regressions/image_heif/coded-size-beyond-announced.heic";

Bytes readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, const Bytes& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> excessOf(const fs::path& file)
{
    const auto meta = readHeifMetaBox(file, 4 << 20);
    EXPECT_TRUE(meta.has_value()) << file;
    return meta ? heifCodedSizeExcess(*meta, file) : std::nullopt;
}

// Rewrites every "ispe" property announcing `from` (width, height) to announce `to`; answers how
// many it rewrote.
int announceOtherSize(Bytes& bytes, std::pair<std::uint32_t, std::uint32_t> from, std::pair<std::uint32_t, std::uint32_t> to)
{
    const auto put = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = std::uint8_t(value >> (24 - 8 * i));
    };
    const auto get = [&](std::size_t at) {
        return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8
            | bytes[at + 3];
    };
    int rewritten = 0;
    for (std::size_t at = 0; at + 16 <= bytes.size(); ++at) {
        if (std::memcmp(&bytes[at], "ispe", 4) != 0)
            continue;
        // type, version and flags, width, height
        if (get(at + 8) == from.first && get(at + 12) == from.second) {
            put(at + 8, to.first);
            put(at + 12, to.second);
            ++rewritten;
        }
    }
    return rewritten;
}

TEST(HeifCodedSize, RealPhotosFitAndShrinkingWhatTheyAnnounceIsCaught)
{
    testing_support::TempFolder folder;
    for (const fs::path& photo : kPhotos) {
        SCOPED_TRACE(photo.string());
        EXPECT_EQ(excessOf(photo), std::nullopt);

        // Both cameras store a grid of 512 × 512 HEVC tiles: a tile announced at half its coded
        // size is caught from its parameter sets, a grid announced at half its canvas from the
        // grid's own description.
        Bytes tiles = readBytes(photo);
        ASSERT_GT(announceOtherSize(tiles, {512, 512}, {256, 256}), 0);
        writeBytes(folder / "tiles.heic", tiles);
        const auto tileExcess = excessOf(folder / "tiles.heic");
        ASSERT_TRUE(tileExcess.has_value());
        EXPECT_NE(tileExcess->find("coded at 512x512, beyond the announced 256x256"), std::string::npos) << *tileExcess;

        Bytes grid = readBytes(photo);
        ASSERT_EQ(announceOtherSize(grid, {4032, 3024}, {2016, 1512}), 1);
        writeBytes(folder / "grid.heic", grid);
        const auto gridExcess = excessOf(folder / "grid.heic");
        ASSERT_TRUE(gridExcess.has_value());
        EXPECT_NE(gridExcess->find("coded at 4032x3024, beyond the announced 2016x1512"), std::string::npos)
            << *gridExcess;
        const auto decoded = decodeImageFile(folder / "grid.heic", {});
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error().kind, ImageFileError::Kind::Corrupt);
    }
}

// A 2.5 KB file whose grid announces 31 × 19 pixels and describes a canvas of 12831 × 16566:
// libheif would allocate some 650 MB for it before our check of the decoded size.
TEST(HeifCodedSize, TheStoredFileIsRefusedBeforeLibheifAllocatesItsCanvas)
{
    const auto excess = excessOf(kCodedBeyondAnnounced);
    ASSERT_TRUE(excess.has_value());
    EXPECT_NE(excess->find("coded at 12831x16566, beyond the announced 31x19"), std::string::npos) << *excess;
    const auto decoded = decodeImageFile(kCodedBeyondAnnounced, {});
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().kind, ImageFileError::Kind::Corrupt);
}

// A folder of such files decoded at once, as the grid's thumbnails are, stays within the
// memory the admission budget allows for concurrent decodes.
TEST(HeifCodedSize, EightCopiesDecodedTogetherStayWithinTheDecodeBudget)
{
    testing_support::TempFolder folder;
    std::vector<fs::path> copies;
    for (int i = 0; i < 8; ++i) {
        copies.push_back(folder / ("copy-" + std::to_string(i) + ".heic"));
        fs::copy_file(kCodedBeyondAnnounced, copies.back());
    }
    std::vector<std::jthread> decoders;
    std::vector<int> refused(copies.size(), 0);
    for (std::size_t i = 0; i < copies.size(); ++i)
        decoders.emplace_back([&, i] { refused[i] = decodeImageFile(copies[i], {}).has_value() ? 0 : 1; });
    decoders.clear();
    EXPECT_EQ(std::count(refused.begin(), refused.end(), 1), 8);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const std::int64_t peakBytes = std::int64_t(usage.ru_maxrss) * 1024;
    EXPECT_LT(peakBytes, RenderWork::shared().byteCap());
}

// Writes bits most significant first.
class BitWriter {
public:
    void put(std::uint64_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            if (m_used % 8 == 0)
                m_bytes.push_back(0);
            if ((value >> i) & 1)
                m_bytes.back() |= std::uint8_t(0x80 >> (m_used % 8));
            ++m_used;
        }
    }
    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
    int m_used = 0;
};

TEST(HeifCodedSize, Av1SequenceHeadersGiveTheirLargestFrame)
{
    // A reduced still-picture header, as AVIF writers make them: profile 0, still, reduced,
    // level, then 16-bit frame sizes.
    BitWriter reduced;
    reduced.put(0, 3);
    reduced.put(1, 1);
    reduced.put(1, 1);
    reduced.put(8, 5);
    reduced.put(15, 4);
    reduced.put(15, 4);
    reduced.put(40000 - 1, 16);
    reduced.put(300 - 1, 16);
    const auto size = detail::av1SequenceHeaderSize(reduced.bytes());
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 40000);
    EXPECT_EQ(size->height, 300);

    // A full header with timing and decoder model information and two operating points.
    BitWriter full;
    full.put(0, 3);
    full.put(0, 1);
    full.put(0, 1);
    full.put(1, 1);         // timing_info_present_flag
    full.put(1, 32);        // num_units_in_display_tick
    full.put(25, 32);       // time_scale
    full.put(1, 1);         // equal_picture_interval
    full.put(0b010, 3);     // num_ticks_per_picture_minus_1 = 1, uvlc
    full.put(1, 1);         // decoder_model_info_present_flag
    full.put(9, 5);         // buffer_delay_length_minus_1: delays of 10 bits
    full.put(1, 32);        // num_units_in_decoding_tick
    full.put(0, 10);        // removal and presentation time lengths
    full.put(1, 1);         // initial_display_delay_present_flag
    full.put(1, 5);         // two operating points
    for (int point = 0; point < 2; ++point) {
        full.put(0, 12);    // operating_point_idc
        full.put(9, 5);     // seq_level_idx above 7: a tier bit follows
        full.put(0, 1);
        full.put(1, 1);     // decoder_model_present_for_this_op
        full.put(0, 21);    // two delays and low_delay_mode_flag
        full.put(1, 1);     // initial_display_delay_present_for_this_op
        full.put(3, 4);
    }
    full.put(11, 4);
    full.put(10, 4);
    full.put(4032 - 1, 12);
    full.put(2016 - 1, 11);
    const auto fullSize = detail::av1SequenceHeaderSize(full.bytes());
    ASSERT_TRUE(fullSize.has_value());
    EXPECT_EQ(fullSize->width, 4032);
    EXPECT_EQ(fullSize->height, 2016);

    Bytes cut = full.bytes();
    cut.resize(cut.size() - 3);
    EXPECT_EQ(detail::av1SequenceHeaderSize(cut), std::nullopt);
}

} // namespace
} // namespace pipeline::io
