#pragma once

#include "pipeline/engine/Image.h"

#include <array>

namespace pipeline {

// The engine's built-in per-pixel filters. Each is a colour kernel, so it fuses with the
// kernels around it. Filters that work on colour (the matrix, the tone curve, the clamp) see
// unpremultiplied values, as the colour maths is defined on them, and premultiply the result;
// a transparent pixel stays transparent. Null images in, null images out.

/// One row of a colour matrix: out = r·x + g·y + b·z + a·w of the unpremultiplied input.
struct ColorVector {
    float x = 0, y = 0, z = 0, w = 0;
};

/// The colour matrix: each output channel the dot product of its row with the unpremultiplied
/// input (r, g, b, a), plus the bias. The defaults are the identity with no bias.
struct ColorMatrix {
    ColorVector red{1, 0, 0, 0};
    ColorVector green{0, 1, 0, 0};
    ColorVector blue{0, 0, 1, 0};
    ColorVector alpha{0, 0, 0, 1};
    ColorVector bias{0, 0, 0, 0};

    bool isIdentity() const;
};

Image colorMatrix(const Image& image, const ColorMatrix& matrix);

/// Linear light scaled by 2^ev (alpha unchanged). 0 returns the image itself.
Image exposureAdjusted(const Image& image, float ev);

/// Linear values through the sRGB transfer curve (12.92·v below 0.0031308, else
/// 1.055·v^(1/2.4) − 0.055), mirrored for negative values so that extended colours survive.
Image linearToSRGB(const Image& image);
/// The inverse curve, mirrored the same way.
Image sRGBToLinear(const Image& image);

/// Each channel (alpha included) clamped into [minimum, maximum] componentwise; defaults 0 … 1.
Image colorClamped(const Image& image, const std::array<float, 4>& minimum = {0, 0, 0, 0},
                   const std::array<float, 4>& maximum = {1, 1, 1, 1});

/// The transfer curves on one value, for tests and for code that converts single colours.
float linearToSRGBValue(float v);
float sRGBToLinearValue(float v);

} // namespace pipeline
