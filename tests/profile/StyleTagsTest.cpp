/*
 * Checks which style tags a set of shots earns, in what order, with which reason and strength.
 * Nearly every test is a table of cases run by runAll(): check() starts from plain shots that earn
 * nothing, lets the case reshape them, builds the statistics through PeriodStats and compares the
 * complete list of tags. Since the list must match in full, a case also fails when an extra tag
 * appears. The last test calls tagsOf() itself to see how tags are ranked and cut to eight.
 */
#include "profile/stats/StyleTags.h"

#include "StatsFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace profile {
namespace {

using profile_testing::at;

// The calendar is built from the zone, so the zone has to stay above it: globals in one source
// file are initialised in the order they are written.
const QTimeZone berlin("Europe/Berlin");
const StatsCalendar calendar(berlin, Qt::Monday);

/// `count` shots that earn no tag: a Wednesday at 10:00, ten seconds apart, half of them RAW,
/// nothing but the time known.
std::vector<ShotRecord> plainShots(int count)
{
    std::vector<ShotRecord> shots;
    const core::Date start = at(berlin, 2024, 5, 15, 10);
    for (int i = 0; i < count; ++i) {
        // Ten seconds is well beyond the two that make a burst, and even 200 shots end at 10:33,
        // still within the hour that earns no tag.
        shots.push_back(profile_testing::shotAt(core::Date{start.secondsSince1970 + 10.0 * i}));
        // Alternating RAW keeps the share near one half, away from both the RAW and the JPEG tag.
        shots.back().isRaw = i % 2 == 0;
    }
    return shots;
}

/// Sets one field on each shot from `values`, in order (fewer values leave the rest alone).
template <typename Value, typename Field>
void fill(std::vector<ShotRecord>& shots, Field field, const std::vector<Value>& values)
{
    // Stops at the shorter of the two. A list of nine values on ten shots leaves the last one
    // unset, which the "nine are too few" cases rely on.
    for (std::size_t i = 0; i < values.size() && i < shots.size(); ++i)
        shots[i].*field = values[i];
}

// Writes out runs of equal values: {{50.0, 9}, {200.0, 11}} becomes nine times 50 followed by
// eleven times 200.
template <typename Value>
std::vector<Value> repeated(std::initializer_list<std::pair<Value, int>> runs)
{
    std::vector<Value> values;
    for (const auto& [value, times] : runs)
        values.insert(values.end(), static_cast<std::size_t>(times), value);
    return values;
}

/// The tags as the period builder makes them, with `edits` edit dates in the period.
std::vector<StyleTag> tagsOf(const std::vector<ShotRecord>& shots, int edits = 0)
{
    ProfileInput input;
    input.shots = shots;
    // Every edit gets the same date, as only their number matters to these tests.
    input.edits.assign(static_cast<std::size_t>(edits), at(berlin, 2024, 5, 15, 12));
    // All time sets no limits, so a case can move its shots to any date without losing them.
    return PeriodStats::build(StatsPeriod::allTime, input, at(berlin, 2024, 6, 1), calendar).style;
}

std::vector<QString> titles(const std::vector<StyleTag>& tags)
{
    std::vector<QString> result;
    for (const StyleTag& tag : tags)
        result.push_back(tag.title);
    return result;
}

struct Expected {
    const char* title;
    const char* reason; ///< null when only the title matters
    double strength = -1; ///< below 0 when it does not matter
};

// One row of a table. An empty shape leaves the plain shots as they are, and the default of ten
// shots is the fewest at which the cases below earn a tag.
struct Case {
    const char* what;
    std::function<void(std::vector<ShotRecord>&)> shape;
    std::vector<Expected> tags; ///< all the tags, in order
    int shots = 10;
    int edits = 0;
};

void check(const Case& c)
{
    std::vector<ShotRecord> shots = plainShots(c.shots);
    // Calling an empty std::function throws, so cases that pass nullptr have to skip this.
    if (c.shape)
        c.shape(shots);
    const auto tags = tagsOf(shots, c.edits);
    std::vector<QString> expectedTitles;
    for (const Expected& e : c.tags)
        expectedTitles.push_back(QString::fromUtf8(e.title));
    // Has to be an assertion: the loop below uses one index for both lists, which is in range only
    // when they are equally long. It leaves check() alone, so runAll() still goes on to the next
    // case.
    ASSERT_EQ(titles(tags), expectedTitles) << c.what;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (c.tags[i].reason) {
            EXPECT_EQ(tags[i].reason, QString::fromUtf8(c.tags[i].reason)) << c.what;
        }
        if (c.tags[i].strength >= 0) {
            // Allows for the last bits of a double, as a strength such as 0.3 comes from a
            // division.
            EXPECT_DOUBLE_EQ(tags[i].strength, c.tags[i].strength) << c.what;
        }
    }
}

