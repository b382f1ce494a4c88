#include "library/LibraryPaths.h"

namespace library {

std::filesystem::path folderForm(const std::filesystem::path& folder)
{
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool isInFolder(std::string_view photo, std::string_view folder)
{
    // The photo's parent as `parent_path` gives it for the absolute paths the library holds:
    // the text before the last separator, the root kept; the folder without trailing separators.
    const std::size_t slash = photo.rfind('/');
    if (slash == std::string_view::npos)
        return folder.empty();
    const std::string_view parent = slash == 0 ? photo.substr(0, 1) : photo.substr(0, slash);
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    return parent == folder;
}

} // namespace library
