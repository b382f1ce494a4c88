#include "pipeline/session/SessionStore.h"

#include "pipeline/engine/Texture.h"
#include "pipeline/session/SessionOperation.h"
#include "pipeline/session/SessionTestSupport.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "support/HangLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <new>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using namespace pipeline;
using session_tests::pumpUntil;

namespace {

/// A load of this exposure runs out of memory half-way.
constexpr double kFailingExposure = 3;
// 100 × 100 × 8 = 80,000 bytes. The fixture's budget and the eviction tests are worked out in
// multiples of this.
constexpr std::int64_t kSessionBytes = 100 * 100 * 8; // a 100 × 100 bitmap at scale 1

// The URL built here is what the tests later look up in the store: photo("a") appears in
// cachedURLs() as "/photos/a.jpg".
core::Photo photo(const std::string& name)
{
    return core::Photo{.url = "/photos/" + name + ".jpg", .name = name};
}

/// Opens stand-in sessions of 100 × 100 pixels, each only once the test releases its photo (or
/// the open is cancelled), and loads that wait until they are cancelled.
class FakeOpener {
public:
    // Holds the calling thread until the photo is released, the store cancels, or the hang limit
    // passes. A held photo therefore also keeps its place on the operation queue that runs it.
    PhotoSession::OpenResult open(const core::Photo& p, bool lowPriority, const PhotoSession::IsCancelled& cancelled,
                                  double scale)
    {
        std::unique_lock lock(m_mutex);
        // Recorded before the wait, so hasStarted() turns true while the open is still held and a
        // test can act on an open in progress.
        m_started.push_back(p.name);
        // A second open of the same photo overwrites this entry, so ranAtLowPriority() tells about
        // the latest one.
        m_lowPriority[p.name] = lowPriority;
        ++m_active;
        // Cancellation is polled: it comes from the store, which never notifies this fake.
        const auto giveUp = std::chrono::steady_clock::now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(testing_support::kHangLimit);
        // wait_for gives up the mutex while it sleeps, which lets release() and hasStarted() in
        // from the test's thread. The 1 ms limit is what makes the loop ask cancelled() again
        // without a notification.
        while (!m_released.contains(p.name) && !cancelled() && std::chrono::steady_clock::now() < giveUp)
            m_changed.wait_for(lock, std::chrono::milliseconds(1));
        // The loop also ends when time runs out, so this tells a hang apart from a regular end.
        EXPECT_TRUE(m_released.contains(p.name) || cancelled()) << p.name << " was neither released nor cancelled";
        // Lowered while the mutex is still held. The lock goes only after the result is built, so
        // a reader who sees active() == 0 knows that this call has finished its work.
        --m_active;
        // Cancellation wins over release: a photo that was both released and cancelled still gives
        // no session.
        if (cancelled())
            return nullptr;
        auto session = std::make_shared<PhotoSession>();
        session->photo = p;
        session->size = {100, 100};
        // Scales above 1 are stored as 1, while the size stays 100 × 100 whatever the scale.
        session->displayScale = std::min(scale, 1.0);
        return session;
    }

    // Has no release: a load ends by cancellation, or fails the test at the hang limit. Tests use
    // it to keep a queue busy for as long as they need.
    std::optional<PhotoSession::Full> load(const PhotoSession::IsCancelled& cancelled)
    {
        std::unique_lock lock(m_mutex);
        ++m_active;
        const auto giveUp = std::chrono::steady_clock::now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(testing_support::kHangLimit);
        while (!cancelled() && std::chrono::steady_clock::now() < giveUp)
            m_changed.wait_for(lock, std::chrono::milliseconds(1));
        EXPECT_TRUE(cancelled()) << "a load was never cancelled";
        --m_active;
        return PhotoSession::Full{}; // a cancelled load's result must never reach the caller
    }

