/*
 * Reads the rotation of a HEIF file's primary image straight from the boxes, without libheif. One
 * function walks the file's top-level boxes and loads the "meta" box; the other takes such bytes
 * and follows primary item, associations and properties to an orientation code. Both answer
 * nothing as soon as something is missing or malformed, and never a partial result.
 */
#include "pipeline/io/HeifOrientation.h"

#include "pipeline/io/RegularFile.h"
#include "pipeline/io/detail/HeifBoxes.h"

#include <array>

#include <vector>

namespace pipeline::io {
namespace {

using detail::bigEndian;
using detail::childBoxes;
using detail::findBox;
using detail::fourcc;
using detail::HeifBox;
using detail::primaryItem;

// The 1-based indexes into "ipco" of the properties "ipma" associates with `item`.
std::optional<std::vector<int>> propertyIndexes(const HeifBox& ipma, std::uint32_t item)
{
    const auto entries = detail::itemProperties(ipma);
    if (!entries)
        return std::nullopt;
    for (const auto& entry : *entries)
        if (entry.item == item)
            return entry.indexes;
    // An item without associations gets an empty list, which leads to orientation 1. Nothing is
    // kept for an "ipma" box that could not be read.
    return std::vector<int>{};
}

} // namespace

std::optional<int> heifPrimaryOrientation(std::span<const std::uint8_t> bytes)
{
    const auto meta = detail::leadingMetaBox(bytes);
    if (!meta || meta->content.size() < 4)
        return std::nullopt;
    const auto metaChildren = childBoxes(meta->content.subspan(4)); // after version and flags
    if (!metaChildren)
        return std::nullopt;
    const HeifBox* pitm = findBox(*metaChildren, fourcc("pitm"));
    const HeifBox* iprp = findBox(*metaChildren, fourcc("iprp"));
    const auto item = pitm ? primaryItem(*pitm) : std::nullopt;
    if (!item || !iprp)
        return std::nullopt;
    const auto iprpChildren = childBoxes(iprp->content);
    if (!iprpChildren)
        return std::nullopt;
    const HeifBox* ipco = findBox(*iprpChildren, fourcc("ipco"));
    const auto properties = ipco ? childBoxes(ipco->content) : std::nullopt;
    if (!properties)
        return std::nullopt;
    int quarterTurns = 0;
    // The associations may be spread over several "ipma" boxes, so all are visited. If more than
    // one "irot" applies, the last one read decides.
    for (const HeifBox& ipma : *iprpChildren) {
        if (ipma.type != fourcc("ipma"))
            continue;
        const auto indexes = propertyIndexes(ipma, *item);
        if (!indexes)
            return std::nullopt;
        for (const int index : *indexes) {
            if (index == 0)
                continue; // "no property"
            // Indexes count from 1: with 5 properties, 5 reads slot 4 and 6 is refused.
            if (index > static_cast<int>(properties->size()))
                return std::nullopt;
            const HeifBox& property = (*properties)[static_cast<std::size_t>(index - 1)];
            if (property.type == fourcc("imir") || property.type == fourcc("clap"))
                return std::nullopt;
            if (property.type == fourcc("irot")) {
                if (property.content.empty())
                    return std::nullopt;
                // The low two bits hold the number of quarter turns, which also keeps the table
                // index below within 0 to 3.
                quarterTurns = property.content[0] & 3;
            }
        }
    }
    // Three turns anticlockwise equal one clockwise, hence 6 in the last slot.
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
        // A size of 1 says that the real size follows the type as a 64-bit number, which makes the
        // header 16 bytes long.
        if (size == 1) {
            if (std::fread(header.data() + 8, 1, 8, in) != 8)
                return std::nullopt;
            size = bigEndian(header, 8, 8);
            headerBytes = 16;
        }
        // Requiring at least the header's own length makes each step move forward; a size of 0
        // would otherwise read the same box again and again.
        if (size < headerBytes || size > (std::uint64_t(1) << 62))
            return std::nullopt; // also a last box "to the end of the file": the image data
        if (type == fourcc("meta")) {
            // Checked before the buffer is allocated, because the size is only what the file
            // claims.
            if (size > maxBytes)
                return std::nullopt;
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
            // Goes back to the start of the box, since the result includes the header already
            // read.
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
