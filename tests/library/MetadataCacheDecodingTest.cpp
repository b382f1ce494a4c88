/*
 * Checks the decoder of metadata cache files against a slower reference built on nlohmann's DOM
 * and core's own record reader. Both get the same text, and they must agree on the records or on
 * refusing the whole file. A stored sample keeps files already on disk readable, and a table of
 * small documents covers the rules for single members. The last test covers the lookup by name
 * that is built from decoded entries.
 */
#include "library/metadata/MetadataCacheDecoding.h"

#include "core/PhotoMeta.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using library::decodeMetadataCacheFile;
using testing_support::TempFolder;
using testing_support::writeText;

namespace {

// Written by the library's cache writer (nlohmann's compact dump of core::toJson records) as it
// stood when the cache decoder was replaced: a later decoder must read it exactly.
constexpr const char* kWrittenByTheFirstWriter =
    R"({"Café 日本.heic":{"camera":"Café \"Cam\"\\1","height":1,"iso":9223372036854775807,"mtime":0.1,)"
    R"("schemaVersion":3,"shutter":1e-09,"size":0,"taken":-978308200.5,"width":1},"DSC_0001.NEF":)"
    R"({"aperture":5.6,"camera":"NIKON Z 6","focal35":35.0,"focalLength":35.13,"height":4000,"iso":400,)"
    R"("lens":"NIKKOR Z 24-70mm f/4 S","mtime":1700000000.123456,"schemaVersion":4,"shutter":0.004,)"
    R"("size":24123456,"taken":704637005.25,"width":6000},"IMG_0002.jpg":{"height":2048,)"
    R"("mtime":1600000000.0,"schemaVersion":4,"size":784371,"width":1536}})";

/// What the DOM decoder of core makes of the same text: the reference.
std::optional<std::vector<library::MetadataCacheEntry>> referenceDecode(const std::string& text)
{
    // With exceptions turned off, faulty text gives a discarded value, which is not an object and
    // so ends in nullopt below.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    std::vector<library::MetadataCacheEntry> entries;
    // Iterates in the order of names, with one entry for each, since parsing kept the last of any
    // repeated name.
    for (const auto& [name, value] : json.items()) {
        auto record = core::photoMetaFromJson(value);
        // One unusable record discards the whole file, and the decoder must do the same.
        if (!record)
            return std::nullopt;
        entries.push_back({name, *record});
    }
    return entries;
}

// Equal when both failed, or when both hold the same records in whatever order.
bool sameEntries(const std::optional<std::vector<library::MetadataCacheEntry>>& a,
                 const std::optional<std::vector<library::MetadataCacheEntry>>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    // Takes a copy to sort, since entries may come in file order on one side and in name order on
    // the other. Names must be unique here, because std::sort leaves the order of equal ones open.
    auto byName = [](std::vector<library::MetadataCacheEntry> entries) {
        std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return x.name < y.name; });
        return entries;
    };
    const auto x = byName(*a), y = byName(*b);
    // Given both ends, std::equal also finds a difference in length.
    return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                      [](const auto& p, const auto& q) { return p.name == q.name && p.record == q.record; });
}

} // namespace

TEST(MetadataCacheDecoding, ReadsAFileTheFirstWriterWrote)
{
    TempFolder temp;
    writeText(temp / "cache.json", kWrittenByTheFirstWriter);
    const auto entries = decodeMetadataCacheFile(temp / "cache.json");
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 3u);
    // The first record holds the extremes: the largest int64 as iso, a size of zero, and a date
    // before 1970, as -978308200.5 + 978307200 = -1000.5.
    EXPECT_TRUE(sameEntries(entries, referenceDecode(kWrittenByTheFirstWriter)));

    const auto nikon = std::find_if(entries->begin(), entries->end(), [](const auto& e) { return e.name == "DSC_0001.NEF"; });
    ASSERT_NE(nikon, entries->end());
    core::PhotoMeta expected;
    // The file counts seconds from the start of 2001, the record from 1970: 704637005.25 +
    // 978307200 = 1682944205.25.
    expected.taken = core::Date{1682944205.25};
    expected.width = 6000;
    expected.height = 4000;
    expected.mtime = 1700000000.123456;
    expected.size = 24123456;
    expected.schemaVersion = 4;
    expected.camera = "NIKON Z 6";
    expected.lens = "NIKKOR Z 24-70mm f/4 S";
    expected.focalLength = 35.13;
    expected.iso = 400;
    expected.aperture = 5.6;
    expected.shutter = 0.004;
    expected.focal35 = 35;
    EXPECT_EQ(nikon->record, expected);
    // Entries keep the file's order, in which this name comes first.
    EXPECT_EQ(entries->front().name, "Café 日本.heic");
    EXPECT_EQ(entries->front().record.camera, "Café \"Cam\"\\1");
}

