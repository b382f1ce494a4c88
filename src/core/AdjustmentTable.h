#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct Adjustments;

/// One row of the adjustment table: everything the controls, the recipe's file format, clamping
/// and the default-edit test need to know of one number of the recipe. Rows are identified by
/// `id`, which is also the number's key in the recipe file.
struct AdjustmentSpec {
    /// The inspector section a row belongs to; the raw value is its title.
    enum class Group : std::uint8_t { whiteBalance, basic, color, detail, effects, crop };
    /// How the controls print a value.
    enum class Format : std::uint8_t { signedNumber, ev, kelvin, toggle };
    /// How the slider track is drawn: plain, or the coloured track of that control.
    enum class Track : std::uint8_t { plain, temperature, tint, hue, saturation, vibrance };

    /// A closed range.
    struct Range {
        double lower = 0;
        double upper = 0;
        double clamp(double value) const { return value < lower ? lower : (value > upper ? upper : value); }
        bool contains(double value) const { return value >= lower && value <= upper; }
        friend bool operator==(const Range&, const Range&) = default;
    };

    std::string id;
    std::string title;
    double Adjustments::* keyPath = nullptr;
    Range range;
    Group group = Group::basic;
    Format format = Format::signedNumber;
    Track track = Track::plain;

    /// The twenty-four rows in table order: the eighteen base rows, brightness, then the crop
    /// rows. Built once, thread-safe, never changed. Note that the order is not the field order
    /// of `Adjustments`.
    static const std::vector<AdjustmentSpec>& all();
    /// The row with this id, or null.
    static const AdjustmentSpec* find(std::string_view id);

    friend bool operator==(const AdjustmentSpec& a, const AdjustmentSpec& b) { return a.id == b.id; }
};

/// All groups in case order.
const std::vector<AdjustmentSpec::Group>& allGroups();
/// The group's raw value ("White Balance", "Basic", "Hue & Saturation", …).
std::string_view rawValue(AdjustmentSpec::Group group);
/// The group whose raw value is `text`, or nothing.
std::optional<AdjustmentSpec::Group> groupFromRawValue(std::string_view text);

} // namespace core
