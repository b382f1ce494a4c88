#pragma once

#include "pipeline/kernels/RawGain.h"
#include "pipeline/kernels/SceneShoulder.h"
#include "pipeline/kernels/SceneTone.h"

#include <optional>

namespace pipeline::kernels {

/// `sceneToneChain`: the scene-space tone stages as one kernel over (s, guide): optionally
/// `bitmapToScene`, then `rawGain` against the guide and `sceneTone` where given, then
/// optionally `sceneToBitmap`. It gives what those kernels give applied one after another. Its
/// span form multiplies the stages' gains, adding the raw gain's and the tone's stops for one
/// exponential, and scales each pixel once: within rounding (4e-6) of the stages' spans, which
/// round at every step. Without a raw gain the guide is never read.
///
/// Immutable, any thread.
struct sceneToneChain {
    struct Stages {
        bool fromBitmap = false;
        std::optional<rawGain> gain;
        std::optional<sceneTone> tone;
        bool toBitmap = false;
    };

    explicit sceneToneChain(const Stages& stages) : m_stages(stages) {}

    Rgba operator()(const Rgba& s, const Rgba& guide) const
    {
        Rgba c = s;
        if (m_stages.fromBitmap)
            c = bitmapToScene{}(c);
        if (m_stages.gain)
            c = (*m_stages.gain)(c, guide);
        if (m_stages.tone)
            c = (*m_stages.tone)(c);
        if (m_stages.toBitmap)
            c = sceneToBitmap{}(c);
        return c;
    }

    /// The call operator over a span, vectorised (see ColorKernel.h): inputs are s and guide.
    void applySpan(const Rgba* const* inputs, Vec2 first, int count, Rgba* out) const;

private:
    Stages m_stages;
};

} // namespace pipeline::kernels
