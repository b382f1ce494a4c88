/*
 * Describes each adjustment as a table row: an id, a title, a pointer to the Adjustments member it
 * stands for, a range, a group, a format and a track. The rows are built on the first call of
 * AdjustmentSpec::all() and stay unchanged after that; find() searches the same rows. A second,
 * compile-time table pairs each group with its text and serves the group list and the lookups in
 * both directions.
 */
#include "core/AdjustmentTable.h"

#include "core/Adjustments.h"

#include <array>
#include <utility>

namespace core {
namespace {

using Group = AdjustmentSpec::Group;
using Format = AdjustmentSpec::Format;
using Track = AdjustmentSpec::Track;

// `keyPath` is a pointer to a member, so one row works for every Adjustments object:
// `values.*keyPath` reads or writes the field.
AdjustmentSpec row(std::string id, std::string title, double Adjustments::* keyPath, double lower,
                   double upper, Group group, Format format = Format::signedNumber,
                   Track track = Track::plain)
{
    return AdjustmentSpec{std::move(id), std::move(title), keyPath, {lower, upper}, group, format, track};
}

std::vector<AdjustmentSpec> makeBaseRows()
{
    using A = Adjustments;
    // The compiler checks only that each member is a double, so a row whose id and member don't
    // match still builds. That is also why the on/off blackAndWhite is a range from 0 to 1 with
    // the toggle format.
    return {
        row("temperature", "Temperature", &A::temperature, -150, 150, Group::whiteBalance, Format::kelvin,
            Track::temperature),
        row("tint", "Tint", &A::tint, -100, 100, Group::whiteBalance, Format::signedNumber, Track::tint),
        row("blackAndWhite", "Black & White", &A::blackAndWhite, 0, 1, Group::whiteBalance, Format::toggle),
        row("exposure", "Exposure", &A::exposure, -4, 4, Group::basic, Format::ev),
        row("contrast", "Contrast", &A::contrast, -100, 100, Group::basic),
        row("highlights", "Highlights", &A::highlights, -100, 100, Group::basic),
        row("shadows", "Shadows", &A::shadows, -100, 150, Group::basic),
        row("white", "White", &A::white, -100, 100, Group::basic),
        row("black", "Black", &A::black, -100, 100, Group::basic),
        row("hue", "Hue", &A::hue, -100, 100, Group::color, Format::signedNumber, Track::hue),
        row("saturation", "Saturation", &A::saturation, -100, 100, Group::color, Format::signedNumber,
            Track::saturation),
        row("vibrance", "Vibrance", &A::vibrance, -100, 100, Group::color, Format::signedNumber,
            Track::vibrance),
        row("sharpness", "Sharpness", &A::sharpness, -100, 100, Group::detail),
        row("clarity", "Clarity", &A::clarity, -100, 100, Group::effects),
        row("dehaze", "Dehaze", &A::dehaze, -100, 100, Group::effects),
        row("vignette", "Vignette", &A::vignette, -100, 100, Group::effects),
        row("grain", "Grain", &A::grain, 0, 100, Group::effects),
        row("grainSize", "Grain Size", &A::grainSize, -100, 100, Group::effects),
    };
}

std::vector<AdjustmentSpec> makeCropRows()
{
    using A = Adjustments;
    // The limits bound each side on its own; nothing in these rows relates left to right or top to
    // bottom.
    return {
        row("cropLeft", "Crop Left", &A::cropLeft, 0, 0.98, Group::crop),
        row("cropRight", "Crop Right", &A::cropRight, 0, 0.98, Group::crop),
        row("cropTop", "Crop Top", &A::cropTop, 0, 0.98, Group::crop),
        row("cropBottom", "Crop Bottom", &A::cropBottom, 0, 0.98, Group::crop),
        row("straighten", "Straighten", &A::straighten, -45, 45, Group::crop),
    };
}

// Brightness joined the table after the base rows were fixed, so it sits between them and crop.
std::vector<AdjustmentSpec> makeAllRows()
{
    std::vector<AdjustmentSpec> rows = makeBaseRows();
    // Brightness belongs to the basic group but follows the effects rows, so a group's rows are
    // not always adjacent: select them by `group`, not by position.
    rows.push_back(row("brightness", "Brightness", &Adjustments::brightness, -100, 100, Group::basic));
    for (auto& crop : makeCropRows())
        rows.push_back(std::move(crop));
    return rows;
}

// The order here is the order allGroups() returns. The texts must stay distinct, or
// groupFromRawValue() would find only the first match. A new group needs the array size raised
// too.
constexpr std::array<std::pair<Group, std::string_view>, 6> kGroupRawValues{{
    {Group::whiteBalance, "White Balance"},
    {Group::basic, "Basic"},
    {Group::color, "Hue & Saturation"},
    {Group::detail, "Detail"},
    {Group::effects, "Effects"},
    {Group::crop, "Crop"},
}};

} // namespace

const std::vector<AdjustmentSpec>& AdjustmentSpec::all()
{
    // Initialised once, even with several threads calling; as the vector is const, references and
    // pointers to its rows stay valid while the program runs.
    static const std::vector<AdjustmentSpec> rows = makeAllRows();
    return rows;
}

// Compares ids exactly, case included, and returns a pointer into the shared table, which the
// caller must not delete; null means no such id.
const AdjustmentSpec* AdjustmentSpec::find(std::string_view id)
{
    for (const auto& spec : all()) {
        if (spec.id == id)
            return &spec;
    }
    return nullptr;
}

const std::vector<AdjustmentSpec::Group>& allGroups()
{
    static const std::vector<Group> groups = [] {
        std::vector<Group> list;
        for (const auto& [group, raw] : kGroupRawValues)
            list.push_back(group);
        return list;
    }();
    return groups;
}

std::string_view rawValue(AdjustmentSpec::Group group)
{
    for (const auto& [candidate, raw] : kGroupRawValues) {
        if (candidate == group)
            return raw;
    }
    // Reached only for a group without an entry in the table.
    return {};
}

// Expects the table's text, not the enumerator's name: "Hue & Saturation" gives Group::color,
// while "color" gives nullopt.
std::optional<AdjustmentSpec::Group> groupFromRawValue(std::string_view text)
{
    for (const auto& [group, raw] : kGroupRawValues) {
        if (raw == text)
            return group;
    }
    return std::nullopt;
}

} // namespace core