void runAll(std::initializer_list<Case> cases)
{
    for (const Case& c : cases) {
        // Adds the case's name to failures reported from inside check(), which would otherwise all
        // point at the same few lines.
        SCOPED_TRACE(c.what);
        check(c);
    }
}

TEST(StyleTags, PlainShotsEarnNothingAndNineShotsNeverDo)
{
    runAll({
        {"plain", nullptr, {}},
        {"plain, many", nullptr, {}, 150},
        {"nine lopsided shots",
         [](auto& shots) {
             // Saturday at six, RAW, hearted, ultra-wide and wide open: with a tenth shot this
             // would earn a whole list of tags, so only the number of shots can hold them back.
             for (ShotRecord& shot : shots) {
                 shot.taken = at(berlin, 2024, 5, 18, 6);
                 shot.isRaw = true;
                 shot.favorite = true;
                 shot.focal = 20;
                 shot.aperture = 1.4;
             }
         },
         {},
         9},
    });
}

TEST(StyleTags, FocalRangesIncludeBothEnds)
{
    const auto allAt = [](double focal) {
        return [focal](std::vector<ShotRecord>& shots) {
            for (ShotRecord& shot : shots)
                shot.focal = focal;
        };
    };
    // The cases sit on the edges: 20 and 35 still belong to the range they close, and 300 mm earns
    // two tags at once. 35.01 already falls into the next range, but 20.005 falls into none, since
    // a small gap follows 20. With 9 shots of 20 at 50 mm the share is 45%, just enough, and the
    // 55% at 200 mm come first as the stronger tag.
    runAll({
        {"20 mm", allAt(20), {{"Ultra-wide explorer", "100% of your photos at 20 mm or wider.", 1}}},
        {"35 mm", allAt(35), {{"Street & travel eye", "100% of your photos between 21 and 35 mm."}}},
        {"35.01 mm", allAt(35.01), {{"Natural-perspective purist", "100% of your photos between 36 and 60 mm."}}},
        {"135 mm", allAt(135), {{"Portrait-length framer", "100% of your photos between 61 and 135 mm."}}},
        {"300 mm",
         allAt(300),
         {{"Telephoto hunter", "100% of your photos longer than 135 mm."},
          {"Wildlife reach", "100% of your photos at 300 mm or longer."}}},
        {"between the ranges", allAt(20.005), {}},
        {"45% at a threshold",
         [](auto& shots) { fill(shots, &ShotRecord::focal, repeated<std::optional<double>>({{50.0, 9}, {200.0, 11}})); },
         {{"Telephoto hunter", "55% of your photos longer than 135 mm.", 0.55},
          {"Natural-perspective purist", "45% of your photos between 36 and 60 mm.", 0.45}},
         20},
        {"nine focal lengths are too few",
         [](auto& shots) { fill(shots, &ShotRecord::focal, repeated<std::optional<double>>({{20.0, 9}})); },
         {}},
    });
}

