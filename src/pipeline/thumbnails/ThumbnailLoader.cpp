/*
 * Serves thumbnails from memory, from disk files or by making them, and answers through
 * completions. load and setPrefetch enter requests in m_requests, pump starts as many as the two
 * lanes allow, and renderJob answers the waiters and pumps again. Lane 0 reads files and decodes
 * unedited photos; an edited photo without a readable file moves to lane 1, which renders. Warm-up
 * jobs fill the disk tier when the fast lane has nothing waiting. m_lock guards the table and
 * counters and is let go before completions or pump run, while claims in m_canonical keep two jobs
 * from making the same thumbnail.
 */
#include "pipeline/thumbnails/ThumbnailLoader.h"

#include "core/DeferRelease.h"
#include "core/settings/AtomicWrite.h"
#include "pipeline/CacheFolder.h"
#include "pipeline/admission/RenderWork.h"
#include "pipeline/thumbnails/ThumbnailFile.h"
#include "pipeline/thumbnails/ThumbnailRendering.h"
#include "platform/Clock.h"
#include "platform/ExitDrain.h"
#include "platform/GlobalQueues.h"
#include "platform/PixelMemory.h"

#include <cstdio>
#include <set>
#include <cstdlib>
#include <limits>
#include <cstring>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace pipeline {
namespace {

constexpr int kMaxWarmJobs = 4;
// How long process exit waits for running thumbnail jobs (our choice: a decode rarely takes longer).
constexpr double kExitWaitSeconds = 5;
constexpr std::int64_t kWritesPerTrim = 256;

bool debugLog()
{
    static const bool on = [] {
        const char* value = std::getenv("VELLOMARINE_THUMBS");
        return value && std::strcmp(value, "1") == 0;
    }();
    return on;
}

std::size_t costOf(const QImage& image)
{
    // The stride counts row padding too. A 640 x 427 bitmap at 4 bytes a pixel costs 2560 * 427 =
    // 1,093,120 bytes.
    return static_cast<std::size_t>(image.bytesPerLine()) * static_cast<std::size_t>(image.height());
}

platform::DispatchQueue& laneQueue(bool rendered)
{
    return platform::globalQueue(rendered ? platform::QualityOfService::utility
                                          : platform::QualityOfService::userInitiated);
}

} // namespace

// Creation ----------------------------------------------------------------------------------

ThumbnailLoader& ThumbnailLoader::shared()
{
    // Kept alive to the very end: jobs may still run on worker threads while the process exits,
    // and destroying the loader (and the maker they call) under them would end in a crash.
    static ThumbnailLoader* const loader = [] {
        Options options;
        if (const auto folder = cacheFolder())
            options.folder = *folder / "Thumbnails";
        ThumbnailLoader* made = (new std::shared_ptr<ThumbnailLoader>(make(std::move(options))))->get();
        // Jobs convert images on Qt's thread pool and render with the threading library (started
        // by now, to make the loader): they must end before the application, the pool or it goes.
        platform::drainBeforeTeardown([] { (void)shared().finishJobs(kExitWaitSeconds); });
        return made;
    }();
    return *loader;
}

std::shared_ptr<ThumbnailLoader> ThumbnailLoader::make(Options options)
{
    // Construction and start are separate because weak_from_this gives an empty pointer until a
    // shared_ptr owns the object.
    std::shared_ptr<ThumbnailLoader> loader(new ThumbnailLoader(std::move(options)));
    loader->start();
    return loader;
}

ThumbnailLoader::ThumbnailLoader(Options options)
    : m_options(std::move(options)),
      m_gate(m_options.gate ? *m_options.gate : RenderWork::shared()),
      m_maker(m_options.maker ? m_options.maker : ThumbnailMaker::pipelineMaker()),
      m_memory(m_options.memoryLimitBytes),
      m_editorWriter(platform::SerialQueue::make("vellomarine.editor-thumbnails", platform::QualityOfService::utility))
{
    platform::keepRenderBuffersInHeap(); // before the first job's decode picks its heap
}

ThumbnailLoader::~ThumbnailLoader() = default;

