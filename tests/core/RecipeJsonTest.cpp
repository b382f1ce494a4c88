/*
 * Pins the JSON form of Adjustments by running core::encodeRecipe, core::recipeToJson and
 * core::decodeRecipe on literal texts and hand-built recipes. Calls give either a value or a
 * RecipeError, and the tests compare the values as well as the exact message texts. Two helpers
 * carry the successful path: written() gives the JSON object to inspect, and readBack() goes
 * through text and returns what a later reader would see. Reading clamps values and fills in
 * defaults, so a round trip is compared with sanitized() and not with the raw input.
 */
#include "core/RecipeJson.h"

#include <gtest/gtest.h>

#include <limits>

using core::Adjustments;
using core::LocalMask;
using core::MaskComponent;
using core::RecipeError;
using nlohmann::json;

namespace {

constexpr const char* kNewer = "This edit needs a newer Vellomarine.";
constexpr const char* kNotFinite = "Adjustment must be finite.";
constexpr const char* kNotJson = "The data couldn't be read because it isn't in the correct format.";

// Gives the recipe as a JSON object. A failed conversion is recorded with EXPECT because ASSERT
// can't be used in a function that returns a value; the caller then goes on with a null json.
json written(const Adjustments& recipe)
{
    auto object = core::recipeToJson(recipe);
    EXPECT_TRUE(object.has_value());
    return object.value_or(json{});
}

// Sends the recipe through text and back, so that both directions must agree. When encoding fails,
// the text "{}" is decoded to the defaults instead, so the caller's comparison still runs after
// the failure is recorded.
Adjustments readBack(const Adjustments& recipe)
{
    auto text = core::encodeRecipe(recipe, true);
    EXPECT_TRUE(text.has_value());
    auto read = core::decodeRecipe(text.value_or("{}"));
    EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().path);
    return read.value_or(Adjustments{});
}

} // namespace

// Each case reads one JSON text and states either the field it expects or the error text.
TEST(RecipeJson, ReadsTheFormatAsTheTableSays)
{
    struct Case {
        const char* name;
        const char* text;
        double Adjustments::* field; // checked when no error is expected
        double expected;
        const char* error;           // the user-facing text of the expected failure
    };
    // Values out of range are pulled to the nearest limit: an exposure of 7 reads as 4. The old
    // blackPoint runs the other way from black, so 30 reads as -30, and 300 is negated and clamped
    // to -100. It counts only when the key black is absent: a null black still blocks it and
    // leaves 0.
    const Case cases[] = {
        {"empty object is the default", "{}", &Adjustments::exposure, 0, nullptr},
        {"old process version alone", R"({"processVersion": 3})", &Adjustments::exposure, 0, nullptr},
        {"current process version", R"({"processVersion": 12, "exposure": 1.5})", &Adjustments::exposure, 1.5, nullptr},
        {"newer process version", R"({"processVersion": 13})", nullptr, 0, kNewer},
        {"process version as float above", R"({"processVersion": 13.0})", nullptr, 0, kNewer},
        {"process version not an integer", R"({"processVersion": 12.5})", nullptr, 0,
         "The data couldn't be read because it isn't in the correct format."},
        {"process version as text", R"({"processVersion": "12"})", nullptr, 0,
         "The data couldn't be read because it isn't in the correct format."},
        {"exposure clamped", R"({"exposure": 7})", &Adjustments::exposure, 4, nullptr},
        {"shadows clamped at 150", R"({"shadows": 400})", &Adjustments::shadows, 150, nullptr},
        {"exposure as text", R"({"exposure": "1"})", nullptr, 0,
         "The data couldn't be read because it isn't in the correct format."},
        {"null counts as missing", R"({"exposure": null})", &Adjustments::exposure, 0, nullptr},
        {"overflowing number is not finite", R"({"contrast": 1e999})", nullptr, 0, kNotFinite},
        {"negative overflow is not finite", R"({"straighten": -1e999})", nullptr, 0, kNotFinite},
        {"underflow reads as zero", R"({"tint": 1e-999})", &Adjustments::tint, 0, nullptr},
        {"overflow with upper-case exponent and sign", R"({"contrast": -1E+999})", nullptr, 0, kNotFinite},
        // Only a whole literal overflows; these are malformed JSON even though strtod reads a prefix.
        {"overflow followed by a fraction", R"({"contrast": 1e999.5})", nullptr, 0, kNotJson},
        {"overflow followed by a sign", R"({"contrast": 1e999-})", nullptr, 0, kNotJson},
        {"overflow with a leading zero", R"({"contrast": 01e999})", nullptr, 0, kNotJson},
        {"overflow with an empty fraction", R"({"contrast": 1.e999})", nullptr, 0, kNotJson},
        {"overflow with a second exponent", R"({"contrast": 1e999e5})", nullptr, 0, kNotJson},
        {"legacy black point alone", R"({"blackPoint": 30})", &Adjustments::black, -30, nullptr},
        {"legacy black point clamped", R"({"blackPoint": 300})", &Adjustments::black, -100, nullptr},
        {"black wins over black point", R"({"black": 10, "blackPoint": 30})", &Adjustments::black, 10, nullptr},
        {"null black still wins", R"({"black": null, "blackPoint": 30})", &Adjustments::black, 0, nullptr},
        {"overflowing black point", R"({"blackPoint": 1e400})", nullptr, 0, kNotFinite},
        {"unknown keys ignored", R"({"editedAt": 86400, "future": [1, 2]})", &Adjustments::exposure, 0, nullptr},
        {"root array", "[1, 2]", nullptr, 0, "The data couldn't be read because it isn't in the correct format."},
        {"root number", "12", nullptr, 0, "The data couldn't be read because it isn't in the correct format."},
        {"not JSON", "{\"exposure\": ", nullptr, 0,
         "The data couldn't be read because it isn't in the correct format."},
        {"masks null", R"({"masks": null, "hue": 5})", &Adjustments::hue, 5, nullptr},
        {"masks not an array", R"({"masks": {}})", nullptr, 0,
         "The data couldn't be read because it isn't in the correct format."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = core::decodeRecipe(c.text);
        // Error rows leave the loop body here, since their field pointer is null and must not be
        // applied below.
        if (c.error) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().message(), c.error);
            continue;
        }
        // The streamed text is evaluated only when the assertion fails, so error() is not called
        // on a result that holds a value.
        ASSERT_TRUE(result.has_value()) << result.error().path << ": " << result.error().message();
        // The version in memory is 12 whatever the text said, even for 3 or for no version at all.
        EXPECT_EQ(result->processVersion, 12);
        EXPECT_EQ((*result).*c.field, c.expected);
    }
}

