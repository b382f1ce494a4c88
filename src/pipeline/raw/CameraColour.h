#pragma once

#include "pipeline/raw/ColourTemperature.h"

#include <array>
#include <optional>

namespace pipeline {

using Matrix3 = std::array<std::array<double, 3>, 3>;

/// Red, green and blue in the camera's own space (the raw channels, black-subtracted).
struct CameraRgb {
    double r = 1, g = 1, b = 1;
};

/// The colour description of one camera: its matrix from CIE XYZ to camera RGB and the matrix
/// from white-balanced camera RGB to linear sRGB (white-balanced camera white maps to sRGB
/// white). Converts between a camera neutral — the raw response to a grey card under the
/// light — and that light's temperature and tint, as DNG readers do: neutral → XYZ through the
/// inverse camera matrix → chromaticity → Robertson isotherms, and back.
///
/// Immutable, any thread.
class CameraColour {
public:
    /// None when the camera matrix cannot be inverted.
    static std::optional<CameraColour> make(const Matrix3& cameraFromXyz, const Matrix3& srgbFromCamera);

    const Matrix3& srgbFromCamera() const { return m_srgbFromCamera; }

    /// The light under which `neutral` is grey. Components must be positive.
    TemperatureTint lightOfNeutral(CameraRgb neutral) const;

    /// The camera neutral of a light, scaled so that green is 1.
    CameraRgb neutralOfLight(TemperatureTint light) const;

private:
    CameraColour(const Matrix3& cameraFromXyz, const Matrix3& xyzFromCamera, const Matrix3& srgbFromCamera)
        : m_cameraFromXyz(cameraFromXyz), m_xyzFromCamera(xyzFromCamera), m_srgbFromCamera(srgbFromCamera)
    {
    }

    Matrix3 m_cameraFromXyz;
    Matrix3 m_xyzFromCamera;
    Matrix3 m_srgbFromCamera;
};

/// The inverse of m, or none when it is singular.
std::optional<Matrix3> inverted(const Matrix3& m);

} // namespace pipeline