void ThumbnailLoader::start()
{
    if (m_options.folder) {
        std::error_code ignored; // without the folder, writes fail silently
        fs::create_directories(*m_options.folder, ignored);
        // With trimming at start switched off, the limit is the largest number, so nothing is
        // deleted but the folder is still measured. Without that measurement m_diskBytes would
        // stay empty and the warm-up would not begin.
        scheduleTrim(m_options.trimAtStart ? m_options.diskLimitBytes : std::numeric_limits<std::uintmax_t>::max());
    }
    // The observer holds no strong reference, so being registered does not keep the loader alive.
    std::weak_ptr<ThumbnailLoader> weak = weak_from_this();
    m_pressureObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kRenderMemoryPressureNotification, [weak] {
            if (const auto loader = weak.lock())
                loader->handleMemoryPressure();
        });
}

// Keys --------------------------------------------------------------------------------------

std::string ThumbnailLoader::recipeKey(const std::optional<core::Adjustments>& edit)
{
    return m_recipeKeys.recipeKey(edit);
}

std::string ThumbnailLoader::memoryKey(const core::Photo& photo, const std::optional<core::Adjustments>& edit,
                                       double size)
{
    return thumbnailMemoryKey(photo, recipeKey(edit), size);
}

fs::path ThumbnailLoader::diskFile(const core::Photo& photo, const std::optional<core::Adjustments>& edit)
{
    // An empty path stands for "no disk tier"; the callers test for it before they read or write.
    if (!m_options.folder)
        return {};
    return thumbnailDiskFile(*m_options.folder, photo, recipeKey(edit));
}

std::optional<Thumb> ThumbnailLoader::cachedThumb(const std::string& memoryKey)
{
    if (const auto box = m_memory.object(memoryKey))
        return *box;
    return std::nullopt;
}

void ThumbnailLoader::insert(const std::string& key, const Thumb& thumb)
{
    m_memory.setObject(key, std::make_shared<const Thumb>(thumb), costOf(thumb.image));
}

// Requests ----------------------------------------------------------------------------------

ThumbnailLoader::Load ThumbnailLoader::load(const core::Photo& photo, const std::optional<core::Adjustments>& edit,
                                            double size, int order, Completion completion)
{
    std::string key = memoryKey(photo, edit, size);
    // A memory hit is answered on the calling thread before load returns, and the empty handle
    // leaves nothing to cancel.
    if (auto thumb = cachedThumb(key)) {
        completion(std::move(thumb));
        return {};
    }
    // The waiter is in the table before the handle exists, so a cancellation always finds it.
    std::uint64_t id = 0;
    {
        std::unique_lock lock(m_lock);
        if (m_closing) {
            // The completion is the caller's code and may call back into the loader, so it must
            // not run under m_lock.
            lock.unlock();
            completion(std::nullopt); // nothing starts any more
            return {};
        }
        id = ++m_nextID;
        auto [found, isNew] = m_requests.try_emplace(key);
        Request& request = found->second;
        if (isNew) {
            request.photo = photo;
            request.edit = edit;
            request.size = size;
            request.order = order;
        } else {
            // A request already waited for takes the more urgent order: 12 joined by 3 becomes 3.
            // Without waiters the old order is only a prefetch position or a cancelled waiter's,
            // so the new one replaces it.
            request.order = request.waiters.empty() ? order : std::min(request.order, order);
        }
        request.waiters.emplace(id, std::move(completion));
    }
    pump();
    return Load(weak_from_this(), std::move(key), id);
}

void ThumbnailLoader::Load::cancel() const
{
    // The handle keeps only a weak reference. Cancelling twice, or after the answer, finds no
    // waiter and does nothing.
    if (const auto loader = m_loader.lock())
        loader->cancel(m_key, m_id);
}

void ThumbnailLoader::cancel(const std::string& key, std::uint64_t id)
{
    // Moved out of the table so that it is called, and destroyed, after m_lock is let go.
    Completion removed;
    bool abandonsJob = false;
    {
        std::lock_guard lock(m_lock);
        const auto found = m_requests.find(key);
        if (found == m_requests.end())
            return;
        Request& request = found->second;
        const auto waiter = request.waiters.find(id);
        if (waiter == request.waiters.end())
            return; // already answered
        removed = std::move(waiter->second);
        request.waiters.erase(waiter);
        // A request is kept while it has a waiter or the prefetch mark. An unwanted one that has
        // not started is erased here; a started one stays for its job, which notices through
        // isAbandoned and removes it at the end.
        const bool unwanted = request.waiters.empty() && !request.prefetch;
        abandonsJob = unwanted && request.started;
        if (unwanted && !request.started)
            m_requests.erase(found);
    }
    if (abandonsJob)
        wakeAbandonedJobs();
    // A cancelled waiter is answered too, with nothing and on the cancelling thread.
    removed(std::nullopt);
}

