/*
 * Holds back Qt's log messages while the application object is constructed, then either replays
 * them or turns a fatal one into a single line and an exit. The temporary handler fills a shared
 * list; the fatal path searches that list for the cause, while the normal path puts the previous
 * handler back before replaying in order.
 */
#include "app/WindowSystemStart.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace app {

namespace {

struct HeldMessage {
    QtMsgType type;
    const char* category; // Qt's categories are named by string literals
    QString text;
};

// Only touched on the main thread while the application object is being made.
std::vector<HeldMessage> g_held;
QtMessageHandler g_previous = nullptr;

std::string noWindowLine(const QString& fatal)
{
    // The fatal text's first line serves only when no warning or critical message was held.
    QString cause = fatal.section(QLatin1Char('\n'), 0, 0).trimmed();
    for (const HeldMessage& held : g_held) {
        if (held.type == QtWarningMsg || held.type == QtCriticalMsg) {
            cause = held.text.trimmed(); // the first one names what went wrong ("could not connect to display")
            break;
        }
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        cause += QStringLiteral(" (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    return "error: Vellomarine can't open its window: " + cause.toStdString()
        + ". Start it from a desktop session; vellomarine --render renders without a window.";
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        g_held.push_back({type, context.category, text});
        return;
    }
    std::fprintf(stderr, "%s\n", noWindowLine(text).c_str());
    // _Exit runs no destructors or exit handlers and need not flush streams, so they are flushed
    // here first.
    std::fflush(nullptr);
    std::_Exit(1);
}

} // namespace

std::unique_ptr<QApplication> openWindowSystem(int& argc, char** argv)
{
    g_held.clear();
    g_previous = qInstallMessageHandler(holdMessage);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(g_previous);
    for (const HeldMessage& held : g_held) {
        // File, line and function are null because only the category was kept.
        const QMessageLogContext context(nullptr, 0, nullptr, held.category);
        if (g_previous)
            g_previous(held.type, context, held.text);
        else
            qt_message_output(held.type, context, held.text);
    }
    g_held.clear();
    return application;
}

} // namespace app
