#pragma once

#include "core/LocalMask.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace core {

/// The RAW-stage subset of a recipe: the controls the RAW development applies itself. Keys
/// analyses and developed bases. No hashing.
struct RawParams {
    double contrast = 0;
    double white = 0;
    double black = 0;
    double dehaze = 0;
    double shadows = 0;
    double highlights = 0;
    double exposure = 0;
    double temperature = 0;
    double tint = 0;
    double sharpness = 0;
    friend bool operator==(const RawParams&, const RawParams&) = default;
};

/// The edit recipe of one photo: a process version, twenty-four numbers described by
/// `AdjustmentSpec::all()`, and the local masks. A plain value, copied freely between threads.
///
/// Equality is field by field (NaN equals nothing, -0 equals 0); hashing folds -0 onto 0 so that
/// equal recipes hash alike and a recipe can key a hash map.
struct Adjustments {
    static constexpr std::int64_t kProcessVersion = 12;

    std::int64_t processVersion = kProcessVersion;
    double temperature = 0;   ///< -150 … 150, shown in kelvin by the controls
    double tint = 0;          ///< -100 … 100
    double blackAndWhite = 0; ///< 0 colour, 1 black and white
    double exposure = 0;      ///< stops, -4 … 4
    double highlights = 0;
    double shadows = 0;       ///< the one tone control that reaches 150
    double brightness = 0;
    double contrast = 0;
    double white = 0;
    double black = 0;
    double hue = 0;
    double saturation = 0;
    double vibrance = 0;
    double sharpness = 0;
    double clarity = 0;
    double dehaze = 0;
    double vignette = 0;
    double grain = 0;         ///< 0 … 100
    double grainSize = 0;
    double cropLeft = 0;      ///< fraction of the width cut away, 0 … 0.98
    double cropRight = 0;
    double cropTop = 0;       ///< fraction of the height cut away, 0 … 0.98
    double cropBottom = 0;
    double straighten = 0;    ///< degrees, -45 … 45
    std::vector<LocalMask> masks;

    /// A copy that is safe to store and render: process version 12, every table number finite
    /// (0 otherwise) and clamped into its row's range, every mask sanitised. Never fails.
    Adjustments sanitized() const;

    /// No masks and all twenty-four table numbers equal to 0 (a NaN is not 0). Such an edit has
    /// no sidecar file and no thumbnail of its own; the process version plays no part.
    bool isDefaultEdit() const;

    /// Whether rendering this recipe needs the photo's tone analysis maps. `isRaw` is true when
    /// the photo is developed through the RAW stage, which applies the tone controls itself.
    bool needsAnalysis(bool isRaw) const;

    /// The RAW-stage controls of this recipe.
    RawParams rawParams() const;

    friend bool operator==(const Adjustments&, const Adjustments&) = default;
};

/// Hash of a recipe, consistent with equality.
std::size_t hashValue(const Adjustments& adjustments);

} // namespace core

template <>
struct std::hash<core::Adjustments> {
    std::size_t operator()(const core::Adjustments& adjustments) const noexcept
    {
        return core::hashValue(adjustments);
    }
};