void ThumbnailLoader::setPrefetch(const std::vector<std::pair<core::Photo, std::optional<core::Adjustments>>>& items,
                                  double size)
{
    // The new list is entered first and the marks of the previous one are taken back second, so a
    // request on both lists is not dropped and made again.
    bool abandonsJob = false;
    {
        std::lock_guard lock(m_lock);
        std::set<std::string> wanted;
        for (std::size_t position = 0; position < items.size(); ++position) {
            const auto& [photo, edit] = items[position];
            std::string key = memoryKey(photo, edit, size);
            // A thumbnail already in memory is not added to the wanted keys either, so a mark left
            // from an earlier list is cleared below.
            if (m_memory.object(key))
                continue;
            wanted.insert(key);
            auto [found, isNew] = m_requests.try_emplace(std::move(key));
            Request& request = found->second;
            if (isNew) {
                request.photo = photo;
                request.edit = edit;
                request.size = size;
            }
            // Somebody's waiting order outranks the list position, so only requests without
            // waiters are renumbered.
            if (request.waiters.empty())
                request.order = static_cast<int>(position);
            request.prefetch = true;
        }
        for (auto it = m_requests.begin(); it != m_requests.end();) {
            Request& request = it->second;
            if (!request.prefetch || wanted.contains(it->first)) {
                ++it;
            } else if (!request.started && request.waiters.empty()) {
                it = m_requests.erase(it);
            } else {
                // Somebody waits for it or its job is running, so only the mark goes. A running
                // job left without waiters is abandoned by this.
                request.prefetch = false;
                abandonsJob = abandonsJob || (request.started && request.waiters.empty());
                ++it;
            }
        }
    }
    if (abandonsJob)
        wakeAbandonedJobs();
    pump();
}

void ThumbnailLoader::setWarmQueue(core::PhotoPicks photos)
{
    {
        std::lock_guard lock(m_lock);
        // Setting the same list again keeps the cursor, so the warm-up goes on from where it was.
        if (photos == m_warmQueue)
            return;
        std::swap(m_warmQueue, photos);
        m_warmCursor = 0;
    }
    // The list replaced may be the last hold on tens of thousands of photos: freed off the
    // caller's thread.
    core::deferRelease(std::make_shared<const core::PhotoPicks>(std::move(photos)));
    pump();
}

void ThumbnailLoader::setEditing(bool editing)
{
    {
        std::lock_guard lock(m_lock);
        // Index 1 is the render lane. Lowering its limit stops no running render; pump just starts
        // no further one until the count is below it.
        m_limits[1] = editing ? 1 : 2;
    }
    pump();
    {
        std::lock_guard lock(m_lock);
        m_warmPaused = editing;
    }
    // When editing ends, the pump above hands out the extra render slot while the warm-up is still
    // paused; this one then lets the warm-up in.
    if (!editing)
        pump();
}

void ThumbnailLoader::handleMemoryPressure()
{
    // Reached when pressure has ended: pump starts no warm-up jobs under pressure, so they are
    // resumed from here.
    if (!isUnderPressure()) {
        pump();
        return;
    }
    std::weak_ptr<ThumbnailLoader> weak = weak_from_this();
    // Emptying the cache may free many bitmaps, so it runs on a worker queue rather than on the
    // notified thread.
    platform::globalQueue(platform::QualityOfService::utility).async([weak] {
        if (const auto loader = weak.lock())
            loader->m_memory.removeAllObjects();
    });
}

bool ThumbnailLoader::isUnderPressure() const
{
    return m_gate.isUnderPressure();
}

std::int64_t ThumbnailLoader::diskWrites() const
{
    std::lock_guard lock(m_lock);
    return m_writes;
}

std::size_t ThumbnailLoader::pendingRequests() const
{
    std::lock_guard lock(m_lock);
    return m_requests.size();
}

// Scheduling --------------------------------------------------------------------------------

