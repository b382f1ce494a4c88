/*
 * Sets up a loaded two-photo library under a root view with an exporter attached, and drives the
 * export sheet for tests. Store changes reach the views through the main queue, so the helpers
 * drain it, and advance virtual time where something animates, before handing anything back.
 */
#include "ExportViewsFixture.h"
#include "ShellWindow.h"

#include "browser/GridScreen.h"
#include "export_views/ExportOverlay.h"
#include "export_views/ExportSheet.h"
#include "platform/MainQueue.h"

namespace app_testing {

namespace fs = std::filesystem;

ExportViewsFixture::ExportViewsFixture()
{
    folder = harness.temp / "Photos";
    fs::create_directories(folder);
    const fs::path samples = fs::path(VELLOMARINE_TESTDATA) / "jpeg";
    fs::copy_file(samples / "canon_eos_450d.jpg", folder / "canon_eos_450d.jpg");
    fs::copy_file(samples / "pentax_ist_d.jpg", folder / "pentax_ist_d.jpg");
    StoreHarness::addAndLoad(*store, folder);
    store->setScope(library::Scope::ofFolder(folder));
    // Lets the load and the new scope take effect before the root view is built on the store.
    platform::mainQueue().drain();
    root = std::make_unique<app::RootView>(*store, *harness.settings);
    root->showExports(exporter);
    root->resize(1000, 700);
    root->show();
}

ExportViewsFixture::~ExportViewsFixture()
{
    // A run still going on ends before the store and folders go.
    exporter.cancel();
    runToEnd();
    root.reset();
}

std::vector<core::Photo> ExportViewsFixture::photos() const { return store->visible(); }

export_views::ExportSheet& ExportViewsFixture::openSheet(const std::vector<core::Photo>& photos)
{
    store->setExportRequest(photos);
    platform::mainQueue().drain();
    time.advance(0.4);
    export_views::ExportSheet* sheet = root->exportOverlay()->sheet();
    // Throwing fails the test here, before a null sheet is dereferenced.
    if (!sheet)
        throw std::runtime_error("no export sheet opened");
    return *sheet;
}

void ExportViewsFixture::chooseFolder(export_views::ExportSheet& sheet, const fs::path& folder)
{
    // Answers within the call, so the folder is set when chooseFolder returns. The path is
    // captured by copy because the sheet keeps the chooser beyond this function.
    sheet.setFolderChooser([folder](QWidget*, const QString&, std::function<void(const QString&)> chosen) {
        chosen(QString::fromStdString(folder.string()));
    });
    sheet.chooseFolder();
}

bool ExportViewsFixture::runToEnd()
{
    return drainUntil([this] { return !exporter.running(); });
}

bool ExportViewsFixture::waitForGridPictures()
{
    return app_testing::waitForGridPictures(root->grid().grid(), time);
}

} // namespace app_testing
