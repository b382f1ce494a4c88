#pragma once

#include <filesystem>

namespace testing_support {

/// The shared Pentax *ist D JPEG (1536 × 1024, 3:2, no GPS block of its own).
inline const std::filesystem::path kPentaxJpeg = "../shared/testdata/jpeg/pentax_ist_d.jpg";

/// Writes a copy of `kPentaxJpeg` whose GPS block holds no position but says when and what, as a
/// phone that has its clock, barometer and compass but no fix writes it: version 2.3.0.0, the GPS
/// date 2024:05:01 and time 10:30:15, an altitude of 1.6 m below sea level and an image
/// direction of 72° from true north. It also names what the real file leaves to its maker notes
/// or lacks: the body's serial number, the lens's maker, model, serial and specification, and
/// the capture's time offset and fraction of a second. Everything else is the real file's.
/// False when the copy cannot be written.
bool writePositionlessGpsPhoto(const std::filesystem::path& copy);

} // namespace testing_support
