#pragma once

#include "core/Adjustments.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace core {

/// Why a recipe could not be read or written. `message()` is the text shown to the user;
/// `path` names the key (for the log), e.g. "masks[0].components[1].kind"; `detail` holds the
/// JSON writer's own message when it refused a value.
struct RecipeError {
    enum class Kind {
        newerVersion,  ///< written by a newer process version
        notFinite,     ///< an adjustment that is NaN or infinite
        typeMismatch,  ///< a value of the wrong JSON type, or an unknown raw value
        missingValue,  ///< a required key is absent or null
        notJson,       ///< the bytes are not JSON at all
        notWritable,   ///< the JSON writer refused a value (a text that is not UTF-8)
    };

    Kind kind;
    std::string path;
    std::string detail;

    std::string message() const;
};

/// The recipe as a JSON object: "processVersion", the twenty-four table keys (zeros included),
/// and "masks" only when there is one. Keys come out sorted (nlohmann's object is ordered).
/// Fails with `notFinite` when a number is NaN or infinite (sanitised recipes never hold one), and
/// with `notWritable` when a mask name is not UTF-8, which JSON cannot hold.
std::expected<nlohmann::json, RecipeError> recipeToJson(const Adjustments& recipe);

/// Reads a recipe object. Starts from the default recipe; missing keys keep their defaults,
/// out-of-range numbers are clamped, unknown keys ignored, masks sanitised. The whole reading
/// fails on the first bad value: a newer process version, a non-finite adjustment, a wrong
/// type, a missing required key. The result's process version is always 12.
std::expected<Adjustments, RecipeError> recipeFromJson(const nlohmann::json& object);

/// `recipeFromJson` of JSON text (bytes of a sidecar file, a command-line recipe). Numbers too
/// large for a double read as infinite.
std::expected<Adjustments, RecipeError> decodeRecipe(std::string_view text);

/// The recipe as JSON text with sorted keys, indented when `pretty`.
std::expected<std::string, RecipeError> encodeRecipe(const Adjustments& recipe, bool pretty);

} // namespace core
