#pragma once

#include "core/AdjustmentTable.h"
#include "core/Uuid.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

/// A point in normalised image units: (x, y) lies at (left + x·L, bottom + y·L) where L is the
/// image's longer side, y up. A landscape image spans 0…1 in x and less in y.
struct MaskPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const MaskPoint&, const MaskPoint&) = default;
};

/// One painted brush stroke.
struct BrushStroke {
    std::vector<double> points; ///< x, y pairs one after the other, in mask units
    double radius = 0.03;       ///< fraction of the image's longer side, 0.0005 … 1
    double feather = 50;        ///< soft part in percent of the radius, 0 … 100
    double flow = 100;          ///< strength in percent, 1 … 100
    bool erase = false;         ///< removes coverage instead of adding it
    friend bool operator==(const BrushStroke&, const BrushStroke&) = default;
};

/// One shape of a mask. Every kind uses id, kind, mode and invert; a brush uses only `strokes`,
/// a linear gradient `start` and `end`, a radial gradient `start` (centre), `end` (the two
/// radii), `angle` and `feather`. Unused fields are kept in memory but not stored.
struct MaskComponent {
    enum class Kind { brush, linear, radial };
    enum class Mode { add, subtract, intersect };

    Uuid id = Uuid::random();
    Kind kind = Kind::brush;
    Mode mode = Mode::add; ///< how this shape meets the coverage of the shapes before it
    bool invert = false;
    MaskPoint start;
    MaskPoint end;
    double angle = 0;   ///< degrees, radial only
    double feather = 50; ///< percent, radial only
    std::vector<BrushStroke> strokes;

    /// A new shape of `kind` combined by `mode`, placed for an image of `aspect` (width over
    /// height; anything not positive and finite counts as square): a linear gradient from 95 %
    /// to 62 % of the height on the vertical centre line, a radial one in the centre with both
    /// radii 0.3 of the shorter side, a brush without strokes. New id, feather 50, no invert.
    static MaskComponent make(Kind kind, Mode mode, double aspect);

    /// A copy that is safe to store and render: coordinates finite and within -4 … 5, a radial
    /// shape's radii positive, the angle reduced below one turn, feather within 0 … 100, and
    /// invalid strokes dropped while the kept ones are clamped. Never fails.
    MaskComponent sanitized() const;

    friend bool operator==(const MaskComponent&, const MaskComponent&) = default;
};

std::string_view rawValue(MaskComponent::Kind kind);
std::string_view rawValue(MaskComponent::Mode mode);
std::optional<MaskComponent::Kind> kindFromRawValue(std::string_view text);
std::optional<MaskComponent::Mode> modeFromRawValue(std::string_view text);

/// A local adjustment: eight sliders applied through the coverage of its shapes.
struct LocalMask {
    /// One mask slider: `ui` describes it (its keyPath names the global field of the same
    /// name), `keyPath` names the mask's own number.
    struct Spec {
        AdjustmentSpec ui;
        double LocalMask::* keyPath = nullptr;
        /// The key in the mask's file object: the id without its "mask." prefix.
        std::string_view fileKey() const;
    };

    Uuid id = Uuid::random();
    std::string name = "Mask";
    bool enabled = true;
    bool invert = false;       ///< inverts the finished coverage of the whole mask
    double amount = 100;       ///< percent, 0 … 100
    std::vector<MaskComponent> components;
    double exposure = 0;       ///< stops, -4 … 4
    double temperature = 0;    ///< -100 … 100 (the global control reaches 150)
    double tint = 0;
    double contrast = 0;
    double highlights = 0;
    double shadows = 0;        ///< -100 … 100 (the global control reaches 150)
    double clarity = 0;
    double saturation = 0;

    /// Adds `shape` after the last shape: it combines with everything before it.
    void appendComponent(MaskComponent shape) { components.push_back(std::move(shape)); }

    /// The eight mask sliders in table order. Built once, thread-safe.
    static const std::vector<Spec>& specs();

    /// A copy with every slider finite and in range, a finite amount in 0 … 100 (100 when not
    /// finite) and every shape sanitised, in the same order. Never fails.
    LocalMask sanitized() const;
    /// Whether any of the eight sliders is not 0.
    bool hasNonZeroLocalSlider() const;

    friend bool operator==(const LocalMask&, const LocalMask&) = default;
};

} // namespace core
