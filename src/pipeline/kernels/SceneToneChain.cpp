#include "pipeline/kernels/SceneToneChain.h"

#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SceneSpans.h"

namespace pipeline::kernels {

namespace {

struct ChainSpan {
    bool fromBitmap, gains, tones, toBitmap;
    detail::RawGainParameters gain;
    detail::SceneToneParameters tone;
};

void chainBody(ChainSpan k, const Rgba* in, const Rgba* guide, int count, Rgba* out)
{
    using namespace detail;
    SpanChannels c;
    loadPixels(in, count, c);
    if (k.fromBitmap)
        bitmapToSceneGains(c, count, ScaleColours{c});
    if (k.gains) {
        SpanChannels g;
        loadPixels(guide, count, g);
        rawGainGains(k.gain, c, g, count, ScaleColours{c});
    }
    if (k.tones)
        sceneToneGains(k.tone, c, count, ScaleColours{c});
    if (k.toBitmap)
        sceneToBitmapGains(c, count, ScaleColours{c});
    storePixels(c, count, out);
}

} // namespace

void sceneToneChain::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    ChainSpan k{m_stages.fromBitmap, m_stages.gain.has_value(), m_stages.tone.has_value(), m_stages.toBitmap, {}, {}};
    if (m_stages.gain)
        k.gain = m_stages.gain->spanParameters();
    if (m_stages.tone)
        k.tone = m_stages.tone->spanParameters();
    pipeline::detail::runSpanVariant<chainBody>(k, inputs[0], inputs[1], count, out);
}

} // namespace pipeline::kernels
