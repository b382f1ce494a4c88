#include "export/FilePlacement.h"
#include "export/LiveTempFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

// Temporary files of exports that never finished: removed when a terminating signal ends the
// process mid-write, and swept by a later export when the process was killed outright.

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

constexpr const char* kTempName = ".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C4.jpg";

// The death tests fork ("fast" style): the child must see the files this process made. It only
// marks files and raises a signal, which is safe after a fork.
class LiveTempFileTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
};

} // namespace

TEST_P(LiveTempFileTest, ATerminatingSignalRemovesTheLiveFileAndStillEndsTheProcess)
{
    const int signal = GetParam();
    TempFolder temp;
    const fs::path live = temp / kTempName;
    const fs::path finished = temp / ".vellomarine-export-1A2B3C4D-0000-4000-8000-000000000000.png";
    testing_support::writeText(live, "half written");
    testing_support::writeText(finished, "its owner unmarked it");
    EXPECT_EXIT(
        {
            { const exporting::LiveTempFile done(finished); }
            const exporting::LiveTempFile writing(live);
            ::raise(signal);
        },
        ::testing::KilledBySignal(signal), "");
    EXPECT_FALSE(fs::exists(live));
    EXPECT_TRUE(fs::exists(finished)) << "only files still marked are removed";
}

INSTANTIATE_TEST_SUITE_P(Signals, LiveTempFileTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

namespace {

char g_livePath[512];
char g_liveFolder[512];

// Tells by its exit status whether the file was already gone when it ran.
void exitTellingWhetherTheFileIsGone(int)
{
    const bool gone = ::access(g_livePath, F_OK) != 0;
    ::rmdir(g_liveFolder);
    std::_Exit(gone ? 7 : 8);
}

} // namespace

TEST(LiveTempFile, AHandlerThatWasThereBeforeRunsAfterTheFilesAreRemoved)
{
    // A fresh process: the handler must be in place before the first file is marked.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TempFolder temp;
            const fs::path live = temp / kTempName;
            testing_support::writeText(live, "half written");
            std::snprintf(g_livePath, sizeof g_livePath, "%s", live.c_str());
            std::snprintf(g_liveFolder, sizeof g_liveFolder, "%s", temp.path().c_str());
            ::signal(SIGTERM, exitTellingWhetherTheFileIsGone);
            const exporting::LiveTempFile writing(live);
            ::raise(SIGTERM);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST(StaleTempFiles, OnlyOurOwnOldTemporaryFilesAreSwept)
{
    TempFolder temp;
    // Every file is dated against one fixed moment, so the sweep's answer is the same at any hour.
    const std::chrono::system_clock::time_point now{std::chrono::seconds(1'750'239'000)};
    const auto old = std::chrono::file_clock::from_sys(now - std::chrono::hours(25));
    const auto young = std::chrono::file_clock::from_sys(now - std::chrono::hours(1));
    struct Entry {
        const char* name;
        bool old;
        bool removed;
    };
    const Entry entries[] = {
        {".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C4.jpg", true, true},
        {".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C5.heic", true, true},
        {".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C6.tif", true, true},
        {".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C7.png", true, true},
        {".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C8.jpg", false, false}, // may be in use
        {".vellomarine-export-0f8a2c51-3d4e-4b6a-9c1d-2e7f80a1b3c4.jpg", true, false}, // not our spelling
        {".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C4.txt", true, false},
        {".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C4.jpg.keep", true, false},
        {".vellomarine-export-notes.jpg", true, false},
        {"vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C4.jpg", true, false},
        {"IMG_0001.jpg", true, false},
    };
    for (const Entry& entry : entries) {
        testing_support::writeText(temp / entry.name, "bytes");
        fs::last_write_time(temp / entry.name, entry.old ? old : young);
    }
    // Links and folders under a temporary name are no files of ours.
    const fs::path link = temp / ".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C9.jpg";
    fs::create_symlink(temp / "IMG_0001.jpg", link);
    fs::create_directory(temp / ".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3CA.png");
    fs::last_write_time(temp / ".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3CA.png", old);

    EXPECT_EQ(exporting::removeStaleTempFiles(temp.path(), now), 4);
    for (const Entry& entry : entries)
        EXPECT_EQ(fs::exists(temp / entry.name), !entry.removed) << entry.name;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(exporting::removeStaleTempFiles(temp / "missing", now), 0);
}

TEST(StaleTempFiles, TheNamesAreThoseTheWriterGives)
{
    for (const auto format : exporting::kAllFormats) {
        const fs::path temp = exporting::tempFileFor("/photos/out/IMG_0001.jpg", format);
        EXPECT_TRUE(exporting::isTempFileName(temp.filename().string())) << temp;
    }
}