    // May come before the open starts. The name stays in the set, so a later open of that photo
    // passes without waiting.
    void release(const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        m_released.insert(name);
        m_changed.notify_all();
    }
    bool hasStarted(const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        return std::ranges::find(m_started, name) != m_started.end();
    }
    // Throws std::out_of_range for a photo that was never opened, so wait for hasStarted() first.
    bool ranAtLowPriority(const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        return m_lowPriority.at(name);
    }
    // Counts opens and loads together, as long as they are inside the fake. Work that still waits
    // at the gate or in a queue is not included.
    int active()
    {
        std::lock_guard lock(m_mutex);
        return m_active;
    }

private:
    std::mutex m_mutex; // guards everything below
    std::condition_variable m_changed;
    std::vector<std::string> m_started;
    std::map<std::string, bool> m_lowPriority;
    std::set<std::string> m_released;
    int m_active = 0;
};

/// Counts the calls of every completion handed out, and keeps what each was given.
struct Tally {
    // Keyed by the label a test gives to its request, not by photo, so two requests for one photo
    // ("a-background", "a-urgent") are counted apart.
    std::map<std::string, int> calls;
    std::map<std::string, std::shared_ptr<PhotoSession>> results;
    std::vector<std::string> order;

    // The returned function keeps a pointer to this tally, which must stay in place until the
    // answer has come. Assigning `tally = {}` is fine in between, since it empties the same
    // object.
    SessionStore::Completion completion(const std::string& name)
    {
        return [this, name](std::shared_ptr<PhotoSession> session) {
            ++calls[name];
            results[name] = std::move(session);
            order.push_back(name);
        };
    }
    // True for an answer of null as well, because the call itself makes the entry.
    bool answered(const std::string& name) const { return calls.contains(name); }
    // Finds double answers, not missing ones, as a name without an answer has no entry. Reading
    // calls["x"] with operator[] creates an entry of 0, however, and that fails here too.
    void expectEachCalledOnce() const
    {
        for (const auto& [name, count] : calls)
            EXPECT_EQ(count, 1) << name;
    }
};

class SessionStoreTest : public ::testing::Test {
protected:
    // Builds the services before the store, which takes them in make(). The callbacks capture this
    // fixture, so no operation may outlive it; the destructor sees to that.
    SessionStoreTest()
    {
        SessionStore::Services services;
        services.open = [this](const core::Photo& p, const core::Adjustments&, bool low,
                               const PhotoSession::IsCancelled& cancelled,
                               double scale) { return opener.open(p, low, cancelled, scale); };
        services.loadFull = [this](const PhotoSession&, const core::Adjustments& adjustments,
                                   const PhotoSession::IsCancelled& cancelled) -> std::optional<PhotoSession::Full> {
            // Thrown before the fake is entered, so a failing load never shows in opener.active().
            if (adjustments.exposure == kFailingExposure)
                throw std::bad_alloc();
            return opener.load(cancelled);
        };
        // A flat 1,048,576 whichever photo is asked about, so the made-up URLs need no file behind
        // them.
        services.workBytes = [](const core::Photo&) { return std::int64_t{1} << 20; };
        services.gate = gate;
        // The budget is 2 × 80,000 + 40,000 = 200,000 bytes: two sessions fit, a third would make
        // 240,000.
        store = SessionStore::make(std::make_shared<OperationQueue>("test.urgent", platform::QualityOfService::userInteractive),
                                   std::make_shared<OperationQueue>("test.background", platform::QualityOfService::utility),
                                   2 * kSessionBytes + kSessionBytes / 2, services);
    }

    // A test that leaves an open neither released nor cancelled waits here up to the hang limit.
    ~SessionStoreTest() override
    {
        // Every operation ends before the fixture goes, so no late answer is missed.
        pumpUntil([this] { return opener.active() == 0; });
        store.reset();
        // Delivers answers that are still posted before the counts are checked. A second answer
        // that came late would otherwise go unnoticed.
        platform::mainQueue().drain();
        tally.expectEachCalledOnce();
    }

    // Releases the photo first, so the open does not wait in the fake, then pumps until the answer
    // is in. The label is the photo's name: if the tally already holds an answer under it, the
    // pump has nothing to wait for.
    void openUrgently(const std::string& name)
    {
        opener.release(name);
        store->obtain(photo(name), {}, true, std::nullopt, 1, tally.completion(name));
        pumpUntil([&] { return tally.answered(name); });
        // ASSERT leaves only this helper; the calling test goes on after a failure.
        ASSERT_NE(tally.results[name], nullptr) << name;
    }