std::map<std::string, ThumbnailLoader::Request>::iterator ThumbnailLoader::nextRequest(bool rendered)
{
    // Call with m_lock held and use the iterator within the same hold, as another thread may erase
    // the request afterwards.
    auto best = m_requests.end();
    for (auto it = m_requests.begin(); it != m_requests.end(); ++it) {
        const Request& request = it->second;
        if (request.started || request.rendered != rendered)
            continue;
        if (best == m_requests.end()) {
            best = it;
            continue;
        }
        const bool waited = !request.waiters.empty();
        const bool bestWaited = !best->second.waiters.empty();
        // A waiter beats a prefetch whatever their orders: a visible request with order 40 goes
        // before a prefetch with order 0. Within one kind the lower order wins, and a tie keeps
        // the one found first.
        if (waited != bestWaited ? waited : request.order < best->second.order)
            best = it;
    }
    return best;
}

bool ThumbnailLoader::warmUpHasRoom() const
{
    if (!m_options.folder)
        return true; // nothing to fill: each job ends at once
    // False until the first trim has reported a total. Warm-up stops at three quarters of the
    // limit, leaving the rest to requested thumbnails: 1,073,741,824 bytes gives 805,306,368.
    // Dividing first keeps a very large limit from overflowing.
    return m_diskBytes && *m_diskBytes < m_options.diskLimitBytes / 4 * 3;
}

bool ThumbnailLoader::fastLaneWaits() const
{
    for (const auto& [key, request] : m_requests)
        if (!request.started && !request.rendered)
            return true;
    return false;
}

// Decides under m_lock and dispatches after letting it go. Slots are counted and requests marked
// as started in the same hold, so two pumps at once can neither start a request twice nor exceed a
// limit. It has to be called after whatever adds work, frees a slot or raises a limit.
void ThumbnailLoader::pump()
{
    const bool pressure = isUnderPressure(); // the gate's mutex is let go before m_lock
    std::vector<std::pair<std::string, Request>> starts;
    std::vector<core::Photo> warms;
    {
        std::lock_guard lock(m_lock);
        if (m_closing)
            return;
        for (const bool rendered : {false, true}) {
            while (m_running[rendered] < m_limits[rendered]) {
                const auto next = nextRequest(rendered);
                if (next == m_requests.end())
                    break;
                next->second.started = true;
                ++m_running[rendered];
                // The job works on a copy because the table's entry can change or vanish
                // meanwhile. The copy's waiters are those present at the start; the answer goes to
                // those in the table at the end.
                starts.emplace_back(next->first, next->second);
            }
        }
        // Requests left over in the fast lane hold the warm-up back; those waiting for the render
        // lane do not.
        if (!m_warmPaused && !pressure && !fastLaneWaits()) {
            while (m_warmRunning < kMaxWarmJobs && m_warmCursor < m_warmQueue.size() && warmUpHasRoom()) {
                warms.push_back(m_warmQueue[m_warmCursor++]);
                ++m_warmRunning;
            }
        }
    }
    // The jobs hold strong references, so the loader outlives each one it has queued here.
    auto self = shared_from_this();
    for (auto& [key, copy] : starts) {
        const bool rendered = copy.rendered;
        laneQueue(rendered).async([self, key = std::move(key), copy = std::move(copy)] { self->renderJob(key, copy); });
    }
    for (auto& photo : warms) {
        platform::globalQueue(platform::QualityOfService::utility).async([self, photo = std::move(photo)] {
            self->warmPhoto(photo);
            {
                // The slot is given back before pump is called, which could not refill it
                // otherwise.
                std::lock_guard lock(self->m_lock);
                --self->m_warmRunning;
                self->m_jobEnded.notify_all();
            }
            self->pump();
        });
    }
}

bool ThumbnailLoader::finishJobs(double seconds)
{
    // Requests no job serves are answered here; the running jobs answer theirs as they end.
    std::vector<Completion> unserved;
    {
        std::lock_guard lock(m_lock);
        // Stays set from here on: load answers with nothing, pump returns at once and isAbandoned
        // tells the running jobs to stop.
        m_closing = true;
        for (auto it = m_requests.begin(); it != m_requests.end();) {
            if (it->second.started) {
                ++it;
                continue;
            }
            for (auto& [id, completion] : it->second.waiters)
                unserved.push_back(std::move(completion));
            it = m_requests.erase(it);
        }
    }
    wakeAbandonedJobs();
    for (Completion& completion : unserved)
        completion(std::nullopt);
    // Jobs lower their counters and notify under m_lock, so no wake-up is lost between test and
    // wait. Warm-up jobs have no abandonment test and are simply waited for. False means the time
    // ran out with jobs still running.
    std::unique_lock lock(m_lock);
    return m_jobEnded.wait_for(lock, std::chrono::duration<double>(seconds), [this] {
        return m_running[0] == 0 && m_running[1] == 0 && m_warmRunning == 0;
    });
}

