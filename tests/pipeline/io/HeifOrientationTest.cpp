/*
 * Checks that a HEIF file's primary rotation is read as an EXIF-style orientation, and that
 * turning the pixels by it matches libheif's own result. Small files are assembled in memory from
 * nested boxes, so each case controls which properties the primary item carries. The later tests
 * write such boxes to disk to find the meta box, then decode real samples twice, once through the
 * project's decoder and once through libheif with its transforms on. Both results pass through the
 * same texture writer before they are compared.
 */
#include "pipeline/io/HeifOrientation.h"

#include "pipeline/io/TextureWriter.h"
#include "pipeline/io/detail/FormatDecoders.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

namespace pipeline::io {
namespace {

using Bytes = std::vector<std::uint8_t>;

using testing_support::kTestData;

// An ISO media box: a big-endian 32-bit size, four type characters, then the content. The size
// counts the 8 header bytes too, so 5000 bytes of content give 5008 (0x1390), stored as 00 00 13
// 90.
Bytes box(const char* type, const Bytes& content)
{
    const auto size = static_cast<std::uint32_t>(content.size() + 8);
    Bytes bytes(content.size() + 8);
    for (int i = 0; i < 4; ++i) {
        bytes[i] = std::uint8_t(size >> (24 - 8 * i));
        bytes[4 + i] = std::uint8_t(type[i]);
    }
    std::copy(content.begin(), content.end(), bytes.begin() + 8);
    return bytes;
}

Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// ftyp, then meta: primary item 1 and the properties `ipco` associated with it by their
// 1-based indexes `indexes` (narrow ipma entries); item 2 carries property 1 only.
Bytes heifWith(const Bytes& ipco, const Bytes& indexes)
{
    // Four zero bytes of version and flags, an entry count of 2, then item 1 as a 16-bit ID with
    // its association count. The count is a single byte, so `indexes` must stay below 256 entries.
    Bytes ipma{0, 0, 0, 0, 0, 0, 0, 2, 0, 1, std::uint8_t(indexes.size())};
    ipma.insert(ipma.end(), indexes.begin(), indexes.end());
    ipma.insert(ipma.end(), {0, 2, 1, 1});
    // A meta box has its own version and flags word before its children, unlike iprp and ipco,
    // which start directly with a child box.
    const Bytes meta = joined({{0, 0, 0, 0}, box("pitm", {0, 0, 0, 0, 0, 1}),
                               box("iprp", joined({box("ipco", ipco), box("ipma", ipma)}))});
    return joined({box("ftyp", {'h', 'e', 'i', 'c', 0, 0, 0, 0}), box("meta", meta)});
}

TEST(HeifOrientation, PrimaryRotationBecomesAnOrientationAndOtherTransformsAreLeftToLibheif)
{
    const Bytes ispe = box("ispe", {0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 30});
    // The order here defines the indexes used below: 1 is ispe, 2 to 4 are the rotations by 1, 3
    // and 2 quarter turns, 5 is the mirror, 6 the crop and 7 a rotation with no content. Index 9
    // therefore names nothing.
    const Bytes ipco = joined({ispe, box("irot", {1}), box("irot", {3}), box("irot", {2}), box("imir", {0}),
                               box("clap", Bytes(32, 0)), box("irot", {})});
    struct Case {
        const char* name;
        Bytes indexes;
        std::optional<int> orientation;
    };
    const Case cases[] = {
        {"untransformed", {1}, 1},
        {"a quarter turn anticlockwise", {1, 2}, 8},
        {"three quarter turns", {1, 0x80 | 3}, 6}, // the essential bit is not part of the index
        {"half a turn", {1, 4}, 3},
        {"mirrored", {1, 2, 5}, std::nullopt},
        {"cropped", {1, 6}, std::nullopt},
        {"an empty rotation", {1, 7}, std::nullopt},
        {"an index past the properties", {1, 9}, std::nullopt},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(heifPrimaryOrientation(heifWith(ipco, expected.indexes)), expected.orientation);
    }
    // Dropping three bytes cuts into item 2's entry, after the primary item's own associations.
    // The enclosing boxes still declare their full sizes, so the answer must be no orientation
    // even though item 1's data is intact.
    Bytes truncated = heifWith(ipco, {1, 2});
    truncated.resize(truncated.size() - 3);
    EXPECT_EQ(heifPrimaryOrientation(truncated), std::nullopt);
    EXPECT_EQ(heifPrimaryOrientation(Bytes{}), std::nullopt);
}

TEST(HeifOrientation, MetaBoxIsFoundBeforeOrAfterTheImageData)
{
    testing_support::TempFolder folder;
    const Bytes file = heifWith(box("irot", {1}), {1});
    const Bytes mdat = box("mdat", Bytes(5000, 7));
    const auto write = [&](const char* name, const Bytes& bytes) {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<std::streamsize>(bytes.size()));
        return folder / name;
    };
    // The ftyp box is 16 bytes long, 8 of header and 8 of content, which makes byte 16 the start
    // of meta. Changing the ftyp content in heifWith moves this split.
    const Bytes ftyp(file.begin(), file.begin() + 16);
    const Bytes meta(file.begin() + 16, file.end());
    for (const auto& path : {write("first.heic", joined({ftyp, meta, mdat})), write("last.heic", joined({ftyp, mdat, meta}))}) {
        SCOPED_TRACE(path.filename().string());
        const auto read = readHeifMetaBox(path, 1 << 20);
        ASSERT_TRUE(read.has_value());
        // The returned bytes include the box's own header, and heifPrimaryOrientation accepts them
        // without a preceding ftyp.
        EXPECT_EQ(*read, meta);
        EXPECT_EQ(heifPrimaryOrientation(*read), 8);
    }
    // With its header the meta box takes 75 bytes, so it cannot fit in a limit of 64.
    EXPECT_FALSE(readHeifMetaBox(write("small.heic", joined({ftyp, mdat, meta})), 64)) << "beyond the limit";
    EXPECT_FALSE(readHeifMetaBox(write("none.heic", joined({ftyp, mdat})), 1 << 20));
    EXPECT_FALSE(readHeifMetaBox(folder / "missing.heic", 1 << 20));
}

// libheif's own decode with its transformations applied, as interleaved 8-bit RGB.
StoredImage libheifUpright(const std::filesystem::path& file, std::shared_ptr<heif_context>& context)
{
    // The context is stored in the caller's pointer, so it outlives this function along with the
    // returned image.
    context.reset(heif_context_alloc(), heif_context_free);
    EXPECT_EQ(heif_context_read_from_file(context.get(), file.c_str(), nullptr).code, heif_error_Ok);
    heif_image_handle* handle = nullptr;
    heif_context_get_primary_image_handle(context.get(), &handle);
    heif_image* decoded = nullptr;
    EXPECT_EQ(heif_decode_image(handle, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code,
              heif_error_Ok);
    heif_image_handle_release(handle);
    StoredImage image;
    image.width = heif_image_get_primary_width(decoded);
    image.height = heif_image_get_primary_height(decoded);
    int stride = 0;
    // The pixels are borrowed from the decoded image, so `owner` must hold that image for as long
    // as they are read. Rows are `stride` bytes apart, which may be more than three times the
    // width.
    image.pixels = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    image.rowBytes = static_cast<std::size_t>(stride);
    image.owner = std::shared_ptr<heif_image>(decoded, heif_image_release);
    return image;
}

TEST(HeifOrientation, SamplePhotosTurnedByUsMatchLibheifsOwnTransform)
{
    for (const char* name : {"heic/apple_iphone13promax_rot90.heic", "heic/samsung_sm_g975f.heic"}) {
        SCOPED_TRACE(name);
        const auto meta = readHeifMetaBox(kTestData / name, 1 << 20);
        ASSERT_TRUE(meta.has_value());
        EXPECT_EQ(heifPrimaryOrientation(*meta), 6) << "both samples are stored a quarter turn clockwise";

        bool usedThumbnail = false;
        int fullWidth = 0, fullHeight = 0;
        auto ours = detail::decodeHeif(kTestData / name, 0, usedThumbnail, fullWidth, fullHeight);
        ASSERT_TRUE(ours.has_value()) << ours.error().detail;
        EXPECT_FALSE(ours->planes.empty()) << "decoded without libheif's transform";
        std::shared_ptr<heif_context> context;
        StoredImage reference = libheifUpright(kTestData / name, context);
        // Sharing the profile and encoding gives both images the same colour interpretation, which
        // leaves the decoding and the turn as what is compared.
        reference.iccProfile = ours->iccProfile;
        reference.encoding = ours->encoding;

        const auto turned = writeTexture(*ours, 8);
        const auto expected = writeTexture(reference, 8);
        ASSERT_EQ(turned->width(), expected->width());
        ASSERT_EQ(turned->height(), expected->height());
        // The full size that decodeHeif reports is the upright one, although its pixels are still
        // unturned.
        EXPECT_EQ(fullWidth, reference.width);
        EXPECT_EQ(fullHeight, reference.height);
        // Rows hold four values per pixel. Keeping only the largest difference gives one failure
        // message instead of one for each differing value.
        double largest = 0;
        for (int y = 0; y < turned->height(); ++y)
            for (int x = 0; x < turned->width() * 4; ++x)
                largest = std::max(largest, std::abs(double(turned->row(y)[x]) - double(expected->row(y)[x])));
        EXPECT_LT(largest, 1e-3);
    }
}

} // namespace
} // namespace pipeline::io
