#include "app/SandboxedQtFiles.h"
#include "support/TempFolder.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

QString userSettingsFolder()
{
    return QFileInfo(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName()).absolutePath();
}

/// Puts back where Qt's settings go for the tests that follow.
class QtSettingsFolderKept {
public:
    QtSettingsFolderKept() : m_folder(userSettingsFolder()) {}
    ~QtSettingsFolderKept()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder);
    }

private:
    QString m_folder;
};

} // namespace

// A sandbox run opens and closes a file dialog: what the dialog remembers goes into the sandbox.
TEST(SandboxedQtFiles, TheFileDialogsMemoryStaysInTheSandbox)
{
    const QtSettingsFolderKept kept;
    const testing_support::TempFolder sandbox;
    const QString before = userSettingsFolder();
    app::keepQtFilesInSandbox(std::nullopt);
    EXPECT_EQ(userSettingsFolder(), before) << "outside the sandbox nothing changes";

    app::keepQtFilesInSandbox(sandbox.path());
    {
        QFileDialog dialog(nullptr, QStringLiteral("Add Folder"), QString::fromStdString(sandbox.path().string()));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.show();
        dialog.reject();
    }
    const fs::path written = app::sandboxedQtSettingsFolder(sandbox.path()) / "QtProject.conf";
    EXPECT_TRUE(fs::exists(written)) << written;
}
