#pragma once

#include "core/Adjustments.h"
#include "core/Cancellation.h"
#include "core/Photo.h"
#include "core/PhotoPicks.h"
#include "pipeline/analysis/CostLimitedCache.h"
#include "pipeline/engine/Image.h"
#include "pipeline/thumbnails/DiskTrim.h"
#include "pipeline/thumbnails/KeyedWork.h"
#include "pipeline/thumbnails/Thumb.h"
#include "pipeline/thumbnails/ThumbnailKeys.h"
#include "pipeline/thumbnails/ThumbnailMaker.h"
#include "platform/NotificationCenter.h"
#include "platform/SerialQueue.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pipeline {

class RenderWork;
class EditorSnapshotJob;

/// Serves the library's thumbnails (grid and filmstrip cells, the editor's placeholder, quick
/// previews) by photo, recipe and bucket size, from a memory tier of bitmaps (160 MiB, emptied
/// under memory pressure), a disk tier of JPEG files under the cache folder ("Thumbnails",
/// trimmed to 1 GiB at start and every 256 writes), or fresh work.
///
/// Requests for one key share one job. Jobs run in two lanes on the global queues: the fast lane
/// (at most 8 jobs, user-initiated) serves tier hits and unedited photos; the render lane (at
/// most 2, 1 while editing; utility) renders edited photos without a disk file under the render
/// gate. A prefetch list and a warm-up list (4 at most, only while the fast lane is idle, never
/// under pressure or while editing) fill ahead of scrolling.
///
/// Guarantees: each load's completion is called exactly once, with a thumbnail or nothing
/// (cancelled, unreadable, closing); on the caller's thread for a memory hit, else on a worker
/// thread (callers hop to the main queue themselves). Cancelling the last waiter of a request
/// drops it or makes its running job give up at its next check, at once when the job waits at
/// the render gate. Once `finishJobs` has begun, the loads no job serves are answered with
/// nothing on its thread, the running jobs' loads as those end, and a new load with nothing at
/// once.
///
/// Thread safety: every method may be called from any thread. `m_lock` is held only for table
/// changes, never while a job runs, a completion is called or work is dispatched. Lock order:
/// the render gate's mutex and the file claims (`m_canonical`) before `m_lock`, before a
/// `Cancellation`'s own mutex; the recipe memo and the memory tier lock inside it.
/// Lifetime: `shared()` lives for the process; others are owned by `shared_ptr`, and jobs keep
/// their loader alive until they end.
class ThumbnailLoader : public std::enable_shared_from_this<ThumbnailLoader> {
public:
    using Completion = std::function<void(std::optional<Thumb>)>;

    struct Options {
        /// The disk tier; nothing keeps thumbnails in memory only.
        std::optional<std::filesystem::path> folder;
        /// The render gate, held for as long as the loader (whose jobs may outlive its owner's
        /// hold); null is `RenderWork::shared()`.
        std::shared_ptr<RenderWork> gate;
        /// Null is `ThumbnailMaker::pipelineMaker()`.
        std::shared_ptr<ThumbnailMaker> maker;
        std::size_t memoryLimitBytes = std::size_t(160) << 20;
        /// Trim the disk tier on creation (the application does; tests may not). Either way the
        /// tier is measured then.
        bool trimAtStart = true;
        /// What the trims keep the disk tier within; the warm-up fills three quarters of it.
        std::uintmax_t diskLimitBytes = kThumbnailDiskLimitBytes;
    };

    /// One load's handle; `cancel` may be called any number of times, from any thread.
    class Load {
    public:
        Load() = default;
        void cancel() const;

    private:
        friend class ThumbnailLoader;
        Load(std::weak_ptr<ThumbnailLoader> loader, std::string key, std::uint64_t id)
            : m_loader(std::move(loader)), m_key(std::move(key)), m_id(id) {}
        std::weak_ptr<ThumbnailLoader> m_loader;
        std::string m_key;
        std::uint64_t m_id = 0;
    };

    /// The loader of the application, made on first use: disk tier under `cacheFolder()`.
    static ThumbnailLoader& shared();
    static std::shared_ptr<ThumbnailLoader> make(Options options);
    ~ThumbnailLoader();

    /// The thumbnail of `photo` with `edit` (none: unedited) at `size` (a bucket size);
    /// `order` is the priority, smaller first.
    Load load(const core::Photo& photo, const std::optional<core::Adjustments>& edit, double size, int order,
              Completion completion);
    /// A memory-tier lookup; never blocks on work.
    std::optional<Thumb> cachedThumb(const std::string& memoryKey);
    std::string recipeKey(const std::optional<core::Adjustments>& edit);
    std::string memoryKey(const core::Photo& photo, const std::optional<core::Adjustments>& edit, double size);
    /// The disk file of the photo version and recipe; empty without a disk tier.
    std::filesystem::path diskFile(const core::Photo& photo, const std::optional<core::Adjustments>& edit);

    /// Requests kept alive without waiters for the items around the visible ones; an item's
    /// position is its order. Requests of an earlier list that are no longer wanted are dropped.
    void setPrefetch(const std::vector<std::pair<core::Photo, std::optional<core::Adjustments>>>& items, double size);
    /// The photos whose unedited disk thumbnails are filled in the background, taken over.
    void setWarmQueue(core::PhotoPicks photos);
    /// The editor opened or closed: one render at a time and no warm-up while it is open.
    void setEditing(bool editing);
    /// Starts what the lanes and the warm-up allow.
    void pump();
    /// Starts nothing more, answers the queued loads with nothing and waits (at most `seconds`)
    /// until the running jobs have ended, each answering its loads. For process exit: a render
    /// still running while the threading library's globals are torn down would crash. Returns
    /// whether every job ended in time.
    bool finishJobs(double seconds);
    /// The memory-pressure notification's handler: empties the memory tier (on a utility worker)
    /// under pressure, restarts the warm-up without.
    void handleMemoryPressure();