// Each document decodes as the DOM decoder of core decodes it: the same records, or nothing.
TEST(MetadataCacheDecoding, FollowsTheRecordRules)
{
    const std::string good = R"("width":4,"height":3,"mtime":1.5,"size":10)";
    // Puts the record under test second, behind a good one, so a fault in it must also discard a
    // record that was already read.
    const auto document = [&](const std::string& record) { return R"({"a.jpg":{)" + good + R"(},"b.jpg":{)" + record + "}}"; };
    // `decodes` is written out for each case, so that both decoders being wrong in the same way is
    // noticed too. The pairs mark the limits: 4.0 is a whole width and 4.5 is not;
    // 9223372036854775807 fits int64 and one more does not. The text cut at 120 bytes ends inside
    // its first record.
    const struct {
        const char* name;
        std::string text;
        bool decodes;
    } cases[] = {
        {"the first writer's file", kWrittenByTheFirstWriter, true},
        {"required members only", document(good), true},
        {"null optional members", document(good + R"(,"taken":null,"camera":null,"iso":null)"), true},
        {"unknown members", document(good + R"(,"rating":[1,{"x":2}],"gps":"N")"), true},
        {"a whole width written as a double", document(R"("width":4.0,"height":3,"mtime":1,"size":10)"), true},
        {"an unsigned size", document(R"("width":4,"height":3,"mtime":1,"size":9223372036854775807)"), true},
        {"a repeated member, the last counts", document(good + R"(,"iso":"x","iso":100)"), true},
        {"an escaped member name", document(R"("wid\u0074h":4,"height":3,"mtime":1.5,"size":10)"), true},
        {"an empty object", "{}", true},
        {"a record without width", document(R"("height":3,"mtime":1.5,"size":10)"), false},
        {"a null width", document(R"("width":null,"height":3,"mtime":1.5,"size":10)"), false},
        {"a fractional width", document(R"("width":4.5,"height":3,"mtime":1.5,"size":10)"), false},
        {"a width in text", document(R"("width":"4","height":3,"mtime":1.5,"size":10)"), false},
        {"a size beyond int64", document(R"("width":4,"height":3,"mtime":1,"size":9223372036854775808)"), false},
        {"a camera that is a number", document(good + R"(,"camera":5)"), false},
        {"a date in text", document(good + R"(,"taken":"2023")"), false},
        {"a record that is an array", R"({"a.jpg":[1,2]})", false},
        // Values a record does not use are still read through: a fault there is a fault.
        {"a bad literal in an unknown member", document(good + R"(,"rating":[1,{"x":tru}])"), false},
        {"a bad escape in an unknown member", document(good + R"(,"gps":"N\q")"), false},
        {"a bad literal in a repeated member", document(good + R"(,"iso":nul,"iso":100)"), false},
        {"not an object", "[]", false},
        {"cut off", std::string(kWrittenByTheFirstWriter).substr(0, 120), false},
        {"trailing text", document(good) + "x", false},
        {"empty", "", false},
    };
    TempFolder temp;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the file of the previous case.
        writeText(temp / "cache.json", c.text);
        const auto decoded = decodeMetadataCacheFile(temp / "cache.json");
        EXPECT_EQ(decoded.has_value(), c.decodes);
        EXPECT_TRUE(sameEntries(decoded, referenceDecode(c.text)));
    }
    // A file that cannot be found gives nullopt, like an unreadable one, and does not throw.
    EXPECT_FALSE(decodeMetadataCacheFile(temp / "missing.json").has_value());
}

#include "library/metadata/MetadataCache.h"

// Files written by this program list names in order, which the entries take as they are; any
// other order (a hand-edited or foreign file) is sorted, and of repeated names the last counts.
TEST(MetadataCacheEntries, FindsEveryNameInOrderedAndUnorderedFilesWithTheLastOfRepeats)
{
    // The width serves as a label that tells which of several entries was found.
    const auto record = [](std::int64_t width) {
        core::PhotoMeta meta;
        meta.width = width;
        return meta;
    };
    // In the second list a.jpg appears with 9 and later with 1. Sorting must not lose which came
    // last: the lookup has to give 1.
    const std::vector<std::vector<library::MetadataCacheEntry>> files = {
        {{"a.jpg", record(1)}, {"b.jpg", record(2)}, {"c.jpg", record(3)}},
        {{"c.jpg", record(3)}, {"a.jpg", record(9)}, {"b.jpg", record(2)}, {"a.jpg", record(1)}},
    };
    for (const auto& file : files) {
        const library::MetadataCacheEntries entries(file);
        // The second list has four entries, but the repeated name counts once.
        EXPECT_EQ(entries.size(), 3u);
        // Only the first element spells out std::pair; it fixes the type that the other braces are
        // converted to.
        for (const auto& [name, width] : {std::pair{"a.jpg", 1}, {"b.jpg", 2}, {"c.jpg", 3}}) {
            const core::PhotoMeta* found = entries.find(name);
            ASSERT_NE(found, nullptr) << name;
            EXPECT_EQ(found->width, width) << name;
        }
        EXPECT_EQ(entries.find("d.jpg"), nullptr);
    }
}
