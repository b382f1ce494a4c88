#pragma once

#include "core/Adjustments.h"
#include "core/Photo.h"

#include <QMetaType>
#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace library {

/// One entry of a photo context menu, as built; the view turns it into a `QMenu` row.
struct LibraryMenuItem {
    enum class Action { open, info, favorite, copy, paste, revert, exportPhotos, reveal, trash, separator };
    Action action = Action::separator;
    QString title;
    bool enabled = true;
};

/// The question asked before photos go to the Trash; the shell shows it as a sheet and, on
/// "Move to Trash", calls `LibraryStore::trashPhotos`.
struct TrashQuestion {
    std::vector<core::Photo> photos;
    QString message;         ///< "Move “IMG_1.JPG” to the Trash?"
    QString informativeText; ///< "You can put it back from the Trash. …"
};

/// The photos a trash run could not move, and the question the shell asks about them.
struct TrashFailure {
    std::vector<core::Photo> photos; ///< the failed files that deleting at once can take
    QString message;                 ///< "“IMG_1.JPG” can't be moved to the Trash."
    QString informativeText;         ///< the first failure's text and the deletion question
};

/// A menu title with a count: `single` below 2, else `prefix`, the count of photos ("3 Photos")
/// and `suffix`.
QString countedTitle(const QString& single, const QString& prefix, std::size_t count, const QString& suffix = {});

/// Whether the recipe differs from the default edit (any row, crop included, or a mask).
bool isEdited(const core::Adjustments& recipe);

/// The clipboard's values with `current`'s crop, straighten and masks.
core::Adjustments mergedPaste(const core::Adjustments& clipboard, const core::Adjustments& current);

} // namespace library

Q_DECLARE_METATYPE(library::TrashFailure)
Q_DECLARE_METATYPE(library::TrashQuestion)
Q_DECLARE_METATYPE(std::vector<core::Photo>)