void ThumbnailLoader::wakeAbandonedJobs()
{
    // Never under m_lock: the gate's mutex comes first, and its waiters' tests take m_lock.
    m_gate.broadcast();
}

// One job ----------------------------------------------------------------------------------

bool ThumbnailLoader::isAbandoned(core::Cancellation& cancellation, const std::string& key)
{
    // Abandonment is final for a job: once seen, later calls say yes even if the key is asked for
    // again. The job's steps thus agree with each other, and renderJob starts the request anew for
    // the latecomer.
    if (cancellation.isCancelled())
        return true;
    bool abandoned = false;
    {
        // Takes m_lock itself, so neither this nor anything that calls it as a test may run with
        // the lock held.
        std::lock_guard lock(m_lock);
        const auto found = m_requests.find(key);
        abandoned = m_closing || found == m_requests.end()
            || (found->second.waiters.empty() && !found->second.prefetch);
    }
    if (abandoned)
        cancellation.cancel();
    return abandoned;
}

void ThumbnailLoader::renderJob(const std::string& key, const Request& copy)
{
    const double t0 = platform::processClock().now();
    core::Cancellation cancellation;
    JobResult result = produceThumb(copy, key, cancellation);

    // An edited photo without a readable file goes back to the table as unstarted, now for the
    // render lane, with its waiters kept. If they have all left meanwhile it still moves, and its
    // next job ends at the first abandonment test.
    if (result.outcome == Outcome::deferred) {
        bool moved = false;
        {
            std::lock_guard lock(m_lock);
            const auto found = m_requests.find(key);
            if (!cancellation.isCancelled() && !m_closing && found != m_requests.end()) {
                found->second.rendered = true;
                found->second.started = false;
                // Uses the copy's lane, the one this job was counted in; the table's entry has
                // just been switched to the other.
                --m_running[copy.rendered];
                m_jobEnded.notify_all();
                moved = true;
            }
        }
        if (moved) {
            pump();
            return;
        }
        result = {};
    }

    if (debugLog()) {
        std::printf("[thumb] %.3f %s #%d %s %.0f ms size %d\n", t0, copy.waiters.empty() ? "prefetch" : "visible",
                    copy.order, copy.photo.name.c_str(), (platform::processClock().now() - t0) * 1000,
                    static_cast<int>(copy.size));
        std::fflush(stdout);
    }

    std::map<std::uint64_t, Completion> waiters;
    {
        std::lock_guard lock(m_lock);
        const auto found = m_requests.find(key);
        // Somebody may have joined after the job saw itself abandoned. Its empty result is not an
        // answer for them, so the request is made ready to start again instead of being erased.
        const bool askedAgain = found != m_requests.end()
            && (!found->second.waiters.empty() || found->second.prefetch);
        if (cancellation.isCancelled() && askedAgain && !m_closing) {
            found->second.started = false;
        } else if (found != m_requests.end()) {
            // Takes the waiters now in the table, including those who joined during the job.
            // Erasing the entry before they are called lets a completion ask for the same key
            // afresh.
            waiters = std::move(found->second.waiters);
            m_requests.erase(found);
        }
        --m_running[copy.rendered];
        m_jobEnded.notify_all();
    }
    for (auto& [id, completion] : waiters)
        completion(result.thumb);
    pump();
}

