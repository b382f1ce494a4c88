/*
 * Converts a sort order to and from JSON, with the enum and its stored text tied together in one
 * switch. Writing takes the key's text from that switch, and reading searches the same texts. The
 * reader checks the object, then the key, then the direction, and returns at the first failure.
 */
#include "core/SortOrder.h"

#include <nlohmann/json.hpp>

namespace core {

std::string_view rawValue(SortKey key)
{
    switch (key) {
    case SortKey::dateTaken: return "dateTaken";
    case SortKey::modified: return "modified";
    case SortKey::created: return "created";
    case SortKey::name: return "name";
    case SortKey::size: return "size";
    }
    return {};
}

std::optional<SortKey> sortKeyFromRawValue(std::string_view text)
{
    // Searching through rawValue keeps both directions in step, but a key left out of kAllSortKeys
    // would be written and then refused on reading.
    for (const SortKey key : kAllSortKeys) {
        if (rawValue(key) == text)
            return key;
    }
    return std::nullopt;
}

nlohmann::json toJson(const SortOrder& order)
{
    return {{"key", std::string(rawValue(order.key))}, {"ascending", order.ascending}};
}

std::expected<SortOrder, std::string> sortOrderFromJson(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::unexpected("not a JSON object");
    const auto key = json.find("key");
    if (key == json.end() || !key->is_string())
        return std::unexpected("\"key\" is missing or not text");
    const auto sortKey = sortKeyFromRawValue(key->get_ref<const std::string&>());
    if (!sortKey)
        return std::unexpected("\"key\" is not a sort key: " + key->dump());
    const auto ascending = json.find("ascending");
    if (ascending == json.end() || !ascending->is_boolean())
        return std::unexpected("\"ascending\" is missing or not a Boolean");
    return SortOrder{*sortKey, ascending->get<bool>()};
}

} // namespace core
