/*
 * Tests how the thumbnail loader schedules, shares, cancels and caches its work. HeldMaker takes
 * the place of real decoding and rendering: its calls block until the test lets them go, so the
 * loader can be stopped at a known point and examined. A typical test starts loads, waits until
 * the expected calls are running, acts on the loader, opens the maker and waits for the answers
 * that Completions counts. Jobs end on other threads, so these waits have a time limit. The
 * fixture supplies the maker and the gate that its loaders share.
 */
#include "pipeline/thumbnails/ThumbnailLoader.h"

#include "pipeline/admission/RenderWork.h"
#include "platform/BackgroundWork.h"
#include "platform/MainQueue.h"
#include "support/DrainUntil.h"
#include "support/HoldsWithin.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

constexpr std::chrono::milliseconds kIdleBound{testing_support::kHangLimitMilliseconds};

using pipeline::Thumb;
using pipeline::ThumbnailLoader;

// Path, size and time follow from i alone, so a repeated number means the same cache key and
// another number a different one: 7 gives "/photos/7.jpg" with 1007 bytes.
core::Photo photoNumber(int i)
{
    core::Photo photo;
    photo.url = "/photos/" + std::to_string(i) + ".jpg";
    photo.name = std::to_string(i);
    photo.fileSize = 1000 + i;
    photo.modified = core::Date{1.7e9};
    return photo;
}

core::Adjustments editedBy(double exposure)
{
    core::Adjustments edit;
    edit.exposure = exposure;
    return edit;
}

// Slow fake work: every call blocks until the test opens the gate, and the peak number of calls
// running at once is recorded per lane (0: unedited decodes, 1: edited renders).
class HeldMaker final : public pipeline::ThumbnailMaker {
public:
    // A decode is given no abandonment check, so sawAbandonment can only be set by an edited
    // render.
    std::optional<Thumb> decodeUnedited(const core::Photo& photo, int) override { return run(0, photo, {}); }
    std::optional<Thumb> renderEdited(const core::Photo& photo, const core::Adjustments&, pipeline::RenderWork&,
                                      const std::function<bool()>& isAbandoned, int) override
    {
        return run(1, photo, isAbandoned);
    }

    // Opening is for good: calls that come later pass straight through and use up no permits.
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    /// Lets `count` of the held calls end, whichever they are.
    void allow(int count)
    {
        std::lock_guard lock(m_mutex);
        // Permits add up and stay until used, so one given while no call is held lets the next one
        // through.
        m_permits += count;
        m_changed.notify_all();
    }
    // Counts calls begun since the maker was made, including those that have ended, and returns
    // false when the time limit passes.
    bool waitForCalls(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, testing_support::kHangLimit, [&] { return m_calls >= count; });
    }
    /// The photos' names in the order their calls began.
    std::vector<std::string> started() const { std::lock_guard lock(m_mutex); return m_started; }
    // Waits for exactly this number at one moment, which may also be met on the way to a higher
    // one. A lane's limit is therefore proved by peak() and not by this wait.
    bool waitForRunning(int lane, int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, testing_support::kHangLimit, [&] { return m_running[lane] == count; });
    }
    int peak(int lane) const { std::lock_guard lock(m_mutex); return m_peak[lane]; }
    int calls() const { std::lock_guard lock(m_mutex); return m_calls; }
    bool sawAbandonment() const { return m_sawAbandonment; }

