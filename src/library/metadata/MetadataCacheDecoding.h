#pragma once

#include "core/PhotoMeta.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace library {

struct MetadataCacheEntry {
    std::string name; ///< the photo's file name
    core::PhotoMeta record;
};

/// Decodes a metadata cache file: one JSON object of records keyed by file name, each read by
/// the rules of `core::photoMetaFromJson` (required "width", "height", "mtime", "size"; a missing
/// or null optional member is absent; a member of the wrong type is an error; unknown members
/// are ignored; of repeated members the last counts). Nothing when the file is missing or
/// unreadable, or when any part of it does not decode: one bad record discards the whole file.
/// Entries are in file order.
///
/// A parser made for speed: a warm start decodes 50 000 records before the grid can show the
/// folder. Unlike the DOM decoder of core, an integer beyond 64 bits is an error, not a double.
std::optional<std::vector<MetadataCacheEntry>> decodeMetadataCacheFile(const std::filesystem::path& file);

} // namespace library
