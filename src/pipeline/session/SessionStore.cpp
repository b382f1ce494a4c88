/*
 * Turns requests for photo sessions into at most one open per URL, and answers them from a cache
 * limited by a byte budget. A request that misses the cache gets a pending record whose operation
 * waits for the render gate, opens the photo on a queue's thread and writes its result into the
 * record. The operation's end is then posted to the main queue, where the result is cached if
 * allowed and handed to the waiters. The maps are touched on the main thread alone; operation
 * bodies work on their shared record and a copy of the services. A record taken out of its map has
 * lost its say: a late end finds another entry, or none, and is ignored.
 */
#include "pipeline/session/SessionStore.h"

#include "core/DeferRelease.h"
#include "core/Estimates.h"
#include "pipeline/engine/WorkEstimate.h"
#include "pipeline/io/ImageProbe.h"
#include "pipeline/session/DisplayScale.h"
#include "pipeline/session/DisplayState.h"
#include "pipeline/session/SessionOperation.h"
#include "platform/DispatchQueue.h"
#include "platform/MainQueue.h"
#include "platform/MemoryPressure.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace pipeline {
namespace {

constexpr std::int64_t kMaxBudgetBytes = 256LL * 1024 * 1024;

/// Runs `release` when the scope ends, however it ends: a gate count taken must be given back
/// even when the work in between throws.
template <typename Release>
class ScopeGuard {
public:
    explicit ScopeGuard(Release release) : m_release(std::move(release)) {}
    ~ScopeGuard() { m_release(); }
    // A copy would run the release a second time and give back a gate count that was taken once.
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    Release m_release;
};

// Tells whether a session opened at `displayScale` is good enough for a request at `scale`.
// Requests above 1 are capped, so one at 2 is served by a session at 0.999 or more; the 0.1 % of
// slack keeps rounding from forcing a new open.
bool servesScale(double displayScale, double scale)
{
    return !(displayScale < 0.999 * std::min(knownDisplayScale(scale), 1.0));
}

// Wraps the whole batch in one shared pointer, so that a single deferred release carries away
// everything a call dropped.
void releaseLater(std::vector<std::shared_ptr<const void>> released)
{
    if (!released.empty())
        core::deferRelease(std::make_shared<std::vector<std::shared_ptr<const void>>>(std::move(released)));
}

} // namespace

// One open in flight and those waiting for it. The record owns its operation, so the operation's
// closures hold the record weakly; a strong reference would make a cycle that keeps both alive.
struct SessionStore::Pending {
    std::shared_ptr<SessionOperation> op;
    std::shared_ptr<PhotoSession> result; // written by the operation, read after it ended
    std::vector<Completion> waiters;
    bool isUrgent = false;
    // Shared with the gate's wait on the queue's thread, which asks it whether the open was
    // promoted meanwhile; `isUrgent` is the main thread's own view of the same matter.
    std::shared_ptr<RenderWork::Priority> priority = std::make_shared<RenderWork::Priority>();
    core::Photo photo;
    double scale = 1;
};

// One full-resolution load. It is filed under a number and not its URL, so several loads of one
// photo can run their course side by side.
struct SessionStore::FullLoad {
    std::shared_ptr<SessionOperation> op;
    Url url;
    std::optional<PhotoSession::Full> result; // written by the operation, read after it ended
};

SessionStore::Services SessionStore::defaultServices()
{
    Services services;
    services.open = &PhotoSession::open;
    services.loadFull = [](const PhotoSession& session, const core::Adjustments& adjustments,
                           const PhotoSession::IsCancelled& isCancelled) {
        return session.loadFull(adjustments, isCancelled);
    };
    services.workBytes = [](const core::Photo& photo) { return estimatedWorkBytes(io::filePixelSize(photo.url)); };
    // The process's gate lives for the whole process: the pointer owns nothing.
    services.gate = std::shared_ptr<RenderWork>(std::shared_ptr<RenderWork>{}, &RenderWork::shared());
    return services;
}

std::int64_t SessionStore::defaultBudget()
{
    // With 8 GiB of memory this gives 128 MiB; from 16 GiB upwards the cap of 256 MiB holds.
    return std::min(static_cast<std::int64_t>(platform::physicalMemoryBytes() / 64), kMaxBudgetBytes);
}

