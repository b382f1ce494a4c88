#pragma once

#include "core/Photo.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace exporting {

/// The output file of one photo, and whether it names an existing file the writer must replace.
struct ExportTarget {
    std::filesystem::path url;
    bool replace = false;

    friend bool operator==(const ExportTarget&, const ExportTarget&) = default;
};

/// Hands out the output names of one run: "<name>.<ext>", then "<name> (2).<ext>", "<name> (3)…".
///
/// A name is never handed out twice in a run (compared without regard to case), and an existing
/// entry of the folder is never chosen unless replacing is on and it is a plain file that is not
/// protected. Any directory entry counts as existing, a dangling symbolic link too, and links,
/// folders and other special entries are never replaced: the writer must never write through a
/// link. Names are reserved when handed out, so a photo that fails later keeps its name.
///
/// Thread contract: one run's thread, in item order. Owned by the run.
class ExportNames {
public:
    /// `protectedPaths` are resolved paths (`resolvedPath`) that must never be replaced.
    ExportNames(std::filesystem::path folder, std::string fileExtension, bool replacing,
                std::set<std::string> protectedPaths);

    /// The next output for a photo named `baseName` (its file name without extension).
    ExportTarget unique(std::string_view baseName);

private:
    std::string nameFor(std::string_view baseName, int number) const;
    bool isReplaceable(const std::filesystem::path& candidate) const;

    std::filesystem::path m_folder;
    std::string m_fileExtension;
    bool m_replacing;
    std::set<std::string> m_protected;
    std::set<std::string> m_taken;              // lower-cased names handed out
    std::map<std::string, int> m_nextSuffix;    // lower-cased base name → next number to try
};

/// `path` made absolute and normalised, with symbolic links resolved as far as the path exists.
std::string resolvedPath(const std::filesystem::path& path);

/// The resolved paths of every photo of the library (folder → pointer to its photos), which an
/// export must never replace.
template <typename PhotosByFolder>
std::vector<std::string> sourcePathSet(const PhotosByFolder& photosByFolder)
{
    std::vector<std::string> paths;
    for (const auto& [folder, photos] : photosByFolder) {
        for (const core::Photo& photo : *photos)
            paths.push_back(resolvedPath(photo.url));
    }
    return paths;
}

} // namespace exporting
