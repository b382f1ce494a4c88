#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Reading the ISO base media file format boxes of a HEIF file's "meta" box: a 32-bit size (1: a
// 64-bit size follows; 0: to the end), a four-character type, then the content. "Full" boxes
// start their content with a version byte and 24 bits of flags. Every reader here bounds its
// reads by the span it is given and answers nothing for a malformed box; none throws.
namespace pipeline::io::detail {

struct HeifBox {
    std::uint32_t type = 0;
    std::span<const std::uint8_t> content;
    std::size_t headerBytes = 8; ///< 16 with a 64-bit size
};

constexpr std::uint32_t fourcc(const char (&code)[5])
{
    return std::uint32_t(std::uint8_t(code[0])) << 24 | std::uint32_t(std::uint8_t(code[1])) << 16
        | std::uint32_t(std::uint8_t(code[2])) << 8 | std::uint32_t(std::uint8_t(code[3]));
}

/// `width` bytes (at most 8) at `at`, most significant first; the caller checks the bounds.
std::uint64_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t at, int width);

/// The boxes one after another in `bytes`; nothing when one runs past the end.
std::optional<std::vector<HeifBox>> childBoxes(std::span<const std::uint8_t> bytes);

/// The first box of `type`, or null.
const HeifBox* findBox(const std::vector<HeifBox>& boxes, std::uint32_t type);

/// The "meta" box among the leading top-level boxes of `bytes`; nothing when it is not whole.
std::optional<HeifBox> leadingMetaBox(std::span<const std::uint8_t> bytes);

/// The primary item's id from a "pitm" box.
std::optional<std::uint32_t> primaryItem(const HeifBox& pitm);

/// One "ipma" entry: an item and the 1-based indexes into "ipco" of its properties (0 is "no
/// property"; the essential bit is stripped).
struct HeifItemProperties {
    std::uint32_t item = 0;
    std::vector<int> indexes;
};

/// Every entry of an "ipma" box, in order; nothing when the box is malformed.
std::optional<std::vector<HeifItemProperties>> itemProperties(const HeifBox& ipma);

} // namespace pipeline::io::detail
