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

/// The application's answer to a quit request: a running export is cancelled and awaited, then
/// the open edit and every edit and favourites file not yet written are written; when something
/// cannot be written the user chooses between keeping the program open and quitting anyway.
///
/// One request at a time: while one is pending (waiting for the export, the flush or the user) a
/// further request — a second Ctrl+Q, or a window closing — is ignored, so nothing is saved twice
/// and no second alert appears. Once answered "keep open", a new request starts afresh; once the
/// quit is decided, every later request (the windows closing as the loop ends) says "quit now"
/// without saving again.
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
    /// Ends the process's event loop.
    using Terminate = std::function<void()>;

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

    /// The alert's informative text for `unsaved`: the failure lines, then what helps for the
    /// causes among them.
    static QString alertText(const library::UnsavedReport& unsaved);

Q_SIGNALS:
    /// The pending request was answered; `quitting` tells which way. The safe exit on
    /// termination signals and logout waits for it.
    void answered(bool quitting);

private:
    void saveBeforeQuit();
    void confirmQuit(const std::optional<library::UnsavedReport>& unsaved);

    AskToQuitAnyway m_ask;
    Terminate m_terminate;
    QPointer<library::LibraryStore> m_library;
    QPointer<exporting::Exporter> m_exporter;
    bool m_pending = false;
    bool m_quitting = false;
    bool m_unattended = false;
};

} // namespace app