    // Set by a default initialiser, so it exists before the constructor's body hands it to the
    // services.
    std::shared_ptr<RenderWork> gate = RenderWork::make(std::uint64_t{16} << 30, nullptr, 0.0);
    FakeOpener opener;
    Tally tally;
    std::shared_ptr<SessionStore> store;
};

} // namespace

// With a and b cached, 160,000 of 200,000 bytes are taken. A background open of c is turned away,
// yet the same photo asked for urgently is opened and kept, for 240,000 in all.
TEST_F(SessionStoreTest, RefusesABackgroundOpenThatDoesNotFitAndKeepsAnUrgentOne)
{
    openUrgently("a");
    openUrgently("b");
    opener.release("c");
    // No pump follows, so the completion has to run inside obtain() itself. The size given is the
    // one the fake would open.
    store->obtain(photo("c"), {}, false, SessionStore::PixelSize{100, 100}, 1, tally.completion("c-background"));
    EXPECT_EQ(tally.calls["c-background"], 1) << "answered at once";
    EXPECT_EQ(tally.results["c-background"], nullptr);
    EXPECT_FALSE(store->isOpening("/photos/c.jpg"));

    openUrgently("c");
    EXPECT_EQ(store->cachedURLs().size(), 3u) << "urgent results are cached beyond the budget";
}

// Pressure shrinks the cache to the protected photo, so the protection is set before the pressure
// is signalled.
TEST_F(SessionStoreTest, RefusesBackgroundOpensUnderMemoryPressureAndKeepsOnlyTheShownPhoto)
{
    openUrgently("a");
    openUrgently("b");
    store->setProtectedURL("/photos/b.jpg");
    gate->pressureChanged(true);
    pumpUntil([&] { return store->cachedURLs().size() == 1; });
    EXPECT_EQ(store->cachedURLs(), std::set<SessionStore::Url>{"/photos/b.jpg"});

    // One cached session leaves 120,000 bytes free, enough for another 80,000. The refusal
    // therefore comes from the pressure and not from the budget.
    store->obtain(photo("c"), {}, false, std::nullopt, 1, tally.completion("c"));
    EXPECT_EQ(tally.calls["c"], 1);
    EXPECT_EQ(tally.results["c"], nullptr);
    gate->pressureChanged(false);
}