ThumbnailLoader::JobResult ThumbnailLoader::produceThumb(const Request& request, const std::string& key,
                                                         core::Cancellation& cancellation)
{
    if (isAbandoned(cancellation, key))
        return {};
    // Looked up again because an editor snapshot may have filled the memory tier since the request
    // was made.
    if (auto thumb = cachedThumb(key))
        return {Outcome::thumb, std::move(thumb)};
    const fs::path file = diskFile(request.photo, request.edit);
    const int size = static_cast<int>(request.size);

    // An edited photo's first pass never waits for its file: it reads it or moves to the
    // render lane, so that renders never hold a fast-lane slot.
    if (request.edit && !request.rendered) {
        // A claim held by another job is not waited for: the request is deferred unread, and the
        // render lane does the waiting.
        if (!file.empty() && m_canonical.claim(file.string())) {
            auto thumb = loadDescribedThumbnail(file, size);
            m_canonical.release(file.string());
            if (thumb) {
                insert(key, *thumb);
                return {Outcome::thumb, std::move(thumb)};
            }
        }
        return {Outcome::deferred, std::nullopt};
    }

    // The file name leaves out the size, so jobs for different sizes of one photo and recipe share
    // a claim. Without a file the memory key takes its place, and that does include the size.
    const std::string claim = file.empty() ? "memory|" + key : file.string();
    if (!m_canonical.acquire(claim, [&] { return isAbandoned(cancellation, key); }))
        return {};
    // Read after the claim is held: the previous holder may just have written this very file,
    // which saves making it again.
    auto thumb = file.empty() ? std::nullopt : loadDescribedThumbnail(file, size);
    if (!thumb)
        thumb = makeFresh(request, key, cancellation);
    if (thumb)
        insert(key, *thumb);
    m_canonical.release(claim);
    return thumb ? JobResult{Outcome::thumb, std::move(thumb)} : JobResult{};
}

std::optional<Thumb> ThumbnailLoader::makeFresh(const Request& request, const std::string& key,
                                                core::Cancellation& cancellation)
{
    const auto abandoned = [&] { return isAbandoned(cancellation, key); };
    if (abandoned())
        return std::nullopt;
    // Made at 640 whatever size was asked for, because the one disk file has to serve every
    // bucket.
    auto made = request.edit
        ? m_maker->renderEdited(request.photo, *request.edit, m_gate, abandoned, kThumbnailMaxSize)
        : m_maker->decodeUnedited(request.photo, kThumbnailMaxSize);
    // A job abandoned during the making drops its bitmap before anything is encoded or written.
    if (!made || abandoned())
        return std::nullopt;
    const fs::path file = diskFile(request.photo, request.edit);
    const auto bytes = file.empty() ? encodeThumbnailJpeg(made->image, made->pixelSize)
                                    : writeThumbnailFile(made->image, file, made->pixelSize);
    // Smaller buckets are reduced from the encoded file, as a later visit would read it.
    if (request.size < kThumbnailMaxSize && bytes) {
        QImage reduced = decodeJpegReduced(*bytes, static_cast<int>(request.size));
        // If the reduction fails, the 640 bitmap is kept and answers the smaller request.
        if (!reduced.isNull())
            made->image = std::move(reduced);
    }
    return made;
}

