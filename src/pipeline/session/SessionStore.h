#pragma once

#include "core/Adjustments.h"
#include "core/Photo.h"
#include "pipeline/admission/RenderWork.h"
#include "pipeline/session/PhotoSession.h"
#include "platform/NotificationCenter.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace platform {
class DispatchQueue;
}

namespace pipeline {

class OperationQueue;
class SessionOperation;

/// Opens and keeps the editor's photo sessions. Urgent opens (the photo shown) and
/// full-resolution loads run on one operation queue, background opens (its neighbours) on
/// another, one operation at a time each; background opens also pass the render gate.
/// Requests for the same photo share one open; a background open that becomes urgent is
/// promoted; background requests are refused under memory pressure or when their session would
/// not fit the budget. Cached sessions of wanted photos are kept within the budget by recency,
/// the protected (shown) photo's session excepted; the owner says at every step what it wants.
///
/// Thread contract: every method and every completion runs on the main thread; only the open
/// and load bodies run on the operation queues. Each completion is called exactly once (never
/// when the store is gone first). Sessions and records that leave are released through
/// `deferRelease`, off the main thread.
class SessionStore : public std::enable_shared_from_this<SessionStore> {
public:
    using Url = std::filesystem::path;
    using Completion = std::function<void(std::shared_ptr<PhotoSession>)>;
    using FullCompletion = std::function<void(std::optional<PhotoSession::Full>)>;
    using PixelSize = std::array<double, 2>;

    /// What opens and loads are made of; tests substitute small fakes.
    struct Services {
        std::function<PhotoSession::OpenResult(const core::Photo&, const core::Adjustments&, bool lowPriority,
                                               const PhotoSession::IsCancelled&, double scale)>
            open;
        std::function<std::optional<PhotoSession::Full>(const PhotoSession&, const core::Adjustments&,
                                                        const PhotoSession::IsCancelled&)>
            loadFull;
        /// The render gate's work estimate of an open.
        std::function<std::int64_t(const core::Photo&)> workBytes;
        std::shared_ptr<RenderWork> gate;
    };

    /// Real sessions, the process's render gate, estimates from the file's probed size.
    static Services defaultServices();
    /// min(physical memory / 64, 256 MiB).
    static std::int64_t defaultBudget();

    /// A store over the two queues (the urgent one user-interactive, the background one
    /// utility); a negative budget counts as 0. Registers the memory-pressure observer.
    static std::shared_ptr<SessionStore> make(std::shared_ptr<OperationQueue> urgent,
                                              std::shared_ptr<OperationQueue> background, std::int64_t budget,
                                              Services services = defaultServices());
    /// The library's store: two new queues and `budget` (`defaultBudget()` in the application).
    static std::shared_ptr<SessionStore> make(std::int64_t budget);
    ~SessionStore();

    /// Hands `completion` the session of `photo` at `scale` or more: a cached one at once, or
    /// the end of a (possibly shared) open. Background requests get none under memory pressure
    /// or, with a known pixel size, when the new session would not fit the budget. A scale that
    /// is not finite and positive counts as unknown.
    void obtain(const core::Photo& photo, const core::Adjustments& adjustments, bool urgent,
                std::optional<PixelSize> pixelSize, double scale, Completion completion);
    /// A cached session of `photo` at `scale` or more (a scale above 1 asks for 0.999); a hit
    /// renews its recency.
    std::shared_ptr<PhotoSession> cachedSession(const core::Photo& photo, double scale);
    /// Keeps only the sessions, loads and opens of `urls`, within the budget; with `dropOpens`
    /// every open in flight is cancelled. Cancelled opens answer their waiters with none.
    void setWanted(const std::set<Url>& urls, bool dropOpens);
    /// Cancels every background open in flight; their waiters get none.
    void cancelBackgroundOpens();
    /// The files of `photos` changed on disk: sessions and opens of any other version of them
    /// leave (waiters of such an open get none), and their full-resolution loads are cancelled.
    void dropOtherVersions(const std::vector<core::Photo>& photos);
    /// Runs a full-resolution load of `session` as urgent work; none when it is cancelled.
    void loadFull(std::shared_ptr<PhotoSession> session, const core::Adjustments& adjustments,
                  FullCompletion completion);
    /// Cancels every full-resolution load (the editor closed); each answers with nothing.
    void cancelFullLoads();
    /// The editor closed: cancels every full-resolution load, then posts to `renderQueue`, where
    /// sessions change their display state, one job that releases the display state of every
    /// session cached now. The sessions stay cached, holding their current base only.
    void releaseDisplayStates(platform::DispatchQueue& renderQueue);

    const std::optional<Url>& protectedURL() const { return m_protectedURL; }
    void setProtectedURL(std::optional<Url> url) { m_protectedURL = std::move(url); }

    std::int64_t cacheBudget() const { return m_cacheBudget; }
    /// The URLs of cached sessions, and whether an open is in flight (tests and diagnostics).
    std::set<Url> cachedURLs() const;
    bool isOpening(const Url& url) const { return m_pending.contains(url); }

private:
    struct Pending;
    struct FullLoad;

    SessionStore(std::shared_ptr<OperationQueue> urgent, std::shared_ptr<OperationQueue> background,
                 std::int64_t budget, Services services);

    void request(const core::Photo& photo, const core::Adjustments& adjustments, bool urgent,
                 std::vector<Completion> waiters, double scale);
    // By value: replacing the open erases the map entry the caller found it in.
    void joinPending(std::shared_ptr<Pending> pending, const core::Photo& photo,
                     const core::Adjustments& adjustments, bool urgent, double scale, Completion completion);
    static void openOperation(SessionOperation& operation, const std::shared_ptr<Pending>& pending,
                              const core::Adjustments& adjustments, bool urgent, const Services& services);
    void finishOpen(const std::shared_ptr<Pending>& pending, const Url& url);
    void finishFullLoad(const std::shared_ptr<FullLoad>& load, std::uint64_t id, const FullCompletion& completion);
    void handleMemoryPressure();

    std::int64_t sessionBytes(const PhotoSession& session) const;
    std::int64_t cachedBytes(const Url& url) const;
    void cache(const Url& url, std::shared_ptr<PhotoSession> session);
    void trimToBudget(std::vector<std::shared_ptr<const void>>& released);
    /// Cancels the opens in flight that `matches`, answers their waiters with nothing and hands
    /// them to `released`.
    void cancelPendingWhere(const std::function<bool(const Url&, const Pending&)>& matches,
                            std::vector<std::shared_ptr<const void>>& released);

    std::shared_ptr<OperationQueue> m_urgent;
    std::shared_ptr<OperationQueue> m_background;
    std::map<Url, std::shared_ptr<PhotoSession>> m_sessions;
    std::map<Url, std::shared_ptr<Pending>> m_pending;
    std::set<Url> m_wanted;
    std::map<std::uint64_t, std::shared_ptr<FullLoad>> m_fullLoads;
    std::uint64_t m_nextLoadId = 1;
    std::optional<Url> m_protectedURL;
    std::map<Url, std::uint64_t> m_recency;
    std::uint64_t m_access = 0;
    std::int64_t m_cacheBudget = 0;
    Services m_services;
    platform::NotificationCenter::Token m_pressureObserver;
};

} // namespace pipeline
