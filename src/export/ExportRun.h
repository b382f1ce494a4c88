#pragma once

#include "core/Cancellation.h"
#include "export/ExportFailure.h"
#include "export/ExportItem.h"
#include "export/ExportNames.h"
#include "export/ExportSettings.h"
#include "export/PhotoExport.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace exporting {

/// Renders and writes one photo; `admitAndExport` in the application, a stand-in in tests. Called
/// on workers, up to two at once.
using PhotoWriter = std::function<std::expected<void, ExportFailure>(const PhotoExport&)>;

/// Everything one run needs, copied from the exporter when it starts: the run never reads the
/// exporter itself.
struct ExportRunRequest {
    std::vector<ExportItem> items;
    ExportSettings settings;
    std::set<std::string> protectedPaths; ///< resolved paths that must never be replaced
    std::filesystem::path destination;    ///< the folder written into
    std::optional<int> longEdge;          ///< clamped; none without a resize
    double quality = 0.85;                ///< fraction 0…1
    std::shared_ptr<core::Cancellation> cancellation;
    PhotoWriter writer;
};

/// How a run reports back. The run posts each call to the main queue; none is called on a worker.
/// The receiver decides whether it still cares (its owner may be gone by then).
struct ExportRunReports {
    std::function<void(ExportPhotoResult)> photoFinished; ///< once per item that was started
    std::function<void(std::string)> folderFailed;        ///< the destination could not be created
    /// Exactly once, after every other report; with whether the destination was a folder when the
    /// run ended (it may never have been made, or vanished while the photos were written).
    std::function<void(bool destinationExists)> finished;
};

/// Runs one export on the calling thread, a task of the global user-initiated queue.
///
/// Creates the destination folder and clears it of temporary files that an export killed outright
/// left there (`removeLeftoverTempFiles`), then hands out the output names in item order and dispatches
/// each item to the same global queue, at most two in flight: a slot is taken before an item is
/// dispatched and given back by its worker only after the worker has posted its result. Stops
/// dispatching once the cancellation is set; items in flight finish or stop at their own checks.
/// Returns after every dispatched worker has posted, and then posts `finished`, so the main
/// thread sees every result before the finish, which tells whether the destination is then a
/// folder (looked up here, off the main thread). Blocks while it waits for slots and workers.
void runExport(ExportRunRequest request, ExportRunReports reports);

/// Exports one item to `target` through the request's writer and turns the outcome into a result:
/// written, a failure message led by the photo's file name, or (cancelled) nothing at all. Any
/// worker thread.
ExportPhotoResult exportPhoto(const ExportItem& item, const ExportTarget& target, const ExportRunRequest& request);

/// The destination folder as the run writes into it: absolute, so that a relative setting means
/// the same folder whatever the run's working folder.
std::filesystem::path destinationFolder(const std::string& destinationSetting);

} // namespace exporting
