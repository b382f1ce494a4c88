/*
 * Checks the export log, a JSON array of [seconds, photos] pairs stored under the "exportLog" key.
 * Tests seed the store or append to it, then compare the raw JSON or the entries that
 * readExportLog returns. The last test passes the parsed entries on to PeriodStats to check how
 * their counts add up.
 */
#include "profile/ExportHistory.h"

#include "core/settings/SettingsStore.h"
#include "profile/stats/PeriodStats.h"

#include <limits>

#include <gtest/gtest.h>

namespace {

using profile::appendExportLog;
using profile::readExportLog;

// Entry number i is dated firstSeconds + i, so after trimming, the date of an entry tells its
// original position.
nlohmann::json entries(std::size_t count, double firstSeconds = 0)
{
    nlohmann::json log = nlohmann::json::array();
    for (std::size_t index = 0; index < count; ++index)
        log.push_back({firstSeconds + static_cast<double>(index), 1.0});
    return log;
}

// GoogleTest builds a new fixture for each test, so every test asks for a store of its own.
struct ExportHistory : ::testing::Test {
    std::shared_ptr<core::SettingsStore> settings = core::SettingsStore::makeInMemory("export-history-test");
};

TEST_F(ExportHistory, CountsBelowOneLeaveTheLogUnchanged)
{
    // Neither zero nor a negative count may even create the key.
    for (std::int64_t photos : {0, -3}) {
        appendExportLog(*settings, photos, core::Date{100});
        EXPECT_FALSE(settings->contains("exportLog"));
    }
    appendExportLog(*settings, 3, core::Date{100.5});
    // With an entry already stored, a count of zero must neither add a pair nor disturb the first
    // one.
    appendExportLog(*settings, 0, core::Date{200});
    EXPECT_EQ(*settings->object("exportLog"), nlohmann::json::parse("[[100.5, 3.0]]"));
}

TEST_F(ExportHistory, KeepsTheNewest20000)
{
    struct Case {
        std::size_t stored;
        std::size_t kept;
    };
    for (const Case& c : {Case{19999, 20000}, Case{20000, 20000}, Case{20005, 20000}}) {
        SCOPED_TRACE(c.stored);
        settings->setObject("exportLog", entries(c.stored));
        appendExportLog(*settings, 2, core::Date{1e9});
        const auto log = readExportLog(*settings);
        ASSERT_EQ(log.size(), c.kept);
        // The oldest entries go first. With 20005 stored, appending makes 20006, six are dropped,
        // and the first one left is dated 6; with 19999 stored nothing is dropped and it is dated
        // 0.
        EXPECT_DOUBLE_EQ(log.front().date.secondsSince1970, static_cast<double>(c.stored + 1 - c.kept));
        EXPECT_DOUBLE_EQ(log.back().date.secondsSince1970, 1e9);
        EXPECT_EQ(log.back().photos, 2);
    }
}

TEST_F(ExportHistory, ReadsOnlyWellFormedLogs)
{
    struct Case {
        const char* stored;
        std::size_t entries;
    };
    // An entry with the wrong number of elements is skipped alone, so [1, 2] survives beside [1,
    // 2, 3] and [4]. An item that is not an array makes the whole log read as empty, even after a
    // good entry.
    for (const Case& c : {Case{R"([[1, 2.9]])", 1}, Case{R"([[1, 2], [1, 2, 3], [4]])", 1},
                          Case{R"([[1, 2], "text"])", 0}, Case{R"({"a": 1})", 0}, Case{R"([[1, true]])", 0}}) {
        SCOPED_TRACE(c.stored);
        settings->setObject("exportLog", nlohmann::json::parse(c.stored));
        const auto log = readExportLog(*settings);
        ASSERT_EQ(log.size(), c.entries);
        if (!log.empty()) {
            EXPECT_EQ(log[0].photos, 2) << "2.9 photos read as 2";
        }
    }
}

TEST_F(ExportHistory, AppendingDiscardsADamagedLogAndKeepsOddLengthEntries)
{
    settings->setObject("exportLog", nlohmann::json::parse(R"([[1, 2], "text"])"));
    appendExportLog(*settings, 4, core::Date{50});
    EXPECT_EQ(*settings->object("exportLog"), nlohmann::json::parse("[[50.0, 4.0]]"));

    // Appending is more lenient than reading here: the three-element entry stays in the store
    // although readExportLog would skip it.
    settings->setObject("exportLog", nlohmann::json::parse(R"([[1, 2, 3]])"));
    appendExportLog(*settings, 4, core::Date{50});
    EXPECT_EQ(*settings->object("exportLog"), nlohmann::json::parse("[[1, 2, 3], [50.0, 4.0]]"));
}

TEST_F(ExportHistory, TheExportersReportGoesIntoTheLog)
{
    profile::SettingsExportLog log(*settings);
    // The calls go through the exporter's interface, which shows that SettingsExportLog writes to
    // the same store that readExportLog reads. The report of zero photos leaves no entry.
    exporting::ExportLog& report = log;
    report.appendExportLog(0, core::Date{10});
    report.appendExportLog(6, core::Date{20});
    ASSERT_EQ(readExportLog(*settings).size(), 1u);
    EXPECT_EQ(readExportLog(*settings)[0].photos, 6);
}

// A log edited by hand can hold counts no export wrote: far beyond the integer range, or large
// enough that their sum overflows. They read as nothing and the period's sum stops at the
// limit, never as a count that wrapped round to a negative or random figure.
TEST_F(ExportHistory, HandEditedCountsNeverWrapRound)
{
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* stored;
        std::vector<std::int64_t> photos;
        std::int64_t exported;
    };
    // The 64-bit limit is about 9.22e18. So 9.3e18 does not fit and reads as 0, while 9e18 fits,
    // but two of them make 1.8e19 and the sum stops at the limit. The last case adds 4 after that
    // point, where a careless sum would wrap.
    const Case cases[] = {
        {R"([[100, 1e300]])", {0}, 0},
        {R"([[100, -1e300]])", {0}, 0},
        {R"([[100, 9.3e18], [200, 3]])", {0, 3}, 3},
        {R"([[100, 9e18], [200, 9e18]])", {9'000'000'000'000'000'000, 9'000'000'000'000'000'000}, most},
        {R"([[100, 9e18], [200, 9e18], [300, 4]])", {9'000'000'000'000'000'000, 9'000'000'000'000'000'000, 4}, most},
    };
    const profile::StatsCalendar calendar{QTimeZone::utc(), Qt::Monday};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        settings->setObject("exportLog", nlohmann::json::parse(c.stored));
        profile::ProfileInput input;
        input.exports = readExportLog(*settings);
        std::vector<std::int64_t> photos;
        for (const auto& entry : input.exports)
            photos.push_back(entry.photos);
        EXPECT_EQ(photos, c.photos);
        const auto stats = profile::PeriodStats::build(profile::StatsPeriod::allTime, input, core::Date{1000}, calendar);
        EXPECT_EQ(stats.exported, c.exported);
        // Sessions count entries, not photos, so an entry whose count reads as 0 is still a
        // session.
        EXPECT_EQ(stats.exportSessions, static_cast<std::int64_t>(c.photos.size()));
    }
}

} // namespace
