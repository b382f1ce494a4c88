#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace profile {

// The values of the signature-settings cells and the RAW line. Fixed English; roundings half
// away from zero. A value that is absent, or that no camera could have recorded (not a positive
// number of sensible size), shows as "–". Pure.

/// "ƒ/2", "ƒ/5.6".
QString apertureText(std::optional<double> aperture);
/// "1/250 s" below half a second, "0.5 s", "2 s", "1.3 s" from there on.
QString shutterText(std::optional<double> seconds);
/// "ISO 3200", without grouping.
QString isoText(std::optional<std::int64_t> iso);
/// "86% RAW"; nothing without a share.
std::optional<QString> rawShareText(std::optional<double> rawShare);

} // namespace profile
