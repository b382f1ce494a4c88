/*
 * Exercises the clean-up that turns mask data of unknown quality into values a renderer can use,
 * and the creation of new shapes. Two small builders make components and strokes with default
 * settings, and each test then overrides just the fields it is about. Most checks compare the
 * result of sanitized() with expected values, since it returns a cleaned copy and leaves the
 * source available for comparing ids. Two rules recur: finite values outside a range move to the
 * nearest bound, while NaN falls back to a fixed value for that field.
 */
#include "core/LocalMask.h"

#include "support/NonFinite.h"

#include <gtest/gtest.h>

#include <limits>

using core::BrushStroke;
using core::LocalMask;
using core::MaskComponent;
using core::MaskPoint;

namespace {

using testing_support::kInfinity;
using testing_support::kNaN;

// Sets the kind alone; geometry, angle, feather and id keep what the default constructor gives, so
// a test's expectations depend only on the fields it changes itself.
MaskComponent shape(MaskComponent::Kind kind)
{
    MaskComponent component;
    component.kind = kind;
    return component;
}

// Takes the points by value and moves them in. They are a flat list of x, y pairs, so {0.4, 0.5,
// 0.6, 0.7} means two points.
BrushStroke stroke(std::vector<double> points)
{
    BrushStroke s;
    s.points = std::move(points);
    return s;
}

} // namespace

TEST(LocalMask, SliderTableHasEightRowsKeyedWithoutThePrefix)
{
    const auto& specs = LocalMask::specs();
    // A fatal check, because the loop and the lookups below index the table and would read past
    // its end if it were shorter.
    ASSERT_EQ(specs.size(), 8u);
    const char* keys[] = {"exposure", "temperature", "tint", "contrast",
                          "highlights", "shadows", "clarity", "saturation"};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(specs[i].fileKey(), keys[i]);
    // Index 1 is temperature, as the key order above has just established, so reordering the table
    // breaks these lines as well.
    EXPECT_EQ(specs[1].ui.range.upper, 100) << "the mask temperature range is narrower";
    EXPECT_EQ(specs[1].ui.format, core::AdjustmentSpec::Format::signedNumber);
    EXPECT_EQ(specs[1].ui.group, core::AdjustmentSpec::Group::basic);
}

