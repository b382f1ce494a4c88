#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace pipeline::io {

/// Whether a HEIF file's coded pictures stay within the sizes its header announces, judged from
/// the boxes alone, before libheif allocates anything for them. libheif sizes its buffers by the
/// coded picture (a grid's or overlay's canvas, an HEVC parameter set, an AV1 sequence header),
/// not by the "ispe" size our caps and the admission estimate are checked against; a few KiB of
/// damaged file can thus cost gigabytes.
///
/// For every image item with an "ispe" size it reads the coded size: a grid's or overlay's
/// canvas from the item's data; an HEVC item's picture from the parameter sets of its "hvcC"
/// and of its own data; an AV1 item's largest frame from the sequence headers of its "av1C" and
/// of its own data. Codecs pad to whole coding blocks, so a coded picture may pass the announced
/// size by up to 64 pixels per side; a canvas may not pass it at all.
///
/// `metaBox` is the top-level "meta" box, header included (readHeifMetaBox); `file` is read only
/// where an item's extents say. Answers a description of the first item found too large, or
/// nothing when every size the boxes tell fits or they tell none (which leaves the decode to the
/// caps checked after it). Never throws.
std::optional<std::string> heifCodedSizeExcess(std::span<const std::uint8_t> metaBox, const std::filesystem::path& file);

} // namespace pipeline::io
