/*
 * Makes lcms2 profiles, either from embedded ICC bytes or from a description of primaries and
 * transfer curve, and derives the matrices for converting colours without a transform.
 * makeEncodingProfile joins primariesOf and makeCurve; the linear sRGB profile is one case of it,
 * and xyzD50ToLinearSrgb inverts that profile's colorants. The returned ProfilePtr owns its
 * profile and closes it.
 */
#include "pipeline/io/detail/LcmsProfiles.h"

namespace pipeline::io::detail {
namespace {

constexpr cmsCIExyY kD65 = {0.3127, 0.3290, 1.0};

cmsCIExyYTRIPLE primariesOf(ColorEncoding::Primaries primaries)
{
    switch (primaries) {
    case ColorEncoding::Primaries::DisplayP3:
        return {{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    case ColorEncoding::Primaries::Bt2020:
        return {{0.708, 0.292, 1.0}, {0.170, 0.797, 1.0}, {0.131, 0.046, 1.0}};
    // Leaves the switch for the return below, which also gives any value outside the enum a
    // defined result.
    case ColorEncoding::Primaries::Srgb: break;
    }
    return {{0.640, 0.330, 1.0}, {0.300, 0.600, 1.0}, {0.150, 0.060, 1.0}};
}

struct CurveFreer {
    void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
};
using CurvePtr = std::unique_ptr<cmsToneCurve, CurveFreer>;

// Parametric type 4: Y = (aX + b)^g above d, cX below; the sRGB and BT.709 decoding curves.
CurvePtr makeCurve(const ColorEncoding& encoding)
{
    switch (encoding.transfer) {
    case ColorEncoding::Transfer::Srgb: {
        // In the order g, a, b, c, d. The two pieces meet at d: 0.04045 / 12.92 and ((0.04045 +
        // 0.055) / 1.055)^2.4 are both about 0.00313.
        const double params[] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
        return CurvePtr(cmsBuildParametricToneCurve(nullptr, 4, params));
    }
    case ColorEncoding::Transfer::Bt709: {
        const double params[] = {1.0 / 0.45, 1.0 / 1.099, 0.099 / 1.099, 1.0 / 4.5, 0.081};
        return CurvePtr(cmsBuildParametricToneCurve(nullptr, 4, params));
    }
    case ColorEncoding::Transfer::Gamma:
        return CurvePtr(cmsBuildGamma(nullptr, encoding.decodingGamma));
    case ColorEncoding::Transfer::Linear: break;
    }
    return CurvePtr(cmsBuildGamma(nullptr, 1.0));
}

Matrix3 inverse(const Matrix3& m)
{
    // Divides the transposed cofactors by the determinant. The matrix must be invertible, as a
    // determinant of 0 would fill the result with infinities or NaNs.
    const float det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6])
        + m[2] * (m[3] * m[7] - m[4] * m[6]);
    const float k = 1.0f / det;
    return {(m[4] * m[8] - m[5] * m[7]) * k, (m[2] * m[7] - m[1] * m[8]) * k, (m[1] * m[5] - m[2] * m[4]) * k,
            (m[5] * m[6] - m[3] * m[8]) * k, (m[0] * m[8] - m[2] * m[6]) * k, (m[2] * m[3] - m[0] * m[5]) * k,
            (m[3] * m[7] - m[4] * m[6]) * k, (m[1] * m[6] - m[0] * m[7]) * k, (m[0] * m[4] - m[1] * m[3]) * k};
}

} // namespace

ProfilePtr openIccProfile(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return nullptr;
    return ProfilePtr(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
}

ProfilePtr makeEncodingProfile(const ColorEncoding& encoding, bool grey)
{
    // Freed on return while the profile lives on, which works because lcms2 stores its own copy of
    // the curve.
    const CurvePtr curve = makeCurve(encoding);
    if (!curve)
        return nullptr;
    if (grey)
        return ProfilePtr(cmsCreateGrayProfile(&kD65, curve.get()));
    const cmsCIExyYTRIPLE primaries = primariesOf(encoding.primaries);
    // All three channels share one curve, which keeps a single owner.
    cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
    return ProfilePtr(cmsCreateRGBProfile(&kD65, &primaries, curves));
}

ProfilePtr makeLinearSrgbProfile()
{
    return makeEncodingProfile({ColorEncoding::Primaries::Srgb, ColorEncoding::Transfer::Linear}, false);
}

Matrix3 colorantMatrix(cmsHPROFILE profile)
{
    const auto* r = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigRedColorantTag));
    const auto* g = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigGreenColorantTag));
    const auto* b = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigBlueColorantTag));
    // A profile without all three colorants, such as a grey one, yields the identity, so callers
    // cannot tell that case from the result.
    if (!r || !g || !b)
        return {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Each colorant fills a column, so multiplying by linear (1, 0, 0) gives the XYZ of red.
    return {float(r->X), float(g->X), float(b->X),
            float(r->Y), float(g->Y), float(b->Y),
            float(r->Z), float(g->Z), float(b->Z)};
}

const Matrix3& xyzD50ToLinearSrgb()
{
    // Computed on the first call and kept. lcms2 stores colorants adapted to D50, so the inverse
    // takes D50 XYZ without a separate adaptation step.
    static const Matrix3 matrix = [] {
        const ProfilePtr srgb = makeLinearSrgbProfile();
        return inverse(colorantMatrix(srgb.get()));
    }();
    return matrix;
}

// Applied to a column vector, the product performs `b` first and then `a`. Element 5, row 1 and
// column 2, is a[3] * b[2] + a[4] * b[5] + a[5] * b[8].
Matrix3 multiply(const Matrix3& a, const Matrix3& b)
{
    Matrix3 out{};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            out[row * 3 + col] = a[row * 3] * b[col] + a[row * 3 + 1] * b[3 + col] + a[row * 3 + 2] * b[6 + col];
    return out;
}

} // namespace pipeline::io::detail
