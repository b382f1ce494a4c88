#include "app/QuitController.h"

#include "export/Exporter.h"
#include "library/LibraryStore.h"

#include <QStringList>

#include <cstdio>
#include <utility>

namespace app {

QuitController::QuitController(AskToQuitAnyway ask, Terminate terminate, QObject* parent)
    : QObject(parent)
    , m_ask(std::move(ask))
    , m_terminate(std::move(terminate))
{
}

void QuitController::setLibrary(library::LibraryStore* library) { m_library = library; }

void QuitController::setExporter(exporting::Exporter* exporter) { m_exporter = exporter; }

bool QuitController::requestQuit()
{
    if (m_quitting)
        return true;
    if (m_pending)
        return false;
    if (!m_library) {
        decide(0);
        if (m_terminate)
            m_terminate(0);
        return true;
    }
    m_pending = true;
    m_waitingForExport = m_exporter && m_exporter->running();
    if (m_waitingForExport) {
        // The run finishes as a cancelled run (progress and result included), at its own pace;
        // photos already written stay.
        m_exporter->addStopCompletion([self = QPointer<QuitController>(this)] {
            if (self)
                self->exportStopped();
        });
        m_exporter->cancel();
    }
    saveBeforeQuit();
    return false;
}

bool QuitController::requestUnattendedQuit()
{
    m_unattended = true;
    return requestQuit();
}

void QuitController::saveBeforeQuit()
{
    m_saving = true;
    m_saved.reset();
    if (!m_library) {
        saved(std::nullopt);
        return;
    }
    m_library->saveBeforeQuit([self = QPointer<QuitController>(this)](std::optional<library::UnsavedReport> unsaved) {
        if (self)
            self->saved(std::move(unsaved));
    });
}

void QuitController::saved(std::optional<library::UnsavedReport> unsaved)
{
    m_saving = false;
    if (std::exchange(m_saveAgain, false)) {
        saveBeforeQuit();
        return;
    }
    m_saved = std::move(unsaved);
    if (!m_waitingForExport)
        confirmQuit(*m_saved);
}

void QuitController::exportStopped()
{
    m_waitingForExport = false;
    // What changed while the run stopped (an edit still in the editor included) is written by
    // one more save, after the one running if any: quick, as it writes only that or retries
    // what failed.
    if (m_saving)
        m_saveAgain = true;
    else
        saveBeforeQuit();
}

QString QuitController::alertText(const library::UnsavedReport& unsaved)
{
    using Kind = core::SidecarError::Kind;
    const auto has = [&](Kind kind) { return unsaved.causes.contains(kind); };
    // What the user can do something about, while the program stays open.
    QStringList helps;
    if (has(Kind::folderUnavailable))
        helps << QStringLiteral("reconnect the drive");
    if (has(Kind::writeFailed))
        helps << QStringLiteral("free disk space or allow writing to the folder");
    if (has(Kind::unreadable))
        helps << QStringLiteral("make the files readable");
    if (has(Kind::notARecipe))
        helps << QStringLiteral("move the damaged file away");
    QString text = QString::fromStdString(unsaved.lines);
    if (!helps.isEmpty()) {
        text += QStringLiteral("\n\nKeep Vellomarine open to %1, then try quitting again.")
                    .arg(helps.join(QStringLiteral(" or ")));
    }
    // Nothing here helps: the newer program's edit stays as it is, whichever is chosen.
    if (has(Kind::newerVersion)) {
        text += QStringLiteral("\n\nEdits made with a newer Vellomarine are never overwritten: they stay as they "
                               "are, and the changes made here to those photos can't be saved.");
    }
    return text;
}

namespace {

void reportUnsaved(const library::UnsavedReport& unsaved)
{
    std::fprintf(stderr, "Vellomarine: quitting with changes not saved:\n%s\n", unsaved.lines.c_str());
    std::fflush(stderr);
}

} // namespace

void QuitController::confirmQuit(const std::optional<library::UnsavedReport>& unsaved)
{
    const bool givenUp = unsaved && !m_unattended && m_ask && m_ask(alertText(*unsaved));
    // A signal or the session's end may have come while the question was open: then nobody may
    // be there to answer it, and the quit goes ahead anyway.
    const bool quitting = !unsaved || givenUp || m_unattended;
    m_pending = false;
    if (!quitting) {
        Q_EMIT answered(false);
        return;
    }
    // Only the user's choice makes lost changes a clean end.
    if (unsaved && !givenUp)
        reportUnsaved(*unsaved);
    decide(unsaved && !givenUp ? kUnsavedStatus : 0);
    Q_EMIT answered(true);
    if (m_terminate)
        m_terminate(m_status);
}

std::optional<int> QuitController::decideWithoutWaiting()
{
    if (m_quitting)
        return m_status;
    if (!m_pending || !m_saved)
        return std::nullopt;
    if (*m_saved)
        reportUnsaved(**m_saved);
    m_pending = false;
    decide(*m_saved ? kUnsavedStatus : 0);
    return m_status;
}

void QuitController::decide(int status)
{
    m_quitting = true;
    m_status = status;
}

} // namespace app
