#pragma once

#include "pipeline/engine/Image.h"

namespace pipeline {

/// Rebalances `image` so that light of the colour (`neutralKelvin`, `neutralTint`) becomes the
/// colour of (`targetKelvin`, `targetTint`): a chromatic adaptation (Bradford) between the two
/// white points, applied as one colour matrix on linear sRGB. Tint follows the DNG convention
/// of the RAW decoder, so bitmaps and RAW files move the same way for the same edit.
/// The same image when the two lights are equal.
Image whiteBalanced(const Image& image, double neutralKelvin, double neutralTint, double targetKelvin = 6500,
                    double targetTint = 0);

} // namespace pipeline
