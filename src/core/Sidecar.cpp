#include "core/Sidecar.h"

#include "core/JsonText.h"
#include "core/MoveWithoutReplacing.h"
#include "core/RecipeJson.h"
#include "core/RegularFile.h"
#include "core/settings/AtomicWrite.h"
#include "core/settings/RunMode.h"

#include <sys/stat.h>

#include <cmath>

namespace core {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSidecarExtension = ".json";
constexpr std::string_view kFavoritesFile = "favorites.json";

std::string quotedName(const fs::path& path)
{
    return "\u201C" + path.filename().string() + "\u201D";
}

SidecarError folderUnavailable(const fs::path& photoFolder, const std::string& why = "missing")
{
    fs::path folder = photoFolder;
    if (!folder.has_filename())
        folder = folder.parent_path(); // "/photos/" names the folder "photos"
    return {SidecarError::Kind::folderUnavailable, quotedName(folder) + " isn't available. Is its drive connected?",
            "photo folder " + photoFolder.string() + ": " + why};
}

/// `cause` is the system's error text, shown to the user; `why` says more, for the log.
SidecarError unreadable(const fs::path& file, const std::string& why, const std::string& cause = {})
{
    const std::string because = cause.empty() ? "." : ": " + cause + ".";
    return {SidecarError::Kind::unreadable, "The file " + quotedName(file) + " couldn't be read" + because,
            file.string() + ": " + why};
}

/// `cause` is the system's error text, shown to the user; `why` says more, for the log.
SidecarError writeFailed(const fs::path& file, const std::string& why, const std::string& cause = {})
{
    const std::string because = cause.empty() ? "." : ": " + cause + ".";
    return {SidecarError::Kind::writeFailed, "The file " + quotedName(file) + " couldn't be saved" + because,
            file.string() + ": " + why};
}

/// The refusal of an edit file too large to be a recipe, as any other damaged file.
SidecarError oversized(const fs::path& file, const std::string& why)
{
    return {SidecarError::Kind::notARecipe, RecipeError{RecipeError::Kind::notJson, {}, {}}.message(),
            file.string() + ": " + why};
}

/// The bytes of the edit file `file`; one larger than any recipe is refused unread, as damaged.
std::expected<std::string, SidecarError> readBytes(const fs::path& file)
{
    auto bytes = readRegularFile(file, Sidecar::kMaxEditFileBytes);
    if (!bytes && bytes.error().kind == RegularFileFailure::Kind::tooLarge)
        return std::unexpected(oversized(file, bytes.error().reason));
    if (!bytes)
        return std::unexpected(unreadable(file, bytes.error().reason, bytes.error().reason));
    return std::move(*bytes);
}

/// The file's content modification date, when the file system reports one.
std::optional<Date> modificationDate(const fs::path& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return std::nullopt;
    return Date{static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) * 1e-9};
}

/// The edit date a sidecar's "editedAt" holds, else the file's modification date.
std::optional<Date> editDate(const std::string& bytes, const fs::path& file)
{
    const auto object = parseJsonText(bytes);
    if (object && object->is_object()) {
        if (const auto found = object->find("editedAt"); found != object->end()) {
            if (const auto seconds = jsonNumber(*found); seconds && std::isfinite(*seconds))
                return Date{*seconds};
        }
    }
    return modificationDate(file);
}

/// The photo file name a sidecar name stands for, or nothing when the name is not a sidecar.
std::optional<std::string> photoNameOf(const std::string& name)
{
    if (!name.ends_with(kSidecarExtension) || name.starts_with('.') || name == kFavoritesFile)
        return std::nullopt;
    std::string photoName = name.substr(0, name.size() - kSidecarExtension.size());
    if (photoName.find('.') == std::string::npos)
        return std::nullopt; // photo files always have an extension
    return photoName;
}

/// The error of a sidecar folder that could not be listed: the photo folder's own when it has
/// gone (with its drive, say), else the listing's.
SidecarError listingFailed(const fs::path& photoFolder, const fs::path& folder, const std::error_code& error)
{
    std::error_code ignored;
    if (!fs::is_directory(photoFolder, ignored))
        return folderUnavailable(photoFolder);
    return unreadable(folder, "cannot list: " + error.message(), error.message());
}

/// Adds the edit in the sidecar folder's entry `entry`, if it is one, to `edits`.
void addSidecar(const fs::path& entry, const fs::path& photoFolder, Sidecar::FolderEdits& edits)
{
    const auto photoName = photoNameOf(entry.filename().string());
    if (!photoName)
        return;
    const fs::path photo = photoFolder / *photoName;
    auto bytes = readRegularFile(entry, Sidecar::kMaxEditFileBytes);
    if (!bytes && bytes.error().kind == RegularFileFailure::Kind::tooLarge) {
        edits.errors[photo] = oversized(entry, bytes.error().reason).message;
        return;
    }
    if (!bytes) {
        // Only files hold edits: a folder or FIFO named like one, or a link to nothing, is no
        // sidecar and not worth an error.
        if (bytes.error().kind != RegularFileFailure::Kind::failed)
            return;
        edits.errors[photo] = unreadable(entry, bytes.error().reason, bytes.error().reason).message;
        return;
    }
    auto recipe = decodeRecipe(*bytes);
    if (!recipe) {
        edits.errors[photo] = recipe.error().message();
        return;
    }
    if (recipe->isDefaultEdit())
        return;
    edits.edits[photo] = std::move(*recipe);
    if (const auto date = editDate(*bytes, entry))
        edits.editDates[photo] = *date;
}

