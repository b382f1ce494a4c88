#include "export/detail/IccProfiles.h"

#include "export/detail/ExportLog.h"

#include <lcms2.h>

#include <algorithm>
#include <array>

namespace exporting::detail {

namespace {

constexpr cmsCIExyY kD65{0.3127, 0.3290, 1.0};
constexpr cmsCIExyYTRIPLE kSRGBPrimaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
constexpr cmsCIExyYTRIPLE kDisplayP3Primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};

void writeText(cmsHPROFILE profile, cmsTagSignature tag, const char* text)
{
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", text);
    cmsWriteTag(profile, tag, mlu);
    cmsMLUfree(mlu);
}

/// lcms stamps the header with the moment the profile was made; a fixed date instead keeps two
/// renders of the same photo byte-identical. The profile ID (an MD5 over the header) is cleared,
/// which the ICC format reads as "not computed".
void fixCreationDate(std::vector<std::uint8_t>& bytes)
{
    constexpr std::size_t kDateOffset = 24;
    constexpr std::size_t kIdOffset = 84;
    constexpr std::size_t kIdSize = 16;
    // 2024-01-01 00:00:00, six big-endian 16-bit numbers.
    constexpr std::array<std::uint8_t, 12> kDate{0x07, 0xE8, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    if (bytes.size() < kIdOffset + kIdSize)
        return;
    std::copy(kDate.begin(), kDate.end(), bytes.begin() + kDateOffset);
    std::fill_n(bytes.begin() + kIdOffset, kIdSize, std::uint8_t{0});
}

std::vector<std::uint8_t> makeProfile(const cmsCIExyYTRIPLE& primaries, const char* description)
{
    // The sRGB curve as ICC parametric curve type 4: both spaces share it.
    const cmsFloat64Number parameters[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, parameters);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = curve != nullptr ? cmsCreateRGBProfile(&kD65, &primaries, curves) : nullptr;
    cmsFreeToneCurve(curve);
    if (profile == nullptr) {
        qCWarning(lcExport, "could not make the %s profile", description);
        return {};
    }
    writeText(profile, cmsSigProfileDescriptionTag, description);
    writeText(profile, cmsSigCopyrightTag, "No copyright, use freely");
    cmsUInt32Number size = 0;
    std::vector<std::uint8_t> bytes;
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    fixCreationDate(bytes);
    cmsCloseProfile(profile);
    return bytes;
}

} // namespace

const std::vector<std::uint8_t>& iccProfile(OutputSpace space)
{
    if (space == OutputSpace::displayP3) {
        static const std::vector<std::uint8_t> profile = makeProfile(kDisplayP3Primaries, "Display P3");
        return profile;
    }
    static const std::vector<std::uint8_t> profile = makeProfile(kSRGBPrimaries, "sRGB IEC61966-2.1");
    return profile;
}

} // namespace exporting::detail
