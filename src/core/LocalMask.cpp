/*
 * Builds, names and cleans up the shapes and sliders of local masks. One static table of slider
 * rows drives the slider work: a row pairs the interface description with a member pointer, and
 * LocalMask's sanitized and hasNonZeroLocalSlider loop over it, so a slider missing from the table
 * is neither clamped nor noticed. Cleaning runs top down, from mask to component to points and
 * strokes, and returns corrected copies that leave the source untouched. Two small tables
 * translate shape kinds and modes to text and back.
 */
#include "core/LocalMask.h"

#include "core/Adjustments.h"
#include "core/detail/Clamp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace core {
namespace {

using detail::finiteClamped;

constexpr double kPointLower = -4;
constexpr double kPointUpper = 5;
constexpr double kMinimumRadialRadius = 0.001;
constexpr double kDefaultFeather = 50;

MaskPoint sanitizedPoint(MaskPoint point)
{
    return {finiteClamped(point.x, kPointLower, kPointUpper, 0),
            finiteClamped(point.y, kPointLower, kPointUpper, 0)};
}

// An odd count would leave an x without its y, and one non-finite value rejects the whole stroke.
// This must be checked before sanitizedStroke, because std::clamp lets NaN through.
bool isUsableStroke(const BrushStroke& stroke)
{
    const auto& points = stroke.points;
    if (points.size() < 2 || points.size() % 2 != 0)
        return false;
    return std::all_of(points.begin(), points.end(), [](double v) { return std::isfinite(v); });
}

// Stroke points are clamped into the same band as shape points: a stroke point far outside the
// image (1e12 from a damaged file) would otherwise make rendering walk an enormous segment.
BrushStroke sanitizedStroke(BrushStroke stroke)
{
    for (double& coordinate : stroke.points)
        coordinate = std::clamp(coordinate, kPointLower, kPointUpper);
    stroke.radius = finiteClamped(stroke.radius, 0.0005, 1, 0.03);
    stroke.feather = finiteClamped(stroke.feather, 0, 100, kDefaultFeather);
    stroke.flow = finiteClamped(stroke.flow, 1, 100, 100);
    return stroke;
}

// Both directions of the translation read this one table, so a new kind needs just one row here to
// be written and read back.
constexpr std::array<std::pair<MaskComponent::Kind, std::string_view>, 3> kKinds{{
    {MaskComponent::Kind::brush, "brush"},
    {MaskComponent::Kind::linear, "linear"},
    {MaskComponent::Kind::radial, "radial"},
}};
constexpr std::array<std::pair<MaskComponent::Mode, std::string_view>, 3> kModes{{
    {MaskComponent::Mode::add, "add"},
    {MaskComponent::Mode::subtract, "subtract"},
    {MaskComponent::Mode::intersect, "intersect"},
}};

// Yields an empty view when the value has no row.
template <typename Table, typename Value>
std::string_view rawValueIn(const Table& table, Value value)
{
    for (const auto& [candidate, raw] : table) {
        if (candidate == value)
            return raw;
    }
    return {};
}

// The match is exact and case-sensitive; unknown text gives nothing, which leaves the choice of a
// fallback to the caller.
template <typename Table>
auto valueIn(const Table& table, std::string_view text) -> std::optional<typename Table::value_type::first_type>
{
    for (const auto& [value, raw] : table) {
        if (raw == text)
            return value;
    }
    return std::nullopt;
}

LocalMask::Spec maskRow(std::string id, std::string title, double Adjustments::* global,
                        double LocalMask::* local, double lower, double upper,
                        AdjustmentSpec::Format format, AdjustmentSpec::Track track)
{
    return {AdjustmentSpec{std::move(id), std::move(title), global, {lower, upper},
                           AdjustmentSpec::Group::basic, format, track},
            local};
}

// The bounds given here are the mask's own and are what LocalMask::sanitized clamps to, so
// changing one also changes which stored values survive.
std::vector<LocalMask::Spec> makeMaskSpecs()
{
    using A = Adjustments;
    using M = LocalMask;
    using F = AdjustmentSpec::Format;
    using T = AdjustmentSpec::Track;
    return {
        maskRow("mask.exposure", "Exposure", &A::exposure, &M::exposure, -4, 4, F::ev, T::plain),
        maskRow("mask.temperature", "Temperature", &A::temperature, &M::temperature, -100, 100,
                F::signedNumber, T::temperature),
        maskRow("mask.tint", "Tint", &A::tint, &M::tint, -100, 100, F::signedNumber, T::tint),
        maskRow("mask.contrast", "Contrast", &A::contrast, &M::contrast, -100, 100, F::signedNumber, T::plain),
        maskRow("mask.highlights", "Highlights", &A::highlights, &M::highlights, -100, 100, F::signedNumber,
                T::plain),
        maskRow("mask.shadows", "Shadows", &A::shadows, &M::shadows, -100, 100, F::signedNumber, T::plain),
        maskRow("mask.clarity", "Clarity", &A::clarity, &M::clarity, -100, 100, F::signedNumber, T::plain),
        maskRow("mask.saturation", "Saturation", &A::saturation, &M::saturation, -100, 100, F::signedNumber,
                T::saturation),
    };
}

} // namespace