// The default recipe still spells out its zeros: 24 adjustment keys and processVersion make 25. An
// empty mask list is left out altogether.
TEST(RecipeJson, WritesProcessVersionAndAllTwentyFourKeysButNoMasksForTheDefault)
{
    const json object = written(Adjustments{});
    EXPECT_EQ(object.size(), 25u);
    EXPECT_EQ(object["processVersion"], 12);
    // Needed beside the comparison above, because nlohmann::json treats 12 and 12.0 as equal.
    EXPECT_TRUE(object["processVersion"].is_number_integer());
    for (const auto& spec : core::AdjustmentSpec::all()) {
        SCOPED_TRACE(spec.id);
        // Must stop the test on a missing key: operator[] on a const json needs the key to exist.
        ASSERT_TRUE(object.contains(spec.id));
        EXPECT_EQ(object[spec.id], 0.0);
    }
    EXPECT_FALSE(object.contains("masks"));
    EXPECT_FALSE(object.contains("blackPoint"));
}

// nlohmann::json would dump NaN as null, and the reader takes null as missing, so the value would
// come back silently as the default. The writer therefore refuses it and names the field in path.
TEST(RecipeJson, WritingANonFiniteNumberFailsInsteadOfWritingNull)
{
    Adjustments recipe;
    recipe.grain = std::numeric_limits<double>::quiet_NaN();
    const auto result = core::encodeRecipe(recipe, false);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), kNotFinite);
    EXPECT_EQ(result.error().path, "grain");

    Adjustments masked;
    masked.masks.push_back(LocalMask{});
    masked.masks[0].saturation = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(core::encodeRecipe(masked, false).has_value());
}

// nlohmann::json throws when it dumps a string that is not valid UTF-8. The check has to come
// earlier, in recipeToJson, so that callers get a RecipeError and no exception.
TEST(RecipeJson, AMaskNameThatIsNotUtf8FailsWithTheWritersErrorInsteadOfThrowing)
{
    Adjustments recipe;
    recipe.masks.push_back(LocalMask{});
    recipe.masks.push_back(LocalMask{});
    recipe.masks[1].name = "Caf\xe9"; // Latin-1, as an old card might hold it

    const auto object = core::recipeToJson(recipe);
    ASSERT_FALSE(object.has_value());
    EXPECT_EQ(object.error().kind, RecipeError::Kind::notWritable);
    EXPECT_EQ(object.error().path, "masks[1].name");
    EXPECT_EQ(object.error().message(), "The data couldn't be written because it isn't in the correct format.");
    EXPECT_NE(object.error().detail.find("UTF-8"), std::string::npos) << object.error().detail;

    const auto text = core::encodeRecipe(recipe, true);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().kind, RecipeError::Kind::notWritable);
}