private:
    std::optional<Thumb> run(int lane, const core::Photo& photo, const std::function<bool()>& isAbandoned)
    {
        std::unique_lock lock(m_mutex);
        ++m_calls;
        m_started.push_back(photo.name);
        // The running count goes up inside the max, so the peak includes the call that is just
        // starting.
        m_peak[lane] = std::max(m_peak[lane], ++m_running[lane]);
        // Comes before the wait, so that a test waiting for this call to begin wakes up while the
        // call is still held.
        m_changed.notify_all();
        // Waiting releases the mutex, which lets further calls enter and lets the test call open()
        // or allow().
        m_changed.wait(lock, [&] { return m_open || m_permits > 0; });
        // All held calls wake on a notification, but each takes its permit under the mutex, so
        // allow(1) ends just one of them.
        if (!m_open)
            --m_permits;
        --m_running[lane];
        m_changed.notify_all();
        // isAbandoned belongs to the loader and may take locks of its own, so it is called without
        // this mutex. That is also why m_sawAbandonment is atomic.
        lock.unlock();
        if (isAbandoned && isAbandoned())
            m_sawAbandonment = true;
        // 8 * 8 pixels of four bytes are 256 bytes, the cost per thumb that the memory tier test
        // reckons with.
        QImage image(8, 8, QImage::Format_RGBX8888);
        image.fill(Qt::gray); // every file the same size
        return Thumb{std::move(image), {80, 80}};
    }

    // Guards every member below it except the atomic flag.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_permits = 0;
    std::vector<std::string> m_started;
    int m_running[2] = {0, 0};
    int m_peak[2] = {0, 0};
    int m_calls = 0;
    std::atomic<bool> m_sawAbandonment = false;
};

// Counts each load's completions.
// The answers land in shared state: a job that answers after a wait gave up, or after the test
// ended, must not write into a frame that has gone.
struct Completions {
    struct State {
        explicit State(std::size_t n) : calls(n, 0), hadThumb(n, false) {}
        std::mutex mutex;
        std::vector<int> calls;
        std::vector<bool> hadThumb;
    };
    // Must stay declared ahead of the two references: members are initialised in the order of
    // declaration, and both refer into this object.
    std::shared_ptr<State> state;
    // Reading through these references takes no lock, so it belongs where no answer can arrive at
    // the same time.
    std::vector<int>& calls;
    std::vector<bool>& hadThumb;
    explicit Completions(std::size_t n)
        : state(std::make_shared<State>(n)),
          calls(state->calls),
          hadThumb(state->hadThumb)
    {
    }
    ThumbnailLoader::Completion completion(std::size_t index)
    {
        return [state = state, index](std::optional<Thumb> thumb) {
            std::lock_guard lock(state->mutex);
            // Counts instead of setting a flag, so a load answered twice shows as 2.
            ++state->calls[index];
            state->hadThumb[index] = thumb.has_value();
        };
    }
    // A sum can hide one load answered twice beside another never answered. Tests that need
    // exactly one answer for each load also look at the single counts.
    int total()
    {
        std::lock_guard lock(state->mutex);
        int sum = 0;
        for (int c : state->calls)
            sum += c;
        return sum;
    }
};

class ThumbnailLoaderTest : public ::testing::Test {
protected:
    // Uses the maker and gate that the fixture holds at the time of the call, so a test that wants
    // another maker must replace it first. Giving trimmedTo both sets the disk limit and asks for
    // a trim at the start; leaving it out does neither.
    std::shared_ptr<ThumbnailLoader> makeLoader(std::optional<std::filesystem::path> folder = std::nullopt,
                                                std::size_t memoryLimit = std::size_t(160) << 20,
                                                std::optional<std::uintmax_t> trimmedTo = std::nullopt)
    {
        ThumbnailLoader::Options options;
        options.folder = std::move(folder);
        options.gate = m_gate;
        options.maker = m_maker;
        options.memoryLimitBytes = memoryLimit;
        options.trimAtStart = trimmedTo.has_value();
        if (trimmedTo)
            options.diskLimitBytes = *trimmedTo;
        return ThumbnailLoader::make(std::move(options));
    }
    // Opening the maker releases calls that are still held when a failed assertion left the test
    // early. Draining then runs what is waiting in the main queue.
    void TearDown() override
    {
        m_maker->open();
        platform::mainQueue().drain();
    }

    std::shared_ptr<pipeline::RenderWork> m_gate = pipeline::RenderWork::make(std::uint64_t(16) << 30, nullptr);
    std::shared_ptr<HeldMaker> m_maker = std::make_shared<HeldMaker>();
};