MaskComponent MaskComponent::make(Kind kind, Mode mode, double aspect)
{
    // Mask units put the longer side at 1.
    if (!(std::isfinite(aspect) && aspect > 0))
        aspect = 1;
    const double width = std::min(aspect, 1.0);
    // The shorter side is the fraction of the longer one: aspect 1.5 gives 1 × 0.667, aspect 0.5
    // gives 0.5 × 1. For the first, a linear gradient runs from y 0.633 to y 0.413 at x 0.5, and a
    // radial one has radii of 0.2.
    const double height = aspect >= 1 ? 1 / aspect : 1;
    MaskComponent shape;
    shape.kind = kind;
    shape.mode = mode;
    switch (kind) {
    case Kind::linear:
        shape.start = {width / 2, 0.95 * height};
        shape.end = {width / 2, 0.62 * height};
        break;
    case Kind::radial: {
        const double radius = 0.3 * std::min(width, height);
        shape.start = {width / 2, height / 2};
        shape.end = {radius, radius};
        break;
    }
    case Kind::brush:
        break;
    }
    return shape;
}

MaskComponent MaskComponent::sanitized() const
{
    MaskComponent clean = *this;
    clean.start = sanitizedPoint(start);
    clean.end = sanitizedPoint(end);
    if (kind == Kind::radial) {
        // For a radial shape `end` holds radii, not a position, so the sign is dropped and zero is
        // lifted: -0.3 becomes 0.3 and 0 becomes 0.001.
        clean.end.x = std::max(std::abs(clean.end.x), kMinimumRadialRadius);
        clean.end.y = std::max(std::abs(clean.end.y), kMinimumRadialRadius);
    }
    // fmod keeps the sign, so 450 becomes 90 and -450 becomes -90.
    clean.angle = std::isfinite(angle) ? std::fmod(angle, 360.0) : 0;
    clean.feather = finiteClamped(feather, 0, 100, kDefaultFeather);
    clean.strokes.clear();
    for (const auto& stroke : strokes) {
        if (isUsableStroke(stroke))
            clean.strokes.push_back(sanitizedStroke(stroke));
    }
    return clean;
}

std::string_view rawValue(MaskComponent::Kind kind)
{
    return rawValueIn(kKinds, kind);
}

std::string_view rawValue(MaskComponent::Mode mode)
{
    return rawValueIn(kModes, mode);
}

std::optional<MaskComponent::Kind> kindFromRawValue(std::string_view text)
{
    return valueIn(kKinds, text);
}

std::optional<MaskComponent::Mode> modeFromRawValue(std::string_view text)
{
    return valueIn(kModes, text);
}

// The view points into `ui.id` and is valid only while this Spec lives unchanged; for the rows of
// specs() that is until the program's static objects are destroyed.
std::string_view LocalMask::Spec::fileKey() const
{
    std::string_view key = ui.id;
    constexpr std::string_view kPrefix = "mask.";
    if (key.starts_with(kPrefix))
        key.remove_prefix(kPrefix.size());
    return key;
}

const std::vector<LocalMask::Spec>& LocalMask::specs()
{
    static const std::vector<Spec> rows = makeMaskSpecs();
    return rows;
}

LocalMask LocalMask::sanitized() const
{
    LocalMask clean = *this;
    for (const auto& spec : specs()) {
        // The member pointer selects the field in the copy, so the clamped value is written
        // straight back into `clean`.
        double& value = clean.*spec.keyPath;
        value = finiteClamped(value, spec.ui.range.lower, spec.ui.range.upper, 0);
    }
    clean.amount = finiteClamped(amount, 0, 100, 100);
    for (auto& component : clean.components)
        component = component.sanitized();
    return clean;
}

// The test is exact, so even 0.001 counts. `enabled`, `amount` and the shapes play no part in it.
bool LocalMask::hasNonZeroLocalSlider() const
{
    return std::any_of(specs().begin(), specs().end(),
                       [this](const Spec& spec) { return this->*spec.keyPath != 0; });
}

} // namespace core
