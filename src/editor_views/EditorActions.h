#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>

namespace editor_views {

/// What the editor's header runs that belongs to the application's commands; an empty action
/// does nothing.
struct EditorActions {
    std::function<void()> exportPhotos; ///< the Export command (saves the open edit first)
    std::function<void()> showPhotoInfo; ///< the photo information popover of the open photo
};

/// "Title (Ctrl+Shift+C)": a tooltip naming its keyboard route in the system's own notation.
QString withShortcut(const QString& title, const QKeySequence& shortcut);

} // namespace editor_views