// After a is looked up, the order from oldest to newest is b, c, a, at 240,000 bytes. Without
// protection b goes and 160,000 remain. With b protected, the three are expected to stay although
// they exceed the budget.
TEST_F(SessionStoreTest, EvictsTheLeastRecentlyUsedSessionsFirstAndNeverTheProtectedOne)
{
    struct Case {
        const char* name;
        std::optional<std::string> protectedPhoto;
        std::set<SessionStore::Url> kept;
    };
    const Case cases[] = {
        {"oldest goes", std::nullopt, {"/photos/a.jpg", "/photos/c.jpg"}},
        {"protected stays", "b", {"/photos/a.jpg", "/photos/b.jpg", "/photos/c.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the cache, so no session of the round before is served in this one.
        store->setWanted({}, true);
        // Without this, answered() would still be true from the last round, openUrgently() would
        // not wait, and the counts would reach 2.
        tally = {};
        for (const char* name : {"a", "b", "c"})
            openUrgently(name);
        ASSERT_NE(store->cachedSession(photo("a"), 1), nullptr); // a becomes the most recent
        store->setProtectedURL(c.protectedPhoto ? std::optional<SessionStore::Url>("/photos/" + *c.protectedPhoto + ".jpg")
                                                : std::nullopt);
        // Names the three photos as wanted, so a session that goes now goes for the budget's sake.
        store->setWanted({"/photos/a.jpg", "/photos/b.jpg", "/photos/c.jpg"}, false);
        EXPECT_EQ(store->cachedURLs(), c.kept);
        tally.expectEachCalledOnce();
    }
}

// The background open stands at the gate and has not reached the fake. An urgent request for the
// same photo has to get it past the shut gate, and both completions receive the one session.
TEST_F(SessionStoreTest, PromotesAWaitingBackgroundOpenPastTheGate)
{
    gate->beginUrgent(); // the shown photo's work holds the gate shut
    store->obtain(photo("a"), {}, false, std::nullopt, 1, tally.completion("a-background"));
    pumpUntil([&] { return gate->counters().waiting == 1; });

    store->obtain(photo("a"), {}, true, std::nullopt, 1, tally.completion("a-urgent"));
    pumpUntil([&] { return opener.hasStarted("a"); });
    // The fake sees the open as urgent even though it was first asked for in the background.
    EXPECT_FALSE(opener.ranAtLowPriority("a"));
    opener.release("a");
    pumpUntil([&] { return tally.answered("a-urgent"); });
    gate->endUrgent();

    // The waiters are answered in the order in which they asked.
    EXPECT_EQ(tally.order, (std::vector<std::string>{"a-background", "a-urgent"}));
    EXPECT_NE(tally.results["a-urgent"], nullptr);
    EXPECT_EQ(tally.results["a-background"], tally.results["a-urgent"]) << "one open serves both";
    EXPECT_EQ(store->cachedURLs(), std::set<SessionStore::Url>{"/photos/a.jpg"});
}

// Here the background open of b has not even reached the gate, as a is in front of it. The urgent
// request must not wait for a, and its result also answers the earlier background request.
TEST_F(SessionStoreTest, ReplacesAQueuedBackgroundOpenByAnUrgentOne)
{
    gate->beginUrgent();
    store->obtain(photo("a"), {}, false, std::nullopt, 1, tally.completion("a"));
    store->obtain(photo("b"), {}, false, std::nullopt, 1, tally.completion("b-background"));
    pumpUntil([&] { return gate->counters().waiting == 1; }); // a waits at the gate, b behind it

    opener.release("b");
    store->obtain(photo("b"), {}, true, std::nullopt, 1, tally.completion("b-urgent"));
    pumpUntil([&] { return tally.answered("b-urgent"); });
    EXPECT_NE(tally.results["b-urgent"], nullptr);
    EXPECT_EQ(tally.results["b-background"], tally.results["b-urgent"]);

    // The checks on a follow without a pump, so its waiter has to be answered with null during
    // this call.
    store->cancelBackgroundOpens();
    EXPECT_EQ(tally.calls["a"], 1);
    EXPECT_EQ(tally.results["a"], nullptr);
    EXPECT_TRUE(store->isOpening("/photos/b.jpg") == false);
    gate->endUrgent();
}

TEST_F(SessionStoreTest, GoingAwayEndsABackgroundOpenWaitingAtTheGateWhileTheClockStandsStill)
{
    // A waiting open tests its cancellation when the clock moves or the gate is woken; a test's
    // virtual clock moves only when the test says so, and it says nothing while the store goes.
    platform::ManualClock clock;
    // Set before the open is asked for, so that its wait at the gate begins on the virtual clock.
    platform::ScopedClockOverride useClock(clock);
    gate->beginUrgent(); // the shown photo's work holds the gate shut
    store->obtain(photo("a"), {}, false, std::nullopt, 1, tally.completion("a"));
    ASSERT_TRUE(pumpUntil([&] { return gate->counters().waiting == 1; }));

    // Letting the store go can block until its operations end. On a thread of its own it can be
    // given a time limit; called here directly, a hang would stop the test run.
    auto gone = std::async(std::launch::async, [this] { store.reset(); });
    const bool ended = gone.wait_for(testing_support::kHangLimit) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the store's queue still waits for its open at the gate";
    if (!ended)
        gate->broadcast(); // lets the old code's wait end, so the test does not hang
    // Joins the thread before the fixture is touched again, and rethrows anything it threw. The
    // destructor's own store.reset() then finds an empty pointer.
    gone.get();
    EXPECT_EQ(gate->counters().waiting, 0);
    gate->endUrgent();
}

// Sets up one cached session, one background open held in the fake, one full load and one urgent
// open behind that load, then wants nothing. The waiters of b and c are answered within
// setWanted(), the load through the main queue.
TEST_F(SessionStoreTest, WantingNothingReleasesEverythingAndAnswersEveryWaiter)
{
    openUrgently("a");
    // Keeps the session alive for the load after the cache has let go of it.
    const auto session = tally.results["a"];
    store->obtain(photo("b"), {}, false, std::nullopt, 1, tally.completion("b"));
    pumpUntil([&] { return opener.hasStarted("b"); });
    std::vector<std::optional<PhotoSession::Full>> loads;
    store->loadFull(session, {}, [&](std::optional<PhotoSession::Full> full) { loads.push_back(std::move(full)); });
    store->obtain(photo("c"), {}, true, std::nullopt, 1, tally.completion("c")); // queued behind the load

    store->setWanted({}, false);
    EXPECT_TRUE(store->cachedURLs().empty());
    EXPECT_EQ(tally.calls["b"], 1);
    EXPECT_EQ(tally.calls["c"], 1);
    EXPECT_EQ(tally.results["b"], nullptr);
    EXPECT_EQ(tally.results["c"], nullptr);
    pumpUntil([&] { return loads.size() == 1; });
    EXPECT_FALSE(loads.front().has_value()) << "a cancelled load hands over nothing";
    // Waits until the cancelled open of b has left the fake and the store has noted its end, the
    // last moment at which it could still cache something.
    pumpUntil([&] { return opener.active() == 0 && !store->isOpening("/photos/b.jpg"); });
    EXPECT_TRUE(store->cachedURLs().empty()) << "late ends of cancelled opens cache nothing";
}

// A cached scale may fall slightly short of the asked one: 0.5 serves 0.5004 but not 0.51. An
// asked 2 counts as 1, which 0.999 meets closely enough. An asked 0 gets nothing, although 0.25 is
// larger.
TEST_F(SessionStoreTest, ServesCachedSessionsOnlyAtASufficientScale)
{
    struct Case {
        const char* name;
        double cachedScale;
        double askedScale;
        bool served;
    };
    const Case cases[] = {
        {"same", 0.5, 0.5, true},      {"within rounding", 0.5, 0.5004, true}, {"larger", 0.5, 0.51, false},
        {"above one", 0.999, 2, true}, {"zero is unknown", 0.25, 0, false},     {"NaN is unknown", 0.5, std::nan(""), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the session of the case before, which has the same URL and could answer for this
        // one. The tally needs no reset, as each case has its own label.
        store->setWanted({}, true);
        opener.release("a");
        store->obtain(photo("a"), {}, true, std::nullopt, c.cachedScale, tally.completion(c.name));
        pumpUntil([&] { return tally.answered(c.name); });
        EXPECT_EQ(store->cachedSession(photo("a"), c.askedScale) != nullptr, c.served);
    }
}

// The load throws std::bad_alloc. The caller must still get an empty answer, and the gate's count
// of urgent work must return to 0.
TEST_F(SessionStoreTest, AFailingFullLoadEndsItsUrgentWork)
{
    openUrgently("a");
    core::Adjustments failing;
    failing.exposure = kFailingExposure;
    std::vector<std::optional<PhotoSession::Full>> loads;
    store->loadFull(tally.results["a"], failing,
                    [&](std::optional<PhotoSession::Full> full) { loads.push_back(std::move(full)); });
    pumpUntil([&] { return loads.size() == 1; });
    EXPECT_FALSE(loads.front().has_value());
    EXPECT_EQ(gate->counters().urgent, 0) << "gated work would otherwise wait forever";
}

// The fake's loads end by cancellation, so if cancelFullLoads() missed one, the pump would run
// into the hang limit.
TEST_F(SessionStoreTest, CancellingFullLoadsAnswersEachWithNothing)
{
    openUrgently("a");
    std::vector<std::optional<PhotoSession::Full>> loads;
    for (int i = 0; i < 2; ++i)
        store->loadFull(tally.results["a"], {},
                        [&](std::optional<PhotoSession::Full> full) { loads.push_back(std::move(full)); });
    store->setWanted({"/photos/a.jpg"}, true); // the shown photo's loads survive this
    store->cancelFullLoads();
    pumpUntil([&] { return loads.size() == 2; });
    EXPECT_FALSE(loads[0].has_value());
    EXPECT_FALSE(loads[1].has_value());
    EXPECT_EQ(gate->counters().urgent, 0);
}

TEST(SessionStoreWithRealSessions, OpensAndCachesTheShownPhoto)
{
    SessionStore::Services services = SessionStore::defaultServices();
    // A gate of its own, so the count of urgent work checked at the end comes from this test's
    // opens.
    services.gate = RenderWork::make(std::uint64_t{16} << 30, nullptr, 0.0);
    const auto store = SessionStore::make(
        std::make_shared<OperationQueue>("test.urgent", platform::QualityOfService::userInteractive),
        std::make_shared<OperationQueue>("test.background", platform::QualityOfService::utility),
        SessionStore::defaultBudget(), services);
    EXPECT_LE(store->cacheBudget(), 256LL * 1024 * 1024);
    const core::Photo shown{.url = "../shared/testdata/jpeg/pentax_ist_d.jpg", .name = "pentax_ist_d"};
    const core::Photo broken{.url = "/nowhere/missing.jpg", .name = "missing"};
    std::map<std::string, std::shared_ptr<PhotoSession>> results;
    int answers = 0;
    for (const auto& p : {shown, broken}) {
        // The name is copied into the completion because the answer arrives after the loop, when p
        // is gone. The map and the counter are captured by reference and outlive the pump below.
        store->obtain(p, {}, true, std::nullopt, 0.25, [&, name = p.name](std::shared_ptr<PhotoSession> session) {
            results[name] = std::move(session);
            ++answers;
        });
    }
    pumpUntil([&] { return answers == 2; });
    ASSERT_NE(results["pentax_ist_d"], nullptr);
    EXPECT_EQ(results["missing"], nullptr) << "an unreadable photo ends its open with nothing";
    EXPECT_EQ(store->cachedSession(shown, 0.25), results["pentax_ist_d"]);
    EXPECT_EQ(services.gate->counters().urgent, 0);
}

// Fills two sessions with display state and starts a load, then checks what releaseDisplayStates()
// takes away: the second slot, the full stage, its request flag and the zoom texture. The sessions
// themselves and their first slot stay.
TEST_F(SessionStoreTest, LeavingTheEditorReleasesTheDisplayStateOfEveryCachedSessionOnTheRenderQueue)
{
    openUrgently("a");
    openUrgently("b");
    const auto texture = [] { return Texture::make(4, 4); };
    for (const char* name : {"a", "b"}) {
        PhotoSession& session = *tally.results[name];
        session.slots = {PhotoSession::Slot{texture(), {}}, PhotoSession::Slot{texture(), {}}};
        session.fullStage = FullStage{texture(), {}, {}};
        session.fullRequested = true;
        session.zoomTexture = texture();
    }
    std::vector<std::optional<PhotoSession::Full>> loads;
    store->loadFull(tally.results["a"], {},
                    [&](std::optional<PhotoSession::Full> full) { loads.push_back(std::move(full)); });

    const auto render = platform::SerialQueue::make("test.render", platform::QualityOfService::userInteractive);
    store->releaseDisplayStates(*render);
    // The queue is serial, so this empty task runs after the release posted before it. When sync
    // returns, the sessions may be read here.
    render->sync([] {});
    pumpUntil([&] { return loads.size() == 1; });
    EXPECT_FALSE(loads.front().has_value()) << "the full-resolution load was cancelled";
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        const PhotoSession& session = *tally.results[name];
        EXPECT_TRUE(session.slots[0]) << "the current base stays";
        EXPECT_FALSE(session.slots[1]);
        EXPECT_FALSE(session.fullStage);
        EXPECT_FALSE(session.fullRequested);
        EXPECT_FALSE(session.zoomTexture);
    }
    EXPECT_EQ(store->cachedURLs().size(), 2u) << "the sessions stay cached";
}
