#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace exporting::detail {

/// Linear light for every 16-bit code of the sRGB transfer curve (used by both output spaces).
/// Made once on first use, thread-safe.
const std::array<float, 65536>& linearFromCode();

/// The 16-bit code of linear light `value`, clipped to 0…1.
inline std::uint16_t codeFromLinear(float value)
{
    if (!(value > 0))
        return 0;
    if (value >= 1)
        return 65535;
    const float encoded = value <= 0.0031308f ? 12.92f * value : 1.055f * std::pow(value, 1 / 2.4f) - 0.055f;
    return std::uint16_t(encoded * 65535 + 0.5f);
}

/// Linear light of an encoded value 0…1.
inline double linearFromEncoded(double encoded)
{
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

/// The encoded value 0…1 of linear light, clipped.
inline double encodedFromLinear(double linear)
{
    linear = linear < 0 ? 0 : (linear > 1 ? 1 : linear);
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

} // namespace exporting::detail
