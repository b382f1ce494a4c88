#include "app/MainWindow.h"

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

} // namespace app