TEST_F(ThumbnailLoaderTest, FastLaneRunsAtMostEightJobs)
{
    auto loader = makeLoader();
    Completions done(20);
    for (int i = 0; i < 20; ++i)
        loader->load(photoNumber(i), std::nullopt, 320, i, done.completion(i));
    ASSERT_TRUE(m_maker->waitForRunning(0, 8));
    m_maker->open();
    ASSERT_TRUE(testing_support::holdsWithin([&] { return done.total() == 20; }));
    // Read after all twenty jobs have run, so a ninth job running beside eight others at any time
    // would show.
    EXPECT_EQ(m_maker->peak(0), 8);
    EXPECT_EQ(m_maker->calls(), 20);
}

// A job keeps its loader alive after the owner let go, and the loader tests its gate when the
// job ends: the gate must live as long.
TEST_F(ThumbnailLoaderTest, AJobOutlivingItsOwnersHoldsTheGate)
{
    auto loader = makeLoader();
    Completions done(1);
    loader->load(photoNumber(1), editedBy(0.5), 320, 0, done.completion(0));
    ASSERT_TRUE(m_maker->waitForRunning(1, 1));
    const std::weak_ptr<pipeline::RenderWork> gate = m_gate;
    loader.reset();
    // The test now holds no strong reference to the loader or the gate, so only the running job
    // can be keeping them alive.
    m_gate.reset();
    EXPECT_FALSE(gate.expired()) << "the loader of a running job holds its gate";
    m_maker->open();
    EXPECT_TRUE(testing_support::drainUntil([&] { return gate.expired(); })) << "and lets it go with the loader";
}

TEST_F(ThumbnailLoaderTest, RenderLaneRunsTwoJobsAndOneWhileEditing)
{
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing);
        // An opened maker stays open and keeps its peaks, so the second round needs a new one.
        m_maker = std::make_shared<HeldMaker>();
        auto loader = makeLoader();
        loader->setEditing(editing);
        Completions done(10);
        for (int i = 0; i < 10; ++i)
            loader->load(photoNumber(i), editedBy(0.1 * (i + 1)), 320, i, done.completion(i));
        const int limit = editing ? 1 : 2;
        ASSERT_TRUE(m_maker->waitForRunning(1, limit));
        m_maker->open();
        ASSERT_TRUE(testing_support::holdsWithin([&] { return done.total() == 10; }));
        EXPECT_EQ(m_maker->peak(1), limit);
        EXPECT_EQ(m_maker->peak(0), 0) << "edited photos never decode in the fast lane";
    }
}

TEST_F(ThumbnailLoaderTest, ASecondRequestForAKeyJoinsTheFirst)
{
    auto loader = makeLoader();
    Completions done(2);
    loader->load(photoNumber(1), std::nullopt, 320, 5, done.completion(0));
    ASSERT_TRUE(m_maker->waitForRunning(0, 1));
    // Photo, edit and size are the same as before. Only the order differs, 3 instead of 5, and it
    // is not part of the key.
    loader->load(photoNumber(1), std::nullopt, 320, 3, done.completion(1));
    m_maker->open();
    ASSERT_TRUE(testing_support::holdsWithin([&] { return done.total() == 2; }));
    EXPECT_EQ(m_maker->calls(), 1);
    EXPECT_TRUE(done.hadThumb[0] && done.hadThumb[1]);
    // The answer is now in the memory tier: a third load completes at once.
    bool immediate = false;
    // The callback may refer to a local variable because a memory hit answers before load()
    // returns.
    loader->load(photoNumber(1), std::nullopt, 320, 0, [&](std::optional<Thumb> thumb) { immediate = thumb.has_value(); });
    EXPECT_TRUE(immediate);
    EXPECT_EQ(loader->pendingRequests(), 0u);
}

