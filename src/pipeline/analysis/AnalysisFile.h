#pragma once

#include "pipeline/analysis/AnalysisMap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pipeline {

/// What an analysis cache entry holds on disk: the caller's maps (absent ones included, in the
/// caller's order) and its float values.
struct AnalysisRecord {
    std::vector<std::optional<AnalysisMap>> maps;
    std::vector<float> values;
};

// The analysis file (".bin"): a 4-byte little-endian header length L, L bytes of compact UTF-8
// JSON {"format", "key", "values", "images"}, then the planes of the present maps back to back,
// each rowBytes × height bytes. "format" is kAnalysisFileFormat; files of another format are
// misses. Non-finite values are the strings "inf", "-inf" and "nan". An image entry is null for
// an absent map, else {"width", "height", "rowBytes", "bitmapInfo", "data", "checksum"},
// "bitmapInfo" holding the plane's layout word and "checksum" the plane's
// `analysisPlaneChecksum` as 16 lower-case hex digits. Bytes after the last plane are ignored.
// A key that is not UTF-8 (a file name in another encoding) is stored with each byte of its
// invalid sequences written as "\xHH"; the file's name, a digest of the key's own bytes, keeps
// such keys apart.
//
// Files come from disk and may be damaged or foreign: decoding checks every length and size
// against the bytes it has, each plane against its checksum, and every plane value for being
// finite; anything unexpected is a miss, never an out-of-bounds read or a map of garbage.
// Pure functions; any thread.

/// The version of the layout above; older files (without checksums) are misses.
inline constexpr int kAnalysisFileFormat = 2;

/// A 64-bit checksum of a plane's bytes (our own: it finds damage, not deliberate forgery).
std::uint64_t analysisPlaneChecksum(std::string_view bytes);

/// The file's bytes, or nothing when the header cannot be encoded (longer than 2³² − 1 bytes).
std::optional<std::string> encodeAnalysisFile(std::string_view key, const AnalysisRecord& record);

/// The record in `bytes` when it was written for `key` and every plane is whole and ours.
std::optional<AnalysisRecord> decodeAnalysisFile(std::string_view bytes, std::string_view key);

} // namespace pipeline