std::shared_ptr<SessionStore> SessionStore::make(std::int64_t budget)
{
    return make(std::make_shared<OperationQueue>("vellomarine.session-urgent", platform::QualityOfService::userInteractive),
                std::make_shared<OperationQueue>("vellomarine.session-background", platform::QualityOfService::utility),
                budget);
}

std::shared_ptr<SessionStore> SessionStore::make(std::shared_ptr<OperationQueue> urgent,
                                                 std::shared_ptr<OperationQueue> background, std::int64_t budget,
                                                 Services services)
{
    // The store must be owned by a shared pointer from the start, because `request` and `loadFull`
    // take `weak_from_this()` for their callbacks.
    std::shared_ptr<SessionStore> store(
        new SessionStore(std::move(urgent), std::move(background), budget, std::move(services)));
    // The store holds the observer's token, so the observer refers back weakly and does not keep
    // the store alive.
    std::weak_ptr<SessionStore> weak = store;
    store->m_pressureObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kRenderMemoryPressureNotification, [weak] {
            if (const auto held = weak.lock())
                held->handleMemoryPressure();
        });
    return store;
}

SessionStore::SessionStore(std::shared_ptr<OperationQueue> urgent, std::shared_ptr<OperationQueue> background,
                           std::int64_t budget, Services services)
    : m_urgent(std::move(urgent)), m_background(std::move(background)), m_cacheBudget(std::max<std::int64_t>(budget, 0)),
      m_services(std::move(services))
{
}

SessionStore::~SessionStore()
{
    // An open still waiting at the render gate holds its queue's thread, which the queue joins
    // as it goes: each pending open is cancelled and the gate woken first, so that the wait ends
    // now. It would otherwise end only when the clock next moves, and a test's virtual clock
    // may never move again.
    for (const auto& [url, pending] : m_pending) {
        if (pending->op)
            pending->op->cancel();
    }
    // Comes after all the cancels, so that a woken wait finds its operation already cancelled.
    m_services.gate->broadcast();
}

std::set<SessionStore::Url> SessionStore::cachedURLs() const
{
    std::set<Url> urls;
    for (const auto& [url, session] : m_sessions)
        urls.insert(url);
    return urls;
}

// An estimate from pixel size and scale, not a measurement. `obtain` uses the same estimate before
// a session exists, so the two can be compared with one budget.
std::int64_t SessionStore::sessionBytes(const PhotoSession& session) const
{
    return core::estimatedSessionBytes(session.photo.isRaw, static_cast<int>(session.size[0]),
                                       static_cast<int>(session.size[1]), session.displayScale);
}

// Sums what counts against the budget besides `url` itself. The protected session is left out;
// when nothing is protected the comparison with the empty optional is true for every key, and all
// other sessions count.
std::int64_t SessionStore::cachedBytes(const Url& url) const
{
    std::int64_t total = 0;
    for (const auto& [key, session] : m_sessions) {
        if (key != url && key != m_protectedURL)
            total += sessionBytes(*session);
    }
    return total;
}

void SessionStore::obtain(const core::Photo& photo, const core::Adjustments& adjustments, bool urgent,
                          std::optional<PixelSize> pixelSize, double scale, Completion completion)
{
    const Url& url = photo.url;
    scale = knownDisplayScale(scale);
    // This test comes before the cache lookup, so under pressure a background request gets nothing
    // even for a cached photo, and its URL is not marked as wanted.
    if (!urgent && m_services.gate->isUnderPressure())
        return completion(nullptr);
    // `finishOpen` caches a session only if its URL is wanted, so the mark must be set before an
    // open starts.
    m_wanted.insert(url);
    if (auto session = cachedSession(photo, scale))
        return completion(std::move(session));
    if (const auto found = m_pending.find(url); found != m_pending.end())
        return joinPending(found->second, photo, adjustments, urgent, scale, std::move(completion));
    // Refuses the open before any work is spent on it. With a budget of 100 MiB, 80 MiB held by
    // others and 30 MiB needed, the sum of 110 is too much; a sum of exactly 100 still fits.
    if (!urgent && pixelSize) {
        const std::int64_t needed =
            core::estimatedSessionBytes(photo.isRaw, static_cast<int>((*pixelSize)[0]),
                                        static_cast<int>((*pixelSize)[1]), scale);
        if (cachedBytes(url) + needed > m_cacheBudget)
            return completion(nullptr);
    }
    request(photo, adjustments, urgent, {std::move(completion)}, scale);
}

