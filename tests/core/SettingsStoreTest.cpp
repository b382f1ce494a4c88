/*
 * Exercises writeFileAtomically and SettingsStore, which keeps keyed values in one JSON file. A
 * change is visible to readers at once and reaches the file later: through flush, when a delay
 * measured by the clock has passed, or when the store is released. FileStore gives a store its own
 * serial queue so that a test can wait for its writes, and tests about delays install a manual
 * clock before creating the store. A file that can't be used at opening is either moved aside as
 * damaged or left alone while the settings stay in memory.
 */
#include "core/settings/AtomicWrite.h"
#include "core/settings/SettingsStore.h"
#include "platform/Clock.h"
#include "platform/SerialQueue.h"
#include "support/CategoryLog.h"
#include "support/FifoWatch.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace core;
using testing_support::readText;
using testing_support::TempFolder;
using testing_support::writeText;

namespace {

std::vector<std::string> fileNamesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// A store on its own queue, so a test can wait for exactly the writes it caused.
struct FileStore {
    explicit FileStore(const std::filesystem::path& file)
        : queue(platform::SerialQueue::make("vellomarine.test-settings", platform::QualityOfService::utility))
        , store(SettingsStore::openFile("test.domain", file, queue))
    {
    }
    // The queue runs its work in order, so an empty piece of work returns only after the writes
    // queued before it are done.
    void waitForQueuedWrites() { queue->sync([] {}); }

    // Must be declared before store: members are initialised in this order, and openFile is given
    // the queue. On destruction the store goes first, while this reference still holds the queue.
    std::shared_ptr<platform::SerialQueue> queue;
    std::shared_ptr<SettingsStore> store;
};

/// Virtual time for the delayed writes. Never destroyed: the dispatch layer's timer thread may
/// still look at the clock for a moment after the override that installed it has ended.
platform::ManualClock& virtualClock()
{
    static auto* clock = new platform::ManualClock;
    return *clock;
}

} // namespace

// The old content is longer than the new, so writing over it in place without truncating would
// leave a tail behind.
TEST(AtomicWrite, ReplacesTheWholeFileAndLeavesNoTemporaryFile)
{
    TempFolder folder;
    const auto file = folder / "settings.json";
    writeText(file, "an old and much longer content than the new one");

    ASSERT_TRUE(writeFileAtomically(file, "new"));

    EXPECT_EQ(readText(file), "new");
    EXPECT_EQ(fileNamesIn(folder.path()), std::vector<std::string>{"settings.json"});
}

// Replacing by rename puts a new file in place, which would bring its own permissions. They must
// be taken over from the old file, here read and write for the owner and read for the group.
TEST(AtomicWrite, KeepsThePermissionsOfTheFileItReplaces)
{
    TempFolder folder;
    const auto file = folder / "shared.json";
    writeText(file, "old");
    const auto groupReadable = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                               std::filesystem::perms::group_read;
    std::filesystem::permissions(file, groupReadable);

    ASSERT_TRUE(writeFileAtomically(file, "new"));

    EXPECT_EQ(std::filesystem::status(file).permissions(), groupReadable);
}