TEST_F(ThumbnailLoaderTest, CancellingTheLastWaiterCancelsTheJob)
{
    testing_support::TempFolder cache;
    auto loader = makeLoader(cache / "Thumbnails");
    Completions done(1);
    const auto load = loader->load(photoNumber(1), editedBy(1), 320, 0, done.completion(0));
    // The render has to be running before the cancel; otherwise the request would just leave the
    // queue and the maker would never be asked to stop.
    ASSERT_TRUE(m_maker->waitForRunning(1, 1));
    load.cancel();
    // The maker still holds the render, so this answer can only come from the cancel.
    EXPECT_EQ(done.calls[0], 1) << "a cancelled load completes at once";
    EXPECT_FALSE(done.hadThumb[0]);
    load.cancel(); // twice is harmless
    m_maker->open();
    ASSERT_TRUE(testing_support::holdsWithin([&] { return loader->pendingRequests() == 0; }));
    ASSERT_TRUE(testing_support::holdsWithin([&] { return m_maker->sawAbandonment(); }));
    // Looked at again after the render was let go, whose end must not answer the load a second
    // time.
    EXPECT_EQ(done.calls[0], 1);
    EXPECT_EQ(loader->diskWrites(), 0) << "an abandoned job writes nothing";
    EXPECT_EQ(loader->memoryCost(), 0u);
}

TEST_F(ThumbnailLoaderTest, CancellingAWaiterThatHasNotStartedDropsTheRequest)
{
    auto loader = makeLoader();
    Completions done(9);
    std::vector<ThumbnailLoader::Load> loads;
    for (int i = 0; i < 9; ++i)
        loads.push_back(loader->load(photoNumber(i), std::nullopt, 320, i, done.completion(i)));
    ASSERT_TRUE(m_maker->waitForRunning(0, 8));
    // The table counts running and queued requests alike: eight running and one waiting.
    EXPECT_EQ(loader->pendingRequests(), 9u);
    loads[8].cancel();
    EXPECT_EQ(loader->pendingRequests(), 8u);
    m_maker->open();
    ASSERT_TRUE(testing_support::holdsWithin([&] { return done.total() == 9; }));
    // Nine answers from eight calls: the ninth load was answered by its cancel and never reached
    // the maker.
    EXPECT_EQ(m_maker->calls(), 8);
}

TEST_F(ThumbnailLoaderTest, EveryCompletionIsCalledExactlyOnce)
{
    auto loader = makeLoader();
    constexpr int kLoads = 300;
    Completions done(kLoads);
    std::vector<ThumbnailLoader::Load> loads;
    for (int i = 0; i < kLoads; ++i) {
        // Every third load is edited, with exposures from 1 to 7, and the photos repeat after 23
        // loads. Both lanes are therefore busy, and many loads share a key with an earlier one.
        const std::optional<core::Adjustments> edit = i % 3 == 0 ? std::optional(editedBy(i % 7 + 1)) : std::nullopt;
        loads.push_back(loader->load(photoNumber(i % 23), edit, 320, i, done.completion(i)));
        // Opening part of the way through mixes loads that queue or join behind held jobs with
        // loads that find finished work.
        if (i == 40)
            m_maker->open();
    }
    // This thread cancels loads 0, 4, 8 and so on while the main thread cancels 2, 6, 10 and so
    // on; the odd ones are left alone. A cancel may meet a load that is queued, running or already
    // answered, and each case must end in a single answer.
    std::thread canceller([&] {
        for (int i = 0; i < kLoads; i += 4)
            loads[i].cancel();
    });
    for (int i = 2; i < kLoads; i += 4)
        loads[i].cancel();
    canceller.join();
    ASSERT_TRUE(testing_support::holdsWithin([&] { return done.total() == kLoads; }));
    ASSERT_TRUE(testing_support::holdsWithin([&] { return loader->pendingRequests() == 0; }));
    for (int i = 0; i < kLoads; ++i)
        EXPECT_EQ(done.calls[i], 1) << i;
}

TEST_F(ThumbnailLoaderTest, MemoryTierKeepsItsByteLimitAndEmptiesUnderPressure)
{
    EXPECT_EQ(makeLoader()->memoryLimit(), std::size_t(167'772'160));
    const std::size_t thumbBytes = 8 * 8 * 4;
    // Room for exactly three thumbs, 3 * 256 = 768 bytes, so six loads force three of them out
    // again.
    auto loader = makeLoader(std::nullopt, 3 * thumbBytes);
    m_maker->open();
    Completions done(6);
    for (int i = 0; i < 6; ++i)
        loader->load(photoNumber(i), std::nullopt, 320, i, done.completion(i));
    ASSERT_TRUE(testing_support::holdsWithin([&] { return done.total() == 6; }));
    EXPECT_EQ(loader->memoryCost(), 3 * thumbBytes);

    m_gate->pressureChanged(true);
    platform::mainQueue().drain(); // delivers the notification
    EXPECT_TRUE(testing_support::holdsWithin([&] { return loader->memoryCost() == 0; }));
    m_gate->pressureChanged(false);
    platform::mainQueue().drain();
}