// Adds a waiter to an open in flight and decides whether that open still serves, can be promoted
// where it is, or must be replaced. An open that is kept goes on with the adjustments it was
// started with; those passed here matter only to a replacement.
void SessionStore::joinPending(std::shared_ptr<Pending> pending, const core::Photo& photo,
                               const core::Adjustments& adjustments, bool urgent, double scale, Completion completion)
{
    // Joins the list before the decision, so that a replacement takes over the new waiter together
    // with the earlier ones.
    pending->waiters.push_back(std::move(completion));
    bool replace = false;
    // A replacement never ranks below the open it replaces: a background request for a larger
    // scale leaves an urgent open urgent.
    bool replacementUrgent = urgent || pending->isUrgent;
    // An open for another version of the file, or at too small a scale, cannot answer this
    // request. One at 0.5 does not serve a request at 1, since 0.5 is below 0.999.
    if (pending->photo != photo || pending->scale < 0.999 * std::min(scale, 1.0)) {
        replace = true;
    } else if (urgent && !pending->isUrgent) {
        // An operation that is not running can still change queues, so it is replaced by one on
        // the urgent queue instead of waiting behind other background opens.
        if (!pending->op->isExecuting()) {
            replace = true;
            replacementUrgent = true;
        } else {
            // A running operation cannot change queues. It is promoted in place, and the gate is
            // woken so that an open waiting in `admit` looks at its priority again.
            pending->isUrgent = true;
            pending->priority->promote();
            m_services.gate->broadcast();
        }
    }
    if (!replace)
        return;
    // The old entry leaves before `request` files the new one under the same URL. When the
    // cancelled operation ends, `finishOpen` sees a different record there and does nothing, so
    // the moved waiters are answered once, by the replacement.
    pending->op->cancel();
    m_pending.erase(photo.url);
    request(photo, adjustments, replacementUrgent, std::move(pending->waiters), scale);
    pending->waiters.clear();
    core::deferRelease(pending);
}

std::shared_ptr<PhotoSession> SessionStore::cachedSession(const core::Photo& photo, double scale)
{
    const auto found = m_sessions.find(photo.url);
    // The whole photo is compared, not just its URL, so a session of an earlier version of the
    // file is a miss.
    if (found == m_sessions.end() || found->second->photo != photo
        || !servesScale(found->second->displayScale, scale)) {
        return nullptr;
    }
    // The counter only grows, so a larger stamp means a more recent use; `trimToBudget` sorts by
    // it.
    m_recency[photo.url] = ++m_access;
    return found->second;
}

void SessionStore::request(const core::Photo& photo, const core::Adjustments& adjustments, bool urgent,
                           std::vector<Completion> waiters, double scale)
{
    auto pending = std::make_shared<Pending>();
    pending->waiters = std::move(waiters);
    pending->isUrgent = urgent;
    pending->photo = photo;
    pending->scale = scale;
    std::weak_ptr<Pending> weakPending = pending;
    std::weak_ptr<SessionStore> weakStore = weak_from_this();
    // Copied because the body runs on a queue's thread and must not reach into the store, which
    // may be gone by then.
    const Services services = m_services;
    pending->op = std::make_shared<SessionOperation>(
        [weakPending, adjustments, services, urgent](SessionOperation& operation) {
            if (const auto held = weakPending.lock())
                openOperation(operation, held, adjustments, urgent, services);
        },
        [weakStore, weakPending, url = photo.url] {
            // Runs on the queue's thread, so it only posts to the main queue, where the waiters
            // and maps may be touched. If the store or the record has gone by then, nobody is
            // called.
            platform::mainQueue().async([weakStore, weakPending, url] {
                const auto store = weakStore.lock();
                const auto held = weakPending.lock();
                if (store && held)
                    store->finishOpen(held, url);
            });
        });
    m_pending[photo.url] = pending;
    (urgent ? m_urgent : m_background)->add(pending->op);
}

