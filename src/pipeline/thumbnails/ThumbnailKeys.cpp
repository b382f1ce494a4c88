/*
 * Turns a photo version, its recipe and a size into the strings and file names under which
 * thumbnails are kept. The recipe becomes sanitised JSON behind a fixed prefix, the memo saves
 * repeating that encoding, and the memory key and disk name join the result to the photo's
 * identity.
 */
#include "pipeline/thumbnails/ThumbnailKeys.h"

#include "core/Digest.h"
#include "core/RecipeJson.h"

#include <QString>

#include <cmath>

namespace pipeline {
namespace {

// Part of the text hashed into an edited photo's file name, so changing it turns the existing
// files of edited photos into misses; unedited photos have an empty key and keep theirs.
constexpr const char* kRecipeKeyPrefix = "r3|";

// JSON holds only UTF-8; an old card's name bytes become replacement characters.
core::Adjustments withUtf8MaskNames(core::Adjustments edit)
{
    for (auto& mask : edit.masks)
        mask.name = QString::fromUtf8(mask.name.data(), static_cast<qsizetype>(mask.name.size())).toStdString();
    return edit;
}

} // namespace

std::string encodeRecipeKey(const core::Adjustments& edit)
{
    const core::Adjustments clean = edit.sanitized();
    auto text = core::encodeRecipe(clean, false);
    if (!text)
        text = core::encodeRecipe(withUtf8MaskNames(clean), false);
    return kRecipeKeyPrefix + text.value_or(std::string());
}

std::string RecipeKeyMemo::recipeKey(const std::optional<core::Adjustments>& edit)
{
    if (!edit)
        return {};
    std::lock_guard lock(m_mutex);
    if (const auto found = m_keys.find(*edit); found != m_keys.end())
        return found->second;
    std::string key = encodeRecipeKey(*edit);
    // Starting over costs only fresh encoding, since a key depends on the recipe alone.
    if (m_keys.size() >= kLimit)
        m_keys.clear();
    m_keys.emplace(*edit, key);
    return key;
}

std::size_t RecipeKeyMemo::size() const
{
    std::lock_guard lock(m_mutex);
    return m_keys.size();
}

std::string thumbnailMemoryKey(const core::Photo& photo, const std::string& recipeKey, double size)
{
    const auto whole = static_cast<long long>(std::trunc(size));
    return std::to_string(whole) + "|" + photo.thumbnailIdentity() + "|" + recipeKey;
}

std::filesystem::path thumbnailDiskFile(const std::filesystem::path& folder, const core::Photo& photo,
                                        const std::string& recipeKey)
{
    return folder / (core::md5Hex(photo.thumbnailIdentity() + "|" + recipeKey) + ".jpg");
}

} // namespace pipeline
