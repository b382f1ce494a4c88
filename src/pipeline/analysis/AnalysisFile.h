#pragma once

#include "pipeline/analysis/AnalysisMap.h"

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
// JSON {"key", "values", "images"}, then the planes of the present maps back to back, each
// rowBytes × height bytes. Non-finite values are the strings "inf", "-inf" and "nan". An image
// entry is null for an absent map, else {"width", "height", "rowBytes", "bitmapInfo", "data"},
// "bitmapInfo" holding the plane's layout word. Bytes after the last plane are ignored.
//
// Files come from disk and may be damaged or foreign: decoding checks every length and size
// against the bytes it has, and anything unexpected is a miss, never an out-of-bounds read.
// Pure functions; any thread.

/// The file's bytes, or nothing when the header cannot be encoded (text that is not UTF-8, a
/// header longer than 2³² − 1 bytes).
std::optional<std::string> encodeAnalysisFile(std::string_view key, const AnalysisRecord& record);

/// The record in `bytes` when it was written for `key` and every plane is whole and ours.
std::optional<AnalysisRecord> decodeAnalysisFile(std::string_view bytes, std::string_view key);

} // namespace pipeline
