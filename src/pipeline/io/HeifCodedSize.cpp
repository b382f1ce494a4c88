/*
 * Compares the picture size each HEIF item announces in "ispe" with the size its coded data
 * states, and describes the first item whose coding goes beyond it. The "meta" box is parsed into
 * a map of items, built in a fixed order: types first, then properties and announced sizes, then
 * data locations, since the later steps only fill in items already there. codedSize then gathers
 * the largest size found in an item's configuration and in its own data, which ItemData reads
 * piecemeal. An answer of nothing means no excess was found, which includes metadata that could
 * not be parsed.
 */
#include "pipeline/io/HeifCodedSize.h"

#include "pipeline/io/RegularFile.h"
#include "pipeline/io/detail/CodedPictureSize.h"
#include "pipeline/io/detail/HeifBoxes.h"

#include <algorithm>
#include <map>
#include <vector>

namespace pipeline::io {
namespace {

using detail::bigEndian;
using detail::childBoxes;
using detail::CodedSize;
using detail::findBox;
using detail::fourcc;
using detail::HeifBox;

// Codecs code whole blocks (HEVC up to 64 × 64); a picture larger than that is not padding.
constexpr std::int64_t kCodingAlignment = 64;
// Bounds on the work spent on one file: a photo has a few hundred tiles of one or two NAL
// units each; a file beyond these is left to the checks after decoding.
constexpr int kMaxUnitsPerItem = 4096;
// Caps how much of one unit is read, not how far the walk moves on: a longer unit is parsed from
// its first 4096 bytes and then skipped by its full length.
constexpr std::size_t kMaxParameterSetBytes = 4096;

// One run of an item's bytes; the offset counts from the start of the file or of the "idat"
// content, as the construction method says.
struct Extent {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct ItemLocation {
    int constructionMethod = 0; // 0: in the file; 1: in "idat"; 2: from other items (not read)
    std::vector<Extent> extents;
};

// Filled in stages by itemsOf, readProperties and readLocations. The property pointers refer to
// elements of the vector that readProperties fills, so that vector must outlive the items and not
// be resized.
struct Item {
    std::uint32_t type = 0;
    std::optional<CodedSize> announced; // "ispe"
    std::vector<const HeifBox*> properties;
    std::optional<ItemLocation> location;
};

// The item types of "iinf", by item id.
std::optional<std::map<std::uint32_t, Item>> itemsOf(const HeifBox& iinf)
{
    const auto bytes = iinf.content;
    if (bytes.size() < 6)
        return std::nullopt;
    // The entry count is only stepped over, 2 bytes wide in version 0 and 4 after; the entries are
    // found by walking the child boxes.
    const std::size_t countBytes = bytes[0] == 0 ? 2 : 4;
    const auto infes = childBoxes(bytes.subspan(4 + countBytes));
    if (!infes)
        return std::nullopt;
    std::map<std::uint32_t, Item> items;
    for (const HeifBox& infe : *infes) {
        if (infe.type != fourcc("infe") || infe.content.size() < 4 || infe.content[0] < 2)
            continue; // versions 0 and 1 name no item type
        const int idBytes = infe.content[0] == 2 ? 2 : 4;
        if (infe.content.size() < std::size_t(4 + idBytes + 2 + 4))
            return std::nullopt;
        // After 4 bytes of version and flags come the id, a 2-byte protection index and the type.
        // With a 2-byte id the type starts at byte 8, with a 4-byte id at byte 10.
        const auto id = static_cast<std::uint32_t>(bigEndian(infe.content, 4, idBytes));
        items[id].type = static_cast<std::uint32_t>(bigEndian(infe.content, 4 + idBytes + 2, 4));
    }
    return items;
}

// Each item's extents from "iloc" (versions 0 to 2).
bool readLocations(const HeifBox& iloc, std::map<std::uint32_t, Item>& items)
{
    const auto bytes = iloc.content;
    if (bytes.size() < 8)
        return false;
    const int version = bytes[0];
    if (version > 2)
        return false;
    // Each half byte gives the width of a later field: 0x44 means 4-byte offsets and 4-byte
    // lengths. A width of 0 means the field is absent. In version 0 the last half byte is
    // reserved, so it is not taken as an index width.
    const int offsetBytes = bytes[4] >> 4, lengthBytes = bytes[4] & 0xF;
    const int baseOffsetBytes = bytes[5] >> 4, indexBytes = version == 0 ? 0 : bytes[5] & 0xF;
    const int idBytes = version < 2 ? 2 : 4;
    const auto fits = [&](std::size_t at, std::size_t need) { return at <= bytes.size() && bytes.size() - at >= need; };
    const auto width = [](int size) { return size == 0 || size == 4 || size == 8; };
    if (!width(offsetBytes) || !width(lengthBytes) || !width(baseOffsetBytes) || !width(indexBytes))
        return false;
    std::size_t at = 6;
    if (!fits(at, idBytes))
        return false;
    const auto count = bigEndian(bytes, at, idBytes);
    at += idBytes;
    for (std::uint64_t i = 0; i < count; ++i) {
        // One check covers the fixed part of the entry: id, construction method from version 1 on,
        // data reference index, base offset and extent count. The extents are checked one at a
        // time below, so a false count stops at the end of the box.
        if (!fits(at, idBytes + (version > 0 ? 2 : 0) + 2 + baseOffsetBytes + 2))
            return false;
        const auto id = static_cast<std::uint32_t>(bigEndian(bytes, at, idBytes));
        at += idBytes;
        ItemLocation location;
        if (version > 0) {
            location.constructionMethod = bytes[at + 1] & 0xF;
            at += 2;
        }
        at += 2; // data_reference_index
        const auto base = bigEndian(bytes, at, baseOffsetBytes);
        at += baseOffsetBytes;
        const auto extents = bigEndian(bytes, at, 2);
        at += 2;
        for (std::uint64_t e = 0; e < extents; ++e) {
            if (!fits(at, indexBytes + offsetBytes + lengthBytes))
                return false;
            at += indexBytes;
            const auto offset = bigEndian(bytes, at, offsetBytes);
            const auto length = bigEndian(bytes, at + offsetBytes, lengthBytes);
            at += offsetBytes + lengthBytes;
            location.extents.push_back({base + offset, length});
        }
        // Entries for ids without an item are still parsed in full, because the next entry starts
        // where this one ends. Locations stored before a malformed entry stay in place.
        if (const auto item = items.find(id); item != items.end())
            item->second.location = std::move(location);
    }
    return true;
}

// An item's data, read on demand from the file or from "idat", its extents laid end to end.
class ItemData {
public:
    // Keeps a reference to the location and borrows the stream and the "idat" bytes, so all three
    // must outlive this object.
    ItemData(const ItemLocation& location, std::span<const std::uint8_t> idat, std::FILE* file)
        : m_location(location), m_idat(idat), m_file(file)
    {
        for (const Extent& extent : location.extents)
            m_size += extent.length;
    }