TEST_F(ThumbnailLoaderTest, WarmUpWaitsForTheFastLaneAndFillsTheDiskTier)
{
    testing_support::TempFolder cache;
    auto loader = makeLoader(cache / "Thumbnails");
    Completions done(1);
    loader->load(photoNumber(100), std::nullopt, 320, 0, done.completion(0));
    ASSERT_TRUE(m_maker->waitForRunning(0, 1));
    std::vector<core::Photo> photos;
    for (int i = 0; i < 6; ++i)
        photos.push_back(photoNumber(i));
    loader->setWarmQueue(photos);
    loader->setWarmQueue(photos); // the same list again restarts nothing
    m_maker->open();
    // One file comes from the load of photo 100, which is not in the warm-up list, and six come
    // from the warm-up.
    ASSERT_TRUE(testing_support::holdsWithin([&] { return loader->diskWrites() == 7; }));
    for (const auto& photo : photos)
        EXPECT_TRUE(std::filesystem::exists(loader->diskFile(photo, std::nullopt)));
    EXPECT_LE(m_maker->peak(0), 1 + 4) << "at most four warm-up jobs beside the running load";
}

TEST_F(ThumbnailLoaderTest, AStartAfterAWarmUpOfMorePhotosThanTheDiskTierHoldsRemakesNothing)
{
    // Each start warms a list whose thumbnails exceed the disk limit and trims at its beginning.
    // A warm-up that filled past the limit would have the next start's trim delete the oldest
    // files and its warm-up make them again, start after start.
    testing_support::TempFolder cache;
    const std::filesystem::path folder = cache / "Thumbnails";
    std::vector<core::Photo> photos;
    for (int i = 0; i < 60; ++i)
        photos.push_back(photoNumber(i));
    m_maker->open();
    // Any file will do, since the maker's images are all alike. An empty folder gives 0, which the
    // check on the limit below turns into a failure.
    const auto fileSize = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            return std::filesystem::file_size(entry.path());
        return std::uintmax_t(0);
    };
    const auto filesIn = [&] {
        std::set<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.insert(entry.path());
        return files;
    };

    // One file measures the limit: twenty of them.
    auto measuring = makeLoader(folder);
    Completions one(1);
    measuring->load(photoNumber(1000), std::nullopt, 640, 0, one.completion(0));
    ASSERT_TRUE(testing_support::holdsWithin([&] { return measuring->diskWrites() == 1; }));
    measuring.reset();
    // The measured file stays in the folder and takes up one of the twenty places, though photo
    // 1000 is not in the warm-up list.
    const std::uintmax_t limit = 20 * fileSize();
    ASSERT_GT(limit, 0u);

    auto first = makeLoader(folder, std::size_t(160) << 20, limit);
    first->setWarmQueue(photos);
    // Shows that the warm-up is well under way, so the idle wait that follows can't succeed merely
    // because nothing has started yet.
    ASSERT_TRUE(testing_support::holdsWithin([&] { return first->diskWrites() >= 10; }));
    ASSERT_TRUE(platform::waitForBackgroundIdle(kIdleBound)) << "the warm-up ends where the room does";
    EXPECT_TRUE(first->finishJobs(testing_support::kHangLimitSeconds));
    const int firstCalls = m_maker->calls();
    const auto firstFiles = filesIn();
    EXPECT_LT(first->diskWrites(), 20) << "the warm-up leaves room for what the user opens";
    first.reset();

    auto second = makeLoader(folder, std::size_t(160) << 20, limit);
    second->setWarmQueue(photos);
    ASSERT_TRUE(platform::waitForBackgroundIdle(kIdleBound));
    EXPECT_TRUE(second->finishJobs(testing_support::kHangLimitSeconds));
    EXPECT_EQ(m_maker->calls(), firstCalls) << "no thumbnail made again";
    EXPECT_EQ(second->diskWrites(), 0);
    const auto secondFiles = filesIn();
    // std::ranges::includes needs sorted input, which std::set provides. Together with the equal
    // counts below it proves that both starts left the same files.
    EXPECT_TRUE(std::ranges::includes(secondFiles, firstFiles)) << "the start's trim deleted what the warm-up wrote";
    EXPECT_EQ(secondFiles.size(), firstFiles.size());
}

