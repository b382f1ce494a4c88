/*
 * Runs a library store on temporary folders and checks what its commands leave behind: edits on
 * disk, pasted adjustments, menu titles, the narrowed and grouped grid, and trashed files. Saving
 * and trashing end later, so a test starts the work, pumps with drainUntil until unsaved(),
 * errorMessage() or a signal shows the end, and then looks at the result. Each test declares the
 * harness before the store, so the store is destroyed first. Tests that commit edits but check
 * only the state in memory still drain at the end, to let the writes finish.
 */
#include "StoreHarness.h"

#include "library/LibraryStore.h"
#include "platform/MainQueue.h"

#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using library::LibraryMenuItem;
using library_testing::drainUntil;
using library_testing::StoreHarness;

core::Adjustments exposed(double stops)
{
    core::Adjustments recipe;
    recipe.exposure = stops;
    return recipe;
}

std::string fileText(const fs::path& file)
{
    // A file that can't be opened reads as an empty string, so a missing sidecar fails the search
    // for its text rather than throwing.
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

/// A store whose sidecars sit beside the photos, as outside the test sandbox.
std::unique_ptr<library::LibraryStore> storeBesidePhotos(const StoreHarness& harness)
{
    // This is a copy, so the change below applies to this store and not to the harness's own
    // setup.
    auto setup = harness.setup();
    setup.sidecar = core::Sidecar(std::nullopt);
    return std::make_unique<library::LibraryStore>(setup);
}

TEST(LibraryEdits, CommittedEditLandsInTheHiddenFolderAndTheDefaultDeletesIt)
{
    StoreHarness harness;
    const fs::path folder = harness.makePhotoFolder("Beach", 1);
    const fs::path photo = folder / "IMG_0000.jpg";
    auto store = storeBesidePhotos(harness);
    store->addFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));

    store->commitEdit({{photo, exposed(1)}});
    const fs::path sidecar = folder / ".quorvane" / "IMG_0000.jpg.json";
    // unsaved() empties once the write has gone through, so the file is looked for only
    // afterwards.
    ASSERT_TRUE(drainUntil([&] { return store->unsaved().empty(); }));
    EXPECT_TRUE(fs::exists(sidecar));
    EXPECT_NE(fileText(sidecar).find("exposure"), std::string::npos);

    // Default adjustments mean no edit: the sidecar has to go and the photo has to drop out of
    // edits(), rather than a file of defaults being kept.
    store->commitEdit({{photo, core::Adjustments{}}});
    ASSERT_TRUE(drainUntil([&] { return store->unsaved().empty(); }));
    EXPECT_FALSE(fs::exists(sidecar));
    EXPECT_FALSE(store->edits().contains(photo));
}

