#pragma once

#include "pipeline/kernels/detail/KernelMath.h"
#include "pipeline/kernels/detail/VectorMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

// Oklab for span loops. The way back (`qvToRGB`) and the gamut tests (`qvP3Min`, `qvOutside`)
// in KernelMath.h are plain arithmetic and vectorise as they stand; the way there needs cube
// roots, which here come from the branch-free `vcbrt` instead of `qvCbrt`'s guarded pow.

namespace pipeline::kernels::detail {

/// Linear sRGB → the cone responses (l, m, s) that Oklab takes the cube roots of.
inline Vec3 lmsOf(Vec3 c)
{
    return {0.4122214708f * c.x + 0.5363325363f * c.y + 0.0514459929f * c.z,
            0.2119034982f * c.x + 0.6806995451f * c.y + 0.1073969566f * c.z,
            0.0883024619f * c.x + 0.2817188376f * c.y + 0.6299787005f * c.z};
}

/// Oklab (L, a, b) from the cube roots of the cone responses.
inline Vec3 labOfRoots(float l, float m, float s)
{
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

/// Whether `qvCbrt` takes each cone response through its bit estimate and Halley steps, which
/// `vcbrt` repeats operation for operation (and not through pow).
inline bool hasPlainCubeRoots(Vec3 lms)
{
    const auto plain = [](float x) { return (std::abs(x) > 1e-24f) & (std::abs(x) < 1e24f); };
    return plain(lms.x) & plain(lms.y) & plain(lms.z);
}

/// Linear sRGB → Oklab (L, a, b), as `qvToLab`: the same matrices, the same operations in the
/// same order, with the vector cube root. Built without fused multiply-adds (the baseline), it
/// gives `qvToLab`'s bits wherever `hasPlainCubeRoots` holds.
inline Vec3 vToLab(Vec3 c)
{
    const Vec3 lms = lmsOf(c);
    return labOfRoots(vcbrt(lms.x), vcbrt(lms.y), vcbrt(lms.z));
}

/// sign(x)·max(|x|, 1e−24)^(1/3) for |x| < 1e24: `vcbrt`'s bit estimate and Halley steps, and
/// its bits there, without its guards for zero, the extremes and non-finite values. The floor
/// keeps subnormals, slow and at risk of being flushed, out of the steps.
inline float cbrtOrdinary(float x)
{
    const float a = std::max(std::abs(x), 1e-24f);
    const float estimate = std::bit_cast<float>(std::bit_cast<std::uint32_t>(a) / 3u + 709921077u);
    const auto halley = [a](float y) {
        const float y3 = y * y * y;
        return y * (y3 + 2.0f * a) / (2.0f * y3 + a);
    };
    return std::copysign(halley(halley(estimate)), x);
}

/// Linear sRGB → Oklab for span loops that redo pixels beyond ±1e10 by other means: `vToLab`
/// with `cbrtOrdinary`, so its bits wherever every cone response lies in [1e−24, 1e24] in
/// magnitude. A response nearer 0 counts as ±1e−24, which moves L, a and b by under 5e−8; a
/// pixel whose responses all lie there keeps a chroma below 1e−7, as its exact conversion does.
inline Vec3 vToLabOrdinary(Vec3 c)
{
    const Vec3 lms = lmsOf(c);
    return labOfRoots(cbrtOrdinary(lms.x), cbrtOrdinary(lms.y), cbrtOrdinary(lms.z));
}

} // namespace pipeline::kernels::detail
