#include "export/Exporter.h"

#include "ExporterFakes.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;
using exporter_testing::GatedWriter;
using exporter_testing::pumpBriefly;
using exporter_testing::pumpUntil;
using exporter_testing::RecordingLog;
using exporter_testing::RecordingUsage;
using exporting::ExportItem;
using exporting::Exporter;
using exporting::ExportSettings;
using testing_support::TempFolder;

// Static: the dispatch layer's timer thread may still read the clock after a test has ended.
platform::ManualClock& virtualClock()
{
    static auto* clock = new platform::ManualClock(5000.0);
    return *clock;
}

using exporter_testing::itemAt;

/// Items for `count` photos named p0.jpg, p1.jpg… in `folder`; the gated writer never reads them.
std::vector<ExportItem> itemsIn(const fs::path& folder, int count)
{
    std::vector<ExportItem> items;
    for (int i = 0; i < count; ++i)
        items.push_back(itemAt(folder / ("p" + std::to_string(i) + ".jpg")));
    return items;
}

/// An exporter whose photos go through a gated writer, on the virtual clock.
class ExporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::mainQueue().drain();
        m_exporter->setPhotoWriter(m_writer.writer());
        m_settings.destination = (m_temp / "out").string();
    }

    void TearDown() override
    {
        // No worker may outlive the writer it calls.
        m_writer.open();
        if (m_exporter) {
            EXPECT_TRUE(pumpUntil([this] { return !m_exporter->running(); }));
        }
        platform::mainQueue().drain();
    }

    bool awaitFinish()
    {
        return pumpUntil([this] { return !m_exporter->running(); });
    }

    platform::ScopedClockOverride m_override{virtualClock()};
    TempFolder m_temp;
    GatedWriter m_writer;
    std::shared_ptr<RecordingLog> m_log = std::make_shared<RecordingLog>();
    std::shared_ptr<RecordingUsage> m_usage = std::make_shared<RecordingUsage>();
    std::unique_ptr<Exporter> m_exporter = std::make_unique<Exporter>(m_log, m_usage);
    ExportSettings m_settings = ExportSettings::defaults();
};

TEST_F(ExporterTest, StartWithNoItemsChangesNothing)
{
    int notifications = 0;
    const auto count = [&notifications] { ++notifications; };
    QObject::connect(m_exporter.get(), &Exporter::runningChanged, count);
    QObject::connect(m_exporter.get(), &Exporter::totalChanged, count);
    QObject::connect(m_exporter.get(), &Exporter::finishedFolderChanged, count);
    const auto before = m_exporter->cancellation();

    m_exporter->start({}, m_settings, {});
    platform::mainQueue().drain();

    EXPECT_EQ(notifications, 0);
    EXPECT_FALSE(m_exporter->running());
    EXPECT_EQ(m_exporter->cancellation(), before);
    EXPECT_TRUE(m_log->counts.empty()); // no finish
}

TEST_F(ExporterTest, AStopCompletionAddedWhileIdleRunsAtOnce)
{
    // No finish is coming to call it: a quit waiting for it would wait forever.
    int completions = 0;
    m_exporter->addStopCompletion([&completions] { ++completions; });
    EXPECT_EQ(completions, 1);

    m_exporter->start(itemsIn(m_temp.path(), 1), m_settings, {});
    m_writer.open();
    ASSERT_TRUE(awaitFinish());
    EXPECT_EQ(completions, 1);
}

