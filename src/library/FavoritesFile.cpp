/*
 * Loads and stores a folder's favourites as a JSON list of file names. Reading joins each stored
 * name to the folder again; writing cuts the paths down to names and runs the read first, so that
 * a file it can't understand stops the write instead of being replaced. Failures come back as
 * values that pair a sentence for the user with a detail text holding the full path.
 */
#include "library/FavoritesFile.h"

#include "core/RegularFile.h"
#include "core/settings/AtomicWrite.h"
#include "core/settings/StoredText.h"
#include "library/LibraryPaths.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace library {

namespace fs = std::filesystem;

namespace {

core::SidecarError readFailure(core::SidecarError::Kind kind, const fs::path& file, const std::string& why)
{
    return {kind, "The favorites file " + file.filename().string() + " can't be read (" + why + ").",
            file.string() + ": " + why};
}

} // namespace

fs::path FavoritesFile::fileFor(const fs::path& folder) const
{
    return m_sidecar.directory(folder) / "favorites.json";
}

std::expected<PhotoSet, core::SidecarError> FavoritesFile::read(const fs::path& folder) const
{
    const fs::path file = fileFor(folder);
    // The system's own reason reaches the user ("Permission denied"); a FIFO never blocks.
    const auto bytes = core::readRegularFile(file, kMaxFileBytes);
    if (!bytes && bytes.error().kind == core::RegularFileFailure::Kind::tooLarge)
        return std::unexpected(readFailure(core::SidecarError::Kind::notARecipe, file, bytes.error().reason));
    // No file means no favourites only while the folder itself is there; otherwise the caller gets
    // the folder's error, not an empty set that looks like a valid answer.
    if (!bytes && bytes.error().kind == core::RegularFileFailure::Kind::missing) {
        if (auto present = core::Sidecar::requireFolder(folder); !present)
            return std::unexpected(present.error());
        return PhotoSet{};
    }
    if (!bytes)
        return std::unexpected(readFailure(core::SidecarError::Kind::unreadable, file, bytes.error().reason));
    // With exceptions off, broken text yields a discarded value, which is not an array and fails
    // the next check. An empty array passes it.
    const nlohmann::json json = nlohmann::json::parse(*bytes, nullptr, false);
    if (!json.is_array() || !std::all_of(json.begin(), json.end(), [](const auto& v) { return v.is_string(); }))
        return std::unexpected(readFailure(core::SidecarError::Kind::notARecipe, file, "not a list of names"));
    PhotoSet favorites;
    for (const auto& name : json) {
        const std::string text = core::textFromStored(name.get<std::string>());
        // A name with a slash could lead out of the folder and an empty one names the folder
        // itself; both are skipped without failing the read.
        if (!text.empty() && text.find('/') == std::string::npos)
            favorites.insert(folder / text);
    }
    return favorites;
}

std::expected<void, core::SidecarError> FavoritesFile::write(const PhotoSet& favorites, const fs::path& folder) const
{
    if (auto present = core::Sidecar::requireFolder(folder); !present)
        return std::unexpected(present.error());
    // A file that doesn't exist yet reads as an empty set, so a first write gets past this.
    if (auto readable = read(folder); !readable)
        return std::unexpected(readable.error());
    const fs::path file = fileFor(folder);
    std::vector<std::string> names;
    for (const auto& photo : favorites) {
        if (isInFolder(photo, folder))
            names.push_back(photo.filename().string());
    }
    // Sorted by bytes, so "B.jpg" comes before "a.jpg".
    std::sort(names.begin(), names.end());
    // `cause` is the system's error text, shown to the user; `why` says more, for the log.
    const auto failed = [&](const std::string& why, const std::string& cause) {
        return std::unexpected(core::SidecarError{core::SidecarError::Kind::writeFailed,
                                                  "The favorites couldn't be saved: " + cause + ".", file.string() + ": " + why});
    };
    std::error_code error;
    if (names.empty()) {
        // Removing a file that isn't there returns false with no error set, so clearing favourites
        // that were never stored succeeds.
        if (!fs::remove(file, error) && error)
            return failed(error.message(), error.message());
        return {};
    }
    fs::create_directories(file.parent_path(), error);
    if (error)
        return failed(error.message(), error.message());
    // Names are bytes; those that are not UTF-8 are kept escaped, as the settings keep theirs.
    nlohmann::json stored = nlohmann::json::array();
    for (const auto& name : names)
        stored.push_back(core::storedText(name));
    // By default dump throws on bytes that are not UTF-8; the replace handler writes U+FFFD
    // instead.
    const std::string bytes = stored.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    if (auto written = core::writeFileAtomically(file, bytes); !written)
        return failed(written.error().text, written.error().cause);
    return {};
}

} // namespace library
