#pragma once

#include "platform/MemoryPressure.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

/// What the kernel's pressure-stall file says about memory: for "some" (at least one task
/// stalled on memory) and "full" (every runnable task stalled), the share of time stalled in
/// percent over the last 10, 60 and 300 seconds.
struct PsiShares {
    double avg10 = 0;
    double avg60 = 0;
    double avg300 = 0;
};

struct PsiSample {
    PsiShares some;
    PsiShares full; ///< zero where the kernel has no "full" line
};

/// Parses the text of /proc/pressure/memory. Nothing when the "some" line is missing or a
/// number on a line is malformed; unknown keys and lines are ignored.
std::optional<PsiSample> parsePsi(std::string_view text);

/// The two /proc/meminfo figures the fallback watches, in bytes.
struct MemInfo {
    std::uint64_t totalBytes = 0;
    std::uint64_t availableBytes = 0;
};

/// Parses the text of /proc/meminfo ("MemTotal:  24682144 kB"). Nothing when MemTotal or
/// MemAvailable is missing (kernels before 3.14 have no MemAvailable) or malformed.
std::optional<MemInfo> parseMemInfo(std::string_view text);

/// The level after a pressure-stall reading. `triggered` says the kernel's trigger fired since
/// the last reading, which alone means at least a warning. Levels rise at once but fall only
/// past a margin below the threshold that raised them, so that a reading hovering at a threshold
/// does not make caches empty and refill again and again.
MemoryPressureLevel nextPsiLevel(const PsiSample& sample, MemoryPressureLevel current, bool triggered);

/// The level after a reading of available memory, with the same rise-at-once, fall-past-a-margin
/// rule as `nextPsiLevel`. A reading without a total keeps the current level.
MemoryPressureLevel nextMemInfoLevel(const MemInfo& info, MemoryPressureLevel current);

} // namespace platform
