/*
 * Checks how a quit request deals with edits that are not yet on disk. A request without a library
 * is granted at once; with unsaved edits it is refused for the moment, the edits are flushed, and
 * the process is ended later through a callback. When the flush fails, another callback shows the
 * reasons and its answer decides between ending and staying open. The fixture records both
 * callbacks, so the tests drain the main queue until the outcome arrives and then read the
 * counters.
 */
#include "ShellHarness.h"
#include "app/QuitController.h"
#include "core/Sidecar.h"
#include "platform/MainQueue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;
using app_testing::StoreHarness;

// One changed value is enough to give the store an edit it has to write.
core::Adjustments brighter()
{
    core::Adjustments recipe;
    recipe.exposure = 0.7;
    return recipe;
}

/// A store with one folder of two photos and a quit controller whose alert answer and
/// terminations are recorded.
struct QuitFixture {
    // The photos are loaded before the controller gets the store, so an edit committed by a test
    // refers to photos the store knows.
    QuitFixture()
    {
        folder = harness.makePhotoFolder("Trip", 2);
        StoreHarness::addAndLoad(*store, folder);
        quit.setLibrary(store.get());
    }
    // The folder holds two photos; every index other than 0 gives the second.
    fs::path photo(int i) const { return folder / (i == 0 ? "IMG_0000.jpg" : "IMG_0001.jpg"); }

    // The order of the members matters: the store is made from the harness, and the controller
    // comes last so that it is destroyed before the store it points to and the fields its
    // callbacks write.
    StoreHarness harness;
    std::unique_ptr<library::LibraryStore> store = harness.makeStore();
    fs::path folder;
    int terminations = 0;
    // Starts at -1 so that a reported status of 0 can be told from no termination at all.
    int exitStatus = -1;
    int alerts = 0;
    QString alertLines;
    bool quitAnyway = false;
    // The answer is read when the alert is raised, so a test can change it between two requests.
    app::QuitController quit{[this](const QString& lines) {
                                 ++alerts;
                                 alertLines = lines;
                                 return quitAnyway;
                             },
                             [this](int status) {
                                 ++terminations;
                                 exitStatus = status;
                             }};
};

TEST(QuitController, WithoutALibraryQuitsAtOnce)
{
    // Empty callbacks will do, because the request is answered directly and neither is needed.
    app::QuitController quit({}, {});
    EXPECT_TRUE(quit.requestQuit());
    EXPECT_FALSE(quit.isPending());
}

TEST(QuitController, WritesThePendingEditBeforeTheProcessEnds)
{
    QuitFixture f;
    f.store->commitEdit({{f.photo(0), brighter()}});
    ASSERT_FALSE(f.store->unsaved().empty());

    EXPECT_FALSE(f.quit.requestQuit()) << "the answer waits for the flush";
    app_testing::drainUntil([&] { return f.terminations > 0; });

    EXPECT_EQ(f.terminations, 1);
    EXPECT_EQ(f.alerts, 0);
    EXPECT_TRUE(fs::exists(core::Sidecar(f.harness.sandbox).fileFor(f.photo(0))));
}

