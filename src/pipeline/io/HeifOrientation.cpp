#include "pipeline/io/HeifOrientation.h"

#include "pipeline/io/RegularFile.h"

#include <array>

#include <vector>

namespace pipeline::io {
namespace {

// ISO base media file format boxes: a 32-bit size (1: a 64-bit size follows; 0: to the end),
// a four-character type, then the content. "Full" boxes start their content with a version
// byte and 24 bits of flags.
struct Box {
    std::uint32_t type = 0;
    std::span<const std::uint8_t> content;
};

constexpr std::uint32_t fourcc(const char (&code)[5])
{
    return std::uint32_t(std::uint8_t(code[0])) << 24 | std::uint32_t(std::uint8_t(code[1])) << 16
        | std::uint32_t(std::uint8_t(code[2])) << 8 | std::uint32_t(std::uint8_t(code[3]));
}

std::uint64_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t at, int width)
{
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | bytes[at + i];
    return value;
}

// The boxes one after another in `bytes`; nothing when one runs past the end.
std::optional<std::vector<Box>> childBoxes(std::span<const std::uint8_t> bytes)
{
    std::vector<Box> boxes;
    std::size_t at = 0;
    while (at < bytes.size()) {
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
        } else if (size == 0) {
            size = bytes.size() - at;
        }
        if (size < header || size > bytes.size() - at)
            return std::nullopt;
        boxes.push_back({type, bytes.subspan(at + header, static_cast<std::size_t>(size) - header)});
        at += static_cast<std::size_t>(size);
    }
    return boxes;
}

const Box* find(const std::vector<Box>& boxes, std::uint32_t type)
{
    for (const Box& box : boxes)
        if (box.type == type)
            return &box;
    return nullptr;
}

