#include "ShellHarness.h"
#include "app/QuitController.h"
#include "core/Sidecar.h"
#include "platform/MainQueue.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using app_testing::StoreHarness;

core::Adjustments brighter()
{
    core::Adjustments recipe;
    recipe.exposure = 0.7;
    return recipe;
}

/// A store with one folder of two photos and a quit controller whose alert answer and
/// terminations are recorded.
struct QuitFixture {
    QuitFixture()
    {
        folder = harness.makePhotoFolder("Trip", 2);
        StoreHarness::addAndLoad(*store, folder);
        quit.setLibrary(store.get());
    }
    fs::path photo(int i) const { return folder / (i == 0 ? "IMG_0000.jpg" : "IMG_0001.jpg"); }

    StoreHarness harness;
    std::unique_ptr<library::LibraryStore> store = harness.makeStore();
    fs::path folder;
    int terminations = 0;
    int alerts = 0;
    QString alertLines;
    bool quitAnyway = false;
    app::QuitController quit{[this](const QString& lines) {
                                 ++alerts;
                                 alertLines = lines;
                                 return quitAnyway;
                             },
                             [this] { ++terminations; }};
};

TEST(QuitController, WithoutALibraryQuitsAtOnce)
{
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
    EXPECT_TRUE(app::QuitController::alertText("x").endsWith(
        QStringLiteral("\n\nKeep Vellomarine open to reconnect the drive or fix access, then try quitting again.")));

    f.quitAnyway = true;
    f.quit.requestQuit();
    app_testing::drainUntil([&] { return !f.quit.isPending(); });
    EXPECT_EQ(f.terminations, 1) << "Quit Without Saving";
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
    QObject::connect(&f.quit, &app::QuitController::answered, [&] { ++answers; });

    EXPECT_FALSE(f.quit.requestQuit());
    ASSERT_TRUE(f.quit.isPending());
    // Ctrl+Q again, then the window's close: both ignored while the first is pending.
    EXPECT_FALSE(f.quit.requestQuit());
    EXPECT_FALSE(f.quit.requestQuit());
    app_testing::drainUntil([&] { return !f.quit.isPending(); });
    for (int i = 0; i < 20; ++i)
        platform::mainQueue().drain();

    EXPECT_EQ(answers, 1);
    EXPECT_EQ(f.alerts, 1) << "one alert, not two";
}

} // namespace