// Fills each adjustment and one component of each kind, then compares the text round trip as a
// whole. The right side is sanitized() because decoding sanitises too; the raw recipe could differ
// where a value gets normalised.
TEST(RecipeJson, RoundTripsEveryNumberAndEveryShapeKind)
{
    Adjustments recipe;
    // Steps of 0.25 give each adjustment its own number before clamping, so that mixed-up keys can
    // show. Multiples of 0.25 are exact in binary and survive the text unchanged.
    double value = 0.5;
    for (const auto& spec : core::AdjustmentSpec::all()) {
        recipe.*spec.keyPath = spec.range.clamp(value);
        value += 0.25;
    }
    LocalMask mask;
    mask.name = "Sky \"north\" ✓";
    mask.enabled = false;
    mask.invert = true;
    mask.amount = 62.5;
    mask.exposure = -0.75;
    mask.clarity = 30;
    MaskComponent brush;
    brush.kind = MaskComponent::Kind::brush;
    brush.mode = MaskComponent::Mode::subtract;
    brush.strokes.push_back({{0.1, 0.2, 0.3, 0.4}, 0.05, 20, 80, true});
    MaskComponent linear;
    linear.kind = MaskComponent::Kind::linear;
    linear.start = {0.1, 0.9};
    linear.end = {0.2, 0.1};
    linear.invert = true;
    MaskComponent radial;
    radial.kind = MaskComponent::Kind::radial;
    radial.mode = MaskComponent::Mode::intersect;
    radial.start = {0.5, 0.4};
    radial.end = {0.3, 0.2};
    radial.angle = -30;
    radial.feather = 75;
    mask.components = {brush, linear, radial};
    recipe.masks = {mask, LocalMask{}};

    EXPECT_EQ(readBack(recipe), recipe.sanitized());
}

// Keys that carry no information are left out: mask sliders that are not set, invert when false,
// and shape values that the component's kind does not use.
TEST(RecipeJson, WritesMaskSlidersOnlyWhenSetAndShapeKeysByKind)
{
    Adjustments recipe;
    LocalMask mask;
    mask.exposure = 0.5;
    recipe.masks.push_back(mask);
    const json object = written(recipe);
    const json& maskObject = object["masks"][0];
    EXPECT_EQ(maskObject["exposure"], 0.5);
    for (const char* key : {"temperature", "tint", "contrast", "highlights", "shadows", "clarity", "saturation"})
        EXPECT_FALSE(maskObject.contains(key)) << key;
    EXPECT_TRUE(maskObject["components"].is_array());
    EXPECT_TRUE(maskObject["components"].empty());
    EXPECT_EQ(maskObject["id"], mask.id.toString());

    MaskComponent linear;
    linear.kind = MaskComponent::Kind::linear;
    linear.angle = 45;
    linear.feather = 10;
    MaskComponent brush;
    brush.kind = MaskComponent::Kind::brush;
    brush.start = {0.3, 0.3};
    recipe.masks[0].components = {linear, brush};
    // Copied out by value, because written() returns a temporary and a reference into it would
    // dangle after this statement.
    const json shapes = written(recipe)["masks"][0]["components"];
    EXPECT_FALSE(shapes[0].contains("angle"));
    EXPECT_FALSE(shapes[0].contains("feather"));
    EXPECT_FALSE(shapes[0].contains("strokes"));
    EXPECT_FALSE(shapes[0].contains("invert")) << "invert is written only when true";
    EXPECT_FALSE(shapes[1].contains("start"));

    const Adjustments back = readBack(recipe);
    // Dropped values come back as defaults, not as they were set: feather 10 returns as 50, angle
    // 45 as 0.
    EXPECT_EQ(back.masks[0].components[0].feather, 50);
    EXPECT_EQ(back.masks[0].components[0].angle, 0);
    EXPECT_EQ(back.masks[0].components[1].start, (core::MaskPoint{0, 0}));
}