TEST(StyleTags, LensesTellPrimesFromZooms)
{
    const auto lenses = [](std::initializer_list<std::pair<std::optional<QString>, int>> runs) {
        // The runs are written out into a vector that the lambda owns. An initializer_list only
        // refers to a temporary array, which is gone by the time check() calls the shape.
        return [list = repeated<std::optional<QString>>(runs)](std::vector<ShotRecord>& shots) {
            fill(shots, &ShotRecord::lens, list);
        };
    };
    // A range of two numbers in the name makes a zoom, with or without spaces, with decimals, and
    // with a hyphen or an en dash. A single number makes a prime. Ten shots with one sole lens do
    // not yet earn the one-lens tag, but thirty do; next to a second lens, nine shots of ten are
    // enough.
    runAll({
        {"primes", lenses({{"35mm F1.4", 10}}), {{"Prime lover", "100% of your photos with fixed-focal-length lenses.", 1}}},
        {"zooms",
         lenses({{"24-70mm F2.8", 6}, {"18 - 55 mm", 4}}),
         {{"Zoom wanderer", "100% of your photos with zoom lenses.", 1}}},
        {"decimal zoom ranges", lenses({{"4.5-9mm", 7}, {"50mm", 3}}), {{"Zoom wanderer", "70% of your photos with zoom lenses."}}},
        {"a lens known by its recorded range",
         lenses({{QStringLiteral("16\u201335 mm"), 7}, {"100 mm", 3}}),
         {{"Zoom wanderer", "70% of your photos with zoom lenses."}}},
        {"nine lens names", lenses({{"35mm F1.4", 9}}), {}},
        {"one lens among two",
         lenses({{"35mm F1.4", 9}, {"50mm F2", 1}}),
         {{"Prime lover", nullptr, 1}, {"One-lens wonder", "90% of your photos with your 35mm F1.4.", 0.9}}},
        {"one lens alone, thirty times",
         lenses({{"24-70mm F2.8", 30}}),
         {{"Zoom wanderer", nullptr}, {"One-lens wonder", "100% of your photos with your 24-70mm F2.8.", 1}},
         30},
    });
}

TEST(StyleTags, CamerasTellPhonesAndCountRegulars)
{
    const auto cameras = [](std::initializer_list<std::pair<std::optional<QString>, int>> runs) {
        // Owns its written-out list for the same reason as the lens helper.
        return [list = repeated<std::optional<QString>>(runs)](std::vector<ShotRecord>& shots) {
            fill(shots, &ShotRecord::camera, list);
        };
    };
    // Phones are found by name in any case: 3 of 20 shots give 15%. The strength stays 0.5
    // whatever the share, as the three of ten further down show. Phones alone earn nothing,
    // because the tag needs a camera beside them, and two regular cameras are one too few for the
    // multi-camera tag.
    runAll({
        {"phones in any case",
         cameras({{"X-T5", 17}, {"IPHONE 12", 1}, {"Google PiXeL 7", 1}, {"galaxy S22", 1}}),
         {{"Phone in the pocket too", "15% of your photos from a phone, the rest from a camera.", 0.5}},
         20},
        {"only phones", cameras({{"iPhone 15", 10}}), {}},
        // Stable ties: the phone tag was appended first.
        {"three regulars",
         cameras({{"X-T5", 4}, {"iPhone 15", 3}, {"Canon EOS R6", 3}}),
         {{"Phone in the pocket too", nullptr, 0.5},
          {"Multi-camera shooter", "3 cameras each took at least 10% of your photos.", 0.5}}},
        {"two regulars", cameras({{"X-T5", 5}, {"Canon EOS R6", 5}}), {}},
    });
}