/// The process version an existing file was written for; 1 when it names none. A whole number
/// spelt as a float (12.0) is that version, as the recipe reader takes it.
std::int64_t writtenProcessVersion(const std::string& bytes)
{
    const auto object = parseJsonText(bytes);
    if (!object || !object->is_object())
        return 1;
    const auto found = object->find("processVersion");
    if (found == object->end())
        return 1;
    if (found->is_number_integer())
        return found->get<std::int64_t>();
    if (!found->is_number_float())
        return 1;
    // Anything the reader let through is at most the current version; the bound keeps the
    // conversion defined for the rest.
    const double number = found->get<double>();
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 1e15)
        return 1;
    return static_cast<std::int64_t>(number);
}

fs::path backupFileFor(const fs::path& sidecarFile, std::int64_t processVersion)
{
    fs::path backup = sidecarFile;
    backup += ".v" + std::to_string(processVersion) + "-backup";
    return backup;
}

/// Keeps `bytes` of the damaged `file` under the first free damaged-backup name.
std::expected<fs::path, SidecarError> keepDamaged(const fs::path& file, const std::string& bytes)
{
    // Each damaged file met gets a name of its own; the bound only stops a folder that refuses
    // every name from looping forever.
    constexpr int kMaxNames = 1000;
    for (int index = 1; index <= kMaxNames; ++index) {
        const fs::path backup = Sidecar::damagedBackupFile(file, index);
        auto created = createFileAtomically(backup, bytes);
        if (created)
            return backup;
        if (!created.error().exists)
            return std::unexpected(writeFailed(backup, created.error().text, created.error().cause));
        // Kept already by an attempt whose save then failed: one copy is enough.
        if (const auto existing = readRegularFile(backup, bytes.size()); existing && *existing == bytes)
            return backup;
    }
    return std::unexpected(writeFailed(file, "no free name for the damaged file's backup"));
}

/// Keeps the damaged `file`, too large to be read, by moving it to the first free damaged-backup
/// name: its bytes are never copied.
std::expected<fs::path, SidecarError> keepOversized(const fs::path& file)
{
    constexpr int kMaxNames = 1000; // as in `keepDamaged`
    for (int index = 1; index <= kMaxNames; ++index) {
        const fs::path backup = Sidecar::damagedBackupFile(file, index);
        const auto moved = moveWithoutReplacing(file, backup);
        if (moved)
            return backup;
        if (moved.error() != std::errc::file_exists)
            return std::unexpected(writeFailed(backup, moved.error().message(), moved.error().message()));
    }
    return std::unexpected(writeFailed(file, "no free name for the damaged file's backup"));
}

/// Refuses to replace a file written for a newer version, keeps the bytes of a damaged one, and
/// backs up older versions once. Gives the damaged file's backup, when one was made.
std::expected<std::optional<fs::path>, SidecarError> protectExistingFile(const fs::path& file)
{
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file, error)))
        return std::nullopt;
    auto bytes = readBytes(file);
    // The one file `readBytes` refuses as damaged: too large to be read at all.
    if (!bytes && bytes.error().kind == SidecarError::Kind::notARecipe) {
        auto kept = keepOversized(file);
        if (!kept)
            return std::unexpected(kept.error());
        return *kept;
    }
    if (!bytes)
        return std::unexpected(bytes.error());
    if (auto recipe = decodeRecipe(*bytes); !recipe) {
        if (recipe.error().kind == RecipeError::Kind::newerVersion) {
            return std::unexpected(SidecarError{SidecarError::Kind::newerVersion, recipe.error().message(),
                                                file.string() + ": " + recipe.error().path});
        }
        auto kept = keepDamaged(file, *bytes);
        if (!kept)
            return std::unexpected(kept.error());
        return *kept;
    }
    const std::int64_t version = writtenProcessVersion(*bytes);
    if (version >= Adjustments::kProcessVersion)
        return std::nullopt;
    const fs::path backup = backupFileFor(file, version);
    if (fs::exists(fs::symlink_status(backup, error)))
        return std::nullopt; // each old version is backed up once
    if (auto written = writeFileAtomically(backup, *bytes); !written)
        return std::unexpected(writeFailed(backup, written.error().text, written.error().cause));
    return std::nullopt;
}