TEST(AtomicWrite, FailureIsReportedWithThePathAndLeavesNoTemporaryFile)
{
    TempFolder folder;
    // A non-empty folder where the file should go: the final rename cannot replace it.
    const auto target = folder / "settings.json";
    writeText(target / "inside", "kept");

    const auto written = writeFileAtomically(target, "new");

    ASSERT_FALSE(written);
    EXPECT_NE(written.error().text.find(target.string()), std::string::npos) << written.error().text;
    // Renaming a file onto a folder gives EISDIR, and its text must arrive as the cause.
    EXPECT_EQ(written.error().cause, std::strerror(EISDIR)) << written.error().text;
    EXPECT_EQ(fileNamesIn(folder.path()), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(readText(target / "inside"), "kept");

    // The parent folder is not created on the way; the caller has to make it first.
    const auto missingFolder = writeFileAtomically(folder / "missing" / "settings.json", "new");
    EXPECT_FALSE(missingFolder);
}

TEST(SettingsStore, ValuesKeepTheirKindsThroughTheFile)
{
    TempFolder folder;
    const auto file = folder / "domain.json";
    // Zero bytes at the start and end catch any storage that treats the data as a C string.
    const std::vector<std::uint8_t> bytes{0x00, 0xFF, 0x10, 0x00};
    {
        FileStore written(file);
        written.store->setString("name", "Ada");
        written.store->setNumber("thumbSize", 220);
        written.store->setNumber("brushFlow", 0.35);
        written.store->setBoolean("sidebarHidden", false);
        written.store->setStringList("folders", {"/photos/a", "/photos/ü"});
        written.store->setData("installID", bytes);
        written.store->setObject("exportSettings", {{"format", "jpeg"}, {"quality", 90}});
        ASSERT_TRUE(written.store->flush());
    }

    FileStore reread(file);
    const SettingsStore& store = *reread.store;
    EXPECT_EQ(store.string("name"), "Ada");
    EXPECT_EQ(store.number("thumbSize"), 220.0);
    EXPECT_EQ(store.number("brushFlow"), 0.35);
    EXPECT_EQ(store.boolean("sidebarHidden"), false);
    EXPECT_EQ(store.stringList("folders"), (std::vector<std::string>{"/photos/a", "/photos/ü"}));
    EXPECT_EQ(store.data("installID"), bytes);
    EXPECT_EQ(store.object("exportSettings"), (nlohmann::json{{"format", "jpeg"}, {"quality", 90}}));
}

// A typed read does not convert. The number 1 is not a boolean, true is not a number, and one
// element that is not a string makes the whole list unreadable as a string list. object() still
// gives back such a mixed array as JSON.
TEST(SettingsStore, TypedReadsOfAnotherKindGiveNone)
{
    auto store = SettingsStore::makeInMemory("test.domain");
    store->setString("text", "1.5");
    store->setString("base64Text", "AAEC");
    store->setNumber("number", 1);
    store->setBoolean("flag", true);
    store->setObject("mixedList", nlohmann::json::array({"a", 1}));

    EXPECT_FALSE(store->number("text")) << "a text is not a number, even one that looks like it";
    EXPECT_FALSE(store->number("flag"));
    EXPECT_FALSE(store->boolean("number"));
    EXPECT_FALSE(store->boolean("text"));
    EXPECT_FALSE(store->string("number"));
    EXPECT_FALSE(store->stringList("mixedList"));
    EXPECT_FALSE(store->stringList("text"));
    EXPECT_FALSE(store->data("base64Text")) << "only values stored as data read as data";
    EXPECT_FALSE(store->object("absent"));
    EXPECT_FALSE(store->number("absent"));
    EXPECT_TRUE(store->object("mixedList"));
}

TEST(SettingsStore, RemoveAndNullRemoveKeysAndRefusedNumbersKeepThePreviousValue)
{
    auto store = SettingsStore::makeInMemory("test.domain");
    store->setNumber("a", 1);
    store->setNumber("b", 2);
    store->setNumber("c", 3);

    store->remove("a");
    store->setObject("b", nullptr);
    // JSON has no form for NaN or infinity, so these calls leave 3 in place.
    store->setNumber("c", std::numeric_limits<double>::quiet_NaN());
    store->setNumber("c", std::numeric_limits<double>::infinity());

    EXPECT_EQ(store->keys(), std::vector<std::string>{"c"});
    EXPECT_EQ(store->number("c"), 3.0);

    store->removeAll();
    EXPECT_TRUE(store->keys().empty());
    EXPECT_TRUE(store->flush()) << "an in-memory domain has nothing to write";
    EXPECT_FALSE(store->file());
}

TEST(SettingsStore, ABurstOfChangesIsWrittenOnceAfterTheDelay)
{
    platform::ManualClock& clock = virtualClock();
    // Installed before the store is created and removed after it is destroyed, because locals go
    // in reverse order; the store's delays therefore run on virtual time throughout.
    platform::ScopedClockOverride useClock(clock);
    TempFolder folder;
    const auto file = folder / "domain.json";
    FileStore settings(file);

    // A slider drag: one stored value per step.
    for (int step = 1; step <= 100; ++step) {
        // 100 steps of 0.004 s move the clock 0.4 s, which has to stay below kWriteDelaySeconds
        // for the next checks to hold.
        settings.store->setNumber("brushSize", step);
        clock.advance(0.004);
    }
    settings.waitForQueuedWrites();
    EXPECT_EQ(settings.store->writeCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(settings.store->number("brushSize"), 100.0) << "reads see every change at once";

    // Brings the clock to 0.01 s past the delay, counted from the first change. If each change
    // restarted the delay, the last one at 0.396 s would put the write off beyond this point and
    // the count would still be 0.
    clock.advance(SettingsStore::kWriteDelaySeconds - 0.4 + 0.01);
    settings.waitForQueuedWrites();
    EXPECT_EQ(settings.store->writeCount(), 1);
    EXPECT_EQ(nlohmann::json::parse(readText(file)).at("brushSize"), 100);

    // The next burst schedules the next write.
    settings.store->setNumber("brushSize", 7);
    clock.advance(SettingsStore::kWriteDelaySeconds);
    settings.waitForQueuedWrites();
    EXPECT_EQ(settings.store->writeCount(), 2);
    EXPECT_EQ(nlohmann::json::parse(readText(file)).at("brushSize"), 7);
}

TEST(SettingsStore, UnchangedValuesAndFlushedChangesCauseNoFurtherWrite)
{
    platform::ManualClock& clock = virtualClock();
    platform::ScopedClockOverride useClock(clock);
    TempFolder folder;
    FileStore settings(folder / "domain.json");

    settings.store->setBoolean("colourAssessment", true);
    ASSERT_TRUE(settings.store->flush());
    EXPECT_EQ(settings.store->writeCount(), 1);

    // An equal value does not count as a change, so the flush after it succeeds without writing.
    settings.store->setBoolean("colourAssessment", true);
    ASSERT_TRUE(settings.store->flush());
    clock.advance(SettingsStore::kWriteDelaySeconds);
    settings.waitForQueuedWrites();
    EXPECT_EQ(settings.store->writeCount(), 1) << "the delayed write found nothing new";
}

TEST(SettingsStore, ReleasingTheStoreWritesWhatIsPending)
{
    platform::ManualClock& clock = virtualClock();
    platform::ScopedClockOverride useClock(clock);
    TempFolder folder;
    const auto file = folder / "domain.json";
    {
        FileStore settings(file);
        settings.store->setString("profileName", "Ada");
    }
    // The clock was not advanced in this test, so only the release of the store can have written
    // this.
    EXPECT_EQ(nlohmann::json::parse(readText(file)).at("profileName"), "Ada");
}

TEST(SettingsStore, AFailedWriteIsReportedAndRetriedByTheNextFlush)
{
    TempFolder folder;
    const auto file = folder / "later" / "domain.json";
    FileStore settings(file);
    settings.store->setNumber("thumbSize", 300);

    const auto failed = settings.store->flush();
    ASSERT_FALSE(failed);
    // writeCount counts completed writes, not attempts. The change stays pending after the
    // failure, which lets the next flush write it.
    EXPECT_EQ(settings.store->writeCount(), 0);

    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(settings.store->flush());
    EXPECT_EQ(nlohmann::json::parse(readText(file)).at("thumbSize"), 300);
}

TEST(SettingsStore, ADamagedFileReadsAsEmptyAndIsKeptAside)
{
    struct Case {
        const char* name;
        std::string content;
    };
    // Valid JSON is not enough: the root must be an object, so an array or 42 counts as damaged
    // too. The binary row passes its length of 4, as the leading zero byte would otherwise end the
    // string at once.
    const Case cases[] = {
        {"not JSON", "thumbSize = 220"},
        {"cut short", R"({"thumbSize": 22)"},
        {"empty", ""},
        {"an array", R"(["folders"])"},
        {"a bare value", "42"},
        {"binary", std::string("\x00\xff\xfe{", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto file = folder / "domain.json";
        writeText(file, c.content);

        FileStore settings(file);
        EXPECT_TRUE(settings.store->keys().empty());
        auto aside = file;
        // Appends to the file name, giving domain.json.corrupt; the / operator would make a path
        // below the file instead.
        aside += ".corrupt";
        EXPECT_EQ(readText(aside), c.content);

        settings.store->setNumber("thumbSize", 220);
        ASSERT_TRUE(settings.store->flush());
        EXPECT_EQ(nlohmann::json::parse(readText(file)).at("thumbSize"), 220);
    }
}

// Whatever sits at the settings path and cannot be read may still hold the user's folder list:
// it is never replaced, the run keeps its settings in memory, and the log says so once.
TEST(SettingsStore, AFileThatCannotBeReadIsNeverReplacedAndTheRunKeepsSettingsInMemory)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::function<bool(const fs::path&)> isUnchanged;
    };
    const Case cases[] = {
        {"a folder at its path", [](const fs::path& file) { writeText(file / "inside", "kept"); },
         [](const fs::path& file) { return readText(file / "inside") == "kept"; }},
        {"a FIFO at its path", [](const fs::path& file) { testing_support::makeFifo(file); },
         [](const fs::path& file) { return fs::is_fifo(fs::symlink_status(file)); }},
        // Tests run as root, whom permissions do not stop. Reading the process's own memory at
        // offset 0 fails with an I/O error, like a failing disk, on a file that opens fine.
        {"a file whose reading fails", [](const fs::path& file) { fs::create_symlink("/proc/self/mem", file); },
         [](const fs::path& file) { return fs::is_symlink(file) && fs::read_symlink(file) == "/proc/self/mem"; }},
        // A folder already holds the name the damaged file would be moved aside to.
        {"a damaged file that cannot be moved aside",
         [](const fs::path& file) {
             writeText(file, "thumbSize = 220");
             // A plain file can't be renamed onto a folder, so moving the damaged file aside fails
             // and it has to stay where it is.
             writeText(fs::path(file.string() + ".corrupt") / "inside", "kept");
         },
         [](const fs::path& file) { return readText(file) == "thumbSize = 220"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto file = folder / "domain.json";
        c.make(file);
        const testing_support::CategoryLog log("vellomarine.settings");

        std::shared_ptr<SettingsStore> store;
        // Opening a FIFO for reading normally waits for a writer, so a plain open would hang. The
        // work runs under a watch that reports such a wait instead.
        const bool blocked = testing_support::watchFifo(file, [&] {
            store = SettingsStore::openFile("test.domain", file);
            store->setStringList("folders", {"/photos"});
            store->setNumber("thumbSize", 220);
            EXPECT_TRUE(store->flush());
        }).blocked;

        EXPECT_FALSE(blocked) << "opening the store waited on the FIFO";
        EXPECT_FALSE(store->file().has_value()) << "kept in memory";
        EXPECT_EQ(store->stringList("folders"), std::vector<std::string>{"/photos"});
        // Releasing a store writes what is pending, so the obstacle is checked only after that.
        store.reset();
        EXPECT_TRUE(c.isUnchanged(file));
        EXPECT_EQ(log.linesMentioning(file.string()), 1);
    }
}

// Paths are bytes: a folder from an old card written in Latin-1 must come back as it went in,
// and valid UTF-8 keeps the form older files have.
TEST(SettingsStore, TextsThatAreNotUtf8ComeBackByteForByteAndUtf8IsStoredAsItIs)
{
    TempFolder folder;
    const auto file = folder / "domain.json";
    // The first, second and fifth texts are not UTF-8 and need an escaped form in the file. The
    // others must not be mistaken for that form on reading, in particular the last, whose length
    // is given because it starts with a zero byte.
    const std::vector<std::string> folders = {
        "/photos/caf\xe9",              // Latin-1
        "/photos/caf\xe9/100%25 \xff",  // a percent sign beside invalid bytes
        "/photos/café",                 // valid UTF-8
        "/photos/100%E9",               // valid text that looks like an escape
        "/photos/\xed\xa0\x80",         // an encoded surrogate is not UTF-8 either
        std::string("\0/x%E9", 6),      // valid text that starts like the escaped form
    };
    // Object keys can be paths as well, so an invalid byte is used in a key here.
    const nlohmann::json byFolder = {{"/photos/caf\xe9", 3}, {"/photos/café", 4}};
    {
        FileStore settings(file);
        settings.store->setStringList("folders", folders);
        settings.store->setObject("sortByFolder", byFolder);
        ASSERT_TRUE(settings.store->flush());
    }

    const std::string text = readText(file);
    const auto onDisk = nlohmann::json::parse(text);
    EXPECT_EQ(onDisk.at("folders").at(2), "/photos/café");
    EXPECT_EQ(onDisk.at("folders").at(3), "/photos/100%E9");

    FileStore reopened(file);
    EXPECT_EQ(reopened.store->stringList("folders"), folders);
    // Compared, not printed: printing JSON with such texts would itself fail.
    EXPECT_TRUE(reopened.store->object("sortByFolder") == byFolder);
}

// A sync onto a serial queue from work already running on it would wait for ever, so flush must
// not do that when it is called there.
TEST(SettingsStore, FlushFromWorkOnTheWritingQueueDoesNotWaitForItself)
{
    TempFolder folder;
    const auto file = folder / "domain.json";
    FileStore settings(file);
    settings.store->setNumber("canvasWidth", 1800);

    // Starts out holding success, so the file check below is what shows that the write took place.
    std::expected<void, std::string> flushed;
    settings.queue->sync([&] { flushed = settings.store->flush(); });

    ASSERT_TRUE(flushed);
    EXPECT_EQ(nlohmann::json::parse(readText(file)).at("canvasWidth"), 1800);
}

TEST(SettingsStore, ChangesFromManyThreadsAllReachTheFile)
{
    TempFolder folder;
    const auto file = folder / "domain.json";
    FileStore settings(file);

    std::vector<std::thread> writers;
    for (int writer = 0; writer < 4; ++writer) {
        writers.emplace_back([&, writer] {
            for (int i = 0; i < 200; ++i) {
                // Each thread has its own 20 keys, so 4 threads make 80 and no thread overwrites
                // another's value. A key ends with the value of its last round: i % 20 = 7 ends at
                // 187.
                settings.store->setNumber("key" + std::to_string(writer) + "." + std::to_string(i % 20), i);
                // Flushes at 0, 50, 100 and 150 can run into changes from the other threads; their
                // results are dropped because the flush after the joins decides.
                if (i % 50 == 0)
                    (void)settings.store->flush();
            }
        });
    }
    for (auto& writer : writers)
        writer.join();
    ASSERT_TRUE(settings.store->flush());

    const auto onDisk = nlohmann::json::parse(readText(file));
    EXPECT_EQ(onDisk.size(), 80u);
    for (const auto& key : settings.store->keys())
        EXPECT_EQ(onDisk.at(key), *settings.store->object(key)) << key;
}
