#include "controls/FolderChooser.h"

#include "core/settings/SettingsStore.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

namespace controls {

namespace {

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

/// The folder that holds `path`: the folder a chooser showed when `path` was picked in it.
QString containingFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    if (clean == QStringLiteral("/"))
        return clean;
    return QFileInfo(clean).absolutePath();
}

/// Qt's dialog picks one folder at a time; its file views take several when told so (they share
/// one selection model, which the dialog reads on accept). Its sidebar of places stays single.
void allowSeveral(QFileDialog& dialog)
{
    for (const char* name : {"listView", "treeView"}) {
        if (auto* view = dialog.findChild<QAbstractItemView*>(QLatin1String(name)))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
}

} // namespace

QString chooserStartFolder(const QString& preferred, const QString& remembered, const QString& pictures,
                           const QString& home)
{
    if (isFolder(preferred))
        return QDir::cleanPath(preferred);
    const QString preferredParent = preferred.isEmpty() ? QString() : containingFolder(preferred);
    for (const QString& candidate : {preferredParent, remembered, pictures}) {
        if (isFolder(candidate))
            return QDir::cleanPath(candidate);
    }
    return home;
}

bool usesDesktopChooser()
{
    // These platforms draw into memory or nowhere: no desktop is there to answer a portal call.
    const QString platform = QGuiApplication::platformName();
    return platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

QFileDialog* chooseFolders(QWidget* parent, core::SettingsStore& settings, const FolderRequest& request,
                           std::function<void(const QStringList& folders)> chosen)
{
    const QString remembered = QString::fromStdString(settings.string(request.memoryKey).value_or(std::string()));
    const QString start = chooserStartFolder(request.preferred, remembered,
                                             QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                             QDir::homePath());
    auto* dialog = new QFileDialog(parent, request.title, start);
    dialog->setObjectName(request.objectName);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Without the native flag cleared, Qt hands the dialog to the platform theme's chooser (the
    // portal's or the desktop's) when it has one and uses its own otherwise.
    dialog->setOption(QFileDialog::DontUseNativeDialog, !usesDesktopChooser());
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
    if (request.several)
        allowSeveral(*dialog);
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [&settings, key = request.memoryKey, chosen = std::move(chosen)](const QStringList& folders) {
                         if (folders.isEmpty())
                             return;
                         settings.setString(key, containingFolder(folders.front()).toStdString());
                         chosen(folders);
                     });
    dialog->open();
    return dialog;
}

} // namespace controls
