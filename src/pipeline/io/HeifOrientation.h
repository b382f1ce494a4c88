#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace pipeline::io {

/// The orientation code (Orientation.h) that turns the primary image of a HEIF file's leading
/// bytes upright, read from its item properties: 1 without transformations, 8, 3 or 6 for a
/// rotation ("irot") by one, two or three quarter turns anticlockwise. Nothing when the primary
/// image also mirrors ("imir") or crops ("clap"), whose readings have varied between writers,
/// or when the boxes up to the item properties are not all within `bytes` or are malformed: the
/// caller then leaves the transformations to libheif. Reads only `bytes`; never throws.
std::optional<int> heifPrimaryOrientation(std::span<const std::uint8_t> bytes);

/// The top-level "meta" box of a HEIF file, header included, found by walking the top-level
/// box headers (writers put it before or after the image data); nothing when there is none, it
/// is larger than `maxBytes` or the file cannot be read. Regular files only.
std::optional<std::vector<std::uint8_t>> readHeifMetaBox(const std::filesystem::path& file, std::size_t maxBytes);

} // namespace pipeline::io
