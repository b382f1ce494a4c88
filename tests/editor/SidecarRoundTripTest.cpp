// The editor on a real library store: edits reach their sidecar files and come back from them.
#include "EditorFakes.h"

#include "editor/LibraryEditor.h"
#include "library/StoreHarness.h"
#include "pipeline/admission/RenderWork.h"
#include "pipeline/session/SessionOperation.h"
#include "pipeline/session/SessionStore.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Reads a file in binary mode, so that comparisons hold byte for byte. A file that cannot be
// opened gives nullopt, which differs from an empty file.
std::optional<std::string> fileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

/// The sidecar files under the harness's sandbox, by path.
std::map<fs::path, std::string> sidecars(const fs::path& root)
{
    std::map<fs::path, std::string> files;
    // The sandbox may not exist yet, and the directory iterator would throw on a missing folder.
    if (!fs::exists(root))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // The favorites file is left out so that the size of the map equals the number of photos
        // with a sidecar. An unreadable sidecar still counts, with empty content.
        if (entry.is_regular_file() && entry.path().filename() != "favorites.json")
            files[entry.path()] = fileBytes(entry.path()).value_or("");
    }
    return files;
}

/// Opens asked of a library's session store, recorded from its queues.
struct OpenLog {
    std::mutex mutex; // guards `photos`
    std::vector<fs::path> photos;

    // Takes the lock because opens are appended from the session queues while the test thread
    // polls this.
    std::size_t count()
    {
        const std::lock_guard lock(mutex);
        return photos.size();
    }
};

/// A library store whose session store opens fake sessions at the scale asked, logging each.
std::unique_ptr<library::LibraryStore> makeStore(const library_testing::StoreHarness& harness,
                                                 std::shared_ptr<OpenLog> opens)
{
    auto setup = harness.setup();
    // The log is captured as a shared pointer, here and in the open service, so it stays alive as
    // long as a queue can still call in.
    setup.makeSessions = [opens](std::int64_t budget) {
        pipeline::SessionStore::Services services = pipeline::SessionStore::defaultServices();
        services.open = [opens](const core::Photo& photo, const core::Adjustments&, bool,
                                const pipeline::PhotoSession::IsCancelled&,
                                double scale) -> pipeline::PhotoSession::OpenResult {
            {
                const std::lock_guard lock(opens->mutex);
                opens->photos.push_back(photo.url);
            }
            auto session = editor_testing::fakeSession(photo);
            // The session carries the scale it was asked for, since the cache is later searched by
            // photo and scale.
            session->displayScale = scale;
            return session;
        };
        // One byte of work per photo against a gate of 16 GiB (16 shifted left by 30 bits) keeps
        // the admission limit from holding back an open.
        services.workBytes = [](const core::Photo&) { return std::int64_t{1}; };
        // A gate of its own: the machine's memory pressure would refuse background opens.
        services.gate = pipeline::RenderWork::make(std::uint64_t{16} << 30, nullptr, 0.0);
        return pipeline::SessionStore::make(
            std::make_shared<pipeline::OperationQueue>("urgent", platform::QualityOfService::userInteractive),
            std::make_shared<pipeline::OperationQueue>("background", platform::QualityOfService::utility), budget,
            services);
    };
    auto store = std::make_unique<library::LibraryStore>(setup);
    // Installed before any photo is opened, because the store makes its editor at the first
    // opening.
    editor::LibraryEditor::install(*store, [] {
        editor::EditorModel::Services services;
        services.renderer = std::make_unique<editor_testing::FakeCanvas>();
        services.estimatedCanvas = [] { return std::nullopt; };
        return services;
    });
    return store;
}

/// A real library store of three photos whose editor is the real editor model on a fake canvas.
struct RealLibrary {
    // Waits for the folder to load, as photo() indexes the visible list and at() throws for a
    // position that is not there yet.
    RealLibrary()
    {
        folder = harness.makePhotoFolder("Trip", 3);
        store = makeStore(harness, opens);
        store->addFolder(folder);
        library_testing::StoreHarness::waitForLoads(*store);
    }

    const core::Photo& photo(int index) const { return store->visible().at(static_cast<std::size_t>(index)); }
    /// The editor model the store made at its first opening.
    editor::EditorModel& model() const
    {
        auto* made = editor::LibraryEditor::modelOf(*store);
        EXPECT_NE(made, nullptr) << "the store made no editor";
        return *made;
    }
    // The cast to a reference throws if the renderer is not the fake, so a wrong setup cannot go
    // on unnoticed.
    editor_testing::FakeCanvas& canvas() const
    {
        return dynamic_cast<editor_testing::FakeCanvas&>(model().renderer());
    }
    /// Waits until the sidecar queue has written everything committed so far.
    bool waitForWrites() const
    {
        // Also true while an edit is still held by the editor alone, so call this after the step
        // that commits it.
        return library_testing::drainUntil([this] { return store->unsaved().empty(); });
    }

    // Members are destroyed in reverse order: the store goes first, while the log and the sandbox
    // it writes to still exist.
    library_testing::StoreHarness harness;
    std::shared_ptr<OpenLog> opens = std::make_shared<OpenLog>();
    fs::path folder;
    std::unique_ptr<library::LibraryStore> store;
};

// Mixes tone and geometry values that differ from the neutral edit. The model holds the sanitized
// form, so the tests compare against sanitized().
core::Adjustments someEdit()
{
    core::Adjustments edit;
    edit.exposure = 0.7;
    edit.contrast = -12;
    edit.cropLeft = 0.05;
    edit.straighten = 1.5;
    return edit;
}

} // namespace

