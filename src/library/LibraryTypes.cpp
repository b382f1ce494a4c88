/*
 * Turns appearance modes into text and back; reading compares against `rawValue`, so both
 * directions share one spelling.
 */
#include "library/LibraryTypes.h"

namespace library {

std::string_view rawValue(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::light: return "light";
    case AppearanceMode::dark: return "dark";
    case AppearanceMode::system: break;
    }
    // `system` arrives here, as would a value outside the enum.
    return "system";
}

std::optional<AppearanceMode> appearanceFromRawValue(std::string_view text)
{
    for (const AppearanceMode mode : {AppearanceMode::system, AppearanceMode::light, AppearanceMode::dark}) {
        if (rawValue(mode) == text)
            return mode;
    }
    return std::nullopt;
}

} // namespace library
