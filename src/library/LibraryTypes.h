#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace library {

/// What the grid shows: one folder, every photo, the edited photos or the favourites.
struct Scope {
    enum class Kind { folder, all, edited, favorites };
    Kind kind = Kind::all;
    std::filesystem::path folder; ///< only for `folder`

    static Scope all() { return {}; }
    static Scope ofFolder(std::filesystem::path folder) { return {Kind::folder, std::move(folder)}; }

    friend bool operator==(const Scope& a, const Scope& b)
    {
        return a.kind == b.kind && (a.kind != Kind::folder || a.folder == b.folder);
    }
};

/// The application's appearance choice; the raw value is its stored form.
enum class AppearanceMode { system, light, dark };

std::string_view rawValue(AppearanceMode mode);
/// The mode whose raw value is exactly `text`; nothing for any other text ("Dark" included).
std::optional<AppearanceMode> appearanceFromRawValue(std::string_view text);

} // namespace library