TEST(MaskComponent, SanitizedCleansGeometry)
{
    struct Case {
        const char* name;
        MaskComponent::Kind kind;
        MaskPoint start;
        MaskPoint end;
        MaskPoint expectedStart;
        MaskPoint expectedEnd;
    };
    const Case cases[] = {
        {"radial radii become positive", MaskComponent::Kind::radial, {0.5, 0.5}, {-0.2, 0}, {0.5, 0.5}, {0.2, 0.001}},
        {"linear end keeps its sign", MaskComponent::Kind::linear, {0.5, 0.5}, {-0.2, 0}, {0.5, 0.5}, {-0.2, 0}},
        {"points clamp into -4…5", MaskComponent::Kind::linear, {7, -9}, {0, 0}, {5, -4}, {0, 0}},
        {"NaN and infinite coordinates become 0", MaskComponent::Kind::linear, {kNaN, 1}, {kInfinity, 2}, {0, 1}, {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MaskComponent component = shape(c.kind);
        component.start = c.start;
        component.end = c.end;
        const auto clean = component.sanitized();
        EXPECT_EQ(clean.start, c.expectedStart);
        EXPECT_EQ(clean.end, c.expectedEnd);
        EXPECT_EQ(clean.id, component.id);
    }
}

TEST(MaskComponent, SanitizedReducesAngleAndClampsFeather)
{
    struct Case {
        double angle, expectedAngle, feather, expectedFeather;
    };
    // Whole turns are removed but the sign stays: 370 - 360 gives 10, and -370 + 360 gives -10,
    // not 350. Feather is held in 0 to 100, with NaN becoming the neutral 50 instead of either
    // bound.
    const Case cases[] = {
        {370, 10, kNaN, 50},
        {-370, -10, 250, 100},
        {720, 0, -3, 0},
        {kNaN, 0, 30, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        MaskComponent component = shape(MaskComponent::Kind::radial);
        component.angle = c.angle;
        component.feather = c.feather;
        const auto clean = component.sanitized();
        EXPECT_DOUBLE_EQ(clean.angle, c.expectedAngle);
        EXPECT_EQ(clean.feather, c.expectedFeather);
    }
}

TEST(MaskComponent, SanitizedDropsBadStrokesKeepsOrderAndClampsTheRest)
{
    MaskComponent brush = shape(MaskComponent::Kind::brush);
    brush.strokes = {
        stroke({0.1, 0.2, 0.3}),      // odd count: dropped
        stroke({0.1, 0.2}),           // one pair: kept
        stroke({0.1, kInfinity}),     // infinite: dropped
        stroke({}),                   // empty: dropped
        stroke({0.4, 0.5, 0.6, 0.7}), // kept, after the first kept one
    };
    // Zero radius and zero flow are raised to their lower bounds, 0.0005 and 1, so a kept stroke
    // still paints something.
    brush.strokes[1].radius = 0;
    brush.strokes[1].flow = 0;
    brush.strokes[1].erase = true;
    brush.strokes[4].radius = 3;
    brush.strokes[4].feather = kNaN;

    const auto clean = brush.sanitized();
    // Input strokes 1 and 4 survive and move to positions 0 and 1. The fatal size check guards the
    // indexing that follows.
    ASSERT_EQ(clean.strokes.size(), 2u);
    EXPECT_EQ(clean.strokes[0].points, (std::vector<double>{0.1, 0.2}));
    EXPECT_EQ(clean.strokes[0].radius, 0.0005);
    EXPECT_EQ(clean.strokes[0].flow, 1);
    EXPECT_TRUE(clean.strokes[0].erase);
    EXPECT_EQ(clean.strokes[1].points, (std::vector<double>{0.4, 0.5, 0.6, 0.7}));
    EXPECT_EQ(clean.strokes[1].radius, 1);
    EXPECT_EQ(clean.strokes[1].feather, 50);

    // NaN is not treated as too small: a radius of 0 becomes 0.0005, but NaN becomes 0.03.
    BrushStroke nanRadius = stroke({0, 0});
    nanRadius.radius = kNaN;
    brush.strokes = {nanRadius};
    EXPECT_EQ(brush.sanitized().strokes[0].radius, 0.03);
}

TEST(MaskComponent, SanitizedClampsFarAwayStrokePointsLikeShapePoints)
{
    // A damaged file's stroke point of 1e12 would make mask rendering walk a huge segment.
    MaskComponent brush = shape(MaskComponent::Kind::brush);
    brush.strokes = {stroke({0.5, 0.5, 1e12, -1e12})};
    // A finite coordinate is pulled to the bound and its stroke is kept, unlike an infinite one,
    // which costs the whole stroke.
    EXPECT_EQ(brush.sanitized().strokes[0].points, (std::vector<double>{0.5, 0.5, 5, -4}));
}

TEST(LocalMask, SanitizedClampsSlidersAndAmount)
{
    struct Case {
        const char* name;
        // A pointer to member lets one table drive different sliders; the loop writes and reads
        // the same field through it.
        double LocalMask::* field;
        double input;
        double expected;
    };
    // Infinity counts as unusable, not as very large: an infinite saturation gives 0, whereas a
    // finite 150 for shadows gives the upper bound 100.
    const Case cases[] = {
        {"amount NaN", &LocalMask::amount, kNaN, 100},
        {"amount below", &LocalMask::amount, -5, 0},
        {"shadows above the local range", &LocalMask::shadows, 150, 100},
        {"exposure below", &LocalMask::exposure, -9, -4},
        {"saturation infinite", &LocalMask::saturation, kInfinity, 0},
        {"tint in range", &LocalMask::tint, -12.5, -12.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalMask mask;
        mask.*c.field = c.input;
        EXPECT_EQ(mask.sanitized().*c.field, c.expected);
    }
}

TEST(LocalMask, SanitizedKeepsIdentityNameFlagsAndShapeOrder)
{
    LocalMask mask;
    mask.name = "Sky";
    mask.enabled = false;
    mask.invert = true;
    mask.components = {shape(MaskComponent::Kind::radial), shape(MaskComponent::Kind::linear)};
    const auto clean = mask.sanitized();
    EXPECT_EQ(clean.id, mask.id);
    EXPECT_EQ(clean.name, "Sky");
    EXPECT_FALSE(clean.enabled);
    EXPECT_TRUE(clean.invert);
    ASSERT_EQ(clean.components.size(), 2u);
    EXPECT_EQ(clean.components[0].id, mask.components[0].id);
    EXPECT_EQ(clean.components[1].kind, MaskComponent::Kind::linear);
}

// Raw values must convert back to the same enumerator. Unknown text gives an empty result instead
// of a default, and matching is case-sensitive, so "Radial" is refused.
TEST(MaskComponent, KindsAndModesConvertToAndFromRawValues)
{
    for (auto kind : {MaskComponent::Kind::brush, MaskComponent::Kind::linear, MaskComponent::Kind::radial})
        EXPECT_EQ(core::kindFromRawValue(core::rawValue(kind)), kind);
    for (auto mode : {MaskComponent::Mode::add, MaskComponent::Mode::subtract, MaskComponent::Mode::intersect})
        EXPECT_EQ(core::modeFromRawValue(core::rawValue(mode)), mode);
    EXPECT_FALSE(core::kindFromRawValue("Radial").has_value());
    EXPECT_FALSE(core::modeFromRawValue("union").has_value());
}

// Coordinates are scaled so that the longer image side is 1. At aspect 1.5 the height is 1 / 1.5,
// hence the division of the linear y values; at 0.5 the width is 0.5 and its middle 0.25. A radial
// shape gets radii of 0.3 times the shorter side: 0.3 * 0.5 = 0.15 at aspect 2. An aspect of 0 is
// handled as a square.
TEST(MaskComponent, NewShapesArePlacedForTheImageAspect)
{
    using Kind = MaskComponent::Kind;
    using Mode = MaskComponent::Mode;
    const struct {
        const char* name;
        Kind kind;
        double aspect;
        MaskPoint start, end;
    } cases[] = {
        {"linear, landscape", Kind::linear, 1.5, {0.5, 0.95 / 1.5}, {0.5, 0.62 / 1.5}},
        {"linear, portrait", Kind::linear, 0.5, {0.25, 0.95}, {0.25, 0.62}},
        {"radial, landscape", Kind::radial, 2, {0.5, 0.25}, {0.15, 0.15}},
        {"radial, portrait", Kind::radial, 0.8, {0.4, 0.5}, {0.24, 0.24}},
        {"radial, size unknown", Kind::radial, 0, {0.5, 0.5}, {0.3, 0.3}},
        {"brush", Kind::brush, 1.5, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MaskComponent shape = MaskComponent::make(c.kind, Mode::subtract, c.aspect);
        EXPECT_EQ(shape.kind, c.kind);
        EXPECT_EQ(shape.mode, Mode::subtract);
        EXPECT_DOUBLE_EQ(shape.start.x, c.start.x);
        EXPECT_DOUBLE_EQ(shape.start.y, c.start.y);
        EXPECT_DOUBLE_EQ(shape.end.x, c.end.x);
        EXPECT_DOUBLE_EQ(shape.end.y, c.end.y);
        EXPECT_EQ(shape.feather, 50);
        EXPECT_EQ(shape.angle, 0);
        EXPECT_FALSE(shape.invert);
        EXPECT_TRUE(shape.strokes.empty());
        // Fresh shapes must already satisfy the clean-up rules, otherwise cleaning a mask would
        // alter a shape nobody had edited.
        EXPECT_EQ(shape.sanitized(), shape) << "already clean";
    }
    // Equal arguments still give distinct ids, so two identical shapes can be told apart.
    EXPECT_NE(MaskComponent::make(Kind::brush, Mode::add, 1).id, MaskComponent::make(Kind::brush, Mode::add, 1).id);
}
