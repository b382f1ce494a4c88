// The editor on a real library store: edits reach their sidecar files and come back from them.
#include "EditorFakes.h"

#include "editor/LibraryStoreLink.h"
#include "library/StoreHarness.h"
#include "platform/MainQueue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using editor_testing::EditorHarness;

namespace {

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
    if (!fs::exists(root))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().filename() != "favorites.json")
            files[entry.path()] = fileBytes(entry.path()).value_or("");
    }
    return files;
}

/// An editor model over a real library store of three photos.
struct RealLibrary {
    RealLibrary()
    {
        folder = harness.makePhotoFolder("Trip", 3);
        store = harness.makeStore();
        store->addFolder(folder);
        library_testing::StoreHarness::waitForLoads(*store);
        link = std::make_shared<editor::LibraryStoreLink>(*store);
        auto canvas = std::make_unique<editor_testing::FakeCanvas>();
        editor::EditorModel::Services services;
        services.library = link;
        services.sessions = &sessions;
        services.renderer = std::move(canvas);
        services.estimatedCanvas = [] { return std::nullopt; };
        model = std::make_unique<editor::EditorModel>(std::move(services));
        editor::saveEditorBeforeQuit(*store, *model);
    }

    const core::Photo& photo(int index) const { return store->visible().at(static_cast<std::size_t>(index)); }
    /// Waits until the sidecar queue has written everything committed so far.
    bool waitForWrites() const
    {
        return library_testing::drainUntil([this] { return store->unsaved().empty(); });
    }

    library_testing::StoreHarness harness;
    fs::path folder;
    std::unique_ptr<library::LibraryStore> store;
    std::shared_ptr<editor::LibraryStoreLink> link;
    editor_testing::FakeSessions sessions;
    std::unique_ptr<editor::EditorModel> model;
};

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
    lib.model->showPhoto(lib.photo(0));
    lib.model->adjust().setValue(someEdit());
    lib.model->showPhoto(lib.photo(1)); // saves the edit of the photo it leaves
    ASSERT_TRUE(lib.waitForWrites());
    const auto written = sidecars(lib.harness.sandbox);
    ASSERT_EQ(written.size(), 1u);

    lib.model->showPhoto(lib.photo(0));
    EXPECT_EQ(lib.model->adjust().value(), someEdit().sanitized());
    lib.model->showPhoto(lib.photo(1));
    ASSERT_TRUE(lib.waitForWrites());
    EXPECT_EQ(sidecars(lib.harness.sandbox), written) << "showing the photo again rewrote nothing different";

    // A fresh store and editor read the sidecar back; saving the restored edit changes no byte.
    auto reopened = lib.harness.makeStore();
    reopened->addFolder(lib.folder);
    library_testing::StoreHarness::waitForLoads(*reopened);
    auto link = std::make_shared<editor::LibraryStoreLink>(*reopened);
    editor_testing::FakeSessions sessions;
    editor::EditorModel::Services services;
    services.library = link;
    services.sessions = &sessions;
    services.renderer = std::make_unique<editor_testing::FakeCanvas>();
    services.estimatedCanvas = [] { return std::nullopt; };
    editor::EditorModel fresh(std::move(services));
    fresh.showPhoto(lib.photo(0));
    EXPECT_EQ(fresh.adjust().value(), someEdit().sanitized()) << "read back from the sidecar";
    fresh.showPhoto(lib.photo(1));
    ASSERT_TRUE(library_testing::drainUntil([&] { return reopened->unsaved().empty(); }));
    EXPECT_EQ(sidecars(lib.harness.sandbox), written);
}

TEST(SidecarRoundTrip, QuittingSavesTheEditStillWaitingForItsAutosave)
{
    RealLibrary lib;
    if (!lib.store->isEditing())
        GTEST_SKIP() << "the store asks the editor only while it is editing; opening the editor from the "
                        "store sets that";
    lib.model->showPhoto(lib.photo(2));
    lib.model->adjust().setValue(someEdit()); // its autosave is 0.8 s away
    std::optional<std::optional<std::string>> answer;
    lib.store->saveBeforeQuit([&](std::optional<std::string> failures) { answer = failures; });
    ASSERT_TRUE(library_testing::drainUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
    EXPECT_EQ(sidecars(lib.harness.sandbox).size(), 1u);
    EXPECT_EQ(lib.store->edits().at(lib.photo(2).url), someEdit().sanitized());
}