TEST(QuitController, AFailedWriteAsksWithTheFailureLinesAndKeepsTheProgramOpen)
{
    QuitFixture f;
    // A file where the sidecar folder belongs makes every edit write of the folder fail.
    const fs::path sidecars = core::Sidecar(f.harness.sandbox).directory(f.folder);
    // The folder has to go before a file can take its name, and its parent must exist for that
    // file to be written.
    fs::remove_all(sidecars);
    fs::create_directories(sidecars.parent_path());
    testing_support::writeText(sidecars, "in the way");
    f.store->commitEdit({{f.photo(1), brighter()}});

    f.quit.requestQuit();
    app_testing::drainUntil([&] { return !f.quit.isPending(); });

    EXPECT_EQ(f.alerts, 1);
    EXPECT_TRUE(f.alertLines.startsWith(QStringLiteral("IMG_0001.jpg: "))) << f.alertLines.toStdString();
    EXPECT_EQ(f.terminations, 0) << "Keep Open";
    EXPECT_FALSE(f.store->unsaved().empty()) << "kept for the next try";
    EXPECT_TRUE(f.alertLines.endsWith(QStringLiteral(
        "\n\nKeep Vellomarine open to free disk space or allow writing to the folder, then try quitting again.")))
        << f.alertLines.toStdString();

    f.quitAnyway = true;
    // The file is still in the way and the edit is still held, so this request fails like the
    // first, and only the changed answer makes it end.
    f.quit.requestQuit();
    app_testing::drainUntil([&] { return !f.quit.isPending(); });
    EXPECT_EQ(f.terminations, 1) << "Quit Without Saving";
    EXPECT_EQ(f.exitStatus, 0) << "the user chose to give the changes up";
}

// Causes that can be helped share one sentence joined by "or", while a newer version adds its own
// sentence after it. A drive with a failed write thus gives one sentence with both remedies, and a
// drive with a newer version gives two.
TEST(QuitController, TheAlertSaysWhatHelpsForEachCauseItLists)
{
    using Kind = core::SidecarError::Kind;
    const QString keepOpen = QStringLiteral("\n\nKeep Vellomarine open to %1, then try quitting again.");
    const QString newer = QStringLiteral("\n\nEdits made with a newer Vellomarine are never overwritten: they stay as "
                                         "they are, and the changes made here to those photos can't be saved.");
    struct Case {
        const char* name;
        std::set<Kind> causes;
        QString after;
    };
    const Case cases[] = {
        {"a drive", {Kind::folderUnavailable}, keepOpen.arg("reconnect the drive")},
        {"a write", {Kind::writeFailed}, keepOpen.arg("free disk space or allow writing to the folder")},
        {"a read", {Kind::unreadable}, keepOpen.arg("make the files readable")},
        {"a damaged favourites file", {Kind::notARecipe}, keepOpen.arg("move the damaged file away")},
        {"a newer version", {Kind::newerVersion}, newer},
        {"a drive and a newer version", {Kind::folderUnavailable, Kind::newerVersion},
         keepOpen.arg("reconnect the drive") + newer},
        {"a drive and a write", {Kind::folderUnavailable, Kind::writeFailed},
         keepOpen.arg("reconnect the drive or free disk space or allow writing to the folder")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::QuitController::alertText({"a.jpg: why", c.causes}), QStringLiteral("a.jpg: why") + c.after);
    }
}

TEST(QuitController, ASecondRequestWhileOneIsPendingChangesNothing)
{
    QuitFixture f;
    const fs::path sidecars = core::Sidecar(f.harness.sandbox).directory(f.folder);
    fs::remove_all(sidecars);
    fs::create_directories(sidecars.parent_path());
    testing_support::writeText(sidecars, "in the way");
    f.store->commitEdit({{f.photo(0), brighter()}});
    int answers = 0;
    // Counts the answers as well as the alerts, since an extra request could be answered without
    // raising another alert.
    QObject::connect(&f.quit, &app::QuitController::answered, [&] { ++answers; });

    EXPECT_FALSE(f.quit.requestQuit());
    ASSERT_TRUE(f.quit.isPending());
    // Ctrl+Q again, then the window's close: both ignored while the first is pending.
    EXPECT_FALSE(f.quit.requestQuit());
    EXPECT_FALSE(f.quit.requestQuit());
    app_testing::drainUntil([&] { return !f.quit.isPending(); });
    // Extra rounds of the queue give a wrongly started second attempt the chance to show itself
    // before the counts are compared.
    for (int i = 0; i < 20; ++i)
        platform::mainQueue().drain();

    EXPECT_EQ(answers, 1);
    EXPECT_EQ(f.alerts, 1) << "one alert, not two";
}

} // namespace
