#include "fuzz/bodies/FuzzTargets.h"

#include "core/RecipeJson.h"

#include <string_view>

namespace fuzzing {

// Recipe text as a sidecar file or the command line hands it over. Whatever reads must also
// write, and what is written must read back to the same written form. (Not to the same recipe:
// fields a mask shape's kind does not use are read and kept, but never stored.)
int fuzzRecipeJson(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto recipe = core::decodeRecipe(text);
    if (!recipe) {
        (void)recipe.error().message();
        return 0;
    }
    fuzzCheck(*recipe == recipe->sanitized(), "a decoded recipe is not sanitised");
    for (const bool pretty : {false, true}) {
        const auto encoded = core::encodeRecipe(*recipe, pretty);
        fuzzCheck(encoded.has_value(), "a decoded recipe cannot be encoded");
        const auto again = core::decodeRecipe(*encoded);
        fuzzCheck(again.has_value(), "an encoded recipe cannot be read");
        const auto reencoded = core::encodeRecipe(*again, pretty);
        fuzzCheck(reencoded.has_value() && *reencoded == *encoded, "an encoded recipe does not read back as written");
    }
    return 0;
}

} // namespace fuzzing