TEST_F(ThumbnailLoaderTest, EditorSnapshotsAreRefusedWhenTheyWouldAddNothingOrCollide)
{
    testing_support::TempFolder cache;
    auto loader = makeLoader(cache / "Thumbnails");
    const core::Photo photo = photoNumber(1);
    const pipeline::io::PixelSize size{4000, 3000};

    EXPECT_FALSE(loader->editorSnapshotJob(photo, core::Adjustments{}, size)) << "the unedited key serves a default edit";

    m_maker->open();
    Completions done(1);
    loader->load(photo, editedBy(1), 640, 0, done.completion(0));
    ASSERT_TRUE(testing_support::holdsWithin([&] { return done.total() == 1; }));
    EXPECT_FALSE(loader->editorSnapshotJob(photo, editedBy(1), size)) << "already in the memory tier at 640";

    // Each job occupies a slot for as long as it is neither called nor destroyed, so keeping these
    // two pointers keeps both slots taken.
    auto first = loader->editorSnapshotJob(photo, editedBy(2), size);
    auto second = loader->editorSnapshotJob(photo, editedBy(3), size);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(loader->editorSnapshotJob(photo, editedBy(4), size)) << "two are in flight";

    // Called with nothing: writes nothing and gives back its slot and its file.
    (*first)(pipeline::Image());
    std::shared_ptr<pipeline::EditorSnapshotJob> third;
    // The slot may come back a little later, so the request is repeated until it succeeds. The
    // assignment inside the condition keeps the job that was finally granted.
    ASSERT_TRUE(testing_support::holdsWithin([&] { return (third = loader->editorSnapshotJob(photo, editedBy(4), size)) != nullptr; }));
    EXPECT_FALSE(std::filesystem::exists(loader->diskFile(photo, editedBy(2))));
    EXPECT_EQ(loader->diskWrites(), 1) << "only the load above wrote its file";
    second.reset(); // never called: its destruction frees the slot too
    third.reset();
    std::shared_ptr<pipeline::EditorSnapshotJob> again;
    // Edit 2 is asked for again on purpose: the first job had claimed its file, so success shows
    // that the claim was given back as well as a slot.
    ASSERT_TRUE(testing_support::holdsWithin([&] { return (again = loader->editorSnapshotJob(photo, editedBy(2), size)) != nullptr; }));
}

TEST_F(ThumbnailLoaderTest, EditorSnapshotOfAFileARenderHoldsIsRefusedAndCostsNoSlot)
{
    testing_support::TempFolder cache;
    auto loader = makeLoader(cache / "Thumbnails");
    const core::Photo photo = photoNumber(1);
    Completions done(1);
    loader->load(photo, editedBy(1), 320, 0, done.completion(0));
    ASSERT_TRUE(m_maker->waitForRunning(1, 1)) << "the render holds the file's claim";
    // The disk file's name leaves the size out, so the 320 render and this snapshot would write
    // the same file.
    EXPECT_FALSE(loader->editorSnapshotJob(photo, editedBy(1), {4000, 3000}));
    auto first = loader->editorSnapshotJob(photo, editedBy(2), {4000, 3000});
    auto second = loader->editorSnapshotJob(photo, editedBy(3), {4000, 3000});
    EXPECT_TRUE(first && second) << "the refused snapshot gave its slot back";
    m_maker->open();
    ASSERT_TRUE(testing_support::holdsWithin([&] { return done.total() == 1; }));
}

