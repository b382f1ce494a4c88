/*
 * Moves an image from one white point to another with a single 3 × 3 matrix. Both lights become
 * XYZ whites and then Bradford cone responses, whose ratios form a diagonal scale; the conversions
 * from and back to linear sRGB are multiplied into it, so the pixels are processed once.
 */
#include "pipeline/source/WhiteBalanceFilter.h"

#include "pipeline/engine/ColorFilters.h"
#include "pipeline/raw/ColourTemperature.h"

#include <array>

namespace pipeline {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;
using Vector = std::array<double, 3>;

// Linear sRGB (D65) to CIE XYZ and back (IEC 61966-2-1).
constexpr Matrix kSrgbToXyz{{{0.4124564, 0.3575761, 0.1804375},
                             {0.2126729, 0.7151522, 0.0721750},
                             {0.0193339, 0.1191920, 0.9503041}}};
// Inverse of the matrix above to the printed digits; change the two only as a pair.
constexpr Matrix kXyzToSrgb{{{3.2404542, -1.5371385, -0.4985314},
                             {-0.9692660, 1.8760108, 0.0415560},
                             {0.0556434, -0.2040259, 1.0572252}}};
// Bradford cone response and its inverse.
constexpr Matrix kBradford{{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
constexpr Matrix kBradfordInverse{{{0.9869929, -0.1470543, 0.1599627},
                                   {0.4323053, 0.5183603, 0.0492912},
                                   {-0.0085287, 0.0400428, 0.9684867}}};

// With column vectors, the product a · b applies `b` first and `a` second.
Matrix matrixProduct(const Matrix& a, const Matrix& b)
{
    Matrix m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                m[i][j] += a[i][k] * b[k][j];
    return m;
}

Vector transformed(const Matrix& m, const Vector& v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

/// The XYZ of a light with luminance 1.
Vector whiteOf(double kelvin, double tint)
{
    // Divides by y to bring luminance to 1: x = 0.3127, y = 0.3290 gives about (0.950, 1, 1.089).
    const Chromaticity xy = chromaticityOf({kelvin, tint});
    return {xy.x / xy.y, 1.0, (1 - xy.x - xy.y) / xy.y};
}

} // namespace

Image whiteBalanced(const Image& image, double neutralKelvin, double neutralTint, double targetKelvin,
                    double targetTint)
{
    // The rounded constants would multiply out to only nearly the identity, so equal lights skip
    // the matrix and leave the pixels untouched.
    if (neutralKelvin == targetKelvin && neutralTint == targetTint)
        return image;
    const Vector source = transformed(kBradford, whiteOf(neutralKelvin, neutralTint));
    const Vector target = transformed(kBradford, whiteOf(targetKelvin, targetTint));
    Matrix scale{};
    // Scaling each cone response by target / source carries the neutral light's white exactly onto
    // the target's.
    for (int i = 0; i < 3; ++i)
        scale[i][i] = target[i] / source[i];
    // Reads right to left: into cone space, scale, back to XYZ.
    const Matrix adaptation = matrixProduct(kBradfordInverse, matrixProduct(scale, kBradford));
    const Matrix m = matrixProduct(kXyzToSrgb, matrixProduct(adaptation, kSrgbToXyz));

    ColorMatrix matrix;
    matrix.red = {float(m[0][0]), float(m[0][1]), float(m[0][2]), 0};
    matrix.green = {float(m[1][0]), float(m[1][1]), float(m[1][2]), 0};
    matrix.blue = {float(m[2][0]), float(m[2][1]), float(m[2][2]), 0};
    return colorMatrix(image, matrix);
}

} // namespace pipeline
