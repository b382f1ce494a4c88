#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace platform {

// The freedesktop Trash (the Trash specification of freedesktop.org, 1.0): a file goes into
// the user's home Trash when it lies on the home Trash's file system, else into the Trash of
// its own volume ($topdir/.Trash/$uid when an administrator made a sticky $topdir/.Trash, else
// $topdir/.Trash-$uid), each with its ".trashinfo" record so that a file manager can put it
// back. Nothing is ever filed anywhere else.

/// Moves `file` into the Trash. `homeTrash` is the user's home Trash folder
/// ($XDG_DATA_HOME/Trash); it and its parents are made when missing. Answers where the file
/// went, or why it could not go, as the user reads it: the cause that stopped the last place
/// tried ("Read-only file system" for a file on a read-only drive, whose home Trash is on
/// another device and whose own Trash cannot be made), never the refusal of a place the file
/// could not reach anyway. The file is moved by one rename or not at all; a name taken in the
/// Trash gets a number. Any thread.
std::expected<std::filesystem::path, std::string> moveToTrash(const std::filesystem::path& file,
                                                             const std::filesystem::path& homeTrash);

/// Whether removing `file` at once can succeed: it exists, and its folder lets this user remove
/// entries (writable and searchable, on a file system mounted for writing, and, in a sticky
/// folder such as /tmp, owned by the user or holding the user's file). Answers from the rights
/// themselves, never from an earlier error's text; false when they cannot be read. Any thread.
bool canRemoveAtOnce(const std::filesystem::path& file);

/// The user's home Trash folder: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
std::filesystem::path homeTrashFolder();

} // namespace platform