    std::uint64_t size() const { return m_size; }

    // `count` bytes from `at`; nothing when they are not all there.
    std::optional<std::vector<std::uint8_t>> read(std::uint64_t at, std::size_t count) const
    {
        // The buffer is reserved before the data is known to exist, as the lengths are only the
        // file's claims; callers therefore ask for small pieces, at most kMaxParameterSetBytes.
        if (m_location.constructionMethod > 1 || at > m_size || m_size - at < count)
            return std::nullopt;
        std::vector<std::uint8_t> bytes;
        bytes.reserve(count);
        for (const Extent& extent : m_location.extents) {
            if (bytes.size() == count)
                break;
            // Here `at` counts from the start of the current extent. With extents of 100 and 50
            // bytes, reading 20 from 90 takes 10 from the end of the first, then resets `at` to 0
            // and takes 10 from the second.
            if (at >= extent.length) {
                at -= extent.length;
                continue;
            }
            const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(extent.length - at, count - bytes.size()));
            if (!append(extent.offset + at, take, bytes))
                return std::nullopt;
            at = 0;
        }
        return bytes;
    }

private:
    bool append(std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& bytes) const
    {
        if (m_location.constructionMethod == 1) {
            if (offset > m_idat.size() || m_idat.size() - offset < count)
                return false;
            bytes.insert(bytes.end(), m_idat.begin() + offset, m_idat.begin() + offset + count);
            return true;
        }
        const std::size_t before = bytes.size();
        bytes.resize(before + count);
        // Seeking before each read makes the stream's earlier position irrelevant, so items can
        // share one stream. An offset beyond the end of the file shows up as a short read and
        // fails.
        return ::fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) == 0
            && std::fread(bytes.data() + before, 1, count, m_file) == count;
    }

