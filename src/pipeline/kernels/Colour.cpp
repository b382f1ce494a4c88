#include "pipeline/kernels/Colour.h"

#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/detail/SpanPixels.h"
#include "pipeline/kernels/detail/VectorMath.h"
#include "pipeline/kernels/detail/VectorOklab.h"

#include <cstdint>

namespace pipeline::kernels {

namespace {

using detail::SpanChannels;

struct ColourSpan {
    float cos, sin, sat, vib, vibExponent;
    bool rotates;
    bool shields; // the skin shield applies (vibrance adds): a per-span choice, not a per-lane select
};

/// One block of pixels in Oklab, a stage at a time: small loops keep their values in
/// registers, where one loop over the whole formula spills.
struct ColourBlock {
    float lightness[SpanNode::kMaxSpan];
    float a[SpanNode::kMaxSpan]; // the opponent pair, rotated
    float b[SpanNode::kMaxSpan];
    float chroma[SpanNode::kMaxSpan];
    float k[SpanNode::kMaxSpan]; // the chroma factor before any P3 limit
    std::int32_t needsPixelForm[SpanNode::kMaxSpan];
};

/// Oklab of each pixel, its chroma, and its opponent pair turned by the hue angle. The pixels
/// beyond ±1e10 that the cube roots leave unguarded are redone (see `limitToP3`).
template <bool Rotates>
void toRotatedLab(const ColourSpan& p, const detail::SpanChannels& c, int n, ColourBlock& block)
{
#pragma omp simd
    for (int i = 0; i < n; ++i) {
        const Vec3 lab = detail::vToLabOrdinary({c.r[i], c.g[i], c.b[i]});
        block.lightness[i] = lab.x;
        block.chroma[i] = std::sqrt(lab.y * lab.y + lab.z * lab.z);
        if constexpr (Rotates) {
            block.a[i] = p.cos * lab.y - p.sin * lab.z;
            block.b[i] = p.sin * lab.y + p.cos * lab.z;
        } else {
            block.a[i] = lab.y;
            block.b[i] = lab.z;
        }
    }
}

/// The skin shield, 0.65·e^(−(h − 0.87)²/0.12) for the hue h of the opponent pair (a, b), without
/// the angle: with the pair's components along and across the skin hue, 1 − cos(h − 0.87) is
/// y = across² / (chroma·(chroma + along)), free of cancellation near the skin hue, and the
/// shield's log2 is a polynomial in y, fitted weighted by the shield itself (error below 3e−9,
/// under the float rounding of the result). Beyond 1.45 rad from the skin hue, where the shield
/// is below 2e−8, y stops at that angle's.
inline float skinShield(float a, float b, float chroma)
{
    constexpr float kCosSkin = 0.644826547f; // cos 0.87
    constexpr float kSinSkin = 0.764328937f;
    constexpr float kCosFarthest = 0.120502769f; // cos 1.45
    const float along = kCosSkin * a + kSinSkin * b;
    const float across = kCosSkin * b - kSinSkin * a;
    // Farther out, chroma + along could be lost to rounding; a zero chroma lands here too.
    const bool nearSkin = along > kCosFarthest * chroma;
    const float y = nearSkin ? across * across / (chroma * (chroma + along)) : 1.0f - kCosFarthest;
    float log2Shield = -1.7910690002e-1f;
    log2Shield = log2Shield * y - 3.2362282285e-1f;
    log2Shield = log2Shield * y - 1.0714378124e+0f;
    log2Shield = log2Shield * y - 4.0073320214e+0f;
    log2Shield = log2Shield * y - 2.4044920089e+1f;
    log2Shield = log2Shield * y - 6.2148836996e-1f; // log2 0.65
    return detail::vexp2InRange(log2Shield);
}

/// The chroma factor k of saturation and vibrance, before the P3 limit may lower it. Without
/// added vibrance the skin shield is 0 and its hue terms are left out (skin tones are shielded
/// only from added vibrance). c^|vib| is `vpow`'s arithmetic without its selects: wherever k is
/// used, c lies in [0.000001 / 0.3, 1], so its log2 is plain and the power's in range.
template <bool Shields>
void chromaFactors(const ColourSpan& p, int n, ColourBlock& block)
{
    using namespace detail;
#pragma omp simd
    for (int i = 0; i < n; ++i) {
        const float c = std::min(block.chroma[i] * (1.0f / 0.3f), 1.0f);
        float skin = 0.0f;
        if constexpr (Shields)
            skin = skinShield(block.a[i], block.b[i], block.chroma[i]);
        const float muted = 1.0f - vexp2InRange(p.vibExponent * log2Centred(c));
        block.k[i] = 1.0f + p.sat + p.vib * muted * (1.0f - skin);
    }
}

/// `qvColour` for the colours that need no bisection: a boost that stays inside Display P3, a
/// colour already outside it (left unboosted), a rotation that keeps it inside. Writes the
/// result over the colour and returns whether the pixel must be redone with the call operator's
/// arithmetic: a bisection is needed, or the values are far from any photo (non-finite or beyond
/// 1e10). A function of its own, not the loop's body: locals of a simd loop body whose address
/// is taken become arrays in memory.
template <bool Rotates>
inline bool limitToP3(float& red, float& green, float& blue, float lightness, float a, float b, float chroma,
                      float boost)
{
    using namespace detail;
    const float k = std::max(boost, 0.0f);
    const bool boosts = boost > 1.0f; // k > 1, read before the max: gcc cannot vectorise that select
    const Vec3 s{red, green, blue};
    const float inputMin = qvP3Min(s);

    // Whether the colour at chroma factor 1 lies outside P3. Unrotated, that colour is the
    // pixel's own back from Oklab, a few ulps from it, so the pixel answers, and the few within
    // rounding of the edge are redone: one conversion back from Oklab instead of two.
    float oneMin = inputMin;
    bool oneUnsure = false;
    if constexpr (Rotates)
        oneMin = qvP3Min(qvToRGB(lightness, a, b));
    else
        oneUnsure = std::abs(inputMin) < 1e-4f * (std::abs(s.x) + std::abs(s.y) + std::abs(s.z));

    // The result is the colour at chroma factor 1 or k; which one, and whether a bisection
    // would have moved it, follows from whether each lies outside P3. Conditions combine with
    // & and |: gcc turns && and || into selects between booleans, which it cannot vectorise.
    const bool keepsOne = boosts & (oneMin < 0.0f);
    const float fitted = keepsOne ? 1.0f : k;
    const Vec3 result = qvToRGB(lightness, a * fitted, b * fitted);
    const float resultMin = qvP3Min(result);
    const bool boostNeedsRoom = boosts & (oneMin >= 0.0f) & (resultMin < 0.0f);
    const bool endsOutside = keepsOne | ((!boosts) & (resultMin < 0.0f));
    const bool needsPullBack = (inputMin >= 0.0f) & endsOutside;
    // Where a boost meets the edge of P3 the call operator's result jumps (the soft limit starts
    // only beyond the edge), so colours this close to it are redone: the vector maths, a few
    // ulps off, must not choose the other side.
    const bool nearEdge =
        std::abs(resultMin) < 1e-4f * (std::abs(result.x) + std::abs(result.y) + std::abs(result.z));

    // Selects per channel: a select of whole structs becomes a branch.
    const bool passes = (chroma < 0.000001f) | (lightness <= 0.0f);
    red = passes ? s.x : result.x;
    green = passes ? s.y : result.y;
    blue = passes ? s.z : result.z;
    const bool ordinary = (std::abs(s.x) < 1e10f) & (std::abs(s.y) < 1e10f) & (std::abs(s.z) < 1e10f);
    return (!ordinary) | ((!passes) & (boostNeedsRoom | needsPullBack | nearEdge | (boosts & oneUnsure)));
}

/// The P3 limit over the block, the colour channels overwritten with the results; returns
/// whether any pixel needs the call operator's arithmetic.
template <bool Rotates>
bool limitBlockToP3(SpanChannels& c, int n, ColourBlock& block)
{
    std::int32_t any = 0;
#pragma omp simd reduction(| : any)
    for (int i = 0; i < n; ++i) {
        const bool needs = limitToP3<Rotates>(c.r[i], c.g[i], c.b[i], block.lightness[i], block.a[i], block.b[i],
                                              block.chroma[i], block.k[i]);
        block.needsPixelForm[i] = needs;
        any |= needs;
    }
    return any != 0;
}

/// Up to a block of pixels: the results of the vector loops, and at `index` the `redone` pixels
/// whose results they left to the call operator's arithmetic.
void colourBody(ColourSpan p, const Rgba* in, int n, Rgba* out, int* index, int* redone)
{
    using namespace detail;
    SpanChannels c;
    loadPixels(in, n, c);
    ColourBlock block;
    if (p.rotates)
        toRotatedLab<true>(p, c, n, block);
    else
        toRotatedLab<false>(p, c, n, block);
    if (p.shields)
        chromaFactors<true>(p, n, block);
    else
        chromaFactors<false>(p, n, block);
    const bool any = p.rotates ? limitBlockToP3<true>(c, n, block) : limitBlockToP3<false>(c, n, block);
    storePixels(c, n, out);
    // A local count: through the pointer, every step would wait on the store before it.
    int count = 0;
    if (any) {
        for (int i = 0; i < n; ++i) {
            index[count] = i;
            count += block.needsPixelForm[i];
        }
    }
    *redone = count;
}

} // namespace

void qvColour::applySpan(const Rgba* const* inputs, Vec2, int count, Rgba* out) const
{
    const ColourSpan p{m_cos, m_sin, m_sat, m_vib, m_vibExponent, m_rotates, m_vib > 0.0f};
    for (int start = 0; start < count; start += SpanNode::kMaxSpan) {
        const int n = std::min(count - start, SpanNode::kMaxSpan);
        int index[SpanNode::kMaxSpan];
        int redone = 0;
        pipeline::detail::runSpanVariant<colourBody>(p, inputs[0] + start, n, out + start, index, &redone);
        if (redone > 0)
            applyWithBisections(inputs[0] + start, index, redone, out + start);
    }
}

template <int Iterations>
void qvColour::bisectWhere(const std::int32_t* takes, int count, const float* lightness, const float* a,
                           const float* b, float from, const float* to, float* fitLo, float* fitHi)
{
    constexpr int kBlock = SpanNode::kMaxSpan;
    int where[kBlock];
    int n = 0;
    for (int j = 0; j < count; ++j) {
        where[n] = j;
        n += takes[j];
    }
    if (n == 0)
        return;
    float l[kBlock], pairA[kBlock], pairB[kBlock], hi[kBlock], lo[kBlock];
    for (int i = 0; i < n; ++i) {
        l[i] = lightness[where[i]];
        pairA[i] = a[where[i]];
        pairB[i] = b[where[i]];
        hi[i] = to[where[i]];
    }
    const auto bisect = [from](float lightness, OpponentPair ab, float& lo, float& hi) {
        const Interval fit = bisectInGamut<Iterations>(lightness, ab, {from, hi});
        lo = fit.lo;
        hi = fit.hi;
    };
#pragma omp simd
    for (int i = 0; i < n; ++i)
        bisect(l[i], {pairA[i], pairB[i]}, lo[i], hi[i]);
    for (int i = 0; i < n; ++i) {
        fitLo[where[i]] = lo[i];
        fitHi[where[i]] = hi[i];
    }
}

// Out of line on purpose, and flattened: built for the baseline only, whose vector arithmetic
// is the scalar arithmetic lane by lane, this gives the call operator's results bit for bit.
// Inlined into the AVX2 or AVX-512 loops, fused multiply-adds would round differently, and one
// rounding can move a bisection step or carry a boost across the soft limit's edge. The libm
// calls of the chroma factor and the soft limit stay scalar loops.
[[gnu::noinline, gnu::flatten]] void qvColour::applyWithBisections(const Rgba* in, const int* index, int count,
                                                                   Rgba* out) const
{
    using namespace detail;
    constexpr int kBlock = SpanNode::kMaxSpan;
    float r[kBlock], g[kBlock], b[kBlock], lightness[kBlock], a[kBlock], bOpponent[kBlock], k[kBlock];
    float fitLo[kBlock], fitHi[kBlock];
    std::int32_t plain[kBlock], passes[kBlock], eases[kBlock], pulled[kBlock];
    for (int j = 0; j < count; ++j) {
        r[j] = in[index[j]].r;
        g[j] = in[index[j]].g;
        b[j] = in[index[j]].b;
    }
    // Lambdas, not loop bodies: locals of a simd loop body whose address is taken become arrays.
    const auto toLab = [](Vec3 c, float& lightness, float& a, float& b) {
        const Vec3 lab = vToLab(c);
        lightness = lab.x;
        a = lab.y;
        b = lab.z;
        return hasPlainCubeRoots(lmsOf(c));
    };
#pragma omp simd
    for (int j = 0; j < count; ++j)
        plain[j] = toLab({r[j], g[j], b[j]}, lightness[j], a[j], bOpponent[j]);

    for (int j = 0; j < count; ++j) {
        const float chroma = std::sqrt(a[j] * a[j] + bOpponent[j] * bOpponent[j]);
        passes[j] = chroma < 0.000001f || lightness[j] <= 0.0f;
        OpponentPair ab{a[j], bOpponent[j]};
        if (m_rotates)
            ab = {m_cos * ab.a - m_sin * ab.b, m_sin * ab.a + m_cos * ab.b};
        a[j] = ab.a;
        bOpponent[j] = ab.b;
        k[j] = passes[j] ? 1.0f : chromaFactor(chroma, ab);
    }

    // `limitBoost` with its returns as selects; the bisection and the easing, with its exp, are
    // left for the pixels whose boost needs room.
    const auto limitBoost = [](float lightness, OpponentPair ab, float& k) {
        const bool boosts = k > 1.0f;
        const bool oneOutside = isOutsideP3(lightness, ab, 1.0f);
        const bool kOutside = isOutsideP3(lightness, ab, k);
        k = (boosts & oneOutside) ? 1.0f : k;
        return boosts & !oneOutside & kOutside;
    };
#pragma omp simd
    for (int j = 0; j < count; ++j)
        eases[j] = limitBoost(lightness[j], {a[j], bOpponent[j]}, k[j]);
    bisectWhere<10>(eases, count, lightness, a, bOpponent, 1.0f, k, fitLo, fitHi);
    for (int j = 0; j < count; ++j) {
        if (eases[j])
            k[j] = easeIntoRoom(k[j], {fitLo[j], fitHi[j]});
    }

    // The pull back of a colour that the rotation carried out of P3, and the result.
    const auto pulls = [](Vec3 rgb, float lightness, OpponentPair ab, float k) {
        return (qvP3Min(rgb) >= 0.0f) & isOutsideP3(lightness, ab, k);
    };
#pragma omp simd
    for (int j = 0; j < count; ++j)
        pulled[j] = pulls({r[j], g[j], b[j]}, lightness[j], {a[j], bOpponent[j]}, k[j]);
    bisectWhere<12>(pulled, count, lightness, a, bOpponent, 0.0f, k, k, fitHi);
    const auto moved = [](float lightness, OpponentPair ab, float k, float& r, float& g, float& b) {
        const Vec3 rgb = qvToRGB(lightness, ab.a * k, ab.b * k);
        r = rgb.x;
        g = rgb.y;
        b = rgb.z;
    };
#pragma omp simd
    for (int j = 0; j < count; ++j)
        moved(lightness[j], {a[j], bOpponent[j]}, k[j], r[j], g[j], b[j]);

    for (int j = 0; j < count; ++j) {
        const Rgba& s = in[index[j]];
        if (!plain[j])
            out[index[j]] = (*this)(s);
        else
            out[index[j]] = passes[j] ? s : Rgba{r[j], g[j], b[j], s.a};
    }
}

} // namespace pipeline::kernels
