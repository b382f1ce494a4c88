#include "app/SafeExit.h"

#include "app/QuitController.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {

constexpr std::array kWatchedSignals{SIGTERM, SIGINT, SIGHUP};

/// The write end of the self-pipe, or -1 before `watchSignals`.
volatile std::sig_atomic_t s_pipeWrite = -1;
/// Set by the first signal or the first save; a signal after it ends the process at once.
volatile std::sig_atomic_t s_exiting = 0;

extern "C" void onTerminationSignal(int signal)
{
    if (s_exiting)
        _exit(128 + signal);
    s_exiting = 1;
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const auto written = ::write(s_pipeWrite, &byte, 1);
    errno = saved;
}

} // namespace

SafeExit::SafeExit(QuitController& quit, QObject* parent)
    : QObject(parent)
    , m_quit(quit)
{
}

SafeExit::~SafeExit() = default;

void SafeExit::watchSignals()
{
    if (m_notifier)
        return;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("Vellomarine: no safe exit on signals");
        return;
    }
    s_pipeWrite = ends[1];
    m_notifier = std::make_unique<QSocketNotifier>(ends[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { readSignal(); });

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kWatchedSignals)
        ::sigaction(signal, &action, nullptr);
}

void SafeExit::readSignal()
{
    unsigned char byte = 0;
    bool received = false;
    while (::read(static_cast<int>(m_notifier->socket()), &byte, 1) == 1)
        received = true;
    if (received)
        saveAndExit();
}

void SafeExit::saveAndExit()
{
    if (m_saving)
        return;
    m_saving = true;
    s_exiting = 1;

    if (!m_quit.requestUnattendedQuit() && !m_quit.isQuitting()) {
        QEventLoop wait;
        QTimer bound;
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, &wait, &QEventLoop::quit);
        connect(&m_quit, &QuitController::answered, &wait, &QEventLoop::quit);
        bound.start(kBound);
        // Returns at once when the event loop is already told to end.
        wait.exec();
    }
    if (m_quit.isQuitting())
        return;
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(kBound).count();
    // The edits are written (or known lost) and only the export is still stopping: the process
    // ends on the save's answer.
    const bool exportStopping = m_quit.isWaitingForExport();
    if (const auto status = m_quit.decideWithoutWaiting()) {
        if (exportStopping)
            std::fprintf(stderr, "Vellomarine: the export did not stop within %lld s; quitting without waiting for it\n",
                         seconds);
        std::fflush(nullptr);
        std::_Exit(*status);
    }
    std::fprintf(stderr, "Vellomarine: the save before quitting did not finish within %lld s; quitting without it\n",
                 seconds);
    std::fflush(nullptr);
    std::_Exit(QuitController::kUnsavedStatus);
}

} // namespace app