// Body of an open, on a queue's thread. It is static so that it cannot touch the store's members,
// and leaves its result in the record for `finishOpen`. A failed, cancelled or throwing open
// leaves the result null.
void SessionStore::openOperation(SessionOperation& operation, const std::shared_ptr<Pending>& pending,
                                 const core::Adjustments& adjustments, bool urgent, const Services& services)
{
    if (operation.isCancelled())
        return;
    const std::int64_t bytes = services.workBytes(pending->photo);
    const PhotoSession::IsCancelled isCancelled = [&operation] { return operation.isCancelled(); };
    RenderWork& gate = *services.gate;
    bool lowPriority = false;
    if (urgent) {
        gate.beginUrgent();
    } else {
        const auto priority = pending->priority;
        // Returns before the guard exists: an open that was not admitted holds no gate count and
        // must not call `finish`.
        if (!gate.admit(bytes, isCancelled, [priority] { return priority->isPromoted(); }))
            return;
        // Read after the wait, so an open promoted while it stood at the gate does its work at
        // normal priority.
        lowPriority = !priority->isPromoted();
    }
    // Follows the rank the operation started with, not the record's present one: a background open
    // promoted on the way entered through `admit` and must still leave through `finish` with the
    // same bytes.
    const ScopeGuard release([&gate, urgent, bytes] {
        if (urgent)
            gate.endUrgent();
        else
            gate.finish(bytes);
    });
    // A photo that cannot be opened answers its waiters with nothing, like a cancelled open.
    auto opened = services.open(pending->photo, adjustments, lowPriority, isCancelled, pending->scale);
    if (opened)
        pending->result = std::move(*opened);
}

void SessionStore::finishOpen(const std::shared_ptr<Pending>& pending, const Url& url)
{
    const auto found = m_pending.find(url);
    // The record was replaced or dropped in the meantime; its waiters have moved to another open
    // or were already answered.
    if (found == m_pending.end() || found->second != pending)
        return;
    // Erased before the waiters run, so that one asking again for this URL starts a new open and
    // does not join one that has ended.
    m_pending.erase(found);
    const std::int64_t others = cachedBytes(url);
    const auto session = pending->result;
    // An urgent session is cached whatever its size; a background one must fit beside the others.
    // The budget is checked again here because the cache may have grown since the request, or its
    // pixel size was unknown then. Waiters get the session even when it is not cached.
    if (session && m_wanted.contains(url)
        && (pending->isUrgent || others + sessionBytes(*session) <= m_cacheBudget)) {
        cache(url, session);
    }
    for (const Completion& waiter : pending->waiters)
        waiter(session);
    pending->waiters.clear();
    // Looked up after the waiters have run, since they may have changed the cache. A session the
    // cache does not hold is handed to the deferred release.
    const auto cached = m_sessions.find(url);
    if (session && (cached == m_sessions.end() || cached->second != session)) {
        pending->result.reset();
        core::deferRelease(session);
    }
}

void SessionStore::cache(const Url& url, std::shared_ptr<PhotoSession> session)
{
    auto& slot = m_sessions[url];
    // The session being replaced may be the last reference to a large object, so it is passed on
    // and not destroyed by the assignment below.
    if (slot && slot != session)
        core::deferRelease(std::move(slot));
    slot = std::move(session);
    m_recency[url] = ++m_access;
}

