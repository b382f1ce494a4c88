#include "app/FolderArguments.h"
#include "app/ParallelWarmUp.h"
#include "app/RenderCommand.h"
#include "app/SafeExit.h"
#include "app/SandboxPendingEdit.h"
#include "app/SandboxedQtFiles.h"
#include "app/Shell.h"
#include "app/ShortRunMemory.h"
#include "app/SingleInstance.h"
#include "app/WindowSystemStart.h"
#include "core/settings/RunMode.h"
#include "platform/BackgroundWork.h"
#include "platform/DesktopColorScheme.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

/// The render mode runs before any window exists and needs no display. It draws no border and
/// no date stamp, so it needs no GUI application either: a core application starts in a
/// fraction of the time (no platform plugin, no font database).
[[noreturn]] void runHeadlessRender(int argc, char* argv[], const app::RenderArguments& arguments)
{
    app::keepFreedMemoryForReuse();
    app::backHeapWithHugePages();
    std::thread warmUp = app::warmUpParallelWork();
    app::silenceLogsUnlessAsked();
    QCoreApplication application(argc, argv);
    const int status = app::runRenderCommand(arguments);
    warmUp.join();
    // By now the output is written, synced, closed and renamed into place (or nothing was
    // written) and the line is printed. Tearing down the thread pools, the caches, a heap of a
    // few hundred megabytes and some seventy libraries' statics would only delay the exit.
    std::fflush(nullptr);
    std::_Exit(status);
}

/// What a quit leaves running off the main thread is a decode or a render, done well within
/// this on a loaded machine. Past it the edits are long saved, so the process ends without
/// teardown rather than wait longer.
constexpr std::chrono::milliseconds kBackgroundWorkBound{5000};

/// The windowed program, from the application's set-up to the end of its event loop; the
/// shell and everything it owns are gone when it returns. `instance` is this copy's claim as
/// the running one; `opened` is what its own arguments name.
int runWindowed(QApplication& application, app::SingleInstance& instance, const app::OpenedPaths& opened)
{
    QApplication::setApplicationName(QStringLiteral("Vellomarine"));
    QApplication::setOrganizationName(QStringLiteral("Vellomarine"));
    // The desktop matches windows to the installed entry by its name; the icon comes from the
    // icon theme where the program is installed, and from the program itself where it is not.
    const QString identifier = QString::fromLatin1(core::kBundleIdentifier.data(),
                                                   qsizetype(core::kBundleIdentifier.size()));
    QApplication::setDesktopFileName(identifier);
    QApplication::setWindowIcon(QIcon::fromTheme(identifier, QIcon(QStringLiteral(":/app/icon.svg"))));
    platform::mainQueue().bindToEventLoop();
    instance.listen();

    // Settings writes are coalesced; whatever is pending goes to disk before the process ends.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [] { core::appDefaults().flush(); });

    // "System" appearance follows the desktop's colour scheme; read before the first window.
    platform::DesktopColorScheme::shared().setSource(platform::makePortalColorSchemeSource());

    // Quitting goes through the shell's quit controller, which saves first.
    application.setQuitOnLastWindowClosed(false);
    app::Shell shell(core::appDefaults());
    shell.safeExit().watchSignals();
    shell.launch();
    QObject::connect(&instance, &app::SingleInstance::pathsReceived, &shell, &app::Shell::takeHandOver);
    if (!opened.folders.empty())
        shell.takeHandOver(opened);
    app::startSandboxPendingEdit(shell.library());
    const int status = QApplication::exec();
    instance.stopListening(); // its socket notifier must not outlive the event loop's dispatcher
    return status;
}

} // namespace

int main(int argc, char* argv[])
{
    const auto render = app::parseRenderArguments(argc, argv);
    if (render)
        runHeadlessRender(argc, argv, *render);
    if (render.error() == app::NoRender::incomplete)
        return app::printRenderUsage();

    // A second copy over the same folders would overwrite the first one's edits and favourites:
    // a later start hands its folders to the running copy and ends. It does so before it makes
    // any window, so it needs no display of its own.
    // A path that is not opened is named at once, by this copy, whichever copy takes the rest.
    const app::FolderArguments arguments = app::readFolderArguments(argc, argv);
    for (const std::string& refusal : arguments.refusals)
        std::fprintf(stderr, "%s\n", refusal.c_str());
    app::SingleInstance instance(
        app::SingleInstance::socketPath(app::SingleInstance::privateRuntimeFolder(), core::sandboxRoot()));
    if (instance.claim(arguments.opened) == app::SingleInstance::Role::handedOver)
        return arguments.refusals.empty() ? 0 : 1;

    app::keepQtFilesInSandbox(core::sandboxRoot());
    const auto application = app::openWindowSystem(argc, argv);
    const int status = runWindowed(*application, instance, arguments.opened);
    // Workers still decoding or rendering would otherwise run on while static objects, the
    // application and Qt's thread pool are torn down under them.
    return platform::endAfterBackgroundWork(status, kBackgroundWorkBound);
}
