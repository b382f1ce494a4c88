#pragma once

#include <filesystem>
#include <optional>

namespace app {

/// Where Qt's own settings go in the test sandbox: "qt-config" inside it.
std::filesystem::path sandboxedQtSettingsFolder(const std::filesystem::path& sandboxRoot);

/// Keeps what Qt itself writes for the program inside the test sandbox, when there is one: the
/// settings of the user scope, among them the file dialog's "QtProject.conf" (its last folder and
/// history), would otherwise go to the user's own config folder. Outside the sandbox nothing
/// changes.
///
/// Main thread, before the first settings object is made (the windowed program's start).
void keepQtFilesInSandbox(const std::optional<std::filesystem::path>& sandboxRoot);

} // namespace app
