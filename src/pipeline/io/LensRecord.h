#pragma once

#include <exiv2/exiv2.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace pipeline::io {

/// A lens's focal lengths in millimetres; `shortest == longest` for a prime.
struct FocalRange {
    double shortest = 0;
    double longest = 0;
};

/// What a lens name spells out: "Canon EF 70-200mm f/2.8L IS II USM + 1.4x" is 98–280 mm at
/// f/3.9 throughout; "EF-S18-55mm f/3.5-5.6" is 18–55 mm at f/3.5 to f/5.6. Either part may be
/// missing from a name.
struct NamedLens {
    std::optional<FocalRange> focal;
    std::optional<double> widestAtShortest; ///< f-number
    std::optional<double> widestAtLongest;  ///< f-number
};

NamedLens parseLensName(std::string_view name);

/// What a file records of its lens besides a name, each value sound or absent: the shot's focal
/// length, the lens's focal range (Canon's camera settings, else the standard
/// LensSpecification) and the widest aperture at the shot's focal length (Canon's camera
/// settings, else the standard MaxApertureValue). A Canon camera-settings block exiv2 cannot place
/// (its first value, its own length in bytes, does not match) counts as absent.
struct RecordedLens {
    std::optional<double> focalLength;
    std::optional<FocalRange> range;
    std::optional<double> widestAperture; ///< f-number
};

RecordedLens recordedLens(const Exiv2::ExifData& exif);

/// Whether a name looked up from a maker note's lens number may stand for this file's lens: it
/// spells a focal length, at least one recorded value confirms it and none contradicts it (the
/// shot's focal length outside the name's range, another recorded range, an aperture the lens
/// cannot open to or could open wider than). Tolerances allow for rounding in the name and the
/// record, never for another lens.
bool agreesWith(const NamedLens& name, const RecordedLens& record);

/// "16–35 mm", "7.1–21.3 mm", "100 mm": at most one decimal, an en dash between the ends.
std::string focalRangeText(const FocalRange& range);

} // namespace pipeline::io