TEST(LibraryEdits, FailedWritesReportTenLinesAndStayUnsaved)
{
    struct Case {
        const char* name;
        // Gives the folder for the case inside the temporary folder of the harness passed in,
        // since each case runs with a new harness.
        std::function<fs::path(const StoreHarness&)> folder;
    };
    const std::vector<Case> cases{
        {"missing folder", [](const StoreHarness& h) { return h.temp / "Unplugged"; }},
        {"file in the way of the hidden folder",
         [](const StoreHarness& h) {
             const fs::path folder = h.temp / "Blocked";
             fs::create_directories(folder);
             // A regular file holds the name that the sidecar folder needs, so that folder can't
             // be created and the writes fail.
             std::ofstream(folder / ".quorvane") << "not a folder";
             // The photos are there: a photo gone from its folder has no edit to save.
             for (int i = 0; i < 12; ++i)
                 std::ofstream(folder / ("IMG_" + std::to_string(10 + i) + ".jpg")) << "photo";
             return folder;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreHarness harness;
        const fs::path folder = c.folder(harness);
        auto store = storeBesidePhotos(harness);
        std::vector<std::pair<fs::path, core::Adjustments>> changes;
        // The names run from IMG_10.jpg to IMG_21.jpg. Starting at 10 keeps every number at two
        // digits, so the order of names is also the order of numbers.
        for (int i = 0; i < 12; ++i)
            changes.emplace_back(folder / ("IMG_" + std::to_string(10 + i) + ".jpg"), exposed(1));
        store->commitEdit(changes);
        ASSERT_TRUE(drainUntil([&] { return store->errorMessage().has_value(); }));
        const std::string& message = *store->errorMessage();
        EXPECT_TRUE(message.starts_with("Edits haven't been saved:\n")) << message;
        // Ten newlines stand for ten failures: one ends the heading and nine separate the ten
        // lines, with none after the last.
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 10) << message;
        EXPECT_NE(message.find("IMG_10.jpg: "), std::string::npos);
        EXPECT_EQ(message.find("IMG_20.jpg"), std::string::npos) << "the eleventh failure is not listed";
        // All twelve stay unsaved, also IMG_20.jpg and IMG_21.jpg, which the message leaves out.
        EXPECT_EQ(store->unsaved().size(), 12u);
    }
}

TEST(LibraryCommands, PasteToAThousandPhotosCommitsOnceAndKeepsEachCrop)
{
    StoreHarness harness;
    auto store = harness.makeStore();
    std::vector<fs::path> targets;
    for (int i = 0; i < 1000; ++i)
        targets.push_back(harness.temp / "Trip" / ("IMG_" + std::to_string(i) + ".jpg"));
    core::Adjustments cropped;
    cropped.cropLeft = 0.25;
    // The first target gets a crop of its own before the paste, on the side the clipboard's crop
    // leaves alone, so the two can be told apart.
    store->commitEdit({{targets[0], cropped}});

    store->pasteAdjustments(targets);
    EXPECT_EQ(store->pastes(), 0) << "nothing on the clipboard: nothing happens";

    core::Adjustments clipboard = exposed(0.5);
    clipboard.cropRight = 0.4;
    store->setClipboard(clipboard);
    // Read after the clipboard is set and with no drain before the paste, so the difference counts
    // the paste alone.
    const std::int64_t versionBefore = store->version();
    store->pasteAdjustments(targets);
    EXPECT_EQ(store->version() - versionBefore, 1) << "one publication of the edits for all targets";
    EXPECT_EQ(store->pastes(), 1);
    // The first target already had an edit, which the paste changes in place, so 999 new ones make
    // 1000.
    EXPECT_EQ(store->edits().size(), 1000u);
    EXPECT_EQ(store->edits().at(targets[0]).cropLeft, 0.25) << "the crop stays the photo's own";
    // The clipboard's 0.4 must not arrive here: a paste brings the exposure but no part of the
    // crop.
    EXPECT_EQ(store->edits().at(targets[0]).cropRight, 0);
    EXPECT_EQ(store->edits().at(targets[1]).exposure, 0.5);
    EXPECT_EQ(store->notice().text(), QStringLiteral("Adjustments pasted to 1000 photos"));
    // The targets' folder was never made, so the wait accepts a reported failure as well as a
    // finished save.
    drainUntil([&] { return store->errorMessage().has_value() || store->unsaved().empty(); });
}

// Separators are kept and show as empty titles, so a comparison of the result also fixes where the
// groups of the menu begin and end.
std::vector<QString> titles(const std::vector<LibraryMenuItem>& items)
{
    std::vector<QString> result;
    for (const LibraryMenuItem& item : items)
        result.push_back(item.title);
    return result;
}

// The action must be among the items, since the result of the search is used as it stands. The
// reference points into the vector, which has to outlive it.
const LibraryMenuItem& itemFor(const std::vector<LibraryMenuItem>& items, LibraryMenuItem::Action action)
{
    return *std::ranges::find(items, action, &LibraryMenuItem::action);
}

TEST(LibraryCommands, ContextMenuTitlesCountTheTargets)
{
    StoreHarness harness;
    auto store = harness.makeStore();
    std::vector<core::Photo> photos(3);
    for (int i = 0; i < 3; ++i)
        photos[i].url = harness.temp / ("P" + std::to_string(i) + ".jpg");
    // With one favourite among the three, the menu still offers to favourite them all.
    store->toggleFavorites({photos[0].url});

    const auto three = store->contextMenu(photos[0], photos, true);
    EXPECT_EQ(titles(three), (std::vector<QString>{"Edit", "Get Info", "Favorite 3 Photos", "",
                                                   "Paste Adjustments to 3 Photos", "Revert 3 Photos to Original", "",
                                                   "Export 3 Photos…", "Show in File Manager", "",
                                                   "Move 3 Photos to Trash…"}));
    EXPECT_FALSE(itemFor(three, LibraryMenuItem::Action::paste).enabled) << "empty clipboard";
    EXPECT_FALSE(itemFor(three, LibraryMenuItem::Action::revert).enabled) << "nothing edited";

    store->setClipboard(exposed(1));
    // One edited photo among the two targets is enough to enable Revert.
    store->commitEdit({{photos[1].url, exposed(2)}});
    const std::vector<core::Photo> two{photos[1], photos[2]};
    const auto menu = store->contextMenu(photos[1], two, false);
    EXPECT_EQ(itemFor(menu, LibraryMenuItem::Action::paste).title, QStringLiteral("Paste Adjustments to 2 Photos"));
    EXPECT_TRUE(itemFor(menu, LibraryMenuItem::Action::paste).enabled);
    EXPECT_TRUE(itemFor(menu, LibraryMenuItem::Action::revert).enabled);

    // With one target the titles drop the count, and as this photo is already a favourite the
    // third entry offers to remove it.
    const auto one = store->contextMenu(photos[0], {photos[0]}, true);
    EXPECT_EQ(titles(one)[2], QStringLiteral("Remove from Favorites"));
    EXPECT_EQ(itemFor(one, LibraryMenuItem::Action::copy).title, QStringLiteral("Copy Adjustments"));
    EXPECT_EQ(itemFor(one, LibraryMenuItem::Action::trash).title, QStringLiteral("Move to Trash…"));
    drainUntil([&] { return store->errorMessage().has_value() || store->unsaved().empty(); });
}

TEST(LibraryVisible, SearchNarrowsTheGridAndPrunesTheSelection)
{
    StoreHarness harness;
    const fs::path folder = harness.makePhotoFolder("Walk", 3);
    auto store = harness.makeStore();
    store->addFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    ASSERT_EQ(store->visible().size(), 3u);
    store->setSelection({folder / "IMG_0000.jpg", folder / "IMG_0002.jpg"});
    store->setAnchor(folder / "IMG_0000.jpg");
    EXPECT_EQ(store->gridSubtitleText(), QStringLiteral("3 Photos · 2 selected"));

    // The search ignores case. The first photo leaves the grid and with it the selection, and the
    // anchor, which stood on it, moves to the photo still selected.
    store->setSearchText(QStringLiteral("img_0002"));
    ASSERT_EQ(store->visible().size(), 1u);
    EXPECT_EQ(store->selection(), library::PathSet{folder / "IMG_0002.jpg"});
    EXPECT_EQ(store->anchor(), folder / "IMG_0002.jpg");
    EXPECT_EQ(store->gridSubtitleText(), QStringLiteral("1 Photo"));

    const std::int64_t version = store->version();
    store->setSearchText(QStringLiteral("img_0002 "));
    EXPECT_EQ(store->version(), version) << "a trailing space parses the same: no rebuild";
}

TEST(LibraryVisible, EditedScopeIsGroupedByEditDayUnderTheStoreClock)
{
    StoreHarness harness;
    const fs::path folder = harness.makePhotoFolder("Days", 3);
    const QTimeZone zone(QByteArrayLiteral("Europe/Berlin"));
    QDateTime now(QDate(2026, 12, 14), QTime(9, 0), zone);
    auto setup = harness.setup();
    // The lambda holds a reference, so each assignment to now moves the store's clock. The
    // variable is declared before the store because it has to outlive it.
    setup.now = [&] { return now; };
    auto store = std::make_unique<library::LibraryStore>(setup);
    store->addFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));

    // The first edit is made the evening before. Only thirteen hours lie between the two edits,
    // 20:00 to 9:00, but so does midnight in the zone, which puts them in different day groups.
    now = QDateTime(QDate(2026, 12, 13), QTime(20, 0), zone);
    store->commitEdit({{folder / "IMG_0001.jpg", exposed(1)}});
    now = QDateTime(QDate(2026, 12, 14), QTime(9, 0), zone);
    store->commitEdit({{folder / "IMG_0002.jpg", exposed(1)}});
    store->setScope(library::Scope{library::Scope::Kind::edited, {}});
    // IMG_0000.jpg was never edited and so is out of this scope; the later edit comes first.
    ASSERT_EQ(store->visible().size(), 2u);
    EXPECT_EQ(store->visible()[0].url, folder / "IMG_0002.jpg");
    ASSERT_EQ(store->groups().size(), 2u);
    EXPECT_TRUE(store->groups()[0].title.startsWith(QStringLiteral("Today · ")));
    EXPECT_TRUE(store->groups()[1].title.startsWith(QStringLiteral("Yesterday · ")));
    drainUntil([&] { return store->errorMessage().has_value() || store->unsaved().empty(); });
}

