#include "app/SandboxedQtFiles.h"

#include <QSettings>
#include <QString>

namespace app {

std::filesystem::path sandboxedQtSettingsFolder(const std::filesystem::path& sandboxRoot)
{
    return sandboxRoot / "qt-config";
}

void keepQtFilesInSandbox(const std::optional<std::filesystem::path>& sandboxRoot)
{
    if (!sandboxRoot)
        return;
    const QString folder = QString::fromStdString(sandboxedQtSettingsFolder(*sandboxRoot).string());
    // The two formats are one on this system, but each keeps its own path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

} // namespace app
