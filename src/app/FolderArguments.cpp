/*
 * Sorts the program's arguments into folders to open, photos to select and refusal lines.
 * readFolderArguments() walks them once in order: it skips options, looks each path up, makes it
 * absolute and normal, and adds it without duplicates. A path that fails adds a refusal and the
 * walk goes on.
 */
#include "app/FolderArguments.h"

#include "core/Photo.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>

namespace app {

namespace {

namespace fs = std::filesystem;

// The toolkit's own options that take the next argument as their value.
constexpr std::array<std::string_view, 15> kOptionsWithValues = {
    "platform", "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "geometry", "qwindowtitle",       "title",         "qwindowicon", "icon",
    "session",  "style",              "stylesheet",    "display", "name"};

// One or two leading dashes mean the same, so "-style" and "--style" both match. A lone "-" leaves
// an empty text, which matches nothing.
bool takesValue(std::string_view option)
{
    option.remove_prefix(option.starts_with("--") ? 2 : 1);
    return std::ranges::find(kOptionsWithValues, option) != kOptionsWithValues.end();
}

bool isMissingEntry(const std::error_code& error)
{
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

/// "/photos/" names "/photos"; "." the current folder.
fs::path folderNamed(const fs::path& absolute)
{
    // Normalising is textual: "/a/b/../" becomes "/a/", and dropping the empty last name gives
    // "/a". The root has no file name either but must stay as it is.
    fs::path folder = absolute.lexically_normal();
    if (!folder.has_filename() && folder != folder.root_path())
        folder = folder.parent_path();
    return folder;
}

void addOnce(std::vector<fs::path>& paths, fs::path path)
{
    if (std::find(paths.begin(), paths.end(), path) == paths.end())
        paths.push_back(std::move(path));
}

std::string refusal(std::string_view argument, const std::string& why)
{
    return "error: " + std::string(argument) + ": " + why + ".";
}

} // namespace

FolderArguments readFolderArguments(int argc, const char* const* argv)
{
    FolderArguments read;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with('-')) {
            // With "-style=Fusion" the value is part of the argument, so the next one is still
            // read in its own right.
            if (argument.find('=') == std::string_view::npos && takesValue(argument))
                ++i;
            continue;
        }
        if (argument.empty()) {
            read.refusals.push_back("error: an empty argument names no folder or photo.");
            continue;
        }
        std::error_code error;
        const fs::file_status status = fs::status(argument, error);
        fs::path folder;
        fs::path photo;
        if (fs::is_directory(status)) {
            folder = fs::absolute(argument, error);
        } else if (fs::is_regular_file(status) && core::isPhotoFileName(fs::path(argument).filename())) {
            photo = fs::absolute(argument, error);
            folder = photo.parent_path();
        } else if (fs::exists(status)) {
            read.refusals.push_back(refusal(argument, "neither a folder nor a photo"));
            continue;
        } else if (!error || isMissingEntry(error)) {
            // Other lookup failures, such as denied access, go on to the check below, which
            // reports the system's message.
            read.refusals.push_back(refusal(argument, "no such file or folder"));
            continue;
        }
        if (error || folder.empty()) {
            read.refusals.push_back(refusal(argument, error ? error.message() : "no such file or folder"));
            continue;
        }
        folder = folderNamed(folder);
        // The photo is rebuilt on the normalised folder so that both agree: "/p/x/../a.jpg" gives
        // "/p" and "/p/a.jpg". This has to come before the folder is moved away.
        if (!photo.empty())
            addOnce(read.opened.photos, folder / photo.filename());
        addOnce(read.opened.folders, std::move(folder));
    }
    return read;
}

} // namespace app
