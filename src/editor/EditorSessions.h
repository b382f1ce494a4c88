#pragma once

#include "core/Adjustments.h"
#include "core/Photo.h"
#include "pipeline/session/PhotoSession.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace platform {
class DispatchQueue;
}

namespace editor {

/// What the editor model needs of the library's session store: opening and finding sessions,
/// saying which photos to keep, and full-resolution loads. Borrowed from the library.
///
/// Main thread only; every completion is called once, on the main thread.
class EditorSessions {
public:
    using Url = std::filesystem::path;
    using Size = std::array<double, 2>;
    using Completion = std::function<void(std::shared_ptr<pipeline::PhotoSession>)>;
    using FullCompletion = std::function<void(std::optional<pipeline::PhotoSession::Full>)>;

    virtual ~EditorSessions() = default;

    virtual void obtain(const core::Photo& photo, const core::Adjustments& edit, bool urgent,
                        std::optional<Size> sizeHint, double scale, Completion completion) = 0;
    virtual std::shared_ptr<pipeline::PhotoSession> cachedSession(const core::Photo& photo, double scale) = 0;
    virtual void setWanted(const std::set<Url>& urls, bool dropOpens) = 0;
    virtual void cancelBackgroundOpens() = 0;
    virtual void setProtectedURL(std::optional<Url> url) = 0;
    /// Develops `session`'s photo at full resolution as urgent work; nothing when cancelled.
    virtual void loadFullResolution(std::shared_ptr<pipeline::PhotoSession> session, const core::Adjustments& edit,
                                    FullCompletion completion) = 0;
    /// The editor closed: pending full-resolution loads are cancelled and the cached sessions
    /// give up what only a shown session needs, on `renderQueue`.
    virtual void releaseDisplayStates(const std::shared_ptr<platform::DispatchQueue>& renderQueue) = 0;
};

} // namespace editor
