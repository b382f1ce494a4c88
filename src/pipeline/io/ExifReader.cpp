/*
 * Walks the TIFF structure of an EXIF block by hand: it checks the byte-order mark and the number
 * 42, follows the header's offset to the first IFD, then that IFD's closing offset to the second.
 * TiffBytes reads numbers in the block's own byte order, and walkIfd hands each entry to a lambda
 * that picks out the tags wanted. The number readers check no bounds themselves, so has() must
 * cover a range before it is read.
 */
#include "pipeline/io/ExifReader.h"

namespace pipeline::io {
namespace {

constexpr std::uint16_t kTagOrientation = 0x0112;
constexpr std::uint16_t kTagThumbnailOffset = 0x0201;
constexpr std::uint16_t kTagThumbnailLength = 0x0202;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
// A real IFD holds a few dozen entries; more means we are reading garbage.
constexpr std::uint16_t kMaxEntries = 1024;

class TiffBytes {
public:
    TiffBytes(std::span<const std::uint8_t> bytes, bool bigEndian)
        : m_bytes(bytes), m_bigEndian(bigEndian) {}

    bool has(std::size_t offset, std::size_t count) const
    {
        // Subtracting, rather than adding offset and count, keeps a huge value from wrapping
        // around and passing.
        return offset <= m_bytes.size() && count <= m_bytes.size() - offset;
    }
    std::uint16_t u16(std::size_t at) const
    {
        return m_bigEndian ? std::uint16_t(m_bytes[at] << 8 | m_bytes[at + 1])
                           : std::uint16_t(m_bytes[at + 1] << 8 | m_bytes[at]);
    }
    std::uint32_t u32(std::size_t at) const
    {
        return m_bigEndian ? std::uint32_t(u16(at)) << 16 | u16(at + 2)
                           : std::uint32_t(u16(at + 2)) << 16 | u16(at);
    }
    /// The first value of an entry of type SHORT or LONG, stored inline.
    std::optional<std::uint32_t> scalar(std::size_t entry) const
    {
        // The type sits at byte 2 of an entry and the value at byte 8. A SHORT fills the first two
        // value bytes in either byte order, so both types start at the same place.
        const std::uint16_t type = u16(entry + 2);
        if (type == kTypeShort)
            return u16(entry + 8);
        if (type == kTypeLong)
            return u32(entry + 8);
        return std::nullopt;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    bool m_bigEndian;
};

// Calls visit(tag, entryOffset) for each entry of the IFD at `ifd`; answers the next IFD's offset
// (0 when there is none or the IFD is malformed).
template <typename Visit>
std::uint32_t walkIfd(const TiffBytes& tiff, std::uint32_t ifd, Visit&& visit)
{
    if (ifd < 8 || !tiff.has(ifd, 2))
        return 0;
    const std::uint16_t count = tiff.u16(ifd);
    // Each entry takes 12 bytes and the next offset 4, so 10 entries need 124 bytes after the
    // count. This one check covers the reads made inside visit.
    if (count > kMaxEntries || !tiff.has(ifd + 2, std::size_t(count) * 12 + 4))
        return 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t entry = ifd + 2 + std::size_t(i) * 12;
        visit(tiff.u16(entry), entry);
    }
    return tiff.u32(ifd + 2 + std::size_t(count) * 12);
}

} // namespace

ExifSummary readExif(std::span<const std::uint8_t> block)
{
    ExifSummary summary;
    if (block.size() < 8)
        return summary;
    const bool bigEndian = block[0] == 'M' && block[1] == 'M';
    if (!bigEndian && !(block[0] == 'I' && block[1] == 'I'))
        return summary;
    const TiffBytes tiff(block, bigEndian);
    if (tiff.u16(2) != 42)
        return summary;

    const std::uint32_t ifd1 = walkIfd(tiff, tiff.u32(4), [&](std::uint16_t tag, std::size_t entry) {
        if (tag == kTagOrientation)
            if (auto value = tiff.scalar(entry))
                summary.orientation = static_cast<int>(*value);
    });
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    walkIfd(tiff, ifd1, [&](std::uint16_t tag, std::size_t entry) {
        if (tag == kTagThumbnailOffset)
            offset = tiff.scalar(entry).value_or(0);
        else if (tag == kTagThumbnailLength)
            length = tiff.scalar(entry).value_or(0);
    });
    // The tags may come in either order, so the range is judged after the walk.
    if (offset > 0 && length > 0 && tiff.has(offset, length)) {
        summary.thumbnailOffset = offset;
        summary.thumbnailLength = length;
    }
    return summary;
}

} // namespace pipeline::io
