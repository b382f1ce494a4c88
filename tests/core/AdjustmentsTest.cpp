/*
 * Checks the recipe of edit numbers and the table of rows that describes them. Two lists written
 * out by hand, one pairing file keys with member pointers and one giving the full contents of each
 * row, are held against the table, so a deliberate change there has to be repeated here. The
 * remaining tests put values into fresh recipes and look at how sanitizing, the default-edit test,
 * the analysis decision, equality, hashing and the RAW-stage parameters respond. No test leaves
 * state behind for another, so they can run in any order.
 */
#include "core/Adjustments.h"

#include "support/NonFinite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string_view>
#include <unordered_set>

using core::AdjustmentSpec;
using core::Adjustments;
using core::LocalMask;
using core::MaskComponent;

namespace {

using testing_support::kInfinity;
using testing_support::kNaN;

/// The twenty-four table numbers of a recipe in declaration order, each with the file key that
/// should name it. Written out here, apart from the table, so that the table can be checked.
struct NamedField {
    std::string_view name;
    // A pointer to member, so one loop can reach the same field in any recipe through
    // `recipe.*field`.
    double Adjustments::* field;
};
// The order here is not the table's: contrast stands eighth in this list but fifth in the table,
// and brightness seventh against nineteenth. Tests must therefore match entries by name and not by
// index.
constexpr NamedField kTableFields[] = {
    {"temperature", &Adjustments::temperature}, {"tint", &Adjustments::tint},
    {"blackAndWhite", &Adjustments::blackAndWhite}, {"exposure", &Adjustments::exposure},
    {"highlights", &Adjustments::highlights}, {"shadows", &Adjustments::shadows},
    {"brightness", &Adjustments::brightness}, {"contrast", &Adjustments::contrast},
    {"white", &Adjustments::white}, {"black", &Adjustments::black},
    {"hue", &Adjustments::hue}, {"saturation", &Adjustments::saturation},
    {"vibrance", &Adjustments::vibrance}, {"sharpness", &Adjustments::sharpness},
    {"clarity", &Adjustments::clarity}, {"dehaze", &Adjustments::dehaze},
    {"vignette", &Adjustments::vignette}, {"grain", &Adjustments::grain},
    {"grainSize", &Adjustments::grainSize}, {"cropLeft", &Adjustments::cropLeft},
    {"cropRight", &Adjustments::cropRight}, {"cropTop", &Adjustments::cropTop},
    {"cropBottom", &Adjustments::cropBottom}, {"straighten", &Adjustments::straighten},
};

// Gives the mask a default component, because the analysis test below expects a mask without
// components to be ignored. Without it, the cases about clarity, the enabled flag and the amount
// would come out false for the wrong reason.
LocalMask maskWithOneShape()
{
    LocalMask mask;
    mask.components.push_back(MaskComponent{});
    return mask;
}

} // namespace

TEST(AdjustmentSpec, TableHasTwentyFourRowsInItsOwnOrderEachNamingItsField)
{
    const auto& rows = AdjustmentSpec::all();
    // Stops the test here on a wrong size, since the fixed indexes below reach up to 23 and would
    // read past the end of a shorter table.
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows[4].id, "contrast") << "contrast comes before highlights";
    EXPECT_EQ(rows[18].id, "brightness") << "brightness follows the base rows";
    EXPECT_EQ(rows[19].id, "cropLeft");
    EXPECT_EQ(rows[23].id, "straighten");

    std::unordered_set<std::string> ids;
    for (const auto& spec : rows) {
        SCOPED_TRACE(spec.id);
        // insert() reports in `second` whether the id was new, so a repeated id fails at its
        // second appearance.
        EXPECT_TRUE(ids.insert(spec.id).second) << "ids are unique";
        // Each row's key path must name the field of the same name: writing through it and
        // reading the field back by the JSON key proves the pairing in the recipe tests.
        Adjustments recipe;
        // 0.5 is exact in binary, so the value read back can be compared with plain equality.
        recipe.*spec.keyPath = 0.5;
        EXPECT_EQ(recipe.*spec.keyPath, 0.5);
    }
    // find() returns a pointer that is null for an unknown id, as the last line expects. These two
    // lookups are dereferenced directly, so renaming either id would crash the test instead of
    // failing it.
    EXPECT_EQ(AdjustmentSpec::find("shadows")->range.upper, 150);
    EXPECT_EQ(AdjustmentSpec::find("temperature")->format, AdjustmentSpec::Format::kelvin);
    EXPECT_EQ(AdjustmentSpec::find("nope"), nullptr);
}