TEST(StyleTags, ApertureMedianPicksOneTag)
{
    const auto apertures = [](std::initializer_list<std::pair<std::optional<double>, int>> runs) {
        return [list = repeated<std::optional<double>>(runs)](std::vector<ShotRecord>& shots) {
            fill(shots, &ShotRecord::aperture, list);
        };
    };
    // With ten values the median is the sixth in order, the upper of the two in the middle. Five
    // at 1.4 and five at 2.8 therefore give 2.8 and the milder tag; the lower one would have made
    // it a wide-open dreamer. 5.6 lies between the tagged ranges and earns nothing.
    runAll({
        {"upper middle",
         apertures({{1.4, 5}, {2.8, 5}}),
         {{"Bokeh fan", "A typical aperture of ƒ/2.8: subjects lifted off soft backgrounds.", 0.75}}},
        {"whole number", apertures({{2.0, 10}}), {{"Bokeh fan", "A typical aperture of ƒ/2: subjects lifted off soft backgrounds."}}},
        {"1.8",
         apertures({{1.8, 10}}),
         {{"Wide-open dreamer", "Usually at ƒ/1.8 or wider: soft backgrounds, thin focus.", 0.9}}},
        {"5.6", apertures({{5.6, 10}}), {}},
        {"8", apertures({{8.0, 10}}), {{"Everything in focus", "A typical aperture of ƒ/8: sharp from front to back."}}},
    });
}

TEST(StyleTags, ShutterAndIso)
{
    runAll({
        {"fast and long",
         [](auto& shots) {
             // Two shots at exactly 1/1000 s and two at 1/2000 s make 40%, so the limit itself
             // counts as fast. The single shot of exactly one second is enough for the
             // long-exposure tag, whose 0.6 puts it first.
             fill(shots, &ShotRecord::shutter,
                  repeated<std::optional<double>>({{0.001, 2}, {0.0005, 2}, {1.0 / 60, 5}, {1.0, 1}}));
         },
         {{"Long-exposure artist", "1 photo exposed for a second or longer.", 0.6},
          {"Motion freezer", "40% of your photos at 1/1000 s or faster.", 0.4}}},
        {"dark",
         [](auto& shots) {
             // In order, the sixth of the ten values is 1600, which is the typical ISO. The one
             // shot at 6400 is a tenth of them, and that is enough for the second tag.
             fill(shots, &ShotRecord::iso, repeated<std::optional<std::int64_t>>({{800, 4}, {1600, 5}, {6400, 1}}));
         },
         {{"Low-light hero", "A typical ISO of 1600: you keep shooting when the light goes.", 0.8},
          {"ISO-fearless", "10% of your photos at ISO 6400 or higher.", 0.1}}},
        {"bright",
         [](auto& shots) { fill(shots, &ShotRecord::iso, repeated<std::optional<std::int64_t>>({{100, 5}, {200, 5}})); },
         {{"Daylight shooter", "A typical ISO of 200: good light, clean files.", 0.6}}},
        {"nine ISO values", [](auto& shots) { fill(shots, &ShotRecord::iso, repeated<std::optional<std::int64_t>>({{6400, 9}})); }, {}},
    });
}

