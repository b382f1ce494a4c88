#include "export/ExportRun.h"

#include "export/FilePlacement.h"
#include "export/detail/ExportLog.h"
#include "platform/GlobalQueues.h"
#include "platform/MainQueue.h"

#include <exception>
#include <latch>
#include <semaphore>
#include <system_error>
#include <utility>

namespace exporting {
namespace {

constexpr std::ptrdiff_t kPhotosInFlight = 2;

/// The slots and the group of one run. Workers hold it too, so neither can vanish under a worker
/// that is still giving back its slot while the run has already moved on.
struct RunGate {
    explicit RunGate(std::ptrdiff_t itemCount) : workers(itemCount) {}

    std::counting_semaphore<kPhotosInFlight> slots{kPhotosInFlight};
    std::latch workers; // one count per item: its worker's, or the run's when the item is skipped
};

/// Hands `work` to the main thread. The main queue posts to the Qt event loop, which keeps
/// dispatching posted events while a modal dialog is open (a window-modal dialog opened with
/// `open()` leaves the main loop running; the nested loop of `exec()` dispatches them too), so
/// progress and the finish arrive whatever dialog the user is in.
void postToMainRunLoop(std::function<void()> work)
{
    platform::mainQueue().async(std::move(work));
}

/// Creates `folder` with its missing parents; the user's message when that fails.
std::optional<std::string> createFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // An existing file in its place is no folder to write into, whatever the call reported.
    if (!error && !std::filesystem::is_directory(folder, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    if (!error)
        return std::nullopt;
    return "Couldn't create " + folder.string() + ": " + error.message() + ".";
}

/// Posts the finish, with whether `destination` is a folder now.
void postFinished(const ExportRunReports& reports, const std::filesystem::path& destination)
{
    std::error_code error;
    const bool exists = std::filesystem::is_directory(destination, error);
    postToMainRunLoop([finished = reports.finished, exists] { finished(exists); });
}

/// `protectedPaths` plus every item's own file, so that no export replaces one of its sources.
std::set<std::string> withSourcesProtected(std::set<std::string> protectedPaths, const std::vector<ExportItem>& items)
{
    for (const ExportItem& item : items)
        protectedPaths.insert(resolvedPath(item.photo.url));
    return protectedPaths;
}

PhotoExport photoExportFor(const ExportItem& item, const ExportTarget& target, const ExportRunRequest& request)
{
    const ExportSettings& settings = request.settings;
    ExportJob job;
    job.source = item.photo.url;
    job.output = target.url;
    job.format = settings.format;
    job.replace = target.replace;
    job.longEdge = request.longEdge;
    job.includeMetadata = settings.includeMetadata;
    job.quality = request.quality;
    job.borderFraction = settings.borderFraction();
    job.dateStamp = settings.dateStamp;
    job.isCancelled = [cancellation = request.cancellation] { return cancellation->isCancelled(); };
    return PhotoExport{item.photo, item.recipe, std::move(job), settings.colorSpace};
}

/// The writer's outcome; an exception (no memory, a library fault) becomes a render failure
/// here, because nothing may escape a worker of the queue.
std::expected<void, ExportFailure> write(const PhotoWriter& writer, const PhotoExport& photoExport)
{
    try {
        return writer ? writer(photoExport) : admitAndExport(photoExport);
    } catch (const std::exception& exception) {
        return std::unexpected(ExportFailure::of(core::ExportError::renderFailed, exception.what()));
    }
}

void dispatchWorker(std::shared_ptr<const ExportRunRequest> request, std::size_t index, ExportTarget target,
                    std::shared_ptr<RunGate> gate, std::function<void(ExportPhotoResult)> report)
{
    auto work = [request = std::move(request), index, target = std::move(target), gate = std::move(gate),
                 report = std::move(report)] {
        {
            // The photo's images and buffers are released when this scope ends, before the slot
            // is given back: at most two photos' pixels exist at a time.
            ExportPhotoResult result = exportPhoto(request->items[index], target, *request);
            postToMainRunLoop([report, result = std::move(result)] { report(result); });
        }
        // Posted first, then released: every result is queued before the run can post its finish.
        gate->slots.release();
        gate->workers.count_down();
    };
    platform::globalQueue(platform::QualityOfService::userInitiated).async(std::move(work));
}

} // namespace

std::filesystem::path destinationFolder(const std::string& destinationSetting)
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::absolute(destinationSetting, error);
    return error ? std::filesystem::path(destinationSetting) : folder;
}

ExportPhotoResult exportPhoto(const ExportItem& item, const ExportTarget& target, const ExportRunRequest& request)
{
    const auto outcome = write(request.writer, photoExportFor(item, target, request));
    if (outcome)
        return ExportPhotoResult{.counted = true, .failure = std::nullopt};
    const ExportFailure& failure = outcome.error();
    if (failure.isCancelled())
        return ExportPhotoResult{.counted = false, .failure = std::nullopt};
    const std::string fileName = item.photo.url.filename().string();
    qCWarning(lcExport, "%s: export to %s failed: %s", fileName.c_str(), target.url.c_str(), failure.detail().c_str());
    return ExportPhotoResult{.counted = true, .failure = fileName + ": " + failure.userMessageAfterName(item.photo.url)};
}

void runExport(ExportRunRequest request, ExportRunReports reports)
{
    if (request.cancellation->isCancelled()) {
        postFinished(reports, request.destination);
        return;
    }
    if (auto message = createFolder(request.destination)) {
        qCWarning(lcExport, "%s", message->c_str());
        postToMainRunLoop([report = reports.folderFailed, message = std::move(*message)] { report(message); });
        postToMainRunLoop([finished = reports.finished] { finished(false); });
        return;
    }
    if (const int removed = removeLeftoverTempFiles(request.destination); removed > 0)
        qCInfo(lcExport, "%s: removed %d temporary files left by an interrupted export", request.destination.c_str(), removed);

    ExportNames names(request.destination, std::string(fileExtension(request.settings.format)),
                      request.settings.replaceExisting,
                      withSourcesProtected(request.protectedPaths, request.items));
    const auto shared = std::make_shared<const ExportRunRequest>(std::move(request));
    const auto& items = shared->items;
    const auto gate = std::make_shared<RunGate>(static_cast<std::ptrdiff_t>(items.size()));

    std::size_t started = 0;
    for (; started < items.size(); ++started) {
        gate->slots.acquire();
        if (shared->cancellation->isCancelled()) {
            gate->slots.release();
            break; // the remaining items are never started
        }
        // Names are handed out here, on the run's one thread, in item order.
        ExportTarget target = names.unique(items[started].photo.name);
        dispatchWorker(shared, started, std::move(target), gate, reports.photoFinished);
    }
    gate->workers.count_down(static_cast<std::ptrdiff_t>(items.size() - started));
    gate->workers.wait();
    postFinished(reports, shared->destination);
}

} // namespace exporting