// Compares the table with a full copy by position, so moving a row fails just as changing one
// does. Adding a control means adding its row at the same place in `expected`, and its field to
// kTableFields.
TEST(AdjustmentSpec, EveryRowHasItsIdTitleRangeGroupFormatAndTrackInTableOrder)
{
    using Group = AdjustmentSpec::Group;
    using Format = AdjustmentSpec::Format;
    using Track = AdjustmentSpec::Track;
    struct Row {
        const char* id;
        const char* title;
        double lower;
        double upper;
        Group group;
        Format format;
        Track track;
    };
    const Row expected[] = {
        {"temperature", "Temperature", -150, 150, Group::whiteBalance, Format::kelvin, Track::temperature},
        {"tint", "Tint", -100, 100, Group::whiteBalance, Format::signedNumber, Track::tint},
        {"blackAndWhite", "Black & White", 0, 1, Group::whiteBalance, Format::toggle, Track::plain},
        {"exposure", "Exposure", -4, 4, Group::basic, Format::ev, Track::plain},
        {"contrast", "Contrast", -100, 100, Group::basic, Format::signedNumber, Track::plain},
        {"highlights", "Highlights", -100, 100, Group::basic, Format::signedNumber, Track::plain},
        {"shadows", "Shadows", -100, 150, Group::basic, Format::signedNumber, Track::plain},
        {"white", "White", -100, 100, Group::basic, Format::signedNumber, Track::plain},
        {"black", "Black", -100, 100, Group::basic, Format::signedNumber, Track::plain},
        {"hue", "Hue", -100, 100, Group::color, Format::signedNumber, Track::hue},
        {"saturation", "Saturation", -100, 100, Group::color, Format::signedNumber, Track::saturation},
        {"vibrance", "Vibrance", -100, 100, Group::color, Format::signedNumber, Track::vibrance},
        {"sharpness", "Sharpness", -100, 100, Group::detail, Format::signedNumber, Track::plain},
        {"clarity", "Clarity", -100, 100, Group::effects, Format::signedNumber, Track::plain},
        {"dehaze", "Dehaze", -100, 100, Group::effects, Format::signedNumber, Track::plain},
        {"vignette", "Vignette", -100, 100, Group::effects, Format::signedNumber, Track::plain},
        {"grain", "Grain", 0, 100, Group::effects, Format::signedNumber, Track::plain},
        {"grainSize", "Grain Size", -100, 100, Group::effects, Format::signedNumber, Track::plain},
        {"brightness", "Brightness", -100, 100, Group::basic, Format::signedNumber, Track::plain},
        {"cropLeft", "Crop Left", 0, 0.98, Group::crop, Format::signedNumber, Track::plain},
        {"cropRight", "Crop Right", 0, 0.98, Group::crop, Format::signedNumber, Track::plain},
        {"cropTop", "Crop Top", 0, 0.98, Group::crop, Format::signedNumber, Track::plain},
        {"cropBottom", "Crop Bottom", 0, 0.98, Group::crop, Format::signedNumber, Track::plain},
        {"straighten", "Straighten", -45, 45, Group::crop, Format::signedNumber, Track::plain},
    };
    const auto& rows = AdjustmentSpec::all();
    // Must stop the test when the sizes differ: the loop counts over `rows` and would otherwise
    // index past the end of `expected`.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& want = expected[i];
        const AdjustmentSpec& row = rows[i];
        SCOPED_TRACE(want.id);
        EXPECT_EQ(row.id, want.id);
        EXPECT_EQ(row.title, want.title);
        // The limits are compared exactly. 0.98 has no exact binary form, so the table has to hold
        // the same double as this literal, not a computed neighbour.
        EXPECT_EQ(row.range, (AdjustmentSpec::Range{want.lower, want.upper}));
        EXPECT_EQ(row.group, want.group);
        EXPECT_EQ(row.format, want.format);
        EXPECT_EQ(row.track, want.track);
    }
}

// Writes through each key path and then reads back all twenty-four fields. A key path aimed at the
// wrong field fails twice: the named field still holds 0.0, and the field that was hit holds 0.5.
TEST(AdjustmentSpec, EachRowWritesExactlyTheFieldOfItsName)
{
    for (const auto& spec : AdjustmentSpec::all()) {
        SCOPED_TRACE(spec.id);
        Adjustments recipe;
        recipe.*spec.keyPath = 0.5;
        for (const auto& [name, field] : kTableFields)
            EXPECT_EQ(recipe.*field, name == spec.id ? 0.5 : 0.0) << name;
    }
}

TEST(AdjustmentSpec, GroupsConvertToAndFromTheirRawValues)
{
    // The loop below can test just the groups it is given, so the count is what catches a group
    // dropped from the list.
    ASSERT_EQ(core::allGroups().size(), 6u);
    for (const auto group : core::allGroups())
        EXPECT_EQ(core::groupFromRawValue(core::rawValue(group)), group);
    // The raw value is a display-like text and differs from the enumerator's name, so neither can
    // be derived from the other.
    EXPECT_EQ(core::rawValue(AdjustmentSpec::Group::color), "Hue & Saturation");
    EXPECT_FALSE(core::groupFromRawValue("basic").has_value()) << "raw values are case-sensitive";
}