TEST(StyleTags, HoursAndWeekdays)
{
    const auto hours = [](std::initializer_list<std::pair<int, int>> runs) {
        return [list = repeated<int>(runs)](std::vector<ShotRecord>& shots) {
            // Moves only as many shots as there are hours and leaves the rest at 10:00, so three
            // hours given mean 30%. The list must not be longer than the shots, as nothing checks
            // the index. The seconds keep the moved shots ten apart.
            for (std::size_t i = 0; i < list.size(); ++i)
                shots[i].taken = at(berlin, 2024, 5, 15, list[i], 0, static_cast<int>(i) * 10);
        };
    };
    // Three shots of ten just reach the threshold. Exchanging one of them for nine o'clock leaves
    // two, so each range holds its first hour and stops short of its last. The night range runs
    // across midnight: 23, 0 and 4 all belong to it.
    runAll({
        {"early bird at the threshold",
         hours({{5, 1}, {8, 2}}),
         {{"Early bird", "30% of your photos between 5:00 and 9:00, in the morning's soft light.", 0.3}}},
        {"nine o'clock is not early", hours({{5, 1}, {8, 1}, {9, 1}}), {}},
        {"lunch", hours({{12, 2}, {13, 1}}), {{"Lunch-break shooter", "30% of your photos between 12:00 and 14:00."}}},
        {"golden hour",
         hours({{17, 2}, {20, 2}}),
         {{"Golden-hour chaser", "40% of your photos between 17:00 and 21:00, when the light turns warm."}}},
        {"night", hours({{23, 1}, {0, 1}, {4, 1}}), {{"Night owl", "30% of your photos after 21:00 or before 5:00."}}},
        {"weekend",
         [](auto& shots) {
             // Three shots on Saturday 18 May and three on Sunday 19 make six of ten. The hour
             // stays at ten, so no tag for the time of day joins in.
             for (std::size_t i = 0; i < 6; ++i)
                 shots[i].taken = at(berlin, 2024, 5, i < 3 ? 18 : 19, 10, static_cast<int>(i));
         },
         {{"Weekend shooter", "60% of your photos on Saturdays and Sundays.", 0.6}}},
    });
}

TEST(StyleTags, Rhythm)
{
    runAll({
        {"bursts of two seconds or less",
         [](auto& shots) {
             // Read before the loop, which overwrites the first shot's time on its first pass.
             const double start = shots[0].taken.secondsSince1970;
             // Gaps of 0 and five of exactly 2 s, then 10 s: 6 of 19 pairs.
             const double times[] = {0, 0, 2, 4, 6, 8, 10};
             // From the eighth shot on the times are 20, 30, 40 and so on, each ten seconds after
             // the last. 6 of 19 is 31.6%, which the text rounds to 32%.
             for (std::size_t i = 0; i < shots.size(); ++i)
                 shots[i].taken = core::Date{start + (i < 7 ? times[i] : 10 + 10.0 * static_cast<double>(i - 6))};
         },
         {{"Burst shooter", "32% of your frames came within two seconds of the one before."}},
         20},
        {"deliberate",
         [](auto& shots) {
             // Ten shots over the five days from Monday to Friday give two a day, and staying off
             // the weekend keeps that tag out.
             for (std::size_t i = 0; i < shots.size(); ++i)
                 shots[i].taken = at(berlin, 2024, 5, 13 + static_cast<int>(i % 5), 10);
         },
         {{"Deliberate shooter", "About 2 carefully chosen frames per day out shooting.", 0.55}}},
        {"one a day",
         [](auto& shots) {
             // One shot on each of ten days, for the singular "frame" in the text. Two of the days
             // are a weekend, but 20% is too little for its tag.
             for (std::size_t i = 0; i < shots.size(); ++i)
                 shots[i].taken = at(berlin, 2024, 5, 13 + static_cast<int>(i), 10);
         },
         {{"Deliberate shooter", "About 1 carefully chosen frame per day out shooting.", 0.55}}},
        {"seven a day is not deliberate",
         [](auto& shots) {
             // 35 shots over five days make seven a day, and the minute i / 5 sets those of one
             // day a minute apart.
             for (std::size_t i = 0; i < shots.size(); ++i)
                 shots[i].taken = at(berlin, 2024, 5, 13 + static_cast<int>(i % 5), 10, static_cast<int>(i / 5));
         },
         {},
         35},
        {"big day", nullptr, {{"Big-day shooter", "200 photos in a single day.", 0.5}}, 200},
    });
}

