#pragma once

#include "library/UnsavedReport.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

namespace exporting {
class Exporter;
}
namespace library {
class LibraryStore;
}

namespace app {

/// The application's answer to a quit request: the open edit and every edit and favourites file
/// not yet written are written at once, while a running export is cancelled and awaited; when
/// something cannot be written the user chooses between keeping the program open and quitting
/// anyway. The writing never waits for the export: a photo being encoded may take seconds to
/// stop, and a quit bounded in time (a termination signal) must not lose the edits to it. Once
/// the export has stopped, what changed meanwhile is written too before the answer.
///
/// One request at a time: while one is pending (waiting for the export, the flush or the user) a
/// further request — a second Ctrl+Q, or a window closing — is ignored, so nothing is saved twice
/// and no second alert appears. Once answered "keep open", a new request starts afresh; once the
/// quit is decided, every later request (the windows closing as the loop ends) says "quit now"
/// without saving again.
///
/// The exit status says whether changes were lost that nobody chose to give up: 0 when
/// everything was written or the user chose "Quit Without Saving", `kUnsavedStatus` when an
/// unattended quit (a signal, the session's end) went ahead without them.
///
/// `Terminate` must end the event loop without closing windows first (`QCoreApplication::exit`):
/// a close event would come back here as a new request and, before the quit was decided, abandon
/// it.
///
/// Main thread only. Holds the library and exporter weakly: before they are set (the main
/// window's content not shown yet) or once they are gone, a request quits at once.
class QuitController final : public QObject {
    Q_OBJECT
public:
    /// Asked with the alert's informative text (`alertText`); true quits without saving, false
    /// keeps the program open.
    using AskToQuitAnyway = std::function<bool(const QString& text)>;
    /// Ends the process's event loop with the exit status `status`.
    using Terminate = std::function<void(int status)>;

    /// The exit status of a quit that went ahead with changes not written.
    static constexpr int kUnsavedStatus = 1;

    QuitController(AskToQuitAnyway ask, Terminate terminate, QObject* parent = nullptr);

    void setLibrary(library::LibraryStore* library);
    void setExporter(exporting::Exporter* exporter);

    bool isPending() const { return m_pending; }

    /// Starts a quit; true when the program may quit now (nothing to wait for, or the quit is
    /// already decided), in which case `Terminate` has been called. A request while one is pending
    /// returns false and changes nothing.
    bool requestQuit();

    /// As `requestQuit`, for a quit nobody is there to confirm (a termination signal, the end of
    /// the desktop session): failures are written to stderr and the quit goes ahead without the
    /// question. Joins a request already pending, which then asks no question either (unless it
    /// is already asking).
    bool requestUnattendedQuit();

    /// The quit is decided: the event loop is ending.
    bool isQuitting() const { return m_quitting; }
    /// The exit status of the decided quit; 0 before.
    int exitStatus() const { return m_status; }
    /// The pending request waits for the export run to stop.
    bool isWaitingForExport() const { return m_waitingForExport; }

    /// For an unattended quit that can wait no longer (its time bound has passed): when the save
    /// has answered — the export is still stopping, or a question asked before is still open —
    /// decides the quit by that answer, writes what was not saved to stderr and returns the exit
    /// status, without ending the loop: the caller ends the process at once. Nothing while a
    /// save still runs.
    std::optional<int> decideWithoutWaiting();

    /// The alert's informative text for `unsaved`: the failure lines, then what helps for the
    /// causes among them.
    static QString alertText(const library::UnsavedReport& unsaved);

Q_SIGNALS:
    /// The pending request was answered; `quitting` tells which way. The safe exit on
    /// termination signals and logout waits for it.
    void answered(bool quitting);

private:
    void saveBeforeQuit();
    void saved(std::optional<library::UnsavedReport> unsaved);
    void exportStopped();
    void confirmQuit(const std::optional<library::UnsavedReport>& unsaved);
    void decide(int status);

    AskToQuitAnyway m_ask;
    Terminate m_terminate;
    QPointer<library::LibraryStore> m_library;
    QPointer<exporting::Exporter> m_exporter;
    bool m_pending = false;
    bool m_quitting = false;
    bool m_unattended = false;
    bool m_waitingForExport = false;
    bool m_saving = false;
    /// The export stopped while a save ran: another follows it before the answer.
    bool m_saveAgain = false;
    /// The pending request's last save answer (itself empty when everything was written); empty
    /// while no save of the request has answered, or one runs again.
    std::optional<std::optional<library::UnsavedReport>> m_saved;
    int m_status = 0;
};

} // namespace app
