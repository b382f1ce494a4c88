// The editor model's answers to the canvas's reports.
#include "editor/EditorModel.h"

#include "editor/CanvasRenderer.h"
#include "editor/EditorLibrary.h"
#include "editor/EditorSessions.h"

#include <QPointer>

namespace editor {

void EditorModel::renderingFailed(const std::optional<Url>& photo, const std::string& message)
{
    // A report can arrive after the user has moved on; one for another photo, or for none, must
    // not mark the open photo as failed.
    if (!photo || !m_photo || *photo != m_photo->url)
        return;
    m_status.setFailed(true);
    m_status.setLoading(false);
    m_renderer->updateInputs(*photo);
    if (const auto held = library())
        held->setErrorMessage(message);
}

void EditorModel::photoRendered(const Url& photo)
{
    if (!m_photo || photo != m_photo->url)
        return;
    m_status.setLoading(false);
    // Must follow `setLoading(false)`, since `schedulePreload` schedules nothing while the photo
    // counts as loading.
    schedulePreload();
}

void EditorModel::needsFullResolution(const std::shared_ptr<pipeline::PhotoSession>& session)
{
    if (!session)
        return;
    if (!m_photo || *m_photo != session->photo) {
        // Only ends the session's pending request.
        m_renderer->installFullResolution(std::nullopt, session);
        return;
    }
    QPointer<EditorModel> weak(this);
    // The callback keeps the session alive until the answer comes, but not the model. An empty
    // answer is passed on as well, because the canvas needs it to end the pending request.
    m_sessions.loadFullResolution(session, m_adjust.value(),
                                  [weak, session](std::optional<pipeline::PhotoSession::Full> full) {
                                      if (weak)
                                          weak->m_renderer->installFullResolution(std::move(full), session);
                                  });
}

void EditorModel::needsLargerSession(const std::shared_ptr<pipeline::PhotoSession>& session)
{
    // A request from a session of a photo no longer open is dropped, so it cannot start a load for
    // the current one.
    if (session && m_photo && *m_photo == session->photo)
        loadSession(*m_photo);
}

} // namespace editor