TEST_F(ThumbnailLoaderTest, The256thFileWrittenTrimsTheDiskTierAndThe255thDoesNot)
{
    testing_support::TempFolder cache;
    const std::filesystem::path folder = cache / "Thumbnails";
    std::filesystem::create_directories(folder);
    // One old sparse file beyond the whole limit: any trim deletes it.
    const std::filesystem::path old = folder / "0123456789abcdef0123456789abcdef.jpg";
    std::ofstream(old).put('x');
    std::filesystem::resize_file(old, (std::uintmax_t(1) << 30) + 1);
    std::filesystem::last_write_time(old, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));

    // No start trim is asked for here, so the old file can only disappear through the count of
    // written files.
    auto loader = makeLoader(folder);
    m_maker->open();
    const auto loadPhotos = [&](int from, int to) {
        Completions done(to - from);
        // The index is counted from the start of the batch: photo 255, alone in the second batch,
        // answers at place 0.
        for (int i = from; i < to; ++i)
            loader->load(photoNumber(i), std::nullopt, 640, i, done.completion(i - from));
        return testing_support::holdsWithin([&] { return done.total() == to - from; });
    };
    ASSERT_TRUE(loadPhotos(0, 255));
    EXPECT_EQ(loader->diskWrites(), 255);
    ASSERT_TRUE(platform::waitForBackgroundIdle(kIdleBound)); // a trim, had one been due, has run
    EXPECT_TRUE(std::filesystem::exists(old));

    ASSERT_TRUE(loadPhotos(255, 256));
    EXPECT_TRUE(testing_support::holdsWithin([&] { return !std::filesystem::exists(old); }));
    EXPECT_TRUE(std::filesystem::exists(loader->diskFile(photoNumber(255), std::nullopt))) << "new files stay";
}

} // namespace

TEST_F(ThumbnailLoaderTest, FinishingJobsWaitsForTheRunningOnesAndStartsNoMore)
{
    auto loader = makeLoader();
    Completions done(20);
    for (int i = 0; i < 20; ++i)
        loader->load(photoNumber(i), std::nullopt, 320, i, done.completion(i));
    ASSERT_TRUE(m_maker->waitForRunning(0, 8));
    // Running out of time returns false but still closes the loader: the queued jobs are dropped,
    // and the later call waits only for the eight running ones.
    EXPECT_FALSE(loader->finishJobs(0.05)) << "eight jobs are still held";
    // The maker is opened from another thread after a pause, so that the main thread is normally
    // already waiting in finishJobs when the jobs end.
    std::thread release([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_maker->open();
    });
    EXPECT_TRUE(loader->finishJobs(testing_support::kHangLimitSeconds));
    release.join();
    EXPECT_EQ(m_maker->calls(), 8) << "the queued twelve never started";
    // A job answers its loads just after it counts itself out: the answers must land before
    // `done` goes out of scope.
    ASSERT_TRUE(testing_support::holdsWithin([&] { return done.total() == 20; }));
}

TEST_F(ThumbnailLoaderTest, FinishingJobsAnswersEveryLoadOnceQueuedAndRunningAndLaterAlike)
{
    auto loader = makeLoader();
    Completions done(21);
    for (int i = 0; i < 20; ++i)
        loader->load(photoNumber(i), std::nullopt, 320, i, done.completion(i));
    ASSERT_TRUE(m_maker->waitForRunning(0, 8));
    EXPECT_FALSE(loader->finishJobs(0.01));
    EXPECT_EQ(done.total(), 12) << "the queued loads are answered at once";
    // Loads 0 to 7 took the eight places as they came in, so 8 to 19 are the ones that were
    // queued.
    for (int i = 8; i < 20; ++i)
        EXPECT_FALSE(done.hadThumb[i]) << i;

    loader->load(photoNumber(99), std::nullopt, 320, 0, done.completion(20));
    EXPECT_EQ(done.calls[20], 1) << "a load after closing is answered at once";
    EXPECT_FALSE(done.hadThumb[20]);

    m_maker->open();
    // finishJobs may be called again after a timeout and then takes up the wait for the jobs still
    // running.
    EXPECT_TRUE(loader->finishJobs(testing_support::kHangLimitSeconds));
    // Each job answers its loads right after it counts itself out.
    ASSERT_TRUE(testing_support::holdsWithin([&] { return done.total() == 21; })) << "the running jobs answered theirs as they ended";
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(done.calls[i], 1) << i;
    EXPECT_EQ(m_maker->calls(), 8);
}

