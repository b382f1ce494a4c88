/*
 * Names the colour spaces and builds their lcms2 profiles from primaries, a shared D65 white point
 * and a tone curve. One helper assembles a profile, and a static local in each switch case keeps
 * it, so a space is built only when first asked for and later calls return the same handle.
 */
#include "pipeline/engine/ColorSpaces.h"

namespace pipeline {

namespace {

constexpr cmsCIExyY kD65{0.3127, 0.3290, 1.0};
constexpr cmsCIExyYTRIPLE kSRGBPrimaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
constexpr cmsCIExyYTRIPLE kDisplayP3Primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};

// Takes over the curve and frees it, so pass a newly built one; all three channels share it.
cmsHPROFILE rgbProfile(const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve, const char* description)
{
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&kD65, &primaries, curves);
    cmsFreeToneCurve(curve);
    if (profile != nullptr) {
        // Sets the description that colour-managed programs show for the profile. cmsWriteTag
        // stores its own copy, so the text is freed here.
        cmsMLU* text = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(text, "en", "US", description);
        cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
        cmsMLUfree(text);
    }
    return profile;
}

// The sRGB transfer curve as the ICC parametric type 4 curve.
cmsToneCurve* sRGBCurve()
{
    // Order is g, a, b, c, d: from d upwards the result is (a·x + b)^g, below it c·x. This decodes
    // to linear light, so 0.5 becomes about 0.214.
    const cmsFloat64Number parameters[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, parameters);
}

} // namespace

const char* colorSpaceName(ColorSpace space)
{
    switch (space) {
    case ColorSpace::extendedLinearSRGB:
        return "Extended Linear sRGB";
    case ColorSpace::sRGB:
        return "sRGB IEC61966-2.1";
    case ColorSpace::displayP3:
        return "Display P3";
    }
    return "";
}

cmsHPROFILE colorSpaceProfile(ColorSpace space)
{
    switch (space) {
    case ColorSpace::extendedLinearSRGB: {
        static const cmsHPROFILE profile =
            rgbProfile(kSRGBPrimaries, cmsBuildGamma(nullptr, 1.0), colorSpaceName(ColorSpace::extendedLinearSRGB));
        return profile;
    }
    case ColorSpace::sRGB: {
        static const cmsHPROFILE profile = rgbProfile(kSRGBPrimaries, sRGBCurve(), colorSpaceName(ColorSpace::sRGB));
        return profile;
    }
    case ColorSpace::displayP3: {
        static const cmsHPROFILE profile = rgbProfile(kDisplayP3Primaries, sRGBCurve(), colorSpaceName(ColorSpace::displayP3));
        return profile;
    }
    }
    return nullptr;
}

} // namespace pipeline
