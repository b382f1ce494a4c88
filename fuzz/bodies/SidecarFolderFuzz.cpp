#include "fuzz/bodies/FuzzTargets.h"

#include "core/RecipeJson.h"
#include "core/Sidecar.h"
#include "fuzz/bodies/ScratchFiles.h"

#include <string_view>
#include <system_error>

namespace fuzzing {
namespace {

namespace fs = std::filesystem;

const fs::path& photoFolder()
{
    static const fs::path folder = scratchFolder() / "photos";
    return folder;
}

/// A sidecar folder holding the input: the bytes before the first NUL as the sidecar of
/// "a.jpg", the bytes after it (when there is one) as that of "b.dng", so that a damaged file
/// can sit beside a good one.
void writeSidecars(std::string_view bytes)
{
    const fs::path sidecars = photoFolder() / core::Sidecar::kFolderName;
    std::error_code error;
    fs::remove_all(sidecars, error);
    fs::create_directories(sidecars, error);
    fuzzCheck(!error, "the sidecar folder cannot be made");
    const auto split = bytes.find('\0');
    const std::string_view first = bytes.substr(0, split);
    writeScratchFile(sidecars / "a.jpg.json", reinterpret_cast<const std::uint8_t*>(first.data()), first.size());
    if (split == std::string_view::npos)
        return;
    const std::string_view second = bytes.substr(split + 1);
    writeScratchFile(sidecars / "b.dng.json", reinterpret_cast<const std::uint8_t*>(second.data()), second.size());
}

} // namespace

// Reads the folder, then saves an edit over the first file, which reads that file again first
// (files of newer versions are protected, older ones backed up). A saved edit reads back as saved.
int fuzzSidecarFolder(const std::uint8_t* data, std::size_t size)
{
    writeSidecars(std::string_view(reinterpret_cast<const char*>(data), size));
    const core::Sidecar sidecar(std::nullopt);
    const auto folder = sidecar.readFolder(photoFolder());
    fuzzCheck(folder.has_value(), "a listable sidecar folder cannot be read");

    const fs::path photo = photoFolder() / "a.jpg";
    core::Adjustments edit;
    if (const auto found = folder->edits.find(photo); found != folder->edits.end())
        edit = found->second;
    edit.exposure = edit.exposure == 1 ? 2 : 1; // never a default edit, so the file is written
    if (!sidecar.write(edit, photo, core::Date{1e9}))
        return 0;
    // Compared in stored form: fields a mask shape's kind does not use are not stored.
    const auto reread = sidecar.readFolder(photoFolder());
    fuzzCheck(reread.has_value() && reread->edits.contains(photo), "a saved edit does not read back");
    const auto stored = core::encodeRecipe(edit.sanitized(), false);
    const auto read = core::encodeRecipe(reread->edits.at(photo), false);
    fuzzCheck(stored && read && *stored == *read, "a saved edit does not read back as saved");
    return 0;
}

} // namespace fuzzing
