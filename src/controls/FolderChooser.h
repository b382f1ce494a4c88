#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class QFileDialog;
class QWidget;

namespace core {
class SettingsStore;
}

namespace controls {

/// What one folder chooser of the application asks for.
struct FolderRequest {
    /// Names the dialog, so that tests find it.
    QString objectName;
    /// The window title: the only text a desktop chooser is sure to show besides its buttons.
    QString title;
    /// The confirm button's text.
    QString acceptLabel;
    /// Several folders may be chosen at once.
    bool several = false;
    /// Tried before the remembered folder; when it is missing, its parent is tried (a folder
    /// that is created on first use still starts the chooser beside where it will be).
    QString preferred;
    /// The settings key under which the folder last chosen from is remembered.
    std::string memoryKey;
};

/// The folder a chooser starts in: the first of `preferred`, the parent of a missing
/// `preferred`, `remembered`, `pictures` and `home` that is an existing folder; `home` when none
/// is (it is never checked). Empty candidates are skipped.
QString chooserStartFolder(const QString& preferred, const QString& remembered, const QString& pictures,
                           const QString& home);

/// True when the desktop's own chooser (the freedesktop portal or the desktop's dialog, through
/// Qt's platform theme) is used; false where no desktop can show one (the offscreen and minimal
/// platforms), which gives Qt's own dialog.
bool usesDesktopChooser();

/// Opens a window-modal folder chooser over `parent` (`open()`: the main loop keeps running)
/// in the start folder of `chooserStartFolder`. When the user confirms, remembers the parent
/// of the first chosen folder under `request.memoryKey` and calls `chosen` with every chosen
/// folder, in the dialog's order; cancelling calls nothing. The dialog deletes itself when it
/// closes; it is returned for callers that want to look at it. Main thread; `settings` must
/// outlive the dialog.
QFileDialog* chooseFolders(QWidget* parent, core::SettingsStore& settings, const FolderRequest& request,
                           std::function<void(const QStringList& folders)> chosen);

} // namespace controls