TEST(SidecarRoundTrip, SwitchingAwayAndBackRestoresTheEditByteForByte)
{
    RealLibrary lib;
    ASSERT_EQ(lib.store->visible().size(), 3u);
    lib.store->openInEditor(lib.photo(0));
    lib.model().adjust().setValue(someEdit());
    lib.store->step(+1); // saves the edit of the photo it leaves
    ASSERT_TRUE(lib.waitForWrites());
    // Taken once the writes are done; the later comparisons of paths and bytes are against this
    // snapshot.
    const auto written = sidecars(lib.harness.sandbox);
    ASSERT_EQ(written.size(), 1u);

    lib.store->step(-1);
    EXPECT_EQ(lib.model().adjust().value(), someEdit().sanitized());
    lib.store->closeEditor();
    ASSERT_TRUE(lib.waitForWrites());
    EXPECT_EQ(sidecars(lib.harness.sandbox), written) << "showing the photo again rewrote nothing different";

    // A fresh store and editor read the sidecar back; saving the restored edit changes no byte.
    auto reopened = makeStore(lib.harness, lib.opens);
    // The second store shares the sandbox but none of the first one's memory, so the edit can only
    // come from the file.
    reopened->addFolder(lib.folder);
    library_testing::StoreHarness::waitForLoads(*reopened);
    reopened->openInEditor(lib.photo(0));
    auto* fresh = editor::LibraryEditor::modelOf(*reopened);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->adjust().value(), someEdit().sanitized()) << "read back from the sidecar";
    // Opening another photo saves the one being left, which gives the restored edit its chance to
    // change the file.
    reopened->openInEditor(lib.photo(1));
    ASSERT_TRUE(library_testing::drainUntil([&] { return reopened->unsaved().empty(); }));
    EXPECT_EQ(sidecars(lib.harness.sandbox), written);
}

TEST(SidecarRoundTrip, QuittingSavesTheEditStillWaitingForItsAutosave)
{
    RealLibrary lib;
    lib.store->openInEditor(lib.photo(2));
    lib.model().adjust().setValue(someEdit()); // its autosave is 0.8 s away
    // The edit has not been committed yet, so the store does not count it as unsaved; saving
    // before quitting has to fetch it from the editor.
    EXPECT_TRUE(lib.store->unsaved().empty());
    // The outer optional is empty until the callback has run; the inner one is empty when nothing
    // was left unsaved. A single optional could not tell "no answer yet" from "all saved".
    std::optional<std::optional<library::UnsavedReport>> answer;
    lib.store->saveBeforeQuit([&](std::optional<library::UnsavedReport> unsaved) { answer = unsaved; });
    ASSERT_TRUE(library_testing::drainUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
    EXPECT_EQ(sidecars(lib.harness.sandbox).size(), 1u);
    EXPECT_EQ(lib.store->edits().at(lib.photo(2).url), someEdit().sanitized());
}

TEST(SidecarRoundTrip, TheEditorShowsTheSessionTheRestingSelectionOpened)
{
    // The clock and its override come before the library, so that the store is built on the manual
    // clock and destroyed before the override ends.
    platform::ManualClock clock;
    platform::ScopedClockOverride clockOverride{clock};
    RealLibrary lib;
    const core::Photo chosen = lib.photo(1);
    lib.store->select({chosen.url});
    // Lets the selection rest for 0.4 s; draining the main queue then runs the work that has come
    // due.
    clock.advance(0.4);
    platform::mainQueue().drain();
    ASSERT_TRUE(library_testing::drainUntil([&] { return lib.opens->count() == 1; }));
    // A second wait is needed because the open is logged before its session is made, so a count of
    // 1 does not yet mean the cache holds it.
    ASSERT_TRUE(library_testing::drainUntil([&] { return lib.store->sessions().cachedSession(chosen, 0.5) != nullptr; }));

    lib.store->openInEditor(chosen);
    ASSERT_FALSE(lib.canvas().shown.empty());
    EXPECT_EQ(lib.canvas().shown.back().photo, chosen);
    EXPECT_TRUE(lib.canvas().shown.back().hadSession) << "the warmed session is shown at once";
    EXPECT_EQ(lib.opens->count(), 1u) << "opening the editor opened nothing again";
}

TEST(SidecarRoundTrip, PastingIntoTheOpenPhotoIsOneUndoStepOfTheEditor)
{
    RealLibrary lib;
    lib.store->openInEditor(lib.photo(0));
    lib.store->setClipboard(someEdit());
    lib.store->pasteAdjustments({lib.photo(0).url});
    // Both sides agree without any wait for a sidecar, so the paste went through the open editor
    // and not past it.
    EXPECT_EQ(lib.store->currentAdjustments(lib.photo(0).url), lib.model().adjust().value());
    EXPECT_EQ(lib.model().adjust().value().exposure, someEdit().exposure);
    ASSERT_EQ(lib.model().undoStack(lib.photo(0).url).size(), 1u);
    // A single undo returns to the neutral edit although the paste changed four values.
    lib.model().undo();
    EXPECT_EQ(lib.model().adjust().value(), core::Adjustments{}.sanitized());
}

TEST(SidecarRoundTrip, TheLibrarysCropAndBrushKeysReachTheEditor)
{
    RealLibrary lib;
    lib.store->openInEditor(lib.photo(0));
    library::EditorAccess& keys = *lib.store->editor();
    keys.setBrushSize(80);
    EXPECT_EQ(lib.model().masks().brushSize(), 80);
    EXPECT_EQ(keys.brushSize(), 80);
    keys.toggleErasing();
    EXPECT_TRUE(lib.model().masks().erasing());
    keys.toggleErasing();
    EXPECT_FALSE(lib.model().masks().erasing());
    lib.model().status().setImageSize({4000, 3000}); // the canvas reports it once a base is shown
    keys.beginCropping();
    EXPECT_TRUE(lib.model().status().cropping());
}
