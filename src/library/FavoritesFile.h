#pragma once

#include "core/Sidecar.h"
#include "library/PathKeys.h"

#include <expected>
#include <filesystem>
#include <set>

namespace library {

using PhotoSet = PathSet;

/// The favourites of one photo folder: "favorites.json" in the folder's sidecar folder, a
/// pretty-printed JSON array of the favourite photos' file names in ascending order. A missing
/// file means no favourites; an empty set is never written (the file is deleted). Writes are
/// atomic and never replace a file that cannot be read back as such an array. Names are bytes:
/// one that is not UTF-8 is stored escaped as the settings store stores texts (StoredText.h).
///
/// Thread safety: plain file work; the library runs every access on its sidecar queue.
class FavoritesFile {
public:
    explicit FavoritesFile(core::Sidecar sidecar = core::Sidecar()) : m_sidecar(std::move(sidecar)) {}

    /// The largest favourites file that is read; a larger one is damaged, refused unparsed. A
    /// folder of 100 000 photos, each with a name of 255 bytes, writes about 27 MB.
    static constexpr std::size_t kMaxFileBytes = 64u << 20;

    std::filesystem::path fileFor(const std::filesystem::path& folder) const;

    /// The favourite photo paths of `folder` (names holding "/" dropped, existence unchecked).
    /// Fails when the file exists but cannot be read or decoded, is larger than `kMaxFileBytes`,
    /// or when the folder is missing.
    std::expected<PhotoSet, core::SidecarError> read(const std::filesystem::path& folder) const;

    /// Stores those of `favorites` that lie directly in `folder`; deletes the file when none do.
    std::expected<void, core::SidecarError> write(const PhotoSet& favorites, const std::filesystem::path& folder) const;

private:
    core::Sidecar m_sidecar;
};

} // namespace library
