#pragma once

#include <QString>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <vector>

namespace library {

/// How photos are shown in the file manager: the freedesktop file-manager interface over D-Bus
/// first (it selects the files), else the first photo's folder opened as a URL. Never through a
/// shell. The defaults talk to the session bus and `QDesktopServices`; tests hand in their own.
struct RevealServices {
    /// Asks the file manager to show these file URLs selected; false when no one answered.
    std::function<bool(const QStringList& fileUris)> showItems;
    /// Opens a folder URL in the desktop's file manager; false when that failed too.
    std::function<bool(const QUrl& folder)> openFolder;

    static RevealServices standard();
};

/// The file URI of an absolute path, every byte but unreserved characters and "/" percent-encoded,
/// so that a name that is not UTF-8 still points at its file.
QString fileUri(const std::filesystem::path& file);

/// Shows `files` selected in the file manager; true when something was shown. Main thread.
bool revealInFileManager(const std::vector<std::filesystem::path>& files, const RevealServices& services);

} // namespace library
