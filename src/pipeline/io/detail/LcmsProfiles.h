#pragma once

#include "pipeline/io/StoredImage.h"

#include <lcms2.h>

#include <array>
#include <memory>
#include <span>

namespace pipeline::io::detail {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TransformCloser {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;
using TransformPtr = std::shared_ptr<void>;

/// Row-major 3×3 matrix.
using Matrix3 = std::array<float, 9>;

/// The embedded profile, or null when lcms2 cannot parse it.
ProfilePtr openIccProfile(std::span<const std::uint8_t> bytes);

/// A profile for samples described by primaries and a transfer curve (no ICC in the file).
ProfilePtr makeEncodingProfile(const ColorEncoding& encoding, bool grey);

/// Linear light with sRGB primaries and D65 white: the working space as an ICC profile.
ProfilePtr makeLinearSrgbProfile();

/// From the PCS (XYZ, D50-adapted) to linear sRGB.
const Matrix3& xyzD50ToLinearSrgb();

/// The colorant matrix of an RGB matrix-shaper profile (linear RGB → XYZ D50).
Matrix3 colorantMatrix(cmsHPROFILE profile);

Matrix3 multiply(const Matrix3& a, const Matrix3& b);

} // namespace pipeline::io::detail
