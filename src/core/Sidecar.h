#pragma once

#include "core/Adjustments.h"
#include "core/Date.h"

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace core {

/// Why a sidecar operation failed. `message` is shown to the user; `detail` goes to the log.
struct SidecarError {
    enum class Kind {
        folderUnavailable, ///< the photo folder is missing or not a folder (a disconnected drive)
        unreadable,        ///< an existing file could not be read or listed
        notARecipe,        ///< an existing file is damaged: not what it should hold
        newerVersion,      ///< an existing edit file was written by a newer version
        writeFailed,       ///< a file or folder could not be written or deleted
    };
    Kind kind;
    std::string message;
    std::string detail;
};

/// What a successful `Sidecar::write` did besides storing the edit.
struct SidecarWritten {
    /// Where the bytes of a damaged file that stood in the edit's place were kept, when there was
    /// one: the user is told once, with this name.
    std::optional<std::filesystem::path> damagedBackup;
};

/// The JSON files that hold the photos' edits: one per edited photo, named after the photo with
/// ".json" appended, in the hidden folder ".quorvane" inside the photo's folder (in the test
/// sandbox, in a per-folder storage folder under the sandbox root instead). The photos themselves
/// are never written.
///
/// Writing protects edits made by newer versions (such files are never overwritten or deleted)
/// and keeps a one-time backup ("NAME.json.v11-backup") of a file written for an older process
/// version. A damaged file (not JSON, or not a recipe) would otherwise lock its photo out of
/// every later save: its bytes are kept under a name of their own ("NAME.json.damaged-backup",
/// then "NAME.json.damaged-2-backup", …; never replaced, never deleted) and the new edit
/// written. Every file is written atomically.
///
/// Thread safety: no state beyond the sandbox root; calls are plain file-system work. The
/// library runs all writes on one serial queue so that two writes of one file never overlap.
class Sidecar {
public:
    /// The name of the hidden folder inside a photo folder.
    static constexpr const char* kFolderName = ".quorvane";
    /// The largest edit file that is read; a larger one is damaged, refused before any parsing.
    /// Brush points make the biggest recipes: each costs about 50 bytes written, so a heavy
    /// session (20 brush masks of 30 strokes of 400 points) writes about 12 MB. The bound leaves
    /// more than twice that, while a hostile file of hundreds of megabytes stalls no folder and
    /// allocates nothing.
    static constexpr std::size_t kMaxEditFileBytes = 32u << 20;

    /// Sidecars of this process: in the sandbox when the process runs in one.
    Sidecar();
    /// Sidecars for a chosen sandbox root, or beside the photos when there is none.
    explicit Sidecar(std::optional<std::filesystem::path> sandboxRoot);

    struct FolderEdits {
        std::map<std::filesystem::path, Adjustments> edits;
        std::map<std::filesystem::path, Date> editDates;
        std::map<std::filesystem::path, std::string> errors; ///< the failure's text per photo
    };

    /// The sidecar folder of `photoFolder`. Touches no file.
    std::filesystem::path directory(const std::filesystem::path& photoFolder) const;
    /// The sidecar file of the photo at `photo`.
    std::filesystem::path fileFor(const std::filesystem::path& photo) const;

    /// The refusal of a write into `photoFolder` while it is unavailable; `why` goes to the log.
    static SidecarError unavailableError(const std::filesystem::path& photoFolder, const std::string& why);
    /// Succeeds when `photoFolder` exists and is a folder.
    static std::expected<void, SidecarError> requireFolder(const std::filesystem::path& photoFolder);

    /// Every edit of a folder, keyed by photo path (the bytes of the names as they are, UTF-8 or
    /// not). Default edits, names that are not a photo's sidecar, and entries that are no
    /// regular files (folders, FIFOs, links to nothing; never opened) are skipped; a damaged or
    /// unreadable file lands in `errors` without stopping the rest. Fails only when the sidecar
    /// folder cannot be listed: `folderUnavailable` when the photo folder is missing or the
    /// listing breaks off half-way (a drive pulled out), `unreadable` otherwise.
    std::expected<FolderEdits, SidecarError> readFolder(const std::filesystem::path& photoFolder) const;

    /// One photo's stored edit and its date, as `readFolder` would give them.
    struct StoredEdit {
        Adjustments recipe;
        std::optional<Date> editedAt;
    };
    /// The edit stored for the photo at `photo`; nothing when it has no file, or a file holding
    /// a default edit. Fails when the file exists but cannot be read or decoded.
    std::expected<std::optional<StoredEdit>, SidecarError> readEdit(const std::filesystem::path& photo) const;

    /// Stores the edit of the photo at `photo`, or deletes its file when `recipe` is a default
    /// edit. On failure the existing file is left as it was; something at the sidecar's path
    /// that is no regular file (a FIFO) is never opened and fails the write as `unreadable`.
    std::expected<SidecarWritten, SidecarError> write(const Adjustments& recipe, const std::filesystem::path& photo,
                                                      Date editedAt) const;

    /// The name the bytes of a damaged sidecar file are kept under, the `index`-th that was
    /// tried (1 first).
    static std::filesystem::path damagedBackupFile(const std::filesystem::path& sidecarFile, int index);

private:
    std::optional<std::filesystem::path> m_sandboxRoot;
};

} // namespace core
