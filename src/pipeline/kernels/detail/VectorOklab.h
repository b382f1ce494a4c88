#pragma once

#include "pipeline/kernels/detail/KernelMath.h"
#include "pipeline/kernels/detail/VectorMath.h"

#include <cmath>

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
    const float l = vcbrt(lms.x);
    const float m = vcbrt(lms.y);
    const float s = vcbrt(lms.z);
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

} // namespace pipeline::kernels::detail