// Finite values go to the nearest limit of their row, so shadows at 200 become 150 while 140
// stays. Non-finite values become 0 instead of a limit: minus infinity in straighten gives 0, not
// -45.
TEST(Adjustments, SanitizedClampsEachNumberIntoItsRowAndZeroesNonFinite)
{
    struct Case {
        const char* name;
        double Adjustments::* field;
        double input;
        double expected;
    };
    const Case cases[] = {
        {"exposure above range", &Adjustments::exposure, 9, 4},
        {"shadows within its wider range", &Adjustments::shadows, 140, 140},
        {"shadows above range", &Adjustments::shadows, 200, 150},
        {"grain below range", &Adjustments::grain, -5, 0},
        {"straighten NaN", &Adjustments::straighten, kNaN, 0},
        {"straighten infinite", &Adjustments::straighten, -kInfinity, 0},
        {"cropLeft above range", &Adjustments::cropLeft, 0.99, 0.98},
        {"blackAndWhite above range", &Adjustments::blackAndWhite, 2, 1},
        {"brightness in range", &Adjustments::brightness, -35.5, -35.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Adjustments recipe;
        // A fresh recipe for each case leaves the other numbers at their defaults, so a result
        // depends on this one input.
        recipe.*c.field = c.input;
        EXPECT_EQ(recipe.sanitized().*c.field, c.expected);
    }

    Adjustments old;
    // An older process version is replaced, not kept: 7 goes in and 12 comes out.
    old.processVersion = 7;
    EXPECT_EQ(old.sanitized().processVersion, 12);
}

TEST(Adjustments, SanitizedKeepsMaskCountAndOrder)
{
    Adjustments recipe;
    for (const char* name : {"a", "b", "c"}) {
        LocalMask mask;
        mask.name = name;
        // Below the lower limit of -4 that the check on the second mask expects, which shows that
        // numbers inside masks are clamped too.
        mask.exposure = -9;
        recipe.masks.push_back(mask);
    }
    const auto clean = recipe.sanitized();
    // Guards the indexing below, which needs three masks to be present.
    ASSERT_EQ(clean.masks.size(), 3u);
    EXPECT_EQ(clean.masks[0].name, "a");
    EXPECT_EQ(clean.masks[2].name, "c");
    EXPECT_EQ(clean.masks[1].exposure, -4);
    // The id has to survive the cleaning, so that a sanitized mask can still be matched with the
    // one it came from.
    EXPECT_EQ(clean.masks[1].id, recipe.masks[1].id);
}

TEST(Adjustments, DefaultEditIgnoresProcessVersionAndNegativeZeroButNotNaNOrMasks)
{
    Adjustments recipe;
    recipe.processVersion = 3;
    EXPECT_TRUE(recipe.isDefaultEdit());

    // Minus zero compares equal to zero although its bits differ, so a bytewise comparison with a
    // default recipe would break this.
    recipe.exposure = -0.0;
    EXPECT_TRUE(recipe.isDefaultEdit());

    Adjustments withNaN;
    withNaN.tint = kNaN;
    // NaN is unequal to every number, zero included, so a damaged value counts as an edit and is
    // not passed over as untouched.
    EXPECT_FALSE(withNaN.isDefaultEdit());

    Adjustments withMask;
    // Even a mask with nothing set in it makes the recipe an edit; its presence is enough.
    withMask.masks.push_back(LocalMask{});
    EXPECT_FALSE(withMask.isDefaultEdit());

    Adjustments cropped;
    cropped.cropTop = 0.1;
    EXPECT_FALSE(cropped.isDefaultEdit());
}

// The argument tells whether the RAW stage handles tone. With true, shadows no longer ask for
// analysis, but clarity still does.
TEST(Adjustments, NeedsAnalysisFollowsClarityBitmapToneAndMaskClarity)
{
    Adjustments shadows;
    shadows.shadows = 20;
    EXPECT_TRUE(shadows.needsAnalysis(false));
    EXPECT_FALSE(shadows.needsAnalysis(true)) << "the RAW stage does its own tone";

    Adjustments clarity;
    clarity.clarity = 5;
    EXPECT_TRUE(clarity.needsAnalysis(false));
    EXPECT_TRUE(clarity.needsAnalysis(true));

    EXPECT_FALSE(Adjustments{}.needsAnalysis(false));

    struct Case {
        const char* name;
        LocalMask mask;
        bool expected;
    };
    LocalMask clarityMask = maskWithOneShape();
    clarityMask.clarity = 30;
    LocalMask exposureMask = maskWithOneShape();
    exposureMask.exposure = 1;
    // Each of the three copies starts from the mask that does need analysis and takes away one
    // condition: the enabled flag, the shapes or the amount. A false result can then come from
    // that condition alone.
    LocalMask disabled = clarityMask;
    disabled.enabled = false;
    LocalMask noShape = clarityMask;
    noShape.components.clear();
    LocalMask zeroAmount = clarityMask;
    zeroAmount.amount = 0;
    const Case cases[] = {
        {"enabled mask with local clarity", clarityMask, true},
        {"local exposure without clarity", exposureMask, false},
        {"disabled mask", disabled, false},
        {"mask without shapes", noShape, false},
        {"mask at amount 0", zeroAmount, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Adjustments recipe;
        recipe.masks.push_back(c.mask);
        EXPECT_EQ(recipe.needsAnalysis(true), c.expected);
        // A mask gives the same answer for both kinds of source, unlike the global tone controls.
        EXPECT_EQ(recipe.needsAnalysis(false), c.expected);
    }
}

// Runs through all twenty-four fields, so controls missing from both sets are checked as well:
// exposure, contrast and brightness, for instance, must not ask for analysis.
TEST(Adjustments, NeedsAnalysisForClarityAlwaysAndForFiveToneControlsOnBitmapsOnly)
{
    // The sets hold views of string literals, which live as long as the program, so the views
    // cannot dangle.
    const std::unordered_set<std::string_view> always = {"clarity"};
    const std::unordered_set<std::string_view> bitmapOnly = {"dehaze", "shadows", "highlights", "white", "black"};
    for (const auto& [name, field] : kTableFields) {
        SCOPED_TRACE(name);
        Adjustments recipe;
        recipe.*field = 0.5; // inside every row's range
        EXPECT_EQ(recipe.needsAnalysis(false), always.contains(name) || bitmapOnly.contains(name));
        EXPECT_EQ(recipe.needsAnalysis(true), always.contains(name));
    }
}

TEST(Adjustments, NegativeZeroIsEqualAndHashesAlikeWhileNaNEqualsNothing)
{
    Adjustments a;
    Adjustments b;
    a.vignette = 0.0;
    b.vignette = -0.0;
    EXPECT_EQ(a, b);
    // Equal recipes must have equal hashes or hashed containers would miss them. The two zeros
    // differ in their sign bit, so hashing the raw bytes would break that rule.
    EXPECT_EQ(std::hash<Adjustments>{}(a), std::hash<Adjustments>{}(b));

    LocalMask mask;
    // One mask is pushed into both recipes, with the sign of its zero changed in between. The two
    // copies therefore share everything else, the id included, and equality rests on the contrast
    // alone.
    mask.contrast = -0.0;
    a.masks.push_back(mask);
    mask.contrast = 0.0;
    b.masks.push_back(mask);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Adjustments>{}(a), std::hash<Adjustments>{}(b));

    Adjustments nan;
    nan.hue = kNaN;
    // Comparing an object with itself also shows that equality looks at the values and takes no
    // shortcut for the same address.
    EXPECT_NE(nan, nan);
}

TEST(Adjustments, HashDistinguishesFieldsAndMasks)
{
    Adjustments exposure;
    exposure.exposure = 1;
    Adjustments contrast;
    contrast.contrast = 1;
    // Both recipes hold a single 1, in different fields, so the hash has to depend on where a
    // value sits and not just on which values occur.
    EXPECT_NE(std::hash<Adjustments>{}(exposure), std::hash<Adjustments>{}(contrast));

    Adjustments masked = exposure;
    masked.masks.push_back(LocalMask{});
    EXPECT_NE(masked, exposure);
    EXPECT_NE(std::hash<Adjustments>{}(masked), std::hash<Adjustments>{}(exposure));
}

// The inputs are ten different numbers, so two swapped parameters would show. The expected
// initializer follows the order of RawParams, which starts with contrast, white and black and is
// not the order of the adjustment table.
TEST(Adjustments, RawParamsCarryTheTenRawStageControls)
{
    Adjustments recipe;
    recipe.contrast = 1;
    recipe.white = 2;
    recipe.black = 3;
    recipe.dehaze = 4;
    recipe.shadows = 5;
    recipe.highlights = 6;
    recipe.exposure = 0.5;
    recipe.temperature = 8;
    recipe.tint = 9;
    recipe.sharpness = 10;
    recipe.saturation = 50; // not a RAW-stage control
    EXPECT_EQ(recipe.rawParams(), (core::RawParams{1, 2, 3, 4, 5, 6, 0.5, 8, 9, 10}));
}
