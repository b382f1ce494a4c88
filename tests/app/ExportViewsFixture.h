#pragma once

#include "ShellHarness.h"
#include "app/RootView.h"
#include "controls/WidgetHarness.h"
#include "export/Exporter.h"
#include "export/PhotoExport.h"
#include "export_views/ExportSheet.h"
#include "library/LibraryStore.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace app_testing {

/// A root view with the export views over a library of two real photos (copied from the test
/// data into a temporary folder), on virtual time.
struct ExportViewsFixture {
    ExportViewsFixture();
    ~ExportViewsFixture();

    /// The library's photos, in the grid's order.
    std::vector<core::Photo> photos() const;
    /// Asks for an export of `photos` and returns the sheet the overlay opened.
    export_views::ExportSheet& openSheet(const std::vector<core::Photo>& photos);
    /// Makes the sheet's chooser answer `folder`, then runs "Choose…".
    static void chooseFolder(export_views::ExportSheet& sheet, const std::filesystem::path& folder);
    /// Runs main-queue work until the exporter is idle.
    bool runToEnd();
    /// Runs main-queue work, moving virtual time along, until every cell of the grid in view
    /// shows its own picture (a screenshot before then shows empty cells).
    bool waitForGridPictures();

    controls::testing::VirtualTime time;
    StoreHarness harness;
    std::unique_ptr<library::LibraryStore> store = harness.makeStore();
    exporting::Exporter exporter;
    std::filesystem::path folder;
    std::unique_ptr<app::RootView> root;
};

/// A photo writer that holds every photo until it is let go, and then reports it cancelled when
/// the run was stopped meanwhile.
struct HeldWriter {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::atomic<int> entered = 0;

    exporting::PhotoWriter writer()
    {
        return [this](const exporting::PhotoExport& request) -> std::expected<void, exporting::ExportFailure> {
            ++entered;
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return released; });
            if (request.job.isCancelled && request.job.isCancelled())
                return std::unexpected(exporting::ExportFailure::cancelled());
            return {};
        };
    }
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

} // namespace app_testing