/// Points the freedesktop Trash at a temporary folder for one test.
class ScopedDataHome {
public:
    explicit ScopedDataHome(const fs::path& home)
    {
        // getenv gives null for an unset variable, which leaves m_previous empty. The value is
        // copied because setenv may invalidate the pointer.
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            m_previous = old;
        // The environment belongs to the whole process, so this object has to live until the trash
        // work has ended; the tests declare it ahead of the store. The 1 replaces a value already
        // set.
        setenv("XDG_DATA_HOME", home.c_str(), 1);
    }
    ~ScopedDataHome()
    {
        if (m_previous)
            setenv("XDG_DATA_HOME", m_previous->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

private:
    // Empty means that the variable was not set, which is not the same as set to an empty text, so
    // the destructor unsets it again in that case.
    std::optional<std::string> m_previous;
};

TEST(LibraryTrash, TrashedPhotoLandsInTheTrashAndLeavesTheGrid)
{
    StoreHarness harness;
    const ScopedDataHome dataHome(harness.temp / "data"); // not made yet, as on a fresh account
    const fs::path folder = harness.makePhotoFolder("Bin", 2);
    auto store = harness.makeStore();
    store->addFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    // A copy, since the photo leaves visible() in the course of the test.
    const core::Photo photo = store->visible()[0];

    QSignalSpy finished(store.get(), &library::LibraryStore::trashFinished);
    store->trashPhotos({photo}, false);
    store->trashPhotos({photo}, false); // a second run on the same photo waits for nothing: skipped
    ASSERT_TRUE(drainUntil([&] { return finished.count() == 1; }));
    // The freedesktop layout keeps the file itself under files and the record of where it came
    // from under info, with .trashinfo added after the full file name.
    const fs::path trash = harness.temp / "data" / "Trash";
    EXPECT_TRUE(fs::exists(trash / "files" / photo.url.filename()));
    EXPECT_TRUE(fs::exists(trash / "info" / (photo.url.filename().string() + ".trashinfo")));
    EXPECT_FALSE(fs::exists(photo.url));
    EXPECT_EQ(store->visible().size(), 1u);
    // One more drain gives a second signal the chance to arrive before the count is checked again.
    platform::mainQueue().drain();
    EXPECT_EQ(finished.count(), 1);
}

TEST(LibraryTrash, MissingFileGivesTheFailureTextWithoutOfferingDeletion)
{
    StoreHarness harness;
    const ScopedDataHome dataHome(harness.temp / "data");
    auto store = harness.makeStore();
    core::Photo gone;
    gone.url = harness.temp / "gone.jpg";
    core::Photo present;
    present.url = harness.temp / "present.jpg";

    QSignalSpy failed(store.get(), &library::LibraryStore::trashFailed);
    store->trashPhotos({gone}, false);
    ASSERT_TRUE(drainUntil([&] { return failed.count() == 1; }));
    const auto failure = failed.at(0).at(0).value<library::TrashFailure>();
    EXPECT_EQ(failure.message, QStringLiteral("“gone.jpg” can't be moved to the Trash."));
    EXPECT_TRUE(failure.photos.empty()) << "deleting a file that is gone cannot help";
    EXPECT_FALSE(failure.informativeText.contains(QStringLiteral("Delete immediately")));

    std::vector<core::Photo> missing;
    for (int i = 0; i < 12; ++i) {
        core::Photo p;
        p.url = harness.temp / "nowhere" / ("IMG_" + std::to_string(10 + i) + ".jpg");
        missing.push_back(p);
    }
    // With true the photos are deleted instead of moved, and the failures come as an error
    // message, which again lists ten of the twelve.
    store->trashPhotos(missing, true);
    ASSERT_TRUE(drainUntil([&] { return store->errorMessage().has_value(); }));
    const std::string& message = *store->errorMessage();
    EXPECT_TRUE(message.starts_with("Couldn't delete:\n")) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 10) << message;
    (void)present;
}

} // namespace
