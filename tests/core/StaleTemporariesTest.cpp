// Writes killed half-way leave their temporary files behind; listing a sidecar folder and
// opening the settings store remove those older than a day, and nothing else.
#include "core/Sidecar.h"
#include "core/settings/AtomicWrite.h"
#include "core/settings/SettingsStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;
using testing_support::writeText;

// Bare file names in a sorted set, so two listings compare equal whatever order the directory
// iterator gives.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

/// Runs `write` in a child process that the kernel kills part of the way into writing its file
/// (a file size limit: SIGXFSZ), as a crash or a power cut would; answers the names the write
/// left in `folder`.
std::set<std::string> leftByKilledWrite(const fs::path& folder, const std::function<void()>& write)
{
    // Taken before the fork, so that the leftover of an earlier killed write, still lying in the
    // same folder, is not counted again as this write's.
    const auto before = namesIn(folder);
    const pid_t child = ::fork();
    if (child == 0) {
        // The default action of SIGXFSZ dumps core, and a zero core limit keeps a core file from
        // appearing. The size limit binds only the child, so the test process can go on writing
        // files.
        const rlimit noCore{0, 0}, fileSize{4096, 4096};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        // The next line is reached only if the write was not killed. The child then leaves through
        // `_exit`, which skips the exit handlers and buffered output inherited from the parent,
        // and the signal check below fails.
        write();
        ::_exit(0);
    }
    // Waiting comes before the second listing, since the child may still be creating its file
    // until it has ended.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the write was not killed";
    std::set<std::string> left;
    for (const auto& name : namesIn(folder))
        if (!before.contains(name))
            left.insert(name);
    return left;
}

void makeOld(const fs::path& file)
{
    // 25 hours is one hour past the day's limit, so the file counts as old without depending on
    // the exact boundary.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(25));
}

// 65536 bytes, sixteen times the 4096 the child may write, so the limit is hit well before the
// content is complete.
const std::string kLargerThanTheLimit(64 * 1024, 'x');

TEST(StaleTemporaries, ListingASidecarFolderRemovesWhatKilledWritesLeftOnceADayHasPassed)
{
    TempFolder temp;
    const fs::path photos = temp / "Photos";
    const core::Sidecar sidecar(std::nullopt);
    fs::create_directories(sidecar.directory(photos));
    core::Adjustments edit;
    edit.exposure = 1;
    ASSERT_TRUE(sidecar.write(edit, photos / "IMG_0001.jpg", core::Date{0}));

    const auto oldLeftover = leftByKilledWrite(sidecar.directory(photos), [&] {
        (void)core::writeFileAtomically(sidecar.fileFor(photos / "IMG_0002.jpg"), kLargerThanTheLimit);
    });
    const auto freshLeftover = leftByKilledWrite(sidecar.directory(photos), [&] {
        (void)core::writeFileAtomically(sidecar.directory(photos) / "favorites.json", kLargerThanTheLimit);
    });
    // Both sizes are asserted because `begin()` is dereferenced below, which an empty set does not
    // allow.
    ASSERT_EQ(oldLeftover.size(), 1u);
    ASSERT_EQ(freshLeftover.size(), 1u);
    EXPECT_TRUE(oldLeftover.begin()->starts_with(".IMG_0002.jpg.json.")) << *oldLeftover.begin();
    makeOld(sidecar.directory(photos) / *oldLeftover.begin());
    // Old files of other shapes are not ours to remove.
    for (const char* name : {".notes.txt", ".IMG_0003.jpg.json.abc", ".IMG_0003.jpg.json.abc-de"}) {
        writeText(sidecar.directory(photos) / name, "kept");
        makeOld(sidecar.directory(photos) / name);
    }

    // This call does the removing as well as the reading. It finds one edit, because only the
    // write for IMG_0001.jpg was completed.
    const auto edits = sidecar.readFolder(photos);
    ASSERT_TRUE(edits.has_value());
    EXPECT_EQ(edits->edits.size(), 1u);
    EXPECT_EQ(namesIn(sidecar.directory(photos)),
              (std::set<std::string>{"IMG_0001.jpg.json", *freshLeftover.begin(), ".notes.txt",
                                     ".IMG_0003.jpg.json.abc", ".IMG_0003.jpg.json.abc-de"}))
        << "a write less than a day old may still be running, in this instance or another";
}

TEST(StaleTemporaries, OpeningTheSettingsStoreRemovesItsOwnOldLeftoversOnly)
{
    TempFolder temp;
    const fs::path file = temp / "settings.json";
    writeText(file, "{\"folders\": [\"/photos\"]}\n");
    // `settings.json` exists before this write, so the one name reported is the temporary file.
    const auto ours = leftByKilledWrite(temp.path(), [&] { (void)core::writeFileAtomically(file, kLargerThanTheLimit); });
    const auto another = leftByKilledWrite(temp.path(), [&] {
        (void)core::writeFileAtomically(temp / "other.json", kLargerThanTheLimit);
    });
    ASSERT_EQ(ours.size(), 1u);
    ASSERT_EQ(another.size(), 1u);
    // Both leftovers are made equally old, so the name is what decides which of them goes.
    makeOld(temp / *ours.begin());
    makeOld(temp / *another.begin());

    const auto store = core::SettingsStore::openFile("stale.test", file);
    EXPECT_EQ(namesIn(temp.path()), (std::set<std::string>{"settings.json", *another.begin()}))
        << "the folder may be shared; only the settings file's own leftovers go";
}

} // namespace