void SessionStore::setWanted(const std::set<Url>& urls, bool dropOpens)
{
    m_wanted = urls;
    // Only cancelled here; each entry stays in the map until its completion reaches
    // `finishFullLoad`.
    for (const auto& [id, load] : m_fullLoads) {
        if (!urls.contains(load->url))
            load->op->cancel();
    }
    std::vector<std::shared_ptr<const void>> released;
    std::erase_if(m_sessions, [&](const auto& entry) {
        if (urls.contains(entry.first))
            return false;
        released.push_back(entry.second);
        return true;
    });
    // Runs after the unwanted sessions are gone, so they do not use up budget that wanted ones
    // could have. The recency stamps are cleaned afterwards and so cover both kinds of removal.
    trimToBudget(released);
    std::erase_if(m_recency, [&](const auto& entry) { return !m_sessions.contains(entry.first); });
    std::vector<std::shared_ptr<Pending>> dropped;
    std::erase_if(m_pending, [&](const auto& entry) {
        const auto& [url, pending] = entry;
        // An urgent open survives only while its photo is the protected one, or nothing is
        // protected. If B is protected, an urgent open of A is dropped even when A is in `urls`,
        // so the protected URL must be set before this call.
        const bool keep = !dropOpens && urls.contains(url)
            && (!pending->isUrgent || !m_protectedURL || url == m_protectedURL);
        if (!keep)
            dropped.push_back(pending);
        return !keep;
    });
    // Waiters are answered only after the map has been walked, because they may call the store and
    // change it. Each list is emptied before its waiters run, which rules out a second answer.
    for (const auto& pending : dropped) {
        pending->op->cancel();
        for (const Completion& waiter : std::exchange(pending->waiters, {}))
            waiter(nullptr);
        released.push_back(pending);
    }
    releaseLater(std::move(released));
}

void SessionStore::dropOtherVersions(const std::vector<core::Photo>& photos)
{
    std::map<Url, const core::Photo*> current;
    for (const core::Photo& photo : photos)
        current.emplace(photo.url, &photo);
    // A URL that is not in the list is not affected; for a listed one, any difference from the
    // given photo makes it another version.
    const auto isOther = [&](const Url& url, const core::Photo& photo) {
        const auto found = current.find(url);
        return found != current.end() && *found->second != photo;
    };
    // A load record knows only its URL, so its version is judged by the cached session. This loop
    // must therefore run before those sessions are erased.
    for (const auto& [id, load] : m_fullLoads) {
        const auto session = m_sessions.find(load->url);
        if (session != m_sessions.end() && isOther(load->url, session->second->photo))
            load->op->cancel();
    }
    std::vector<std::shared_ptr<const void>> released;
    std::erase_if(m_sessions, [&](const auto& entry) {
        if (!isOther(entry.first, entry.second->photo))
            return false;
        m_recency.erase(entry.first);
        released.push_back(entry.second);
        return true;
    });
    cancelPendingWhere([&](const Url& url, const Pending& pending) { return isOther(url, pending.photo); }, released);
    releaseLater(std::move(released));
}

// Keeps sessions from the most recently used down and drops each one that would exceed the budget,
// then goes on, so a smaller, older one may still stay. With a budget of 100 and sizes 60, 50 and
// 30, newest first, 60 stays, 50 would make 110 and leaves, and 30 brings the total to 90.
void SessionStore::trimToBudget(std::vector<std::shared_ptr<const void>>& released)
{
    std::vector<Url> byRecency;
    for (const auto& [url, session] : m_sessions)
        byRecency.push_back(url);
    const auto stamp = [this](const Url& url) {
        const auto found = m_recency.find(url);
        // A session without a stamp sorts as the oldest, since real stamps start at 1.
        return found == m_recency.end() ? 0 : found->second;
    };
    std::ranges::sort(byRecency, [&](const Url& a, const Url& b) { return stamp(a) > stamp(b); });
    std::int64_t total = 0;
    for (const Url& url : byRecency) {
        // Neither dropped nor counted, the same rule as in `cachedBytes`.
        if (url == m_protectedURL)
            continue;
        const auto found = m_sessions.find(url);
        const std::int64_t bytes = sessionBytes(*found->second);
        if (total + bytes > m_cacheBudget) {
            released.push_back(found->second);
            m_sessions.erase(found);
            continue;
        }
        total += bytes;
    }
}

void SessionStore::cancelBackgroundOpens()
{
    std::vector<std::shared_ptr<const void>> released;
    // Goes by the record's present rank, so an open that was promoted is spared even though it
    // runs on the background queue.
    cancelPendingWhere([](const Url&, const Pending& pending) { return !pending.isUrgent; }, released);
    releaseLater(std::move(released));
}

