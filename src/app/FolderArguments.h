#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace app {

/// What a start opens, or hands to the running copy.
struct OpenedPaths {
    /// The folders to open, as absolute paths, each once. A photo file stands for the folder
    /// that holds it (a file manager opens photos through the desktop entry).
    std::vector<std::filesystem::path> folders;
    /// The photo files named, as absolute paths in their folder's form, each once, in the order
    /// given: the grid selects those of the folder it shows.
    std::vector<std::filesystem::path> photos;

    friend bool operator==(const OpenedPaths&, const OpenedPaths&) = default;
};

/// What a start's arguments ask it to open.
struct FolderArguments {
    OpenedPaths opened;
    /// One line for each path that is not opened, naming it as it was given and why
    /// ("error: /no/such/folder: no such file or folder."); the other paths are still opened.
    std::vector<std::string> refusals;
};

/// Reads the program's arguments after its name. Options (and the values of the toolkit's
/// options that take one, as in "-style Fusion") are no paths. Never throws, whatever the
/// arguments hold; a name that is not valid UTF-8 is kept as its bytes.
FolderArguments readFolderArguments(int argc, const char* const* argv);

} // namespace app
