#include "app/MainWindow.h"
#include "platform/MainQueue.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellomarine"));
    QApplication::setOrganizationName(QStringLiteral("Vellomarine"));
    platform::mainQueue().bindToEventLoop();

    app::MainWindow window;
    window.show();
    // Closing the last window quits the application.
    return QApplication::exec();
}
