/*
 * Splits bytes into HeifBox views and decodes the content of two box types. No content is copied,
 * so the caller's buffer must outlive the boxes. childBoxes and leadingMetaBox both step through
 * heifBoxAt, which validates a box's size before they advance by it; primaryItem and
 * itemProperties then read the content of a box found that way.
 */
#include "pipeline/io/detail/HeifBoxes.h"

namespace pipeline::io::detail {

std::uint64_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t at, int width)
{
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | bytes[at + i];
    return value;
}

namespace {

/// The box starting at `at`, when its header and its declared size fit in `bytes`. A size of 0
/// runs to the end of `bytes` only where `zeroRunsToEnd`.
std::optional<HeifBox> heifBoxAt(std::span<const std::uint8_t> bytes, std::size_t at, bool zeroRunsToEnd)
{
    // Expects `at` to be no greater than the size, or the subtraction would wrap. Both callers
    // keep to this by advancing only over boxes accepted here.
    if (bytes.size() - at < 8)
        return std::nullopt;
    std::uint64_t size = bigEndian(bytes, at, 4);
    const auto type = static_cast<std::uint32_t>(bigEndian(bytes, at + 4, 4));
    std::size_t header = 8;
    if (size == 1) {
        if (bytes.size() - at < 16)
            return std::nullopt;
        size = bigEndian(bytes, at + 8, 8);
        header = 16;
    } else if (size == 0 && zeroRunsToEnd) {
        size = bytes.size() - at;
    }
    // The declared size includes the header, so a smaller one is malformed, as is a 0 that was not
    // replaced above. The lower bound also makes each box move the caller forward, and comparing
    // with the remaining length avoids an overflowing sum.
    if (size < header || size > bytes.size() - at)
        return std::nullopt;
    return HeifBox{type, bytes.subspan(at + header, static_cast<std::size_t>(size) - header), header};
}

} // namespace

std::optional<std::vector<HeifBox>> childBoxes(std::span<const std::uint8_t> bytes)
{
    std::vector<HeifBox> boxes;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // A last box of size 0 is accepted and takes the rest. One to seven stray bytes at the end
        // make the whole list fail.
        auto box = heifBoxAt(bytes, at, true);
        if (!box)
            return std::nullopt;
        at += box->headerBytes + box->content.size();
        boxes.push_back(std::move(*box));
    }
    return boxes;
}

const HeifBox* findBox(const std::vector<HeifBox>& boxes, std::uint32_t type)
{
    for (const HeifBox& box : boxes)
        if (box.type == type)
            return &box;
    return nullptr;
}

std::optional<HeifBox> leadingMetaBox(std::span<const std::uint8_t> bytes)
{
    std::size_t at = 0;
    while (bytes.size() - at >= 8) {
        auto box = heifBoxAt(bytes, at, false); // also fails on a size of 0 (to the end) before "meta"
        if (!box)
            return std::nullopt;
        if (box->type == fourcc("meta"))
            return box;
        at += box->headerBytes + box->content.size();
    }
    return std::nullopt;
}

std::optional<std::uint32_t> primaryItem(const HeifBox& pitm)
{
    // Four bytes of version and flags, then an id of two bytes in version 0 and four in later
    // ones.
    if (pitm.content.size() < 6)
        return std::nullopt;
    const int version = pitm.content[0];
    if (version == 0)
        return static_cast<std::uint32_t>(bigEndian(pitm.content, 4, 2));
    if (pitm.content.size() < 8)
        return std::nullopt;
    return static_cast<std::uint32_t>(bigEndian(pitm.content, 4, 4));
}

std::optional<std::vector<HeifItemProperties>> itemProperties(const HeifBox& ipma)
{
    const auto bytes = ipma.content;
    if (bytes.size() < 8)
        return std::nullopt;
    const int version = bytes[0];
    const bool wideIndexes = (bytes[3] & 1) != 0;
    // The count is only a claim: no memory is reserved for it, and one larger than the data ends
    // in nothing at the bounds check of the first entry that does not fit.
    const auto entries = bigEndian(bytes, 4, 4);
    const int idWidth = version < 1 ? 2 : 4;
    const int indexWidth = wideIndexes ? 2 : 1;
    std::vector<HeifItemProperties> items;
    std::size_t at = 8;
    for (std::uint64_t entry = 0; entry < entries; ++entry) {
        if (bytes.size() - at < std::size_t(idWidth) + 1)
            return std::nullopt;
        HeifItemProperties item;
        item.item = static_cast<std::uint32_t>(bigEndian(bytes, at, idWidth));
        const int count = bytes[at + idWidth];
        at += idWidth + 1;
        if (bytes.size() - at < std::size_t(count) * indexWidth)
            return std::nullopt;
        for (int i = 0; i < count; ++i, at += indexWidth) {
            const auto value = bigEndian(bytes, at, indexWidth);
            // Drops the top bit and keeps the index: 0x83 becomes 3 with one-byte indexes.
            item.indexes.push_back(static_cast<int>(value & (wideIndexes ? 0x7FFF : 0x7F)));
        }
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace pipeline::io::detail