void SessionStore::cancelPendingWhere(const std::function<bool(const Url&, const Pending&)>& matches,
                                      std::vector<std::shared_ptr<const void>>& released)
{
    // Collected first and answered afterwards, for the same reason as in `setWanted`: a waiter may
    // change the map while it is being walked.
    std::vector<std::shared_ptr<Pending>> dropped;
    std::erase_if(m_pending, [&](const auto& entry) {
        if (!matches(entry.first, *entry.second))
            return false;
        dropped.push_back(entry.second);
        return true;
    });
    for (const auto& pending : dropped) {
        pending->op->cancel();
        for (const Completion& waiter : std::exchange(pending->waiters, {}))
            waiter(nullptr);
        released.push_back(pending);
    }
}

// Shrinks the store to the protected photo, or to nothing when none is protected. An open of the
// protected photo goes on; loads of other photos are cancelled. The wanted set shrinks too, until
// the next `obtain` or `setWanted`.
void SessionStore::handleMemoryPressure()
{
    if (!m_services.gate->isUnderPressure())
        return;
    std::set<Url> keep;
    if (m_protectedURL)
        keep.insert(*m_protectedURL);
    setWanted(keep, false);
}

void SessionStore::loadFull(std::shared_ptr<PhotoSession> session, const core::Adjustments& adjustments,
                            FullCompletion completion)
{
    const std::uint64_t id = m_nextLoadId++;
    auto load = std::make_shared<FullLoad>();
    // Read before the session is moved into the operation below, which then keeps it alive for the
    // load even if the cache drops it.
    load->url = session->photo.url;
    std::weak_ptr<FullLoad> weakLoad = load;
    std::weak_ptr<SessionStore> weakStore = weak_from_this();
    const Services services = m_services;
    load->op = std::make_shared<SessionOperation>(
        [weakLoad, session = std::move(session), adjustments, services](SessionOperation& operation) {
            const auto held = weakLoad.lock();
            if (!held || operation.isCancelled())
                return;
            RenderWork& gate = *services.gate;
            gate.beginUrgent();
            // Every gated render waits while urgent work runs: the count must drop on every path.
            const ScopeGuard release([&gate] { gate.endUrgent(); });
            held->result = services.loadFull(*session, adjustments, [&operation] { return operation.isCancelled(); });
        },
        [weakLoad, weakStore, id, completion = std::move(completion)] {
            platform::mainQueue().async([weakLoad, weakStore, id, completion] {
                const auto held = weakLoad.lock();
                if (!held)
                    return;
                // Without a store there is no map entry to remove, so the completion is answered
                // directly, by the same rule as in `finishFullLoad`.
                if (const auto store = weakStore.lock())
                    store->finishFullLoad(held, id, completion);
                else
                    completion(held->op->isCancelled() ? std::nullopt : std::move(held->result));
            });
        });
    m_fullLoads[id] = load;
    m_urgent->add(load->op);
}

void SessionStore::cancelFullLoads()
{
    // The entries leave through their completions, which still run.
    for (const auto& [id, load] : m_fullLoads)
        load->op->cancel();
}

void SessionStore::releaseDisplayStates(platform::DispatchQueue& renderQueue)
{
    cancelFullLoads();
    if (m_sessions.empty())
        return;
    auto sessions = std::make_shared<std::vector<std::shared_ptr<PhotoSession>>>();
    // The list is taken here because the map belongs to the main thread; the job on the render
    // queue works on its own references.
    for (const auto& [url, session] : m_sessions)
        sessions->push_back(session);
    renderQueue.async([sessions]() mutable {
        for (const auto& session : *sessions)
            releaseDisplayState(*session);
        // A session the store let go of meanwhile must not end on the render queue.
        core::deferRelease(std::move(sessions));
    });
}

void SessionStore::finishFullLoad(const std::shared_ptr<FullLoad>& load, std::uint64_t id,
                                  const FullCompletion& completion)
{
    // Erased before the completion runs, so that it may start another load. The caller's reference
    // keeps the record alive past this line.
    m_fullLoads.erase(id);
    // A load cancelled after it had produced its pixels still answers with nothing.
    completion(load->op->isCancelled() ? std::nullopt : std::move(load->result));
    core::deferRelease(load);
}

} // namespace pipeline
