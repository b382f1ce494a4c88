#pragma once

#include <QObject>

#include <chrono>
#include <memory>

class QSocketNotifier;

namespace app {

class QuitController;

/// Quitting when nobody asked through the window: SIGTERM, SIGINT or SIGHUP, and the desktop
/// session ending. Each runs the same quit as Ctrl+Q (the open edit and every edit and favourites
/// file not yet written are written, a running export is stopped) synchronously, bounded by
/// `kBound`, then ends the event loop. Failures go to stderr, never to a question, and the exit
/// status is then `QuitController::kUnsavedStatus`: a service or session manager must not read a
/// loss as a clean end.
///
/// A second signal, or a signal arriving while the session's save runs, ends the process at once
/// from the signal handler itself (`_exit(128 + signal)`), so a stuck save never holds it.
/// When the bound passes, the process ends without waiting further: a drive that hangs must not
/// keep it alive. Its status is then the save's (0 when only the export was still stopping), or
/// `kUnsavedStatus` when the save had not answered.
///
/// Main thread only. One per process may watch the signals.
class SafeExit final : public QObject {
    Q_OBJECT
public:
    /// Long enough for a slow local or network drive to write a few sidecars (milliseconds
    /// each), short enough that a session manager or a service manager (systemd waits 90 s)
    /// never has to kill the process itself.
    static constexpr std::chrono::milliseconds kBound{5000};

    explicit SafeExit(QuitController& quit, QObject* parent = nullptr);
    ~SafeExit() override;

    /// Installs the handlers for SIGTERM, SIGINT and SIGHUP. The handlers only write the signal
    /// to a pipe that the event loop reads.
    void watchSignals();

    /// Saves and ends the event loop, returning once the save is answered (the loop then ends as
    /// soon as control returns to it). What the session's commit-data request runs.
    void saveAndExit();

    /// A save started here is running.
    bool isSaving() const { return m_saving; }

private:
    void readSignal();

    QuitController& m_quit;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_saving = false;
};

} // namespace app
