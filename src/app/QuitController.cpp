#include "app/QuitController.h"

#include "export/Exporter.h"
#include "library/LibraryStore.h"

#include <QStringList>

#include <cstdio>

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
        m_quitting = true;
        if (m_terminate)
            m_terminate();
        return true;
    }
    m_pending = true;
    if (m_exporter && m_exporter->running()) {
        // The run finishes as a cancelled run (progress and result included) before anything
        // is saved; photos already written stay.
        m_exporter->addStopCompletion([self = QPointer<QuitController>(this)] {
            if (self)
                self->saveBeforeQuit();
        });
        m_exporter->cancel();
        return false;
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
    if (!m_library) {
        confirmQuit(std::nullopt);
        return;
    }
    m_library->saveBeforeQuit([self = QPointer<QuitController>(this)](std::optional<library::UnsavedReport> unsaved) {
        if (self)
            self->confirmQuit(unsaved);
    });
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

void QuitController::confirmQuit(const std::optional<library::UnsavedReport>& unsaved)
{
    if (unsaved && m_unattended)
        std::fprintf(stderr, "Vellomarine: quitting with changes not saved:\n%s\n", unsaved->lines.c_str());
    const bool quitting = !unsaved || m_unattended || (m_ask && m_ask(alertText(*unsaved)));
    m_pending = false;
    m_quitting = quitting;
    Q_EMIT answered(quitting);
    if (quitting && m_terminate)
        m_terminate();
}

} // namespace app
