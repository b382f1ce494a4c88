#include "ShellWindow.h"

#include "ShellHarness.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "browser/GridScreen.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"

#include <QStackedWidget>

#include <cstdlib>
#include <stdexcept>

namespace app_testing {

namespace fs = std::filesystem;

ShellWindow::ShellWindow(const std::vector<std::string>& samples)
{
    m_photos = m_temp / "Photos";
    fs::create_directories(m_photos);
    for (const std::string& name : samples)
        fs::copy_file(fs::path(VELLOMARINE_TESTDATA) / "jpeg" / name, m_photos / name);
    if (const char* previous = std::getenv("XDG_DATA_HOME"))
        m_previousDataHome = previous;
    const fs::path dataHome = m_temp / "data";
    fs::create_directories(dataHome);
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);

    m_settings = core::SettingsStore::makeInMemory("shell-window");
    m_shell = std::make_unique<app::Shell>(*m_settings);
    StoreHarness::addAndLoad(m_shell->library(), m_photos);
    m_shell->window().resize(1280, 800);
    m_shell->window().show();
    platform::mainQueue().drain();
}

ShellWindow::ShellWindow(const std::vector<MadePhoto>& photos)
{
    m_photos = m_temp / "Photos";
    fs::create_directories(m_photos);
    for (const MadePhoto& photo : photos) {
        if (!photo.image.save(QString::fromStdString((m_photos / photo.name).string()), nullptr, 92))
            throw std::runtime_error("ShellWindow: could not write " + photo.name);
    }
    if (const char* previous = std::getenv("XDG_DATA_HOME"))
        m_previousDataHome = previous;
    const fs::path dataHome = m_temp / "data";
    fs::create_directories(dataHome);
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);

    m_settings = core::SettingsStore::makeInMemory("shell-window");
    m_shell = std::make_unique<app::Shell>(*m_settings);
    StoreHarness::addAndLoad(m_shell->library(), m_photos);
    m_shell->window().resize(1280, 800);
    m_shell->window().show();
    platform::mainQueue().drain();
}

ShellWindow::~ShellWindow()
{
    m_shell->library().removeFolder(m_photos);
    platform::mainQueue().drain();
    m_shell.reset();
    if (m_previousDataHome)
        setenv("XDG_DATA_HOME", m_previousDataHome->c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

app::RootView& ShellWindow::root() { return m_shell->window().root(); }

QWidget* ShellWindow::shownPlace() { return root().findChild<QStackedWidget*>()->currentWidget(); }

bool ShellWindow::showsGrid() { return shownPlace() == &root().grid(); }

void ShellWindow::openInEditor(int index)
{
    m_shell->library().openInEditor(m_shell->library().visible().at(static_cast<size_t>(index)));
    drainUntil([&] { return !showsGrid(); });
}

bool ShellWindow::waitForGrid()
{
    return drainUntil([&] { return showsGrid(); });
}

fs::path ShellWindow::trashFiles() const { return m_temp / "data" / "Trash" / "files"; }

} // namespace app_testing
