#pragma once

#include "export/ExportFormat.h"

#include <cstdint>
#include <vector>

namespace exporting::detail {

/// The ICC profile embedded in every written file of `space`: the space's primaries, the D65
/// white point and the sRGB transfer curve, described as "sRGB IEC61966-2.1" or "Display P3".
/// Made with lcms2 once per space on first use (thread-safe); empty only if lcms2 fails.
const std::vector<std::uint8_t>& iccProfile(OutputSpace space);

} // namespace exporting::detail
