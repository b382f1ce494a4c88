#include "export/FilePlacement.h"
#include "export/LiveTempFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

// Temporary files of exports that never finished: removed when a terminating signal ends the
// process mid-write, and swept by a later export when the process was killed outright, while
// the file of an export still running stays.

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

TEST(LeftoverTempFiles, EveryUnheldFileOfOursGoesWhateverItsAge)
{
    TempFolder temp;
    // Ages from a day ago to a moment ago: none of them says whether a writer is still there.
    const auto now = std::chrono::file_clock::now();
    struct Entry {
        const char* name;
        std::chrono::file_clock::duration age;
        bool removed;
    };
    const Entry entries[] = {
        {".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C4.jpg", std::chrono::hours(25), true},
        {".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C5.heic", std::chrono::hours(1), true},
        {".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C6.tif", std::chrono::seconds(1), true},
        {".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C7.png", std::chrono::seconds(0), true},
        {".vellomarine-export-0f8a2c51-3d4e-4b6a-9c1d-2e7f80a1b3c4.jpg", std::chrono::hours(25), false}, // not our spelling
        {".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C4.txt", std::chrono::hours(25), false},
        {".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C4.jpg.keep", std::chrono::hours(25), false},
        {".vellomarine-export-notes.jpg", std::chrono::hours(25), false},
        {"vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C4.jpg", std::chrono::hours(25), false},
        {"IMG_0001.jpg", std::chrono::hours(25), false},
    };
    for (const Entry& entry : entries) {
        testing_support::writeText(temp / entry.name, "bytes");
        fs::last_write_time(temp / entry.name, now - entry.age);
    }
    // Links and folders under a temporary name are no files of ours.
    const fs::path link = temp / ".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C9.jpg";
    fs::create_symlink(temp / "IMG_0001.jpg", link);
    fs::create_directory(temp / ".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3CA.png");

    EXPECT_EQ(exporting::removeLeftoverTempFiles(temp.path()), 4);
    for (const Entry& entry : entries)
        EXPECT_EQ(fs::exists(temp / entry.name), !entry.removed) << entry.name;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(exporting::removeLeftoverTempFiles(temp / "missing"), 0);
}

namespace {

/// A writer in a process of its own: it creates its temporary file as the export writer does,
/// says so on `ready` and then waits, mid-write, until it is killed.
pid_t startWriter(const fs::path& file, int ready)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    // Only system calls from here on: this process was forked from one with threads.
    const auto descriptor = exporting::createTempFile(file);
    const char answer = descriptor ? 'y' : 'n';
    if (::write(ready, &answer, 1) != 1)
        std::_Exit(2);
    for (;;)
        ::pause();
}

} // namespace

TEST(LeftoverTempFiles, AFileBeingWrittenStaysAndGoesOnceItsWriterIsKilled)
{
    TempFolder temp;
    const fs::path elsewhere = temp / ".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C4.tif";
    const fs::path here = temp / ".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C5.jpg";
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t writer = startWriter(elsewhere, pipe[1]);
    ASSERT_GT(writer, 0);
    char answer = 0;
    ASSERT_EQ(::read(pipe[0], &answer, 1), 1);
    ::close(pipe[0]);
    ::close(pipe[1]);
    ASSERT_EQ(answer, 'y');
    {
        // A writer of this very process is respected as well.
        const auto writing = exporting::createTempFile(here);
        ASSERT_TRUE(writing);
        ASSERT_EQ(::write(writing->get(), "half", 4), 4);
        EXPECT_EQ(exporting::removeLeftoverTempFiles(temp.path()), 0);
        EXPECT_TRUE(fs::exists(elsewhere)) << "its writer in another process is still running";
        EXPECT_TRUE(fs::exists(here)) << "its writer in this process is still running";
    }
    ::kill(writer, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(exporting::removeLeftoverTempFiles(temp.path()), 2);
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_FALSE(fs::exists(here));
}

TEST(LeftoverTempFiles, TheNamesAreThoseTheWriterGives)
{
    for (const auto format : exporting::kAllFormats) {
        const fs::path temp = exporting::tempFileFor("/photos/out/IMG_0001.jpg", format);
        EXPECT_TRUE(exporting::isTempFileName(temp.filename().string())) << temp;
    }
}
