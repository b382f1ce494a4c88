#pragma once

#include "core/Adjustments.h"

#include <filesystem>
#include <string>

namespace pipeline {

// The texts that key cached analyses. Every key starts with the file identity, so a changed,
// replaced or touched photo never matches an analysis of its former content. Pure; any thread.

/// `value` as the shortest decimal text that reads back as the same double, with ".0" after a
/// whole number ("0.0", "-25.0", "0.35"); a non-zero magnitude below 0.0001 or above 2^54 in
/// exponent form with at least two exponent digits ("1e-05", "2.5e-07").
std::string doubleText(double value);

/// "<absolute normalised path>|<size in bytes or -1>|<modification time in seconds since 1970, or
/// 0.0>", the size and time read in one request (a failed request leaves both unknown).
std::string fileIdentity(const std::filesystem::path& file);

/// "RawParams(contrast: 0.0, white: 0.0, …, sharpness: 0.0)", the ten fields in order.
std::string rawParamsText(const core::RawParams& params);

/// The key of a photo's canonical analysis: identity + "|post|" + "true"/"false" + "|" + params.
std::string canonicalAnalysisKey(const std::string& identity, bool isRaw, const core::RawParams& params);

} // namespace pipeline
