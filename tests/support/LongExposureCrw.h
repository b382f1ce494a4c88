#pragma once

#include <cstdint>
#include <filesystem>

namespace testing_support {

/// The shared Canon EOS D30 CRW file (ISO 100, 100 mm, f/11, 1/203 s).
inline const std::filesystem::path kCanonCrw = "../shared/testdata/raw/canon_eos_d30_crw_b.crw";

/// Canon's shutter code (APEX in 1/32 steps, signed) of an exposure of about 5 s.
inline constexpr std::int16_t kFiveSecondsCode = -74;

/// Writes a copy of `kCanonCrw` whose shot information records the shutter code `code` in place
/// of the 1/203 s it holds, as the camera writes a long exposure (a negative code). Everything
/// else is the real file's. False when the record cannot be found, exactly once, or written.
bool writeCrwWithShutterCode(const std::filesystem::path& copy, std::int16_t code);

} // namespace testing_support
