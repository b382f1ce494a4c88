/*
 * Passes each of the editor's session requests on to the borrowed store and keeps no state of its
 * own. Completions, sessions and the protected URL arrive by value and are moved on, so the link
 * holds no share in them afterwards.
 */
#include "editor/SessionStoreLink.h"

#include "pipeline/session/SessionStore.h"

namespace editor {

void SessionStoreLink::obtain(const core::Photo& photo, const core::Adjustments& edit, bool urgent,
                              std::optional<Size> sizeHint, double scale, Completion completion)
{
    m_store.obtain(photo, edit, urgent, sizeHint, scale, std::move(completion));
}

std::shared_ptr<pipeline::PhotoSession> SessionStoreLink::cachedSession(const core::Photo& photo, double scale)
{
    return m_store.cachedSession(photo, scale);
}

void SessionStoreLink::setWanted(const std::set<Url>& urls, bool dropOpens) { m_store.setWanted(urls, dropOpens); }

void SessionStoreLink::cancelBackgroundOpens() { m_store.cancelBackgroundOpens(); }

void SessionStoreLink::setProtectedURL(std::optional<Url> url) { m_store.setProtectedURL(std::move(url)); }

void SessionStoreLink::loadFullResolution(std::shared_ptr<pipeline::PhotoSession> session,
                                          const core::Adjustments& edit, FullCompletion completion)
{
    m_store.loadFull(std::move(session), edit, std::move(completion));
}

void SessionStoreLink::releaseDisplayStates(const std::shared_ptr<platform::DispatchQueue>& renderQueue)
{
    // Without a queue there is nowhere to run the release, so this case is limited to cancelling
    // the full-resolution loads.
    if (renderQueue)
        m_store.releaseDisplayStates(*renderQueue);
    else
        m_store.cancelFullLoads();
}

} // namespace editor
