/*
 * Checks how photo metadata is written to JSON and read back, and how a date becomes searchable
 * text. Writing leaves out fields that are unset or not finite; reading returns either a record or
 * an error text. Width, height, mtime and size are required, and the other keys may be absent.
 * Round trips go through real text where number formatting matters, not just through the JSON
 * object in memory.
 */
#include "core/PhotoMeta.h"

#include <nlohmann/json.hpp>

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using core::Date;
using core::PhotoMeta;
using nlohmann::json;

namespace {

// Values are chosen to strain the format: a size beyond 32 bits, a camera name outside ASCII, and
// a shutter time of 1/250 that binary cannot hold exactly.
PhotoMeta completeMeta()
{
    PhotoMeta meta;
    meta.taken = Date::fromSecondsSince2001(731'000'000.5);
    meta.width = 6000;
    meta.height = 4000;
    meta.mtime = 1'700'000'000.123456;
    meta.size = 25'000'000'000;
    meta.schemaVersion = PhotoMeta::kSchemaVersion;
    meta.camera = "Caméra X-1";
    meta.lens = "35mm F1.4";
    meta.focalLength = 35;
    meta.iso = 3200;
    meta.aperture = 1.4;
    meta.shutter = 1.0 / 250;
    meta.focal35 = 52.5;
    return meta;
}

// Nested braces whose entries are pairs starting with a string make nlohmann build an object, not
// an array. Each call returns a new one, so a test can change it freely.
json requiredOnly()
{
    return json{{"width", 6000}, {"height", 4000}, {"mtime", 1'700'000'000.5}, {"size", 123}};
}

} // namespace

TEST(PhotoMetaJson, CompleteRecordRoundTripsThroughText)
{
    const PhotoMeta meta = completeMeta();
    const json written = core::toJson(meta);
    // The count catches an extra key, which the loop over expected names would not notice.
    EXPECT_EQ(written.size(), 13u);
    for (const char* key : {"taken", "width", "height", "mtime", "size", "schemaVersion", "camera",
                            "lens", "focalLength", "iso", "aperture", "shutter", "focal35"})
        EXPECT_TRUE(written.contains(key)) << key;
    // Dates are seconds since 2001-01-01, the form the cache files already hold.
    EXPECT_EQ(written["taken"].get<double>(), 731'000'000.5);

    // Dumping and parsing proves that the doubles survive as text, since the comparison below is
    // exact.
    const auto read = core::photoMetaFromJson(json::parse(written.dump()));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, meta);
}

TEST(PhotoMetaJson, AbsentFieldsAreLeftOutAndReadBackAbsent)
{
    PhotoMeta meta;
    meta.width = 10;
    meta.height = 20;
    meta.mtime = 5;
    meta.size = 7;
    const json written = core::toJson(meta);
    // The comparison covers the whole object, so an unset field written as null would fail here. A
    // record without a schema version stays without one instead of gaining the current number.
    EXPECT_EQ(written, (json{{"width", 10}, {"height", 20}, {"mtime", 5.0}, {"size", 7}}));

    const auto read = core::photoMetaFromJson(written);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, meta);
    EXPECT_FALSE(read->schemaVersion);
}

TEST(PhotoMetaJson, NumbersJsonCannotHoldAreLeftOut)
{
    PhotoMeta meta = completeMeta();
    meta.aperture = std::numeric_limits<double>::quiet_NaN();
    meta.shutter = std::numeric_limits<double>::infinity();
    const json written = core::toJson(meta);
    // Checked on the object before dumping, because nlohmann writes NaN and infinity as null and
    // the key would then still be in the text.
    EXPECT_FALSE(written.contains("aperture"));
    EXPECT_FALSE(written.contains("shutter"));

    const auto read = core::photoMetaFromJson(json::parse(written.dump()));
    ASSERT_TRUE(read) << read.error();
    EXPECT_FALSE(read->aperture);
    EXPECT_FALSE(read->shutter);
}

TEST(PhotoMetaJson, ReadingAcceptsOrRejectsLikeTheCacheNeeds)
{
    struct Case {
        const char* name;
        json object;
        bool accepted;
    };
    const auto with = [](const char* key, json value) {
        json object = requiredOnly();
        object[key] = std::move(value);
        return object;
    };
    const auto without = [](const char* key) {
        json object = requiredOnly();
        object.erase(key);
        return object;
    };
    // A number is judged by its value, not by how it is written: 6000.0 is a valid width and
    // 6000.5 is not. Null equals absence for the optional lens but is refused for the required
    // width. The largest unsigned 64-bit value is refused because it does not fit a signed size
    // and would wrap to a negative one.
    const Case cases[] = {
        {"required keys only", requiredOnly(), true},
        {"unknown key", with("rating", 5), true},
        {"null lens", with("lens", nullptr), true},
        {"whole number written as float", with("width", 6000.0), true},
        {"integer where a float is expected", with("aperture", 2), true},
        {"no width", without("width"), false},
        {"no height", without("height"), false},
        {"no mtime", without("mtime"), false},
        {"no size", without("size"), false},
        {"null width", with("width", nullptr), false},
        {"width as text", with("width", "6000"), false},
        {"fractional width", with("width", 6000.5), false},
        {"width beyond 64 bits", with("width", 1e30), false},
        {"size beyond 64 bits", with("size", std::numeric_limits<std::uint64_t>::max()), false},
        {"lens as number", with("lens", 35), false},
        {"taken as text", with("taken", "2024-03-09"), false},
        {"iso fractional", with("iso", 100.5), false},
        {"array", json::array({1, 2}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = core::photoMetaFromJson(c.object);
        // The error text is read only on failure, since a successful result holds none.
        EXPECT_EQ(read.has_value(), c.accepted) << (read ? "" : read.error());
    }
}

TEST(PhotoMetaJson, MissingOptionalKeysReadAsAbsent)
{
    const auto read = core::photoMetaFromJson(requiredOnly());
    ASSERT_TRUE(read) << read.error();
    EXPECT_FALSE(read->lens);
    EXPECT_FALSE(read->taken);
    EXPECT_EQ(read->width, 6000);
    EXPECT_EQ(read->mtime, 1'700'000'000.5);
}

TEST(PhotoMetaJson, ErrorNamesTheKey)
{
    json object = requiredOnly();
    object.erase("height");
    const auto read = core::photoMetaFromJson(object);
    ASSERT_FALSE(read);
    // The quotes are part of the search, so the message has to name the key itself and not merely
    // use the word.
    EXPECT_NE(read.error().find("\"height\""), std::string::npos) << read.error();
}

TEST(PhotoMetaSearchText, HoldsIsoDateMonthNamesYearAndWeekday)
{
    // Fixes the process-wide default locale so that the expected English names don't depend on the
    // machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Noon UTC, so the local date is the same in every time zone within eleven hours.
    const Date date{1'709'985'600.0}; // 2024-03-09 12:00 UTC, a Saturday
    EXPECT_EQ(core::searchDateText(date).toStdString(), "2024-03-09 March Mar 2024 Saturday");
    // A date that is not a number gives empty text instead of a made-up day.
    EXPECT_TRUE(core::searchDateText(Date{std::nan("")}).isEmpty());
    // Later tests share the process, so the default is put back. The checks above are non-fatal,
    // so a failed one still reaches this line.
    QLocale::setDefault(QLocale::system());
}