TEST_F(ExporterTest, CancellingMidRunSkipsTheRestAndRunsTheStopCompletionOnce)
{
    const double startTime = virtualClock().now();
    m_exporter->start(itemsIn(m_temp.path(), 5), m_settings, {});
    ASSERT_TRUE(m_exporter->running());
    EXPECT_EQ(m_exporter->startedAt(), startTime);

    // One photo written, two in flight.
    ASSERT_TRUE(pumpUntil([this] { return m_writer.inFlight() == 2; }));
    m_writer.release();
    ASSERT_TRUE(pumpUntil([this] { return m_exporter->done() == 1 && m_writer.inFlight() == 2; }));

    int completions = 0;
    bool runningWhenCompleted = true;
    m_exporter->addStopCompletion([&] {
        ++completions;
        runningWhenCompleted = m_exporter->running();
    });
    virtualClock().advance(2.5);
    m_exporter->cancel();
    m_writer.open();
    ASSERT_TRUE(awaitFinish());
    pumpBriefly();

    EXPECT_EQ(m_writer.calls(), 3) << "items after the cancellation are never started";
    EXPECT_EQ(m_exporter->done(), 1) << "photos stopped in flight are not counted";
    EXPECT_EQ(m_exporter->total(), 5);
    EXPECT_TRUE(m_exporter->failures().isEmpty());
    EXPECT_TRUE(m_exporter->wasCancelled());
    EXPECT_EQ(m_exporter->elapsed(), 2.5);
    EXPECT_EQ(m_exporter->finishedFolder(), QString::fromStdString(m_settings.destination));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(runningWhenCompleted);
    ASSERT_EQ(m_usage->sent.size(), 1u);
    EXPECT_EQ(m_usage->sent[0].value, 1.0);
    EXPECT_EQ(m_log->counts, std::vector<int>{1});

    // The next run starts afresh and does not call the old completion again.
    m_exporter->start(itemsIn(m_temp.path(), 1), m_settings, {});
    ASSERT_TRUE(awaitFinish());
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(m_exporter->wasCancelled());
    EXPECT_EQ(m_exporter->done(), 1);
}

TEST_F(ExporterTest, CancelBeforeTheRunBeginsFinishesWithNothingDone)
{
    m_exporter->start(itemsIn(m_temp.path(), 3), m_settings, {});
    m_exporter->cancel();
    m_writer.open();
    ASSERT_TRUE(awaitFinish());

    EXPECT_EQ(m_exporter->done(), 0);
    EXPECT_TRUE(m_exporter->wasCancelled());
    EXPECT_FALSE(m_exporter->finishedFolder().isEmpty());
    EXPECT_TRUE(m_usage->sent.empty());
    EXPECT_EQ(m_log->counts, std::vector<int>{0});
}

TEST_F(ExporterTest, CancelAfterEveryPhotoIsDoneIsNoCancellation)
{
    m_exporter->start(itemsIn(m_temp.path(), 2), m_settings, {});
    m_writer.open();
    ASSERT_TRUE(pumpUntil([this] { return m_exporter->done() == 2; }));
    m_exporter->cancel();
    ASSERT_TRUE(awaitFinish());

    EXPECT_FALSE(m_exporter->wasCancelled());
    ASSERT_EQ(m_usage->sent.size(), 1u);
    EXPECT_EQ(m_usage->sent[0].type, "Vellomarine.exported");
    EXPECT_EQ(m_usage->sent[0].value, 2.0);
    EXPECT_EQ(m_usage->sent[0].parameters, (std::map<std::string, std::string>{{"Export.photos", "2"}}));
}

TEST_F(ExporterTest, AtMostTwoPhotosAreInFlight)
{
    constexpr int kItems = 6;
    m_exporter->start(itemsIn(m_temp.path(), kItems), m_settings, {});
    // Each photo waits for its permit; give them out one at a time once the next photo has begun.
    for (int released = 0; released < kItems; ++released) {
        const int expectedCalls = std::min(released + 2, kItems);
        ASSERT_TRUE(pumpUntil([&] { return m_writer.calls() >= expectedCalls; }));
        m_writer.release();
    }
    ASSERT_TRUE(awaitFinish());

    EXPECT_EQ(m_writer.maxInFlight(), 2);
    EXPECT_EQ(m_exporter->done(), kItems);
}

