#pragma once

#include "editor/EditorSessions.h"

namespace pipeline {
class SessionStore;
}

namespace editor {

/// The editor's sessions served by the library's `SessionStore`. Main thread only; borrows the
/// store, which the library owns and keeps for longer than its editor.
class SessionStoreLink final : public EditorSessions {
public:
    explicit SessionStoreLink(pipeline::SessionStore& store) : m_store(store) {}

    void obtain(const core::Photo& photo, const core::Adjustments& edit, bool urgent, std::optional<Size> sizeHint,
                double scale, Completion completion) override;
    std::shared_ptr<pipeline::PhotoSession> cachedSession(const core::Photo& photo, double scale) override;
    void setWanted(const std::set<Url>& urls, bool dropOpens) override;
    void cancelBackgroundOpens() override;
    void setProtectedURL(std::optional<Url> url) override;
    void loadFullResolution(std::shared_ptr<pipeline::PhotoSession> session, const core::Adjustments& edit,
                            FullCompletion completion) override;
    /// Cancels the full-resolution loads and has every cached session release its display
    /// state on `renderQueue`.
    void releaseDisplayStates(const std::shared_ptr<platform::DispatchQueue>& renderQueue) override;

private:
    pipeline::SessionStore& m_store;
};

} // namespace editor
