/*
 * Cleans, queries and hashes an edit recipe. Cleaning and the default test walk the rows of
 * AdjustmentSpec::all() and reach each number through the row's member pointer, so a number
 * without a row is neither clamped nor tested. The hash instead lists the recipe's numbers by
 * hand, then descends through masks, components and strokes, one combine overload per level, all
 * folding into one running seed.
 */
#include "core/Adjustments.h"

#include "core/detail/Clamp.h"

#include <algorithm>
#include <bit>

namespace core {
namespace {

// Combines like boost::hash_combine: order matters, so field order is part of the hash.
void combine(std::size_t& seed, std::size_t value)
{
    // From seed 0 a value of 0 still yields the constant, so leading zeros change the hash.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

void combine(std::size_t& seed, double value)
{
    // -0 and 0 are equal, so they must hash alike.
    combine(seed, std::hash<double>{}(value == 0 ? 0.0 : value));
}

// Without this overload a bool argument would be ambiguous between the size_t and double ones.
void combine(std::size_t& seed, bool value)
{
    combine(seed, static_cast<std::size_t>(value));
}

void combine(std::size_t& seed, const MaskPoint& point)
{
    combine(seed, point.x);
    combine(seed, point.y);
}

void combine(std::size_t& seed, const BrushStroke& stroke)
{
    // The count goes in ahead of the elements, so where a list ends also shapes the hash, not just
    // the run of numbers.
    combine(seed, stroke.points.size());
    for (const double value : stroke.points)
        combine(seed, value);
    combine(seed, stroke.radius);
    combine(seed, stroke.feather);
    combine(seed, stroke.flow);
    combine(seed, stroke.erase);
}

void combine(std::size_t& seed, const MaskComponent& component)
{
    combine(seed, std::hash<Uuid>{}(component.id));
    combine(seed, static_cast<std::size_t>(component.kind));
    combine(seed, static_cast<std::size_t>(component.mode));
    combine(seed, component.invert);
    combine(seed, component.start);
    combine(seed, component.end);
    combine(seed, component.angle);
    combine(seed, component.feather);
    combine(seed, component.strokes.size());
    for (const auto& stroke : component.strokes)
        combine(seed, stroke);
}

void combine(std::size_t& seed, const LocalMask& mask)
{
    combine(seed, std::hash<Uuid>{}(mask.id));
    combine(seed, std::hash<std::string>{}(mask.name));
    combine(seed, mask.enabled);
    combine(seed, mask.invert);
    combine(seed, mask.amount);
    combine(seed, mask.components.size());
    for (const auto& component : mask.components)
        combine(seed, component);
    for (const auto& spec : LocalMask::specs())
        combine(seed, mask.*spec.keyPath);
}

bool needsMaskAnalysis(const LocalMask& mask)
{
    return mask.enabled && mask.amount > 0 && mask.hasNonZeroLocalSlider() && !mask.components.empty()
        && mask.clarity != 0;
}

} // namespace

Adjustments Adjustments::sanitized() const
{
    Adjustments clean = *this;
    clean.processVersion = kProcessVersion;
    for (const auto& spec : AdjustmentSpec::all()) {
        double& value = clean.*spec.keyPath;
        // With a range of -4 to 4, 7 becomes 4, while NaN or infinity becomes 0 rather than a
        // limit.
        value = detail::finiteClamped(value, spec.range.lower, spec.range.upper, 0);
    }
    for (auto& mask : clean.masks)
        mask = mask.sanitized();
    return clean;
}

bool Adjustments::isDefaultEdit() const
{
    // Even a disabled mask makes the edit non-default.
    if (!masks.empty())
        return false;
    const auto& rows = AdjustmentSpec::all();
    return std::all_of(rows.begin(), rows.end(), [this](const AdjustmentSpec& spec) { return this->*spec.keyPath == 0; });
}

bool Adjustments::needsAnalysis(bool isRaw) const
{
    // Clarity counts for RAW photos too, as RawParams does not carry it. With dehaze 20 as the
    // only change, a RAW photo gives false and any other photo true.
    if (clarity != 0)
        return true;
    // The RAW stage applies these tone controls itself, from its own analysis.
    if (!isRaw && (dehaze != 0 || shadows != 0 || highlights != 0 || white != 0 || black != 0))
        return true;
    return std::any_of(masks.begin(), masks.end(), needsMaskAnalysis);
}

RawParams Adjustments::rawParams() const
{
    // Positional: the values must follow the declaration order of RawParams, which differs from
    // that of Adjustments. All are doubles, so a swapped pair would still compile.
    return RawParams{contrast, white, black, dehaze, shadows, highlights, exposure, temperature, tint, sharpness};
}

std::size_t hashValue(const Adjustments& adjustments)
{
    std::size_t seed = 0;
    combine(seed, static_cast<std::size_t>(adjustments.processVersion));
    // The defaulted equality picks up a new field by itself, the list below does not. A field left
    // out costs only extra collisions, since equal recipes still hash alike.
    const Adjustments& a = adjustments;
    // Declaration order, as equality compares.
    for (const double value : {a.temperature, a.tint, a.blackAndWhite, a.exposure, a.highlights, a.shadows,
                               a.brightness, a.contrast, a.white, a.black, a.hue, a.saturation, a.vibrance,
                               a.sharpness, a.clarity, a.dehaze, a.vignette, a.grain, a.grainSize, a.cropLeft,
                               a.cropRight, a.cropTop, a.cropBottom, a.straighten}) {
        combine(seed, value);
    }
    combine(seed, adjustments.masks.size());
    for (const auto& mask : adjustments.masks)
        combine(seed, mask);
    return seed;
}

} // namespace core