    /// The editor hands over what it shows when it saves `edit`: a job to call exactly once with
    /// that rendering (at most 640 on the long side) or a null image. Nothing when refused: a
    /// default edit, already in the memory tier at 640, two snapshots in flight, or its file
    /// claimed by a job.
    std::shared_ptr<EditorSnapshotJob> editorSnapshotJob(const core::Photo& photo, const core::Adjustments& edit,
                                                        const io::PixelSize& pixelSize);

    /// Whether the job for `key` should give up; sets `cancellation` when it should.
    bool isAbandoned(core::Cancellation& cancellation, const std::string& key);

    // Observations for tests and diagnostics.
    std::size_t memoryCost() const { return m_memory.totalCost(); }
    std::size_t memoryLimit() const { return m_memory.costLimit(); }
    std::int64_t diskWrites() const;
    std::size_t pendingRequests() const;
    std::size_t recipeMemoSize() const { return m_recipeKeys.size(); }

private:
    friend class EditorSnapshotJob;

    struct Request {
        core::Photo photo;
        std::optional<core::Adjustments> edit;
        double size = 0;
        int order = 0;
        std::map<std::uint64_t, Completion> waiters;
        bool prefetch = false;
        bool started = false;
        bool rendered = false;
    };
    enum class Outcome { thumb, nothing, deferred };
    struct JobResult {
        Outcome outcome = Outcome::nothing;
        std::optional<Thumb> thumb;
    };

    explicit ThumbnailLoader(Options options);
    void start();
    void cancel(const std::string& key, std::uint64_t id);
    void renderJob(const std::string& key, const Request& copy);
    JobResult produceThumb(const Request& request, const std::string& key, core::Cancellation& cancellation);
    std::optional<Thumb> makeFresh(const Request& request, const std::string& key, core::Cancellation& cancellation);
    std::optional<std::vector<std::uint8_t>> writeThumbnailFile(const QImage& image, const std::filesystem::path& file,
                                                                const io::PixelSize& pixelSize);
    void warmPhoto(const core::Photo& photo);
    void storeEditorSnapshot(const std::filesystem::path& file, const io::PixelSize& pixelSize,
                             const core::Photo& photo, const core::Adjustments& edit, const Image& image);
    void insert(const std::string& key, const Thumb& thumb);
    /// Trims the disk tier to `limitBytes` on a utility worker and records its size.
    void scheduleTrim(std::uintmax_t limitBytes);
    bool warmUpHasRoom() const; // m_lock held
    /// Wakes the render gate's waiters after a running job lost its last reason to run: it may
    /// sleep there, testing its abandonment only when woken or when the clock moves, and a
    /// test's virtual clock may never move again.
    void wakeAbandonedJobs();
    bool isUnderPressure() const;
    // Picks the next request of a lane; m_lock held.
    std::map<std::string, Request>::iterator nextRequest(bool rendered);
    bool fastLaneWaits() const; // m_lock held

    const Options m_options;
    RenderWork& m_gate;
    const std::shared_ptr<ThumbnailMaker> m_maker;
    CostLimitedCache<std::shared_ptr<const Thumb>> m_memory;
    std::shared_ptr<platform::SerialQueue> m_editorWriter;
    RecipeKeyMemo m_recipeKeys;
    KeyedWork m_canonical;
    platform::NotificationCenter::Token m_pressureObserver;

    mutable std::mutex m_lock; // guards every field below
    std::map<std::string, Request> m_requests;
    int m_running[2] = {0, 0}; // by `rendered`
    int m_limits[2] = {8, 2};
    core::PhotoPicks m_warmQueue;
    std::size_t m_warmCursor = 0;
    int m_warmRunning = 0;
    bool m_warmPaused = false;
    bool m_closing = false;
    std::condition_variable m_jobEnded;
    std::uint64_t m_nextID = 0;
    std::int64_t m_writes = 0;
    std::optional<std::uintmax_t> m_diskBytes; // the disk tier's size, once measured
    int m_editorSnapshots = 0;
};

/// The editor's snapshot of one saved edit: holds the disk file's claim and a snapshot slot
/// until it has been called (or, if it never is, until it is destroyed).
class EditorSnapshotJob {
public:
    ~EditorSnapshotJob();
    EditorSnapshotJob(const EditorSnapshotJob&) = delete;
    EditorSnapshotJob& operator=(const EditorSnapshotJob&) = delete;

    /// Queues the storage of `image` (null: nothing to store) and returns at once. Only the
    /// first call counts.
    void operator()(const Image& image);

private:
    friend class ThumbnailLoader;
    EditorSnapshotJob(std::shared_ptr<ThumbnailLoader> loader, std::filesystem::path file, io::PixelSize pixelSize,
                      core::Photo photo, core::Adjustments edit)
        : m_loader(std::move(loader)), m_file(std::move(file)), m_pixelSize(pixelSize), m_photo(std::move(photo)),
          m_edit(std::move(edit)) {}

    std::shared_ptr<ThumbnailLoader> m_loader;
    std::filesystem::path m_file;
    io::PixelSize m_pixelSize;
    core::Photo m_photo;
    core::Adjustments m_edit;
    std::once_flag m_called;
};

} // namespace pipeline