// One bad shape makes the whole reading fail, although the exposure beside it is valid; no partly
// read recipe comes out.
TEST(RecipeJson, ReadsMasksWithDefaultsAndFailsWholeOnABadShape)
{
    struct Case {
        const char* name;
        const char* masks; // the value of "masks"
        const char* error; // nullptr when the reading succeeds
    };
    // The message separates an absent value from a wrong one. A missing kind, a missing flow and a
    // point with only one number count as missing, while an unknown kind or mode, a malformed id
    // or a name that is a number count as wrong format.
    const Case cases[] = {
        {"minimal mask", R"([{}])", nullptr},
        {"shape without kind", R"([{"components": [{"mode": "add"}]}])",
         "The data couldn't be read because it is missing."},
        {"unknown kind", R"([{"components": [{"kind": "lasso"}]}])",
         "The data couldn't be read because it isn't in the correct format."},
        {"unknown mode", R"([{"components": [{"kind": "linear", "mode": "union"}]}])",
         "The data couldn't be read because it isn't in the correct format."},
        {"point of one number", R"([{"components": [{"kind": "linear", "start": [0.25]}]}])",
         "The data couldn't be read because it is missing."},
        {"stroke missing flow",
         R"([{"components": [{"kind": "brush", "strokes": [{"points": [0,0], "radius": 0.1, "feather": 5, "erase": false}]}]}])",
         "The data couldn't be read because it is missing."},
        {"mask slider not finite", R"([{"shadows": 1e999}])", kNotFinite},
        {"bad identity", R"([{"id": "not-a-uuid"}])",
         "The data couldn't be read because it isn't in the correct format."},
        {"name not a string", R"([{"name": 5}])",
         "The data couldn't be read because it isn't in the correct format."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = std::string(R"({"exposure": 1, "masks": )") + c.masks + "}";
        const auto result = core::decodeRecipe(text);
        if (c.error) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().message(), c.error);
        } else {
            ASSERT_TRUE(result.has_value()) << result.error().path;
        }
    }

    const auto minimal = core::decodeRecipe(R"({"masks": [{}]})");
    ASSERT_TRUE(minimal.has_value());
    const LocalMask& mask = minimal->masks.at(0);
    EXPECT_EQ(mask.name, "Mask");
    EXPECT_TRUE(mask.enabled);
    EXPECT_FALSE(mask.invert);
    EXPECT_EQ(mask.amount, 100);
    EXPECT_TRUE(mask.components.empty());
}

// Masks have their own limits: shadows stop at 100 here, while the recipe's own shadows go up to
// 150. A non-finite amount is replaced, whereas a non-finite slider such as shadows fails the
// reading.
TEST(RecipeJson, MaskValuesAreSanitisedOnReading)
{
    const auto result = core::decodeRecipe(R"({"masks": [{
        "amount": 1e999, "shadows": 150, "exposure": -9,
        "components": [
          {"kind": "radial", "start": [0.25, 0.5, 9], "end": [-0.2, 0], "angle": 370, "feather": 250, "invert": false},
          {"kind": "brush", "strokes": [
            {"points": [0.1, 0.2, 0.3], "radius": 0.1, "feather": 5, "flow": 50, "erase": false},
            {"points": [0.1, 0.2], "radius": 0, "feather": 5, "flow": 0, "erase": true}]}
        ]}]})");
    ASSERT_TRUE(result.has_value()) << result.error().path;
    const LocalMask& mask = result->masks.at(0);
    EXPECT_EQ(mask.amount, 100) << "a non-finite amount becomes 100";
    EXPECT_EQ(mask.shadows, 100);
    EXPECT_EQ(mask.exposure, -4);
    const MaskComponent& radial = mask.components.at(0);
    EXPECT_EQ(radial.start, (core::MaskPoint{0.25, 0.5})) << "extra point elements are ignored";
    // A radial end is made positive and kept from reaching zero: -0.2 becomes 0.2 and 0 becomes
    // 0.001.
    EXPECT_EQ(radial.end, (core::MaskPoint{0.2, 0.001}));
    EXPECT_EQ(radial.angle, 10);
    EXPECT_EQ(radial.feather, 100);
    EXPECT_FALSE(radial.invert);
    const MaskComponent& brush = mask.components.at(1);
    // The first stroke has three point numbers, which do not form pairs, so it is dropped. The
    // survivor is the second one, with its zero radius raised to 0.0005 and its zero flow to 1.
    ASSERT_EQ(brush.strokes.size(), 1u);
    EXPECT_EQ(brush.strokes[0].radius, 0.0005);
    EXPECT_EQ(brush.strokes[0].flow, 1);
}

// Identities are made up on reading when the text has none, so a caller that needs them stable
// must write the recipe out after the first reading.
TEST(RecipeJson, MaskWithoutIdGetsAFreshIdentityEachReading)
{
    const char* text = R"({"masks": [{"components": [{"kind": "linear"}]}]})";
    const auto first = core::decodeRecipe(text);
    const auto second = core::decodeRecipe(text);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->masks[0].id, second->masks[0].id);
    EXPECT_NE(first->masks[0].components[0].id, second->masks[0].components[0].id);
}

TEST(RecipeJson, IdentitiesAreWrittenInUpperCaseAndReadInEitherCase)
{
    const auto result = core::decodeRecipe(R"({"masks": [{"id": "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"}]})");
    ASSERT_TRUE(result.has_value());
    const json object = written(*result);
    EXPECT_EQ(object["masks"][0]["id"], "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
}