std::optional<std::vector<std::uint8_t>> ThumbnailLoader::writeThumbnailFile(const QImage& image, const fs::path& file,
                                                                             const io::PixelSize& pixelSize)
{
    auto bytes = encodeThumbnailJpeg(image, pixelSize);
    if (!bytes)
        return std::nullopt;
    // A failed write is ignored: the memory tier still gets the thumbnail.
    (void)core::writeFileAtomically(file, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    bool trim = false;
    {
        std::lock_guard lock(m_lock);
        // Writes 256, 512 and so on bring a trim, which also replaces the running estimate in
        // m_diskBytes with a measured total.
        trim = ++m_writes % kWritesPerTrim == 0;
        // Left empty until the first trim reports: counting from this file alone would make a full
        // folder look almost empty to the warm-up.
        if (m_diskBytes)
            *m_diskBytes += bytes->size(); // a file replaced counts twice until the next trim
    }
    if (trim)
        scheduleTrim(m_options.diskLimitBytes);
    return bytes;
}

void ThumbnailLoader::scheduleTrim(std::uintmax_t limitBytes)
{
    std::weak_ptr<ThumbnailLoader> weak = weak_from_this();
    platform::globalQueue(platform::QualityOfService::utility).async([weak, limitBytes] {
        const auto loader = weak.lock();
        if (!loader || !loader->m_options.folder)
            return;
        // The walk over the folder runs without m_lock, so requests go on meanwhile.
        const std::uintmax_t left = trimThumbnailFolder(*loader->m_options.folder, limitBytes);
        {
            std::lock_guard lock(loader->m_lock);
            loader->m_diskBytes = left;
        }
        // The new total may have made room for the warm-up, which nothing else would restart if no
        // requests come in.
        loader->pump();
    });
}

// Warm-up and editor snapshots ---------------------------------------------------------------

void ThumbnailLoader::warmPhoto(const core::Photo& photo)
{
    const fs::path file = diskFile(photo, std::nullopt);
    std::error_code error;
    // An existing file is enough; its contents are not examined. The result goes to disk only, so
    // the warm-up pushes nothing out of the memory tier.
    if (file.empty() || fs::exists(file, error))
        return;
    if (const auto made = m_maker->decodeUnedited(photo, kThumbnailMaxSize))
        writeThumbnailFile(made->image, file, made->pixelSize);
}

// Reserves a slot and the claim on the thumbnail, and passes both to the job returned. Null means
// there is nothing to deliver: the edit is the default one, its 640 thumbnail is in memory, two
// snapshots are already open, or another job holds the claim.
std::shared_ptr<EditorSnapshotJob> ThumbnailLoader::editorSnapshotJob(const core::Photo& photo,
                                                                      const core::Adjustments& edit,
                                                                      const io::PixelSize& pixelSize)
{
    if (edit.isDefaultEdit() || m_memory.object(memoryKey(photo, edit, kThumbnailMaxSize)))
        return nullptr;
    {
        std::lock_guard lock(m_lock);
        if (m_editorSnapshots >= 2)
            return nullptr;
        ++m_editorSnapshots;
    }
    const fs::path file = diskFile(photo, edit);
    const std::string claim = file.empty() ? "memory|" + memoryKey(photo, edit, kThumbnailMaxSize) : file.string();
    // Tries once and never waits, so the caller is not held up by a running render; the slot just
    // taken is given back.
    if (!m_canonical.claim(claim)) {
        std::lock_guard lock(m_lock);
        --m_editorSnapshots;
        return nullptr;
    }
    return std::shared_ptr<EditorSnapshotJob>(
        new EditorSnapshotJob(shared_from_this(), file, pixelSize, photo, edit));
}

void ThumbnailLoader::storeEditorSnapshot(const fs::path& file, const io::PixelSize& pixelSize,
                                          const core::Photo& photo, const core::Adjustments& edit, const Image& image)
{
    // A null image comes from a job dropped without a call: nothing is stored, and only the claim
    // and the slot are released below.
    const QImage bitmap = image.isNull() ? QImage() : renderBitmap(fittedToLongEdge(image, kThumbnailMaxSize));
    if (!bitmap.isNull()) {
        const auto bytes = file.empty() ? encodeThumbnailJpeg(bitmap, pixelSize)
                                        : writeThumbnailFile(bitmap, file, pixelSize);
        for (const int size : kThumbnailSizes) {
            // The smaller buckets are decoded from the encoded bytes, as makeFresh does it, so
            // they match what a later read of the file gives. Without those bytes only the 640
            // entry is stored.
            QImage thumbnail = size == kThumbnailMaxSize || !bytes ? bitmap : decodeJpegReduced(*bytes, size);
            if (size != kThumbnailMaxSize && (!bytes || thumbnail.isNull()))
                continue;
            insert(memoryKey(photo, edit, size), Thumb{std::move(thumbnail), pixelSize});
        }
    }
    // Must build the same text as editorSnapshotJob did. With any other, the key would stay held
    // and later jobs for it would wait until they are abandoned.
    m_canonical.release(file.empty() ? "memory|" + memoryKey(photo, edit, kThumbnailMaxSize) : file.string());
    std::lock_guard lock(m_lock);
    --m_editorSnapshots;
}

EditorSnapshotJob::~EditorSnapshotJob()
{
    (*this)(Image()); // never called: free the claim and the slot
}

void EditorSnapshotJob::operator()(const Image& image)
{
    // The destructor calls this too, so after a real delivery its null image is ignored and the
    // claim is released only once.
    std::call_once(m_called, [&] {
        // The members are copied into the task because the job may be destroyed before the writer
        // gets to it, as it is when the call comes from the destructor.
        m_loader->m_editorWriter->async([loader = m_loader, file = m_file, pixelSize = m_pixelSize, photo = m_photo,
                                         edit = m_edit, image]() mutable {
            loader->storeEditorSnapshot(file, pixelSize, photo, edit, image);
            // The writer is the loader's: were this the last reference, the loader would end on
            // the writer's own thread, which cannot join itself.
            platform::globalQueue(platform::QualityOfService::utility).async([loader = std::move(loader)] {});
        });
    });
}

} // namespace pipeline