TEST_F(ExporterTest, StartWhileRunningIsIgnored)
{
    m_exporter->start(itemsIn(m_temp.path(), 2), m_settings, {});
    const auto firstRun = m_exporter->cancellation();
    ExportSettings other = m_settings;
    other.destination = (m_temp / "elsewhere").string();

    m_exporter->start(itemsIn(m_temp.path() / "other", 3), other, {});
    EXPECT_EQ(m_exporter->total(), 2);
    EXPECT_EQ(m_exporter->cancellation(), firstRun);

    m_writer.open();
    ASSERT_TRUE(awaitFinish());
    EXPECT_EQ(m_writer.calls(), 2);
    EXPECT_EQ(m_exporter->done(), 2);
    EXPECT_EQ(m_exporter->finishedFolder(), QString::fromStdString(m_settings.destination));
    EXPECT_FALSE(fs::exists(m_temp / "elsewhere"));
}

// A folder that cannot be made fails the whole run: every photo counts as failed, for the one
// reason told once, and none as written.
TEST_F(ExporterTest, DestinationThatCannotBeCreatedFailsEveryPhotoForOneReason)
{
    testing_support::writeText(m_temp / "file.txt", "not a folder");
    for (const fs::path& destination : {m_temp / "file.txt", m_temp / "file.txt" / "out"}) {
        SCOPED_TRACE(destination.string());
        m_settings.destination = destination.string();
        m_exporter->start(itemsIn(m_temp.path(), 3), m_settings, {});
        ASSERT_TRUE(awaitFinish());

        ASSERT_EQ(m_exporter->failures().size(), 1);
        const QString message = m_exporter->failures()[0];
        EXPECT_EQ(message, QString::fromStdString("Couldn't create " + destination.string() + ": Not a directory."));
        EXPECT_EQ(m_exporter->runFailure(), message);
        EXPECT_EQ(m_exporter->done(), 3);
        EXPECT_EQ(m_exporter->written(), 0);
        EXPECT_EQ(m_exporter->total(), 3);
        EXPECT_FALSE(m_exporter->wasCancelled());
        EXPECT_EQ(m_exporter->finishedFolder(), QString::fromStdString(destination.string()));
        EXPECT_FALSE(m_exporter->finishedFolderExists());
    }
    EXPECT_EQ(m_writer.calls(), 0);
    EXPECT_TRUE(m_usage->sent.empty());
    EXPECT_EQ(m_log->counts, (std::vector<int>{0, 0}));

    // The next run that can write starts without the old reason.
    m_settings.destination = (m_temp / "out").string();
    m_exporter->start(itemsIn(m_temp.path(), 1), m_settings, {});
    m_writer.open();
    ASSERT_TRUE(awaitFinish());
    EXPECT_EQ(m_exporter->runFailure(), QString());
    EXPECT_TRUE(m_exporter->failures().isEmpty());
    EXPECT_EQ(m_exporter->written(), 1);
    EXPECT_TRUE(m_exporter->finishedFolderExists());
}

// Photos that fail one by one count as done, never as written: the usage signal and the export
// log hear only of the written ones.
TEST_F(ExporterTest, OnlyWrittenPhotosAreCountedAsExported)
{
    m_exporter->setPhotoWriter([](const exporting::PhotoExport& request) -> std::expected<void, exporting::ExportFailure> {
        if (request.photo.name == "p1" || request.photo.name == "p3")
            return std::unexpected(exporting::ExportFailure::of(core::ExportError::unreadable, "cut off"));
        return {};
    });
    m_exporter->start(itemsIn(m_temp.path(), 5), m_settings, {});
    ASSERT_TRUE(awaitFinish());

    EXPECT_EQ(m_exporter->done(), 5);
    EXPECT_EQ(m_exporter->written(), 3);
    EXPECT_EQ(m_exporter->failures().size(), 2);
    EXPECT_EQ(m_exporter->runFailure(), QString()) << "the run itself could try every photo";
    ASSERT_EQ(m_usage->sent.size(), 1u);
    EXPECT_EQ(m_usage->sent[0].value, 3.0);
    EXPECT_EQ(m_log->counts, std::vector<int>{3});
}

