/*
 * Turns an adjustment recipe with its local masks into JSON text and back. Writing descends from
 * recipe to mask, component and stroke, and stops at the first value that cannot be written.
 * Reading mirrors that descent, and each level passes its path down so that an error can point
 * into the document, as in masks[0].components[1].kind. Sliders come from spec tables used in both
 * directions, so keys and fields stay in step. Recipe sliders are clamped on reading, while
 * components and masks pass through sanitized() once they are filled.
 */
#include "core/RecipeJson.h"

#include "core/JsonText.h"

#include <cmath>
#include <limits>

namespace core {
namespace {

using nlohmann::json;

// The error type is the same at each level, so a helper's failure can be handed up unchanged, with
// the path it was given at the point of failure.
template <typename T>
using Result = std::expected<T, RecipeError>;

// Converts to a Result of any value type, which lets functions with different results share it.
std::unexpected<RecipeError> failure(RecipeError::Kind kind, std::string path)
{
    return std::unexpected(RecipeError{kind, std::move(path)});
}

// The top level has an empty parent and gets no leading dot: "" and "black" give "black", while
// "masks[0]" and "name" give "masks[0].name".
std::string keyPath(const std::string& parent, std::string_view key)
{
    return parent.empty() ? std::string(key) : parent + "." + std::string(key);
}

// Indices count from zero, so the third mask is "masks[2]".
std::string indexPath(const std::string& parent, std::size_t index)
{
    return parent + "[" + std::to_string(index) + "]";
}

// ---- Writing --------------------------------------------------------------------------------

bool isFinite(double value)
{
    return std::isfinite(value);
}

// The order x, then y is what readPoint expects.
json pointToJson(const MaskPoint& point)
{
    return json::array({point.x, point.y});
}

json strokeToJson(const BrushStroke& stroke)
{
    // JSON has no form for NaN or infinity, so the caller runs isStrokeFinite first. readStroke
    // requires all five keys, so none may be left out here, whatever its value.
    return json{{"points", stroke.points}, {"radius", stroke.radius}, {"feather", stroke.feather},
                {"flow", stroke.flow}, {"erase", stroke.erase}};
}

// Covers each numeric field that strokeToJson writes; a number added there needs a test here as
// well.
bool isStrokeFinite(const BrushStroke& stroke)
{
    for (const double value : stroke.points) {
        if (!isFinite(value))
            return false;
    }
    return isFinite(stroke.radius) && isFinite(stroke.feather) && isFinite(stroke.flow);
}

// Which geometry is written depends on the kind: strokes for a brush, two points for the others,
// and angle and feather on top for a radial one.
Result<json> componentToJson(const MaskComponent& component, const std::string& path)
{
    using Kind = MaskComponent::Kind;
    json object{{"id", component.id.toString()},
                {"kind", rawValue(component.kind)},
                {"mode", rawValue(component.mode)}};
    // Written only when set; without the key, readComponent keeps the value a new component starts
    // with.
    if (component.invert)
        object["invert"] = true;
    // A brush returns from this branch, so its start, end, angle and feather are not saved and are
    // back at their defaults when read.
    if (component.kind == Kind::brush) {
        json strokes = json::array();
        for (std::size_t i = 0; i < component.strokes.size(); ++i) {
            if (!isStrokeFinite(component.strokes[i]))
                return failure(RecipeError::Kind::notFinite, indexPath(keyPath(path, "strokes"), i));
            strokes.push_back(strokeToJson(component.strokes[i]));
        }
        object["strokes"] = std::move(strokes);
        return object;
    }
    for (const double value : {component.start.x, component.start.y, component.end.x, component.end.y}) {
        if (!isFinite(value))
            return failure(RecipeError::Kind::notFinite, keyPath(path, "start"));
    }
    object["start"] = pointToJson(component.start);
    object["end"] = pointToJson(component.end);
    if (component.kind == Kind::radial) {
        if (!isFinite(component.angle) || !isFinite(component.feather))
            return failure(RecipeError::Kind::notFinite, keyPath(path, "angle"));
        object["angle"] = component.angle;
        object["feather"] = component.feather;
    }
    return object;
}

// The name is dumped once merely to test it and that text is thrown away; the text that is kept
// comes from encodeRecipe.
Result<json> maskToJson(const LocalMask& mask, const std::string& path)
{
    if (!isFinite(mask.amount))
        return failure(RecipeError::Kind::notFinite, keyPath(path, "amount"));
    // Names are the only free text of a recipe; checked here so the failure names the mask.
    if (auto name = dumpJsonText(json(mask.name)); !name)
        return std::unexpected(RecipeError{RecipeError::Kind::notWritable, keyPath(path, "name"), name.error()});
    json components = json::array();
    for (std::size_t i = 0; i < mask.components.size(); ++i) {
        // The index goes into the path, so a failure deep inside a stroke still tells which
        // component it belongs to.
        auto component = componentToJson(mask.components[i], indexPath(keyPath(path, "components"), i));
        if (!component)
            return std::unexpected(component.error());
        components.push_back(std::move(*component));
    }
    json object{{"id", mask.id.toString()}, {"name", mask.name},     {"enabled", mask.enabled},
                {"invert", mask.invert},    {"amount", mask.amount}, {"components", std::move(components)}};
    for (const auto& spec : LocalMask::specs()) {
        const double value = mask.*spec.keyPath;
        // Has to come before the zero test: NaN differs from 0 and would otherwise be stored.
        if (!isFinite(value))
            return failure(RecipeError::Kind::notFinite, keyPath(path, spec.fileKey()));
        // A slider at zero gets no key, and readMask leaves a slider without a key at its default.
        // A slider whose default is not zero would therefore not survive a round trip at zero.
        if (value != 0)
            object[std::string(spec.fileKey())] = value;
    }
    return object;
}

// ---- Reading --------------------------------------------------------------------------------

/// The value under `key`, or null when the key is absent or holds null: optional keys treat
/// both alike.
const json* presentValue(const json& object, std::string_view key)
{
    // The returned pointer refers into `object`, so it is valid only while that object lives and
    // is not changed.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

// Checks the type but not finiteness; callers that need a finite value use readFiniteNumber.
Result<double> readNumber(const json& value, const std::string& path)
{
    if (const auto number = jsonNumber(value))
        return *number;
    return failure(RecipeError::Kind::typeMismatch, path);
}

Result<double> readFiniteNumber(const json& value, const std::string& path)
{
    auto number = readNumber(value, path);
    // A type error skips this test and is returned as it is; only a real number can become
    // notFinite.
    if (number && !std::isfinite(*number))
        return failure(RecipeError::Kind::notFinite, path);
    return number;
}

// Strict about the type: 0, 1 and "true" are all refused.
Result<bool> readBool(const json& value, const std::string& path)
{
    if (!value.is_boolean())
        return failure(RecipeError::Kind::typeMismatch, path);
    return value.get<bool>();
}

Result<std::string> readString(const json& value, const std::string& path)
{
    // An overflowing number literal is kept as a marker string; it is still not a string.
    if (!value.is_string() || isJsonNumber(value))
        return failure(RecipeError::Kind::typeMismatch, path);
    return value.get<std::string>();
}

Result<Uuid> readUuid(const json& value, const std::string& path)
{
    auto text = readString(value, path);
    if (!text)
        return std::unexpected(text.error());
    // Text that is no UUID gets the same error kind as a value that is no text.
    if (auto uuid = Uuid::parse(*text))
        return *uuid;
    return failure(RecipeError::Kind::typeMismatch, path);
}

// Hands back a pointer to the checked value to avoid copying the array. Callers therefore
// dereference twice, once for the Result and once for the pointer.
Result<const json*> readArray(const json& value, const std::string& path)
{
    if (!value.is_array())
        return failure(RecipeError::Kind::typeMismatch, path);
    return &value;
}

/// A point is the first two numbers of an array; further elements are ignored.
Result<MaskPoint> readPoint(const json& value, const std::string& path)
{
    if (!value.is_array())
        return failure(RecipeError::Kind::typeMismatch, path);
    // Too short counts as missing and not as a wrong type: [0.5] gives missingValue with the path
    // of the array itself, while ["a", 1] gives typeMismatch at element 0.
    if (value.size() < 2)
        return failure(RecipeError::Kind::missingValue, path);
    auto x = readNumber(value[0], indexPath(path, 0));
    if (!x)
        return std::unexpected(x.error());
    auto y = readNumber(value[1], indexPath(path, 1));
    if (!y)
        return std::unexpected(y.error());
    return MaskPoint{*x, *y};
}

/// The value of a key that must be there.
Result<const json*> requiredValue(const json& object, std::string_view key, const std::string& path)
{
    if (const json* value = presentValue(object, key))
        return value;
    return failure(RecipeError::Kind::missingValue, keyPath(path, key));
}

// All five keys are required, unlike most keys of a component or mask, so a stroke lacking one
// fails the whole recipe.
Result<BrushStroke> readStroke(const json& value, const std::string& path)
{
    if (!value.is_object())
        return failure(RecipeError::Kind::typeMismatch, path);
    BrushStroke stroke;
    auto pointsValue = requiredValue(value, "points", path);
    if (!pointsValue)
        return std::unexpected(pointsValue.error());
    auto points = readArray(**pointsValue, keyPath(path, "points"));
    if (!points)
        return std::unexpected(points.error());
    for (std::size_t i = 0; i < (*points)->size(); ++i) {
        auto number = readNumber((**points)[i], indexPath(keyPath(path, "points"), i));
        if (!number)
            return std::unexpected(number.error());
        // Stored as read, with no finite or range test; readComponent runs sanitized() on the
        // component after its strokes are in.
        stroke.points.push_back(*number);
    }
    // Pairs each key with its member so that one loop serves all three. The order decides which
    // missing key is reported: radius, then feather, then flow.
    for (auto [key, field] : {std::pair{"radius", &BrushStroke::radius}, std::pair{"feather", &BrushStroke::feather},
                              std::pair{"flow", &BrushStroke::flow}}) {
        auto numberValue = requiredValue(value, key, path);
        if (!numberValue)
            return std::unexpected(numberValue.error());
        auto number = readNumber(**numberValue, keyPath(path, key));
        if (!number)
            return std::unexpected(number.error());
        stroke.*field = *number;
    }
    auto eraseValue = requiredValue(value, "erase", path);
    if (!eraseValue)
        return std::unexpected(eraseValue.error());
    auto erase = readBool(**eraseValue, keyPath(path, "erase"));
    if (!erase)
        return std::unexpected(erase.error());
    stroke.erase = *erase;
    return stroke;
}

// Only "kind" is required; any other key that is absent or null leaves the field as the new
// component had it.
Result<MaskComponent> readComponent(const json& value, const std::string& path)
{
    if (!value.is_object())
        return failure(RecipeError::Kind::typeMismatch, path);
    MaskComponent component;
    if (const json* id = presentValue(value, "id")) {
        auto uuid = readUuid(*id, keyPath(path, "id"));
        if (!uuid)
            return std::unexpected(uuid.error());
        component.id = *uuid;
    }
    auto kindValue = requiredValue(value, "kind", path);
    if (!kindValue)
        return std::unexpected(kindValue.error());
    auto kindText = readString(**kindValue, keyPath(path, "kind"));
    if (!kindText)
        return std::unexpected(kindText.error());
    const auto kind = kindFromRawValue(*kindText);
    // An unknown kind is an error and not replaced by a default, since the kind decides how the
    // geometry is written back.
    if (!kind)
        return failure(RecipeError::Kind::typeMismatch, keyPath(path, "kind"));
    component.kind = *kind;

    // The key may be absent, but an unknown text under it still fails.
    if (const json* modeValue = presentValue(value, "mode")) {
        auto modeText = readString(*modeValue, keyPath(path, "mode"));
        if (!modeText)
            return std::unexpected(modeText.error());
        const auto mode = modeFromRawValue(*modeText);
        if (!mode)
            return failure(RecipeError::Kind::typeMismatch, keyPath(path, "mode"));
        component.mode = *mode;
    }
    if (const json* invert = presentValue(value, "invert")) {
        auto flag = readBool(*invert, keyPath(path, "invert"));
        if (!flag)
            return std::unexpected(flag.error());
        component.invert = *flag;
    }
    // Points, numbers and strokes are read whatever the kind is, so a malformed "angle" fails even
    // on a brush.
    for (auto [key, field] : {std::pair{"start", &MaskComponent::start}, std::pair{"end", &MaskComponent::end}}) {
        if (const json* pointValue = presentValue(value, key)) {
            auto point = readPoint(*pointValue, keyPath(path, key));
            if (!point)
                return std::unexpected(point.error());
            component.*field = *point;
        }
    }
    for (auto [key, field] : {std::pair{"angle", &MaskComponent::angle}, std::pair{"feather", &MaskComponent::feather}}) {
        if (const json* numberValue = presentValue(value, key)) {
            auto number = readNumber(*numberValue, keyPath(path, key));
            if (!number)
                return std::unexpected(number.error());
            component.*field = *number;
        }
    }
    if (const json* strokesValue = presentValue(value, "strokes")) {
        const std::string strokesPath = keyPath(path, "strokes");
        auto strokes = readArray(*strokesValue, strokesPath);
        if (!strokes)
            return std::unexpected(strokes.error());
        for (std::size_t i = 0; i < (*strokes)->size(); ++i) {
            auto stroke = readStroke((**strokes)[i], indexPath(strokesPath, i));
            if (!stroke)
                return std::unexpected(stroke.error());
            component.strokes.push_back(std::move(*stroke));
        }
    }
    // Has to come last, because the readers above store points, angle, feather and strokes without
    // a finite test.
    return component.sanitized();
}

// No key is required: an empty object gives a default mask after sanitising. A value that is
// present but of the wrong type still fails.
Result<LocalMask> readMask(const json& value, const std::string& path)
{
    if (!value.is_object())
        return failure(RecipeError::Kind::typeMismatch, path);
    LocalMask mask;
    if (const json* id = presentValue(value, "id")) {
        auto uuid = readUuid(*id, keyPath(path, "id"));
        if (!uuid)
            return std::unexpected(uuid.error());
        mask.id = *uuid;
    }
    if (const json* name = presentValue(value, "name")) {
        auto text = readString(*name, keyPath(path, "name"));
        if (!text)
            return std::unexpected(text.error());
        mask.name = *text;
    }
    for (auto [key, field] : {std::pair{"enabled", &LocalMask::enabled}, std::pair{"invert", &LocalMask::invert}}) {
        if (const json* flagValue = presentValue(value, key)) {
            auto flag = readBool(*flagValue, keyPath(path, key));
            if (!flag)
                return std::unexpected(flag.error());
            mask.*field = *flag;
        }
    }
    // The amount is taken as it is, even when not finite; sanitising makes that 100.
    if (const json* amount = presentValue(value, "amount")) {
        auto number = readNumber(*amount, keyPath(path, "amount"));
        if (!number)
            return std::unexpected(number.error());
        mask.amount = *number;
    }
    if (const json* componentsValue = presentValue(value, "components")) {
        const std::string componentsPath = keyPath(path, "components");
        auto components = readArray(*componentsValue, componentsPath);
        if (!components)
            return std::unexpected(components.error());
        for (std::size_t i = 0; i < (*components)->size(); ++i) {
            auto component = readComponent((**components)[i], indexPath(componentsPath, i));
            if (!component)
                return std::unexpected(component.error());
            mask.components.push_back(std::move(*component));
        }
    }
    // Sliders must be finite, unlike the amount above, so one bad slider fails the recipe instead
    // of being repaired.
    for (const auto& spec : LocalMask::specs()) {
        if (const json* slider = presentValue(value, spec.fileKey())) {
            auto number = readFiniteNumber(*slider, keyPath(path, spec.fileKey()));
            if (!number)
                return std::unexpected(number.error());
            mask.*spec.keyPath = *number;
        }
    }
    return mask.sanitized();
}

/// Accepts any integer up to 12 (the value is not kept); larger ones need a newer program.
std::expected<void, RecipeError> checkProcessVersion(const json& object)
{
    // A recipe without a version is accepted like an old one.
    const json* version = presentValue(object, "processVersion");
    if (!version)
        return {};
    const std::string path = "processVersion";
    // Tested before the signed case because is_number_integer() is true for unsigned values as
    // well; read as signed, a value of 2^63 or more would turn negative and pass as an old
    // version.
    if (version->is_number_unsigned()) {
        if (version->get<std::uint64_t>() > static_cast<std::uint64_t>(Adjustments::kProcessVersion))
            return failure(RecipeError::Kind::newerVersion, path);
        return {};
    }
    if (version->is_number_integer()) {
        // Negative versions pass; a positive one can also arrive here when the object was built in
        // code from a signed number.
        if (version->get<std::int64_t>() > Adjustments::kProcessVersion)
            return failure(RecipeError::Kind::newerVersion, path);
        return {};
    }
    // 12.0 is an integer written as a float; 12.5 is not an integer at all.
    const auto number = jsonNumber(*version);
    // Without the finite test, infinity would equal its own trunc and be reported as a newer
    // version.
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number)
        return failure(RecipeError::Kind::typeMismatch, path);
    if (*number > static_cast<double>(Adjustments::kProcessVersion))
        return failure(RecipeError::Kind::newerVersion, path);
    return {};
}

// Takes over the older "blackPoint" key when the recipe has no "black" key.
std::expected<void, RecipeError> readLegacyBlackPoint(const json& object, Adjustments& recipe)
{
    // A "black" key counts as present even when it holds null.
    if (object.contains("black"))
        return {};
    const json* blackPoint = presentValue(object, "blackPoint");
    if (!blackPoint)
        return {};
    auto number = readFiniteNumber(*blackPoint, "blackPoint");
    if (!number)
        return std::unexpected(number.error());
    // The old scale runs the other way, so the sign flips after limiting: 30 becomes -30 and 250
    // becomes -100.
    recipe.black = -std::clamp(*number, -100.0, 100.0);
    return {};
}

} // namespace

// The text does not include the path; a caller that wants to show the place must read it from the
// error.
std::string RecipeError::message() const
{
    switch (kind) {
    case Kind::newerVersion:
        return "This edit needs a newer Vellomarine.";
    case Kind::notFinite:
        return "Adjustment must be finite.";
    case Kind::missingValue:
        return "The data couldn't be read because it is missing.";
    case Kind::typeMismatch:
    case Kind::notJson:
        return "The data couldn't be read because it isn't in the correct format.";
    case Kind::notWritable:
        return "The data couldn't be written because it isn't in the correct format.";
    }
    // Reached only if `kind` holds none of the listed values.
    return {};
}

std::expected<nlohmann::json, RecipeError> recipeToJson(const Adjustments& recipe)
{
    // The recipe's own version is written, but reading only checks it, so a recipe read back has
    // the version of a new Adjustments.
    json object{{"processVersion", recipe.processVersion}};
    // Each slider is written even at zero, unlike those of a mask, so the file does not depend on
    // the defaults of the program that reads it.
    for (const auto& spec : AdjustmentSpec::all()) {
        const double value = recipe.*spec.keyPath;
        if (!isFinite(value))
            return failure(RecipeError::Kind::notFinite, spec.id);
        object[spec.id] = value;
    }
    // No "masks" key is written for an empty list; recipeFromJson takes its absence as no masks.
    if (recipe.masks.empty())
        return object;
    json masks = json::array();
    for (std::size_t i = 0; i < recipe.masks.size(); ++i) {
        auto mask = maskToJson(recipe.masks[i], indexPath("masks", i));
        if (!mask)
            return std::unexpected(mask.error());
        masks.push_back(std::move(*mask));
    }
    object["masks"] = std::move(masks);
    return object;
}

std::expected<Adjustments, RecipeError> recipeFromJson(const nlohmann::json& object)
{
    // The empty path stands for the document as a whole.
    if (!object.is_object())
        return failure(RecipeError::Kind::typeMismatch, "");
    Adjustments recipe;
    // Comes before any slider, so that a recipe from a newer program is reported as newer and not
    // as a type error in a value whose form has changed.
    if (auto version = checkProcessVersion(object); !version)
        return std::unexpected(version.error());
    for (const auto& spec : AdjustmentSpec::all()) {
        const json* value = presentValue(object, spec.id);
        if (!value)
            continue;
        auto number = readFiniteNumber(*value, spec.id);
        if (!number)
            return std::unexpected(number.error());
        // A finite value out of range is pulled to the nearest limit, not refused; only a wrong
        // type or a non-finite number fails.
        recipe.*spec.keyPath = spec.range.clamp(*number);
    }
    // Does nothing when a "black" key exists, so it cannot override the value the loop has just
    // read.
    if (auto legacy = readLegacyBlackPoint(object, recipe); !legacy)
        return std::unexpected(legacy.error());
    if (const json* masksValue = presentValue(object, "masks")) {
        auto masks = readArray(*masksValue, "masks");
        if (!masks)
            return std::unexpected(masks.error());
        // One unreadable mask fails the whole recipe; masks are not skipped one by one, which
        // would change the edit unnoticed.
        for (std::size_t i = 0; i < (*masks)->size(); ++i) {
            auto mask = readMask((**masks)[i], indexPath("masks", i));
            if (!mask)
                return std::unexpected(mask.error());
            recipe.masks.push_back(std::move(*mask));
        }
    }
    // Keys that no step above asked for are ignored, so they are lost when this recipe is written
    // again.
    return recipe;
}

// Bad syntax and bad content stay distinct: "{" gives notJson, while "[]" parses and then gives
// typeMismatch. The parser's own error is not passed on.
std::expected<Adjustments, RecipeError> decodeRecipe(std::string_view text)
{
    auto parsed = parseJsonText(text);
    if (!parsed)
        return failure(RecipeError::Kind::notJson, "");
    return recipeFromJson(*parsed);
}

std::expected<std::string, RecipeError> encodeRecipe(const Adjustments& recipe, bool pretty)
{
    auto object = recipeToJson(recipe);
    if (!object)
        return std::unexpected(object.error());
    // Mask names were already tested one by one in maskToJson, where the path was known; a failure
    // at this point has no place to name, so its path is empty.
    auto text = dumpJsonText(*object, pretty ? 2 : -1);
    if (!text)
        return std::unexpected(RecipeError{RecipeError::Kind::notWritable, "", text.error()});
    // Moves the string into the result, whose error type differs from that of `text`, so `text`
    // itself is not returned.
    return std::move(*text);
}

} // namespace core
