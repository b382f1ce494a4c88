#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace core {

/// What the library sorts photos by. Each key's identity is its raw text (`rawValue`), which is
/// also how it is stored.
enum class SortKey {
    dateTaken,
    modified,
    created,
    name,
    size,
};

/// Every key, in declaration order.
inline constexpr std::array<SortKey, 5> kAllSortKeys{
    SortKey::dateTaken, SortKey::modified, SortKey::created, SortKey::name, SortKey::size};

/// "dateTaken", "modified", "created", "name" or "size".
std::string_view rawValue(SortKey key);
/// The key whose raw text is exactly `text` (case matters); nothing for any other text.
std::optional<SortKey> sortKeyFromRawValue(std::string_view text);

/// How the library is sorted: by which key, and in which direction. A plain value.
struct SortOrder {
    SortKey key = SortKey::dateTaken;
    bool ascending = true;

    friend bool operator==(const SortOrder&, const SortOrder&) = default;
};

/// {"key": raw value, "ascending": Boolean}.
nlohmann::json toJson(const SortOrder& order);
/// Reads `toJson`'s form. Both keys are required; a "key" that is not one of the five raw values
/// or an "ascending" that is not a Boolean fails, with a text saying which.
std::expected<SortOrder, std::string> sortOrderFromJson(const nlohmann::json& json);

} // namespace core
