#pragma once

#include "library/PathKeys.h"

#include <filesystem>
#include <string_view>

namespace library {

/// A folder as the library holds it: the path with trailing separators removed, so that one
/// path always gives an equal value ("/photos/" and "/photos" are one folder).
std::filesystem::path folderForm(const std::filesystem::path& folder);

/// Whether `photo` lies directly in `folder` (never in a subfolder of it). Compares the paths'
/// texts, so a pass over a large library's keys builds no paths.
bool isInFolder(std::string_view photo, std::string_view folder);
inline bool isInFolder(const std::filesystem::path& photo, const std::filesystem::path& folder)
{
    return isInFolder(std::string_view(photo.native()), std::string_view(folder.native()));
}
inline bool isInFolder(const PathKey& photo, const std::filesystem::path& folder)
{
    return isInFolder(std::string_view(photo.native()), std::string_view(folder.native()));
}

/// The folder a photo lies in.
inline std::filesystem::path folderOf(const std::filesystem::path& photo) { return photo.parent_path(); }

} // namespace library
