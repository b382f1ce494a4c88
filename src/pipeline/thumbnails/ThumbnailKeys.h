#pragma once

#include "core/Adjustments.h"
#include "core/Photo.h"

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace pipeline {

/// Remembers the recipe key of each recipe seen, so that a recipe is encoded once: the grid
/// asks for the same few recipes thousands of times while it scrolls.
///
/// The key of an absent edit is empty. Otherwise it is "r3|" followed by the sanitised recipe as
/// JSON with sorted keys and no whitespace. Sanitising first makes every recipe encodable, so
/// two recipes that differ only in values no file can hold (NaN, infinities) get the keys of
/// what would be rendered for them, and never one shared key for two different edits. A mask
/// name that is not UTF-8 is written with replacement characters; names do not change pixels.
///
/// Thread safety: any thread; the whole computation runs under the memo's own mutex, which is
/// taken under the loader's lock and never the other way round.
class RecipeKeyMemo {
public:
    static constexpr std::size_t kLimit = 4096;

    std::string recipeKey(const std::optional<core::Adjustments>& edit);
    std::size_t size() const;

private:
    mutable std::mutex m_mutex; // guards m_keys
    std::unordered_map<core::Adjustments, std::string> m_keys;
};

/// The recipe key of `edit`, computed without a memo.
std::string encodeRecipeKey(const core::Adjustments& edit);

/// The memory tier's and the request table's key: "<size>|<identity>|<recipe key>", the size
/// truncated toward zero.
std::string thumbnailMemoryKey(const core::Photo& photo, const std::string& recipeKey, double size);

/// The disk file of a photo version and recipe inside `folder`: the lowercase MD5 hex of
/// "<identity>|<recipe key>" plus ".jpg". The size is no part of it.
std::filesystem::path thumbnailDiskFile(const std::filesystem::path& folder, const core::Photo& photo,
                                        const std::string& recipeKey);

} // namespace pipeline
