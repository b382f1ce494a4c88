#include "app/MainWindow.h"

#include "app/DriveAccess.h"
#include "app/ErrorAlert.h"
#include "app/MenuCommands.h"
#include "app/QuitController.h"
#include "app/RenderCommand.h"
#include "app/RootView.h"
#include "app/SidebarSlide.h"
#include "app/TrashAlerts.h"
#include "app/WelcomeStep.h"
#include "app/intro/LaunchIntro.h"
#include "browser/GridTools.h"
#include "browser/SearchTool.h"
#include "controls/FlatButton.h"
#include "controls/KeyboardMenuBar.h"
#include "controls/KeyHome.h"
#include "controls/Points.h"
#include "controls/ToolbarButtons.h"
#include "core/settings/RunMode.h"
#include "library/LibrarySlice.h"
#include "library/LibraryStore.h"
#include "profile/Profile.h"
#include "profile/WelcomeOverlay.h"
#include "profile/page/ProfileOverlay.h"
#include "profile/page/ProfilePage.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>

namespace app {

namespace {
constexpr int kMinimumWidth = 960;
constexpr int kMinimumHeight = 620;
bool s_firstAppearanceDone = false;
} // namespace

QString tooltipWithShortcut(const QString& title, const QKeySequence& shortcut)
{
    if (shortcut.isEmpty())
        return title;
    return QStringLiteral("%1 (%2)").arg(title, shortcut.toString(QKeySequence::NativeText));
}

MainWindow::MainWindow(library::LibraryStore& library, core::SettingsStore& settings, Updates& updates,
                       QuitController& quit, ShellActions actions, QWidget* parent)
    : QMainWindow(parent)
    , m_library(library)
    , m_quit(quit)
{
    setObjectName("main");
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(1280, 800);
    m_root = new RootView(library, settings, this);
    setCentralWidget(m_root);
    // Keys that an overlay or alert gives back, and cannot give to the widget that had them
    // before, go to the grid or the editor.
    controls::setKeyHome(*this, [root = QPointer<RootView>(m_root)] { return root ? root->keyHome() : nullptr; });
    setMenuBar(new controls::KeyboardMenuBar(this));
    const auto sendFeedback = actions.sendFeedback;
    m_commands = new MenuCommands(library, updates, std::move(actions), *menuBar(), this);
    buildToolbar();
    new ErrorAlert(library, *this);
    new TrashAlerts(library, *this);
    // Over the whole window, toolbar included, the profile page and the welcome; each draws
    // nothing until it is shown, and then lies above whatever opened before it.
    new profile::ProfileOverlay(profile::ProfilePage::shared(), profile::Profile::shared(), this);
    auto* welcome = new profile::WelcomeOverlay(profile::Profile::shared(), this);
    if (sendFeedback)
        welcome->setSendFeedback(sendFeedback);
    // While the photo is zoomed the editor's header makes way, the window's own items with it.
    QWidget* toggle = m_toolbar->widgetForAction(m_toolbar->findChild<QAction*>("toggleSidebar"));
    m_root->setEditorHeaderExtras({toggle, m_subtitle});
    connect(m_root, &RootView::titleChanged, this, &MainWindow::showTitle);
    showTitle();
}

MainWindow::~MainWindow()
{
    // The children go after this body, the root view among them; an overlay closing meanwhile
    // must not ask a root view that is half torn down where the keys belong.
    controls::setKeyHome(*this, {});
}

void MainWindow::buildToolbar()
{
    m_toolbar = addToolBar(tr("Toolbar"));
    m_toolbar->setObjectName("toolbar");
    m_toolbar->setMovable(false);
    // Qt's own context menu would offer to hide the toolbar, and with it the subtitle and the
    // commands; only our own items belong there.
    m_toolbar->toggleViewAction()->setVisible(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    // The sidebar symbol, as the window's other toolbar buttons draw theirs; the shortcut lives
    // on the window, so it works whether or not the button is on show.
    const QKeySequence toggleKeys(Qt::CTRL | Qt::ALT | Qt::Key_S);
    const QString toggleTip = tooltipWithShortcut(tr("Show or hide the sidebar"), toggleKeys);
    auto* toggleButton = new controls::ToolbarQuietButton({}, QStringLiteral("sidebar.left"));
    toggleButton->setAccessibleName(tr("Toggle Sidebar"));
    toggleButton->setToolTip(toggleTip);
    toggleButton->setFixedSize(qRound(controls::points(28)), qRound(controls::points(24)));
    auto* toggle = m_toolbar->addWidget(toggleButton);
    toggle->setObjectName("toggleSidebar");
    toggle->setToolTip(toggleTip);
    connect(toggleButton, &QAbstractButton::clicked, this, [this] { m_root->slide().toggle(); });
    auto* toggleShortcut = new QAction(tr("Toggle Sidebar"), this);
    toggleShortcut->setShortcut(toggleKeys);
    addAction(toggleShortcut);
    connect(toggleShortcut, &QAction::triggered, this, [this] { m_root->slide().toggle(); });

    m_subtitle = new QLabel;
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setContentsMargins(qRound(controls::points(12)), 0, 0, 0);
    // The subtitle takes the free width, so a longer text never waits for a relayout.
    m_subtitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(m_subtitle);

    auto* gridTools = m_toolbar->addWidget(new browser::GridTools(m_library));
    gridTools->setObjectName("grid-tools");

    // The buttons carry no shortcut of their own: their tooltips name the menu commands'.
    const auto addCommandButton = [this](QWidget* button, const char* id, const QString& command) {
        auto* item = m_toolbar->addWidget(button);
        item->setObjectName(id);
        const QString tip = tooltipWithShortcut(QString(command).remove(u'…'), m_commands->action(command)->shortcut());
        item->setToolTip(tip);
        button->setToolTip(tip);
        return item;
    };
    const std::vector<QAction*> libraryItems{
        gridTools,
        addCommandButton(new controls::CopyToolbarButton(m_library, m_library.copyCount()), "copy-adjustments",
                         tr("Copy Adjustments")),
        addCommandButton(new controls::PasteToolbarButton(m_library, m_library.pasteCount()), "paste-adjustments",
                         tr("Paste Adjustments")),
        addCommandButton(new controls::ExportToolbarButton(m_library.exportTargets(), [this] { m_commands->requestExport(); }),
                         "export", tr("Export…")),
        m_toolbar->addWidget(new browser::SearchTool(m_library)),
    };
    libraryItems.back()->setObjectName("search");
    // Keeps the search field's frame off the window's edge.
    auto* trailingMargin = new QWidget;
    trailingMargin->setFixedWidth(qRound(controls::points(6)));
    m_toolbar->addWidget(trailingMargin);
    // The grid's tools, copy, paste, export and search belong to the library; the editor brings
    // its own tool row.
    auto showLibraryTools = [this, libraryItems] {
        const bool library = !m_library.rootState().value().isEditing;
        for (QAction* item : libraryItems)
            item->setVisible(library);
    };
    connect(&m_library.rootState(), &library::LibrarySliceSignals::valueChanged, this, showLibraryTools);
    showLibraryTools();

    auto refresh = [this] {
        const auto& state = m_library.commandState().value();
        m_toolbar->findChild<QAction*>("copy-adjustments")->setEnabled(state.canCopy);
        m_toolbar->findChild<QAction*>("paste-adjustments")->setEnabled(state.canPaste);
        m_toolbar->findChild<QAction*>("export")->setEnabled(state.hasSelection);
    };
    connect(&m_library.commandState(), &library::LibrarySliceSignals::valueChanged, this, refresh);
    refresh();
}

void MainWindow::showTitle()
{
    const QString title = m_root->title();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Vellomarine") : title + QStringLiteral(" — Vellomarine"));
    m_subtitle->setText(m_root->subtitle());
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    scriptModeGuard();
    firstAppearance();
}

void MainWindow::firstAppearance()
{
    if (s_firstAppearanceDone)
        return;
    s_firstAppearanceDone = true;
    // The welcome (or at once the drive check) follows the intro; the test sandbox plays no
    // intro and shows no welcome.
    auto afterIntro = [] {
        welcomeOrCheckDrives(profile::Profile::shared(), core::appDefaults(), core::sandboxRoot().has_value(),
                             [] { DriveAccess::shared().checkDrives(); });
    };
    if (core::sandboxRoot()) {
        afterIntro();
        return;
    }
    LaunchIntro::start(*this, afterIntro);
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Coming back to the window is when a user expects to see photos changed elsewhere.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_library.checkShownFiles();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing the main window quits; the quit decides when (after saving) or whether at all.
    if (m_quit.requestQuit()) {
        event->accept();
        return;
    }
    event->ignore();
}

} // namespace app
