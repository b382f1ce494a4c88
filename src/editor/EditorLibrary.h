#pragma once

#include "core/Adjustments.h"
#include "core/Photo.h"

#include <QString>

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace editor {

/// What the editor model needs of the photo library: stored edits and pixel sizes, the commit
/// of an edit, positions in the visible list, the error line and the notice pill. The editor holds it weakly: a
/// library that is gone means default edits, no neighbours and no commits.
///
/// Main thread only.
class EditorLibrary {
public:
    using Url = std::filesystem::path;
    using Size = std::array<double, 2>; ///< width, height in pixels

    virtual ~EditorLibrary() = default;

    /// The stored edit of `photo`; nothing for an unedited photo.
    virtual std::optional<core::Adjustments> storedEdit(const Url& photo) const = 0;
    /// The pixel size of `photo` from its metadata record; nothing without a record.
    virtual std::optional<Size> metaSize(const Url& photo) const = 0;
    /// Commits `edit` as `photo`'s recipe: in memory at once, its sidecar file later.
    virtual void commitEdit(const Url& photo, const core::Adjustments& edit) = 0;
    /// Asks whether `shown`'s file is still the one it describes; a file replaced under its name
    /// is taken in and the editor shown it anew before this returns. A library that cannot tell
    /// does nothing.
    virtual void catchUpWithFile(const core::Photo& shown) { (void)shown; }
    /// The position of `photo` in the visible list.
    virtual std::optional<std::size_t> visibleIndex(const Url& photo) const = 0;
    /// The visible photos next to `photo`: the one a step in `direction` (+1 or -1) first, then
    /// the one a step back, each only where it exists.
    virtual std::vector<core::Photo> neighbours(const core::Photo& photo, int direction) const = 0;
    virtual void setErrorMessage(const std::string& message) = 0;
    /// A short message in the window's notice pill, which clears itself, telling the user that
    /// something could not be done.
    virtual void showWarning(const QString& text) = 0;
};

} // namespace editor
