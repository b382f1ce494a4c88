#include "app/Shell.h"

#include "app/EditorMenuCommands.h"
#include "app/Feedback.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/QuitController.h"
#include "app/RootView.h"
#include "app/SafeExit.h"
#include "app/SettingsWindow.h"
#include "app/StartupMigrations.h"
#include "app/Updates.h"
#include "app/UsageSignalSender.h"
#include "browser/preview/QuickPreview.h"
#include "canvas/Canvas.h"
#include "canvas/EditorRenderer.h"
#include "controls/AppearanceStyle.h"
#include "controls/FlatButton.h"
#include "controls/FolderChooser.h"
#include "controls/KeyActivation.h"
#include "controls/KeyHome.h"
#include "controls/ModalFocus.h"
#include "controls/ReduceMotion.h"
#include "core/AppInfo.h"
#include "core/settings/SettingsStore.h"
#include "editor/CachedThumbnail.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorScreen.h"
#include "export/Exporter.h"
#include "library/LibraryStore.h"
#include "library/keys/LibraryKeyMonitor.h"
#include "profile/ExportHistory.h"
#include "profile/Profile.h"
#include "profile/page/ProfilePage.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>

#include <algorithm>

namespace app {

namespace {

/// Where Add Folder last chose from, so that the next one starts there.
constexpr const char* kAddFolderMemoryKey = "addFolderLocation";

bool askToQuitAnyway(const QString& text)
{
    QMessageBox alert(QMessageBox::Warning, QObject::tr("Vellomarine"),
                      QObject::tr("Some changes haven't been saved"));
    alert.setTextFormat(Qt::PlainText);
    alert.setInformativeText(text);
    QPushButton* keep = alert.addButton(QObject::tr("Keep Open"), QMessageBox::RejectRole);
    QPushButton* quit = alert.addButton(QObject::tr("Quit Without Saving"), QMessageBox::DestructiveRole);
    alert.setDefaultButton(keep);
    alert.exec();
    return alert.clickedButton() == static_cast<QAbstractButton*>(quit);
}

/// Places the top-level `window` as a dialog over `over`: centred across it, a third of the way
/// down (room below for what opens under its controls), and wholly on the screen `over` shows
/// on, its frame (sized as `over`'s) included.
void placeOver(QWidget& window, const QWidget& over)
{
    window.adjustSize();
    const QRect frame = over.frameGeometry();
    const QMargins decoration(over.geometry().left() - frame.left(), over.geometry().top() - frame.top(),
                              frame.right() - over.geometry().right(), frame.bottom() - over.geometry().bottom());
    QRect placed(QPoint(), window.size().grownBy(decoration));
    placed.moveCenter(frame.center());
    placed.moveTop(frame.top() + (frame.height() - placed.height()) / 3);
    if (const QScreen* screen = over.screen()) {
        const QRect room = screen->availableGeometry();
        placed.moveLeft(std::clamp(placed.left(), room.left(), std::max(room.left(), room.right() + 1 - placed.width())));
        placed.moveTop(std::clamp(placed.top(), room.top(), std::max(room.top(), room.bottom() + 1 - placed.height())));
    }
    window.move(placed.topLeft());
}

/// Widens a message box so that the window manager can show its whole title beside its buttons.
void fitTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    constexpr int kTitleBarButtonsAndPadding = 160;
    const int width = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(box.windowTitle())
                      + kTitleBarButtonsAndPadding;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

controls::AppearanceMode styleMode(library::AppearanceMode mode)
{
    switch (mode) {
    case library::AppearanceMode::light: return controls::AppearanceMode::light;
    case library::AppearanceMode::dark: return controls::AppearanceMode::dark;
    case library::AppearanceMode::system: break;
    }
    return controls::AppearanceMode::system;
}

} // namespace

Shell::Shell(core::SettingsStore& settings, ShellSetup setup, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_info(setup.info)
{
    // Before the library reads its settings and the caches are first used.
    runStartupMigrations(m_settings);
    controls::bindReduceMotionSettings(&m_settings);
    // The library keeps its folders, sort order and appearance in the same store as the rest.
    auto librarySetup = library::LibraryStore::Setup::standard();
    librarySetup.settings = &m_settings;
    m_library = std::make_unique<library::LibraryStore>(std::move(librarySetup));
    // The user's choice, from the first window on (nothing is built in another appearance first)
    // and at every change in Settings.
    controls::applyAppearance(styleMode(m_library->appearance()));
    connect(m_library.get(), &library::LibraryStore::appearanceChanged, this,
            [](library::AppearanceMode mode) { controls::applyAppearance(styleMode(mode)); });
    m_usage = std::make_shared<UsageSignalSender>(UsageSignalConfig::standard(), m_settings);
    m_exporter = std::make_unique<exporting::Exporter>(std::make_shared<profile::SettingsExportLog>(m_settings), m_usage);
    m_mailer = std::make_unique<FeedbackMailer>([this](const QString& text) { m_library->notice().show(text); });
    // Ends the loop without closing the windows first: a close would ask to quit again.
    m_quit = new QuitController(askToQuitAnyway, [](int status) { QCoreApplication::exit(status); }, this);
    m_quit->setLibrary(m_library.get());
    m_quit->setExporter(m_exporter.get());
    m_safeExit = new SafeExit(*m_quit, this);
    // The session manager expects the data saved when the handler returns; nobody is there to
    // answer a question.
    connect(qApp, &QGuiApplication::commitDataRequest, m_safeExit, [this](QSessionManager&) { m_safeExit->saveAndExit(); });

    ShellActions actions = makeActions(setup);
    // The welcome turns to its note only when there is an address to write to.
    profile::Profile::shared().setFeedbackAddress(
        m_info.feedbackEmail ? QString::fromStdString(*m_info.feedbackEmail) : QString());
    m_window = std::make_unique<MainWindow>(*m_library, m_settings, Updates::shared(), *m_quit, std::move(actions));
    m_window->root().setAddFolder([this] { addFolder(); });
    m_window->root().showExports(*m_exporter);
    installQuickPreview();
    // Every overlay of the window (the welcome, the profile page, the quick preview, the export
    // sheet, popovers) takes the keys while it is shown, and the page also during the moment
    // before it appears: "." or Delete there must not reach the photos.
    m_library->setKeysHeldElsewhere([this] {
        return controls::ModalFocus::holdsKeys(m_window.get()) || profile::Profile::shared().welcoming()
            || profile::ProfilePage::shared().holdsKeys() || m_preview->isOpen();
    });
    installEditor();
}

ShellActions Shell::makeActions(const ShellSetup& setup)
{
    ShellActions actions;
    actions.addFolder = [this] { addFolder(); };
    actions.showSettings = [this] { showSettings(); };
    actions.showProfile = [this] { profile::ProfilePage::shared().open(*m_library); };
    actions.showAbout = [this] { showAbout(); };
    actions.quit = [this] { m_quit->requestQuit(); };
    if (m_info.websiteURL)
        actions.openWebsite = [url = *m_info.websiteURL] { QDesktopServices::openUrl(url); };
    if (m_info.feedbackEmail)
        actions.sendFeedback = [this, address = m_info.feedbackEmail] { m_mailer->sendFeedback(address); };
    if (m_info.contactEmail)
        actions.reportProblem = [this, address = m_info.contactEmail] { m_mailer->reportProblem(address); };
    if (const auto folder = crashReportFolder(setup.crashReportStore)) {
        actions.showCrashReports = [url = QUrl::fromLocalFile(QString::fromStdString(folder->string()))] {
            QDesktopServices::openUrl(url);
        };
    }
    return actions;
}

Shell::~Shell()
{
    m_preview.reset();
    m_window.reset();
    delete m_settingsWindow;
    if (controls::boundReduceMotionSettings() == &m_settings)
        controls::bindReduceMotionSettings(nullptr);
}

void Shell::installEditor()
{
    m_canvas = canvas::Canvas::make();
    // The settings store lives as long as the process; the editor and its canvas only borrow it.
    std::shared_ptr<core::SettingsStore> settings(&m_settings, [](core::SettingsStore*) {});
    m_canvas->setSettings(settings); // the canvas remembers its size for the next run
    editor::LibraryEditor::install(*m_library, [canvas = m_canvas, settings] {
        editor::EditorModel::Services services;
        services.renderer = canvas::makeEditorRenderer(canvas);
        services.settings = settings;
        services.cachedThumbnail = editor::sharedCachedThumbnailLookup();
        return services;
    });
    auto& root = m_window->root();
    root.setEditorCanvas(m_canvas);
    root.setEditorActions({
        .exportPhotos = [this] { m_window->commands().requestExport(); },
        .showPhotoInfo = [this] { m_window->commands().getInfo(); },
    });
    m_editorCommands = std::make_unique<EditorMenuCommands>(*m_library, [this]() -> QWidget* {
        auto* screen = m_window->root().editorScreen();
        return screen ? screen->infoAnchor() : nullptr;
    });
    m_window->commands().setEditorCommands(m_editorCommands.get());
    // Escape, Return, the arrows and the editor's letter keys typed in this window reach the
    // library's key handling; those of the settings window, an alert or a chooser stay there.
    // Space and Return on a focused control are its click; the keys that act on photos act only
    // from the window's home for the keys, where the photos show them.
    auto* keys = new library::LibraryKeyMonitor(*m_library, *m_window, this);
    keys->setControlRule(controls::isClickedByKeys);
    keys->setHomeRule([](const QWidget& focus) { return controls::keyHome(*focus.window()) == &focus; });
    qApp->installEventFilter(keys);
}

void Shell::installQuickPreview()
{
    m_preview = std::make_unique<browser::QuickPreview>();
    connect(m_library.get(), &library::LibraryStore::quickPreviewRequested, this,
            [this](const std::vector<core::Photo>& photos, int index, bool followsSelection) {
                if (!m_window->isVisible())
                    return;
                std::function<void(const core::Photo&)> moved;
                if (followsSelection)
                    moved = [this](const core::Photo& photo) { m_library->previewMoved(photo); };
                m_preview->open(photos, index, m_library->edits(), *m_window, std::move(moved),
                                [this](const core::Photo& photo) { m_library->openInEditor(photo); });
            });
}

void Shell::launch()
{
    m_window->show();
    Updates::shared().checkInBackgroundIfAutomatic();
    m_usage->sendUsageSignal("Vellomarine.launched", std::nullopt, {});
}

void Shell::takeHandOver(const OpenedPaths& opened)
{
    if (!opened.folders.empty()) {
        // The preview's photos and the page belong to what was shown before; the export sheet,
        // Settings and any question stay, each with what it was opened for.
        m_preview->close(true);
        if (profile::ProfilePage::shared().holdsKeys())
            profile::ProfilePage::shared().close();
        m_library->openFolders(opened.folders, opened.photos);
    }
    if (m_window->isMinimized())
        m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

SettingsWindow* Shell::settingsWindow() { return m_settingsWindow; }

void Shell::showSettings()
{
    if (!m_settingsWindow) {
        const bool hasAnalyticsID = m_info.telemetryAppID.has_value();
        m_settingsWindow = new SettingsWindow(*m_library, Updates::shared(), m_settings, hasAnalyticsID);
        m_settingsWindow->setAttribute(Qt::WA_DeleteOnClose);
        placeOver(*m_settingsWindow, *m_window);
    }
    m_settingsWindow->show();
    m_settingsWindow->raise();
    // Brought forward, it also takes the keys: typed into the window in front, they must not
    // go on to the one behind it.
    m_settingsWindow->activateWindow();
}

void Shell::showAbout()
{
    const auto& info = m_info;
    const QString version = QString::fromStdString(shownVersion(info.version, info.isBeta));
    auto* about = new QMessageBox(QMessageBox::NoIcon, tr("About Vellomarine"),
                                  tr("Vellomarine %1 (%2)").arg(version, QString::fromStdString(info.build)),
                                  QMessageBox::Ok, m_window.get());
    about->setObjectName("about");
    about->setTextFormat(Qt::PlainText);
    about->setWindowModality(Qt::WindowModal);
    about->setAttribute(Qt::WA_DeleteOnClose);
    fitTitle(*about);
    about->open();
}

void Shell::addFolder()
{
    // Window-modal without a nested event loop: main-queue work (folder loads, saves) goes on.
    controls::FolderRequest request{
        .objectName = QStringLiteral("addFolder"),
        .title = tr("Choose a folder of photos. Vellomarine never modifies your originals."),
        .acceptLabel = tr("Add"),
        .several = true,
        .preferred = {},
        .memoryKey = kAddFolderMemoryKey,
    };
    controls::chooseFolders(m_window.get(), m_settings, request, [this](const QStringList& folders) {
        for (const QString& folder : folders)
            m_library->addFolder(folder.toStdString());
    });
}

} // namespace app
