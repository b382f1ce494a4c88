#include "app/MainWindow.h"

#include "app/RenderCommand.h"

namespace app {

namespace {
constexpr int kMinimumWidth = 960;
constexpr int kMinimumHeight = 620;
} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName("main");
    setWindowTitle(QStringLiteral("Vellomarine"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(1280, 800);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true; // the first appearance, once per process
    scriptModeGuard();
}

} // namespace app
