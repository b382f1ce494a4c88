#include "app/QuitController.h"

#include "export/Exporter.h"
#include "library/LibraryStore.h"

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
    m_library->saveBeforeQuit([self = QPointer<QuitController>(this)](std::optional<std::string> failures) {
        if (self)
            self->confirmQuit(failures);
    });
}

QString QuitController::alertText(const std::string& failures)
{
    return QString::fromStdString(failures)
           + QStringLiteral("\n\nKeep Vellomarine open to reconnect the drive or fix access, then try quitting again.");
}

void QuitController::confirmQuit(const std::optional<std::string>& failures)
{
    if (failures && m_unattended)
        std::fprintf(stderr, "Vellomarine: quitting with changes not saved:\n%s\n", failures->c_str());
    const bool quitting = !failures || m_unattended || (m_ask && m_ask(QString::fromStdString(*failures)));
    m_pending = false;
    m_quitting = quitting;
    Q_EMIT answered(quitting);
    if (quitting && m_terminate)
        m_terminate();
}

} // namespace app