// The folder is offered after a run only when it is there when the run ends.
TEST_F(ExporterTest, TheFinishedFolderIsTheOneThereWhenTheRunEnded)
{
    // Gone while the photos were written (a card pulled out, the folder deleted).
    const fs::path gone = m_temp / "gone";
    m_settings.destination = gone.string();
    m_exporter->start(itemsIn(m_temp.path(), 3), m_settings, {});
    ASSERT_TRUE(pumpUntil([this] { return m_writer.inFlight() == 2; }));
    fs::remove_all(gone);
    m_writer.open();
    ASSERT_TRUE(awaitFinish());
    EXPECT_EQ(m_exporter->finishedFolder(), QString::fromStdString(gone.string()));
    EXPECT_FALSE(m_exporter->finishedFolderExists());

    // There at the end.
    const fs::path kept = m_temp / "kept";
    m_settings.destination = kept.string();
    m_exporter->start(itemsIn(m_temp.path(), 3), m_settings, {});
    ASSERT_TRUE(awaitFinish());
    EXPECT_EQ(m_exporter->finishedFolder(), QString::fromStdString(kept.string()));
    EXPECT_TRUE(m_exporter->finishedFolderExists());
}

// Destinations come from the settings file and the chooser: each either takes the photos or ends
// the run with the one message naming it; none throws.
TEST_F(ExporterTest, AnyDestinationEndsTheRunWithPhotosOrOneMessage)
{
    testing_support::writeText(m_temp / "file.txt", "not a folder");
    struct Case {
        const char* name;
        fs::path destination;
        bool created;
    };
    const Case cases[] = {
        {"a name of invalid UTF-8", m_temp / "caf\xE9 \xFF", true},
        {"through missing folders", m_temp / "gone" / "deeper", true},
        {"an existing folder", m_temp.path(), true},
        {"through a file", m_temp / "file.txt" / "out", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_settings.destination = c.destination.string();
        m_exporter->start(itemsIn(m_temp.path(), 1), m_settings, {});
        m_writer.open();
        ASSERT_TRUE(awaitFinish());
        EXPECT_EQ(fs::is_directory(c.destination), c.created);
        EXPECT_EQ(m_exporter->done(), 1) << "written, or failed with the folder";
        EXPECT_EQ(m_exporter->written(), c.created ? 1 : 0);
        EXPECT_EQ(m_exporter->failures().size(), c.created ? 0 : 1);
        EXPECT_EQ(m_exporter->finishedFolderExists(), c.created);
    }
}

TEST_F(ExporterTest, MissingDestinationIsCreatedWithItsParents)
{
    const fs::path destination = m_temp / "a" / "b" / "c";
    m_settings.destination = destination.string();
    m_exporter->start(itemsIn(m_temp.path(), 1), m_settings, {});
    m_writer.open();
    ASSERT_TRUE(awaitFinish());

    EXPECT_TRUE(fs::is_directory(destination));
    EXPECT_TRUE(m_exporter->failures().isEmpty());
    EXPECT_EQ(m_exporter->done(), 1);
}

TEST_F(ExporterTest, ResultsArrivingAfterTheExporterIsGoneAreDropped)
{
    m_exporter->start(itemsIn(m_temp.path(), 5), m_settings, {});
    ASSERT_TRUE(pumpUntil([this] { return m_writer.inFlight() == 2; }));

    m_exporter.reset();
    m_writer.open();
    ASSERT_TRUE(pumpUntil([this] { return m_writer.returned() == 2; }));
    pumpBriefly(); // the two results and the finish are dropped, not delivered to a dead object

    EXPECT_EQ(m_writer.calls(), 2) << "a destroyed exporter cancels its run";
    EXPECT_TRUE(m_log->counts.empty());
}

} // namespace