TEST_F(ThumbnailLoaderTest, AWaitedRequestStartsBeforeAPrefetchOfSmallerOrder)
{
    auto loader = makeLoader();
    Completions done(9);
    for (int i = 0; i < 8; ++i)
        loader->load(photoNumber(i), std::nullopt, 320, i, done.completion(i));
    ASSERT_TRUE(m_maker->waitForRunning(0, 8));
    loader->setPrefetch({{photoNumber(50), std::nullopt}}, 320); // order 0
    loader->load(photoNumber(60), std::nullopt, 320, 40, done.completion(8));

    // One permit ends one call and so frees one place, which makes the order of the following
    // starts visible one at a time.
    m_maker->allow(1);
    ASSERT_TRUE(m_maker->waitForCalls(9));
    EXPECT_EQ(m_maker->started().at(8), "60") << "a request someone waits for goes first";
    m_maker->allow(1);
    ASSERT_TRUE(m_maker->waitForCalls(10));
    EXPECT_EQ(m_maker->started().at(9), "50");
    m_maker->open();
    ASSERT_TRUE(testing_support::holdsWithin([&] { return loader->pendingRequests() == 0; }));
}

TEST_F(ThumbnailLoaderTest, APrefetchDroppedBeforeItStartsLeavesTheTable)
{
    auto loader = makeLoader();
    Completions done(8);
    for (int i = 0; i < 8; ++i)
        loader->load(photoNumber(i), std::nullopt, 320, i, done.completion(i));
    ASSERT_TRUE(m_maker->waitForRunning(0, 8));
    loader->setPrefetch({{photoNumber(50), std::nullopt}, {photoNumber(51), std::nullopt}}, 320);
    EXPECT_EQ(loader->pendingRequests(), 10u);
    // A new list replaces the old one: 50 is dropped and 51 keeps its request instead of gaining a
    // second, so 10 becomes 9.
    loader->setPrefetch({{photoNumber(51), std::nullopt}}, 320);
    EXPECT_EQ(loader->pendingRequests(), 9u);
    loader->setPrefetch({}, 320);
    EXPECT_EQ(loader->pendingRequests(), 8u) << "only the running loads remain";
    m_maker->open();
    ASSERT_TRUE(testing_support::holdsWithin([&] { return done.total() == 8 && loader->pendingRequests() == 0; }));
    EXPECT_EQ(m_maker->calls(), 8) << "no dropped prefetch ever ran";
}

TEST_F(ThumbnailLoaderTest, APrefetchOnlyRenderRunsToTheEndUnlessThePrefetchIsDropped)
{
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped while rendering" : "kept");
        // The flag for abandonment is never reset, so a maker shared by both rounds could carry it
        // from one into the other.
        m_maker = std::make_shared<HeldMaker>();
        auto loader = makeLoader();
        const std::vector<std::pair<core::Photo, std::optional<core::Adjustments>>> items{{photoNumber(1), editedBy(1)}};
        loader->setPrefetch(items, 320);
        ASSERT_TRUE(m_maker->waitForRunning(1, 1)) << "no waiter, yet rendered";
        // The render can't be taken back once it runs. Dropping its prefetch leaves nobody who
        // wants the result, and the maker learns of that through isAbandoned.
        if (dropped)
            loader->setPrefetch({}, 320);
        m_maker->open();
        ASSERT_TRUE(testing_support::holdsWithin([&] { return loader->pendingRequests() == 0; }));
        EXPECT_EQ(m_maker->sawAbandonment(), dropped);
        // A kept render must leave its thumb in the memory tier, and an abandoned one must not.
        EXPECT_EQ(loader->cachedThumb(loader->memoryKey(photoNumber(1), editedBy(1), 320)).has_value(), !dropped);
    }
}
