/*
 * Converts both ways between a camera's raw response to grey and the light's temperature and tint.
 * The factory inverts the camera matrix once, so an object exists only with a usable inverse, and
 * each conversion then costs one matrix product.
 */
#include "pipeline/raw/CameraColour.h"

#include <cmath>

namespace pipeline {

namespace {

std::array<double, 3> multiply(const Matrix3& m, const std::array<double, 3>& v)
{
    std::array<double, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return out;
}

} // namespace

std::optional<Matrix3> inverted(const Matrix3& m)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
        - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
        + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // NaN would pass the magnitude test, since its comparisons are false, so finiteness is checked
    // too.
    if (!std::isfinite(det) || std::abs(det) < 1e-12)
        return std::nullopt;
    Matrix3 r{};
    // Adjugate over determinant: the cofactors stand transposed, so r[0][1] is built without row 1
    // and column 0 of m.
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return r;
}

std::optional<CameraColour> CameraColour::make(const Matrix3& cameraFromXyz, const Matrix3& srgbFromCamera)
{
    const auto xyzFromCamera = inverted(cameraFromXyz);
    if (!xyzFromCamera)
        return std::nullopt;
    return CameraColour(cameraFromXyz, *xyzFromCamera, srgbFromCamera);
}

TemperatureTint CameraColour::lightOfNeutral(CameraRgb neutral) const
{
    const auto xyz = multiply(m_xyzFromCamera, {neutral.r, neutral.g, neutral.b});
    const double sum = xyz[0] + xyz[1] + xyz[2];
    // Written negated so that a NaN sum also yields the default light, 6500 K without tint.
    if (!(sum > 0))
        return {};
    return temperatureTintOf({xyz[0] / sum, xyz[1] / sum});
}

CameraRgb CameraColour::neutralOfLight(TemperatureTint light) const
{
    const Chromaticity xy = chromaticityOf(light);
    // XYZ at Y = 1: x = 0.3127, y = 0.3290 gives about (0.950, 1, 1.089).
    const auto camera = multiply(m_cameraFromXyz, {xy.x / xy.y, 1.0, (1.0 - xy.x - xy.y) / xy.y});
    return {camera[0] / camera[1], 1.0, camera[2] / camera[1]};
}

} // namespace pipeline