std::expected<std::string, SidecarError> sidecarBytes(const Adjustments& recipe, Date editedAt,
                                                      const fs::path& file)
{
    auto object = recipeToJson(recipe.sanitized());
    if (!object) {
        const RecipeError& error = object.error();
        return std::unexpected(SidecarError{SidecarError::Kind::writeFailed, error.message(),
                                            file.string() + ": " + error.path + ": " + error.detail});
    }
    (*object)["editedAt"] = editedAt.secondsSince1970;
    // nlohmann's objects keep their keys sorted, at every level.
    auto text = dumpJsonText(*object, 2);
    if (!text)
        return std::unexpected(writeFailed(file, text.error()));
    return *text + "\n";
}

} // namespace

Sidecar::Sidecar()
    : m_sandboxRoot(sandboxRoot())
{
}

Sidecar::Sidecar(std::optional<fs::path> sandboxRoot)
    : m_sandboxRoot(std::move(sandboxRoot))
{
}

fs::path Sidecar::directory(const fs::path& photoFolder) const
{
    if (m_sandboxRoot)
        return folderStorageName(*m_sandboxRoot, photoFolder);
    return photoFolder / kFolderName;
}

fs::path Sidecar::fileFor(const fs::path& photo) const
{
    return directory(photo.parent_path()) / (photo.filename().string() + std::string(kSidecarExtension));
}

fs::path Sidecar::damagedBackupFile(const fs::path& sidecarFile, int index)
{
    fs::path backup = sidecarFile;
    backup += index <= 1 ? std::string(".damaged-backup") : ".damaged-" + std::to_string(index) + "-backup";
    return backup;
}

SidecarError Sidecar::unavailableError(const std::filesystem::path& photoFolder, const std::string& why)
{
    return folderUnavailable(photoFolder, why);
}

std::expected<void, SidecarError> Sidecar::requireFolder(const fs::path& photoFolder)
{
    std::error_code error;
    if (!fs::is_directory(photoFolder, error))
        return std::unexpected(folderUnavailable(photoFolder));
    return {};
}

std::expected<Sidecar::FolderEdits, SidecarError> Sidecar::readFolder(const fs::path& photoFolder) const
{
    const fs::path folder = directory(photoFolder);
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    if (error == std::errc::no_such_file_or_directory) {
        if (auto present = requireFolder(photoFolder); !present)
            return std::unexpected(present.error());
        return FolderEdits{};
    }
    if (error)
        return std::unexpected(listingFailed(photoFolder, folder, error));

    FolderEdits result;
    // The error_code form, since a listing can break off half-way. A folder that could be listed
    // a moment ago and no longer can is the mark of a drive pulled out: its edits are not all
    // there, and the folder is reported unavailable.
    while (listing != fs::directory_iterator()) {
        // Writes killed half-way (a crash, a power cut) leave their temporary files here.
        if (!removeIfStaleTemporary(listing->path()))
            addSidecar(listing->path(), photoFolder, result);
        if (listing.increment(error); error) {
            const std::string why = "listing " + folder.string() + " broke off: " + error.message();
            return std::unexpected(folderUnavailable(photoFolder, why));
        }
    }
    return result;
}

std::expected<std::optional<Sidecar::StoredEdit>, SidecarError> Sidecar::readEdit(const fs::path& photo) const
{
    const fs::path file = fileFor(photo);
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file, error)))
        return std::nullopt;
    auto bytes = readBytes(file);
    if (!bytes)
        return std::unexpected(bytes.error());
    auto recipe = decodeRecipe(*bytes);
    if (!recipe) {
        const auto kind = recipe.error().kind == RecipeError::Kind::newerVersion ? SidecarError::Kind::newerVersion
                                                                                 : SidecarError::Kind::notARecipe;
        return std::unexpected(SidecarError{kind, recipe.error().message(), file.string() + ": " + recipe.error().path});
    }
    if (recipe->isDefaultEdit())
        return std::nullopt;
    return StoredEdit{std::move(*recipe), editDate(*bytes, file)};
}

std::expected<SidecarWritten, SidecarError> Sidecar::write(const Adjustments& recipe, const fs::path& photo,
                                                           Date editedAt) const
{
    if (auto present = requireFolder(photo.parent_path()); !present)
        return std::unexpected(present.error());
    const fs::path file = fileFor(photo);
    auto protectedFile = protectExistingFile(file);
    if (!protectedFile)
        return std::unexpected(protectedFile.error());
    const SidecarWritten written{*protectedFile};

    if (recipe.isDefaultEdit()) {
        std::error_code error;
        fs::remove(file, error);
        if (error && error != std::errc::no_such_file_or_directory)
            return std::unexpected(writeFailed(file, error.message(), error.message()));
        return written;
    }

    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error)
        return std::unexpected(writeFailed(file.parent_path(), error.message(), error.message()));
    auto bytes = sidecarBytes(recipe, editedAt, file);
    if (!bytes)
        return std::unexpected(bytes.error());
    if (auto stored = writeFileAtomically(file, *bytes); !stored)
        return std::unexpected(writeFailed(file, stored.error().text, stored.error().cause));
    return written;
}

} // namespace core
