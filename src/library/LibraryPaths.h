#pragma once

#include <filesystem>

namespace library {

/// A folder as the library holds it: the path with trailing separators removed, so that one
/// path always gives an equal value ("/photos/" and "/photos" are one folder).
std::filesystem::path folderForm(const std::filesystem::path& folder);

/// Whether `photo` lies directly in `folder` (never in a subfolder of it).
bool isInFolder(const std::filesystem::path& photo, const std::filesystem::path& folder);

/// The folder a photo lies in.
inline std::filesystem::path folderOf(const std::filesystem::path& photo) { return photo.parent_path(); }

} // namespace library
