/*
 * Feeds a performance recorder invented times and checks both the lines it prints and the samples
 * it keeps. Marking an input returns a token of epoch and revision; presenting a frame with that
 * token settles the pending inputs up to that revision. Times are passed in as seconds, so results
 * don't depend on a real clock.
 */
#include "core/Perf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using core::Perf;

namespace {

// The callback captures this, so the object has to stay where it was built. The list is declared
// before the recorder, so it is constructed first and destroyed last.
struct RecordingPerf {
    std::vector<std::string> lines;
    Perf perf{true, [this](std::string_view line) { lines.emplace_back(line); }};
};

} // namespace

TEST(Perf, OnlyTheExactValueOneEnablesIt)
{
    EXPECT_TRUE(Perf::isEnabledBy("1"));
    for (const char* value : {"true", "yes", "01", "", " 1"})
        EXPECT_FALSE(Perf::isEnabledBy(value)) << value;
    EXPECT_FALSE(Perf::isEnabledBy(nullptr));
}

TEST(Perf, DisabledRecordsAndPrintsNothing)
{
    std::vector<std::string> lines;
    Perf perf(false, [&](std::string_view line) { lines.emplace_back(line); });
    perf.note("RAW graph", 0.01);
    perf.recordFrame(0.004, 0.002, 0.01);
    perf.recordRawStage(0.01, 0.02);
    // While disabled no revision is handed out; the token stays at zero.
    EXPECT_EQ(perf.markInput(1.0), (Perf::Input{0, 0}));
    perf.recordPresentation(Perf::Input{0, 1}, 2.0);

    const auto samples = perf.samples();
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(samples.notes.empty());
    EXPECT_TRUE(samples.encodes.empty());
    EXPECT_EQ(samples.inputCount, 0);
}

TEST(Perf, PrintsFrameAndRawStageLinesInMilliseconds)
{
    RecordingPerf r;
    r.perf.recordFrame(0.0042, 0.003, std::nullopt);
    r.perf.recordFrame(0.01, 0.003, 0.01666);
    r.perf.recordRawStage(0.0123, 0.04567);
    ASSERT_EQ(r.lines.size(), 3u);
    // A missing latency prints as 0.0 but is not stored, which is why three calls leave one
    // latency sample.
    EXPECT_EQ(r.lines[0], "[perf] encode 4.2 ms latency 0.0 ms");
    EXPECT_EQ(r.lines[1], "[perf] encode 10.0 ms latency 16.7 ms");
    EXPECT_EQ(r.lines[2], "[perf] raw stage engine 12.3 ms, total 45.7 ms");
    EXPECT_EQ(r.perf.samples().latencies.size(), 1u) << "an unknown latency is not a sample";
}

TEST(Perf, ListsOverflowingDropTheirOldestHalfAtOnce)
{
    RecordingPerf r;
    // The limit is 2048 entries. The 2049th pushes a list over it, the oldest 1024 go, and 1025
    // remain, starting with the value 1024.
    for (int i = 0; i < 2049; ++i) {
        r.perf.recordFrame(i, i, std::nullopt);
        r.perf.note("RAW graph", i);
    }
    const auto samples = r.perf.samples();
    EXPECT_EQ(samples.gpus.size(), 1025u);
    EXPECT_EQ(samples.encodes.size(), 1025u);
    EXPECT_EQ(samples.gpus.front(), 1024);
    EXPECT_EQ(samples.notes.at("RAW graph").size(), 1025u);

    for (int i = 0; i < 2050; ++i)
        r.perf.markInput(i);
    EXPECT_EQ(r.perf.samples().pendingRevisions.size(), 2048u) << "pending drops one entry per overflow";
}

TEST(Perf, PresentationMatchesPendingInputsAndIgnoresStaleTokens)
{
    RecordingPerf r;
    r.perf.markInput(10.0);
    const auto second = r.perf.markInput(10.2);
    r.perf.markInput(10.3);
    // The token covers revisions 1 and 2, so 10.5 - 10.2 is the presentation time and 10.5 - 10.0
    // the feedback time. Revision 3 came later and stays pending.
    r.perf.recordPresentation(second, 10.5);

    auto samples = r.perf.samples();
    ASSERT_EQ(samples.presentations.size(), 1u);
    EXPECT_NEAR(samples.presentations[0], 0.3, 1e-12) << "from the newest input the frame covers";
    EXPECT_NEAR(samples.feedback[0], 0.5, 1e-12) << "from the oldest pending input";
    EXPECT_EQ(samples.pendingRevisions, std::vector<std::uint64_t>{3});
    EXPECT_EQ(samples.presentedRevision, 2u);

    // A repeated token, an older revision, a foreign epoch and no token at all must each leave the
    // samples unchanged.
    r.perf.recordPresentation(second, 11.0);
    r.perf.recordPresentation(Perf::Input{0, 1}, 11.0);
    r.perf.recordPresentation(Perf::Input{7, 3}, 11.0); // another epoch
    r.perf.recordPresentation(std::nullopt, 11.0);
    samples = r.perf.samples();
    EXPECT_EQ(samples.presentations.size(), 1u);
    EXPECT_EQ(samples.presentedCount, 1);
}

TEST(Perf, GapsAreRecordedOnlyDuringContinuousInput)
{
    RecordingPerf r;
    r.perf.recordPresentation(r.perf.markInput(1.0), 1.02);
    // The gap runs from frame to frame: 1.04 - 1.02 = 0.02. The input at 5.0 follows the last
    // frame by far more than 0.1 s, so that pause adds no gap.
    r.perf.recordPresentation(r.perf.markInput(1.05), 1.04); // input within 0.1 s of the last frame
    r.perf.recordPresentation(r.perf.markInput(5.0), 5.02);  // after a pause
    const auto gaps = r.perf.samples().gaps;
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_NEAR(gaps[0], 0.02, 1e-12);
}