    const ItemLocation& m_location;
    std::span<const std::uint8_t> m_idat;
    std::FILE* m_file;
    std::uint64_t m_size = 0;
};

// Width and height grow separately: 4000x100 and 100x3000 combine to 4000x3000, a size no single
// header stated. A missing size changes nothing.
void growTo(std::optional<CodedSize>& largest, const std::optional<CodedSize>& size)
{
    if (!size)
        return;
    if (!largest)
        largest = size;
    else
        largest = CodedSize{std::max(largest->width, size->width), std::max(largest->height, size->height)};
}

// A grid's or overlay's canvas size from the item's data.
std::optional<CodedSize> canvasSize(const Item& item, const ItemData& data)
{
    const bool grid = item.type == fourcc("grid");
    const std::size_t before = grid ? 4 : 2 + 8; // version, flags, then rows and columns or the fill colour
    const auto header = data.read(0, 2);
    if (!header)
        return std::nullopt;
    // The lowest flag bit chooses 32-bit over 16-bit fields. A grid with 16-bit fields has its
    // width at bytes 4 and 5 and its height at 6 and 7.
    const int sizeBytes = ((*header)[1] & 1) ? 4 : 2;
    const auto size = data.read(before, 2 * sizeBytes);
    if (!size)
        return std::nullopt;
    return CodedSize{static_cast<std::int64_t>(bigEndian(*size, 0, sizeBytes)),
                     static_cast<std::int64_t>(bigEndian(*size, sizeBytes, sizeBytes))};
}

// The parameter sets of an "hvcC" box: its NAL unit arrays and the NAL length size.
std::optional<CodedSize> hevcConfigSize(std::span<const std::uint8_t> hvcC, int& lengthBytes)
{
    if (hvcC.size() < 23)
        return std::nullopt;
    // The low two bits hold the width less one, so 3 means 4-byte NAL lengths. The caller needs
    // this value to walk the item's own data.
    lengthBytes = (hvcC[21] & 3) + 1;
    std::optional<CodedSize> largest;
    std::size_t at = 23;
    for (int array = 0, arrays = hvcC[22]; array < arrays; ++array) {
        // Truncated data ends the walk but keeps the sizes found so far. The checks also keep `at`
        // within the box, so the subtractions cannot wrap.
        if (hvcC.size() - at < 3)
            return largest;
        const auto units = bigEndian(hvcC, at + 1, 2);
        // The array's type byte is passed over unread, so units of every type go to the size
        // parser below.
        at += 3;
        for (std::uint64_t unit = 0; unit < units; ++unit) {
            if (hvcC.size() - at < 2)
                return largest;
            const auto length = static_cast<std::size_t>(bigEndian(hvcC, at, 2));
            at += 2;
            if (hvcC.size() - at < length)
                return largest;
            growTo(largest, detail::hevcSequenceParameterSetSize(hvcC.subspan(at, length)));
            at += length;
        }
    }
    return largest;
}

// The parameter sets among an HEVC item's own NAL units.
std::optional<CodedSize> hevcInBandSize(const ItemData& data, int lengthBytes)
{
    constexpr int kSequenceParameterSet = 33;
    std::optional<CodedSize> largest;
    std::uint64_t at = 0;
    // `at` never passes data.size(), because both the prefix and the unit length are checked
    // before it moves; the subtraction relies on that.
    for (int unit = 0; unit < kMaxUnitsPerItem && data.size() - at > std::uint64_t(lengthBytes); ++unit) {
        // The extra byte is the first of the NAL unit, enough to tell its type without reading the
        // picture data.
        const auto prefix = data.read(at, static_cast<std::size_t>(lengthBytes) + 1);
        if (!prefix)
            break;
        const auto length = bigEndian(*prefix, 0, lengthBytes);
        at += static_cast<std::uint64_t>(lengthBytes);
        if (length > data.size() - at)
            break;
        // The type is the six bits below the top one: a first byte of 0x42 shifted right by one is
        // 0x21, which is 33.
        if ((((*prefix)[static_cast<std::size_t>(lengthBytes)] >> 1) & 0x3F) == kSequenceParameterSet)
            if (const auto unitBytes = data.read(at, static_cast<std::size_t>(std::min<std::uint64_t>(length, kMaxParameterSetBytes))))
                growTo(largest, detail::hevcSequenceParameterSetSize(*unitBytes));
        at += length;
    }
    return largest;
}

// The sequence headers among an AV1 item's own OBUs.
std::optional<CodedSize> av1InBandSize(const ItemData& data)
{
    constexpr int kSequenceHeader = 1;
    std::optional<CodedSize> largest;
    std::uint64_t at = 0;
    for (int unit = 0; unit < kMaxUnitsPerItem && at < data.size(); ++unit) {
        // An OBU header with its size takes at most 10 bytes.
        const auto head = data.read(at, static_cast<std::size_t>(std::min<std::uint64_t>(10, data.size() - at)));
        if (!head || ((*head)[0] & 0x2) == 0)
            break; // an OBU without a size runs to the end: a frame, not a header
        const auto obu = detail::av1Obu(*head);
        if (!obu)
            break;
        // Only the head is read for each OBU, and payloads other than sequence headers are stepped
        // over, so frame data is never loaded.
        const std::uint64_t payloadAt = at + obu->headerBytes;
        const std::uint64_t payloadBytes = obu->payloadBytes;
        if (payloadBytes > data.size() - payloadAt)
            break;
        if (obu->type == kSequenceHeader)
            if (const auto payload = data.read(payloadAt, static_cast<std::size_t>(std::min<std::uint64_t>(payloadBytes, kMaxParameterSetBytes))))
                growTo(largest, detail::av1SequenceHeaderSize(*payload));
        at = payloadAt + payloadBytes;
    }
    return largest;
}

// The size an item's coding states, from its configuration and its own data.
std::optional<CodedSize> codedSize(const Item& item, std::span<const std::uint8_t> idat, std::FILE* file)
{
    const bool canvas = item.type == fourcc("grid") || item.type == fourcc("iovl");
    const bool hevc = item.type == fourcc("hvc1");
    const bool av1 = item.type == fourcc("av01");
    std::optional<CodedSize> largest;
    // Properties are read before the data because "hvcC" sets the NAL length width that
    // hevcInBandSize needs; 4 stands when no usable "hvcC" is found.
    int lengthBytes = 4;
    for (const HeifBox* property : item.properties) {
        if (hevc && property->type == fourcc("hvcC"))
            growTo(largest, hevcConfigSize(property->content, lengthBytes));
        // The first 4 bytes of "av1C" are fixed fields; the OBUs follow them.
        if (av1 && property->type == fourcc("av1C") && property->content.size() > 4)
            detail::forEachAv1SequenceHeader(property->content.subspan(4), [&](auto payload) {
                growTo(largest, detail::av1SequenceHeaderSize(payload));
            });
    }
    // Without a location, the configuration alone decides. Types other than the canvas, HEVC and
    // AV1 ones yield no size, so the caller passes over them.
    if (!item.location)
        return largest;
    const ItemData data(*item.location, idat, file);
    if (canvas)
        growTo(largest, canvasSize(item, data));
    if (hevc)
        growTo(largest, hevcInBandSize(data, lengthBytes));
    if (av1)
        growTo(largest, av1InBandSize(data));
    return largest;
}

// Needs an announced size, which the caller checks. A coded picture may reach the next multiple of
// 64: an announced height of 3024 allows 3072, while 3073 is an excess. A grid or overlay states
// its canvas directly, so with a slack of 1 the limit is the announced size itself.
bool exceeds(const Item& item, const CodedSize& coded)
{
    const bool canvas = item.type == fourcc("grid") || item.type == fourcc("iovl");
    const std::int64_t slack = canvas ? 1 : kCodingAlignment;
    const auto limit = [slack](std::int64_t announced) { return (announced + slack - 1) / slack * slack; };
    return coded.width > limit(item.announced->width) || coded.height > limit(item.announced->height);
}

// Attaches each item's properties and "ispe" size.
bool readProperties(const HeifBox& iprp, std::vector<HeifBox>& properties, std::map<std::uint32_t, Item>& items)
{
    const auto children = childBoxes(iprp.content);
    const HeifBox* ipco = children ? findBox(*children, fourcc("ipco")) : nullptr;
    auto listed = ipco ? childBoxes(ipco->content) : std::nullopt;
    if (!listed)
        return false;
    // The list moves to the caller's vector before any pointer into it is taken; the items keep
    // those pointers after this function returns.
    properties = std::move(*listed);
    for (const HeifBox& ipma : *children) {
        if (ipma.type != fourcc("ipma"))
            continue;
        const auto entries = detail::itemProperties(ipma);
        if (!entries)
            return false;
        for (const auto& entry : *entries) {
            const auto item = items.find(entry.item);
            if (item == items.end())
                continue;
            for (const int index : entry.indexes) {
                // Indexes count from 1, and 0 means no property, hence the shift by one below.
                // Indexes past the list are skipped without giving up on the item.
                if (index == 0 || index > static_cast<int>(properties.size()))
                    continue;
                const HeifBox& property = properties[static_cast<std::size_t>(index - 1)];
                item->second.properties.push_back(&property);
                // Width and height follow 4 bytes of version and flags. If an item has several
                // "ispe" properties, the last one listed counts.
                if (property.type == fourcc("ispe") && property.content.size() >= 12)
                    item->second.announced = CodedSize{static_cast<std::int64_t>(bigEndian(property.content, 4, 4)),
                                                       static_cast<std::int64_t>(bigEndian(property.content, 8, 4))};
            }
        }
    }
    return true;
}

} // namespace

