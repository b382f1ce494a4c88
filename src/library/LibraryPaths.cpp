#include "library/LibraryPaths.h"

namespace library {

std::filesystem::path folderForm(const std::filesystem::path& folder)
{
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool isInFolder(const std::filesystem::path& photo, const std::filesystem::path& folder)
{
    return photo.parent_path().string() == folderForm(folder).string();
}

} // namespace library