// The leading top-level boxes up to and including "meta"; nothing when "meta" is not whole.
std::optional<Box> metaBox(std::span<const std::uint8_t> bytes)
{
    std::size_t at = 0;
    while (bytes.size() - at >= 8) {
        std::uint64_t size = bigEndian(bytes, at, 4);
        const auto type = static_cast<std::uint32_t>(bigEndian(bytes, at + 4, 4));
        std::size_t header = 8;
        if (size == 1) {
            if (bytes.size() - at < 16)
                return std::nullopt;
            size = bigEndian(bytes, at + 8, 8);
            header = 16;
        }
        if (size < header || size > bytes.size() - at)
            return std::nullopt; // also a size of 0 (to the end of the file) before "meta"
        if (type == fourcc("meta"))
            return Box{type, bytes.subspan(at + header, static_cast<std::size_t>(size) - header)};
        at += static_cast<std::size_t>(size);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> primaryItem(const Box& pitm)
{
    if (pitm.content.size() < 6)
        return std::nullopt;
    const int version = pitm.content[0];
    if (version == 0)
        return static_cast<std::uint32_t>(bigEndian(pitm.content, 4, 2));
    if (pitm.content.size() < 8)
        return std::nullopt;
    return static_cast<std::uint32_t>(bigEndian(pitm.content, 4, 4));
}

// The 1-based indexes into "ipco" of the properties "ipma" associates with `item`.
std::optional<std::vector<int>> propertyIndexes(const Box& ipma, std::uint32_t item)
{
    const auto bytes = ipma.content;
    if (bytes.size() < 8)
        return std::nullopt;
    const int version = bytes[0];
    const bool wideIndexes = (bytes[3] & 1) != 0;
    const auto entries = bigEndian(bytes, 4, 4);
    std::size_t at = 8;
    for (std::uint64_t entry = 0; entry < entries; ++entry) {
        const int idWidth = version < 1 ? 2 : 4;
        if (bytes.size() - at < std::size_t(idWidth) + 1)
            return std::nullopt;
        const auto id = bigEndian(bytes, at, idWidth);
        const int count = bytes[at + idWidth];
        at += idWidth + 1;
        const int indexWidth = wideIndexes ? 2 : 1;
        if (bytes.size() - at < std::size_t(count) * indexWidth)
            return std::nullopt;
        std::vector<int> indexes;
        for (int i = 0; i < count; ++i, at += indexWidth) {
            const auto value = bigEndian(bytes, at, indexWidth);
            indexes.push_back(static_cast<int>(value & (wideIndexes ? 0x7FFF : 0x7F)));
        }
        if (id == item)
            return indexes;
    }
    return std::vector<int>{};
}

} // namespace

std::optional<int> heifPrimaryOrientation(std::span<const std::uint8_t> bytes)
{
    const auto meta = metaBox(bytes);
    if (!meta || meta->content.size() < 4)
        return std::nullopt;
    const auto metaChildren = childBoxes(meta->content.subspan(4)); // after version and flags
    if (!metaChildren)
        return std::nullopt;
    const Box* pitm = find(*metaChildren, fourcc("pitm"));
    const Box* iprp = find(*metaChildren, fourcc("iprp"));
    const auto item = pitm ? primaryItem(*pitm) : std::nullopt;
    if (!item || !iprp)
        return std::nullopt;
    const auto iprpChildren = childBoxes(iprp->content);
    if (!iprpChildren)
        return std::nullopt;
    const Box* ipco = find(*iprpChildren, fourcc("ipco"));
    const auto properties = ipco ? childBoxes(ipco->content) : std::nullopt;
    if (!properties)
        return std::nullopt;
    int quarterTurns = 0;
    for (const Box& ipma : *iprpChildren) {
        if (ipma.type != fourcc("ipma"))
            continue;
        const auto indexes = propertyIndexes(ipma, *item);
        if (!indexes)
            return std::nullopt;
        for (const int index : *indexes) {
            if (index == 0)
                continue; // "no property"
            if (index > static_cast<int>(properties->size()))
                return std::nullopt;
            const Box& property = (*properties)[static_cast<std::size_t>(index - 1)];
            if (property.type == fourcc("imir") || property.type == fourcc("clap"))
                return std::nullopt;
            if (property.type == fourcc("irot")) {
                if (property.content.empty())
                    return std::nullopt;
                quarterTurns = property.content[0] & 3;
            }
        }
    }
    constexpr int kOrientationOfAnticlockwiseTurns[4] = {1, 8, 3, 6};
    return kOrientationOfAnticlockwiseTurns[quarterTurns];
}

std::optional<std::vector<std::uint8_t>> readHeifMetaBox(const std::filesystem::path& file, std::size_t maxBytes)
{
    const auto stream = openRegularStream(file);
    if (!stream)
        return std::nullopt;
    std::FILE* in = stream->get();
    std::uint64_t at = 0;
    // A photo has a handful of top-level boxes; the bound only stops a file of empty boxes.
    for (int box = 0; box < 1024; ++box) {
        std::array<std::uint8_t, 16> header{};
        if (::fseeko(in, static_cast<off_t>(at), SEEK_SET) != 0 || std::fread(header.data(), 1, 8, in) != 8)
            return std::nullopt;
        std::uint64_t size = bigEndian(header, 0, 4);
        const auto type = static_cast<std::uint32_t>(bigEndian(header, 4, 4));
        std::size_t headerBytes = 8;
        if (size == 1) {
            if (std::fread(header.data() + 8, 1, 8, in) != 8)
                return std::nullopt;
            size = bigEndian(header, 8, 8);
            headerBytes = 16;
        }
        if (size < headerBytes || size > (std::uint64_t(1) << 62))
            return std::nullopt; // also a last box "to the end of the file": the image data
        if (type == fourcc("meta")) {
            if (size > maxBytes)
                return std::nullopt;
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
            if (::fseeko(in, static_cast<off_t>(at), SEEK_SET) != 0
                || std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size())
                return std::nullopt;
            return bytes;
        }
        at += size;
    }
    return std::nullopt;
}

} // namespace pipeline::io