TEST(StyleTags, Curation)
{
    const auto favourites = [](std::size_t count) {
        return [count](std::vector<ShotRecord>& shots) {
            for (std::size_t i = 0; i < count; ++i)
                shots[i].favorite = true;
        };
    };
    const auto raws = [](std::size_t count) {
        return [count](std::vector<ShotRecord>& shots) {
            // Writes the flag on every shot, since the plain ones already alternate and would add
            // RAW files of their own.
            for (std::size_t i = 0; i < shots.size(); ++i)
                shots[i].isRaw = i < count;
        };
    };
    // Four hearts in 100 photos are 4% and earn the curator tag; with 99 photos, or with no heart
    // at all, there is none. 40 edits for 20 photos would be a strength of 2, which is capped at
    // 1. The JPEG share is what RAW leaves over: one RAW file in ten gives 90%.
    runAll({
        {"generous", favourites(3), {{"Generous with hearts", "You've favourited 30% of these photos.", 0.3}}},
        {"tough", favourites(4), {{"Tough curator", "Only 4% of these photos made your favourites.", 0.5}}, 100},
        {"tough needs a hundred photos", favourites(4), {}, 99},
        {"no hearts at all", nullptr, {}, 100},
        {"editor", nullptr, {{"Thoughtful editor", "40 edits for 20 photos taken.", 1}}, 20, 40},
        {"half edited", nullptr, {{"Thoughtful editor", "5 edits for 10 photos taken.", 0.5}}, 10, 5},
        {"raw", raws(9), {{"RAW purist", "90% of your photos are RAW files.", 0.9}}},
        {"jpeg", raws(1), {{"Straight-out-of-camera", "90% of your photos are JPEG or HEIC.", 0.9}}},
    });
}

TEST(StyleTags, StrongestEightInRuleOrderAmongEquals)
{
    std::vector<ShotRecord> shots = plainShots(20);
    for (std::size_t i = 0; i < shots.size(); ++i) {
        ShotRecord& shot = shots[i];
        shot.taken = at(berlin, 2024, 5, 18, 6); // a Saturday morning, all at once
        shot.isRaw = true;
        shot.favorite = true;
        shot.focal = 20;
        shot.lens = "20mm F1.8";
        shot.aperture = 1.4;
        shot.iso = 3200;
        shot.shutter = 0.0005;
        // Ten shots from a camera and five from each of two phones: half come from phones, and
        // three devices pass the 10% mark, so both camera tags qualify.
        shot.camera = i < 10 ? "X-T5" : i < 15 ? "iPhone 15" : "Pixel 8";
    }
    // Thirteen tags qualify; nine of them at full strength.
    const auto tags = tagsOf(shots, 40);
    // Only eight tags are kept. The RAW tag also has full strength, but it comes ninth in rule
    // order and drops out. The aperture, low-light, phone and multi-camera tags are weaker and
    // fall behind all nine.
    EXPECT_EQ(titles(tags), (std::vector<QString>{"Ultra-wide explorer", "Prime lover", "Motion freezer", "Early bird",
                                                  "Weekend shooter", "Burst shooter", "Generous with hearts",
                                                  "Thoughtful editor"}));

    // A share of 0.62 outranks a fixed 0.6; fixed equals keep their rule order.
    std::vector<ShotRecord> mixed = plainShots(50);
    for (std::size_t i = 0; i < mixed.size(); ++i) {
        // 31 of 50 shots at six in the morning are the share of 0.62.
        if (i < 31)
            mixed[i].taken = at(berlin, 2024, 5, 15, 6, static_cast<int>(i));
        mixed[i].iso = 100;
        // 20, 15 and 15 shots: 30% from a phone and three regular cameras. Both tags have the
        // fixed strength 0.5, so the phone tag, whose rule comes first, stays ahead.
        mixed[i].camera = i < 20 ? "X-T5" : i < 35 ? "iPhone 15" : "Canon EOS R6";
    }
    EXPECT_EQ(titles(tagsOf(mixed)), (std::vector<QString>{"Early bird", "Daylight shooter", "Phone in the pocket too",
                                                           "Multi-camera shooter"}));
}

} // namespace
} // namespace profile
