#pragma once

namespace pipeline {

/// The box blur's radius rule, in one place: a radius r blurs over the square of
/// (2n + 1) × (2n + 1) pixels centred on each pixel, with n = r rounded to the nearest whole
/// number (halves round up), each pixel weighted equally. So r < 0.5 leaves the image as it is,
/// r = 1 averages 3 × 3 pixels and r = 12 averages 25 × 25. The blurred extent grows by n pixels
/// on every side; pixels outside the input's extent count as transparent, which is why callers
/// clamp to the extent first when edges must not darken.
///
/// Radii that are negative, not finite or above kMaxBoxBlurRadius give a null image.
int boxBlurPixelRadius(double radius);

/// Far beyond any blur the pipeline asks for; bounds the scratch tiles a blur can request.
constexpr double kMaxBoxBlurRadius = 4096;

} // namespace pipeline