std::optional<std::string> heifCodedSizeExcess(std::span<const std::uint8_t> metaBox, const std::filesystem::path& file)
{
    const auto meta = detail::leadingMetaBox(metaBox);
    if (!meta || meta->content.size() < 4)
        return std::nullopt;
    const auto children = childBoxes(meta->content.subspan(4)); // after version and flags
    if (!children)
        return std::nullopt;
    const HeifBox* iinf = findBox(*children, fourcc("iinf"));
    const HeifBox* iprp = findBox(*children, fourcc("iprp"));
    const HeifBox* iloc = findBox(*children, fourcc("iloc"));
    const HeifBox* idat = findBox(*children, fourcc("idat"));
    auto items = iinf ? itemsOf(*iinf) : std::nullopt;
    // Declared here so that it lives as long as the items, whose property pointers lead into it.
    std::vector<HeifBox> properties;
    if (!items || !iprp || !readProperties(*iprp, properties, *items))
        return std::nullopt;
    if (iloc)
        readLocations(*iloc, *items); // a malformed table leaves the items it did not reach unread
    const auto stream = openRegularStream(file);
    if (!stream)
        return std::nullopt;
    // libheif bounds a read from "idat" by the box's size, header included, rather than by its
    // content: it may read a few bytes of the next box, as we must to see what it sees.
    std::span<const std::uint8_t> idatBytes;
    if (idat) {
        // The extension stops at the end of the "meta" content, the last byte known to be in
        // memory: with an 8-byte header, 100 bytes of content reach 108, or less if "meta" ends
        // sooner.
        const auto* metaEnd = meta->content.data() + meta->content.size();
        const auto reach = std::min<std::size_t>(idat->content.size() + idat->headerBytes,
                                                 static_cast<std::size_t>(metaEnd - idat->content.data()));
        idatBytes = {idat->content.data(), reach};
    }
    // The map is ordered by id, so among several offending items the lowest id is reported. Items
    // that announce no size have nothing to be compared with.
    for (const auto& [id, item] : *items) {
        if (!item.announced)
            continue;
        const auto coded = codedSize(item, idatBytes, stream->get());
        if (coded && exceeds(item, *coded))
            return "item " + std::to_string(id) + " is coded at " + std::to_string(coded->width) + "x"
                + std::to_string(coded->height) + ", beyond the announced " + std::to_string(item.announced->width)
                + "x" + std::to_string(item.announced->height);
    }
    return std::nullopt;
}

} // namespace pipeline::io
