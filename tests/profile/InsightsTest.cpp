/*
 * Checks the sentences that sum up a period: one for the cameras, one for the lenses, one for the
 * favourite focal length and one for shooting habits. Each test fills only the PeriodStats fields
 * its function needs, or passes the focal length directly, and compares the whole sentence. An
 * empty optional means there is nothing to say.
 */
#include "profile/stats/Insights.h"

#include <gtest/gtest.h>


namespace {

using profile::PeriodStats;

/// Entries named A, B, C, … in the given (ranked) order.
std::vector<PeriodStats::Count> ranking(const std::vector<std::int64_t>& counts)
{
    std::vector<PeriodStats::Count> result;
    // Names past the 26th are no longer letters, as in the 30-lens case, but the expected
    // sentences there mention only A.
    for (std::size_t index = 0; index < counts.size(); ++index)
        result.push_back({QString(QChar(char16_t(u'A' + index))), counts[index]});
    return result;
}

// Returns an optional so that a table cell can hold either a sentence or std::nullopt.
std::optional<QString> text(const char* sentence) { return QString::fromUtf8(sentence); }

// taken is given apart from the counts, so a row can set a shot total that disagrees with its
// ranking.
struct RankingCase {
    const char* name;
    std::vector<std::int64_t> counts;
    std::int64_t taken;
    std::optional<QString> expected;
};

TEST(Insights, CameraSentenceFollowsTheShareOfTheTopCamera)
{
    // A lead of up to a tenth counts as equal: 4 against 3 of 10 is exactly that, and must not be
    // lost to rounding, as 0.4 - 0.3 in doubles comes out slightly above 0.1. Beyond it the share
    // is rounded to tenths: 45 % becomes 5 of 10, while 44 % becomes 4 and gives the "leads, just"
    // sentence. A ranking of zeros has no total to divide by and gives no sentence.
    const RankingCase cases[] = {
        {"equal pair", {5, 5}, 10, text("Your A and B share the work almost equally.")},
        {"gap of exactly a tenth", {4, 3, 3}, 10, text("Your A and B share the work almost equally.")},
        {"half rounds up", {45, 30, 25}, 100, text("Your A took 5 of every 10 photos.")},
        {"narrow lead", {44, 31, 25}, 100, text("Your A leads, just.")},
        {"clear lead", {9, 1}, 10, text("Your A took 9 of every 10 photos.")},
        {"one camera", {7}, 7, text("Every photo from your A. Loyal.")},
        {"no shots in the period", {7}, 0, std::nullopt},
        {"no cameras", {}, 12, std::nullopt},
        {"a ranking that counts nothing", {0, 0}, 3, std::nullopt},
    };
    for (const RankingCase& row : cases) {
        SCOPED_TRACE(row.name);
        PeriodStats stats;
        stats.taken = row.taken;
        stats.cameras = ranking(row.counts);
        EXPECT_EQ(profile::cameraInsight(stats), row.expected);
    }
}

TEST(Insights, LensSentenceNamesTheLensMostOnTheCamera)
{
    // The first entry is taken as the top lens without looking for a larger one, so 15 beside 85
    // still names A. Its 15 % rounds up to 2 of every 10, whereas 1 of 7 is about 14 %, would
    // round to a single tenth, and is given as 1 of every 7 instead.
    const RankingCase cases[] = {
        {"one lens", {3}, 3, text("One lens for everything: your A.")},
        {"top share", {7, 3}, 10, text("Your A stays on the camera most: 7 of every 10 photos.")},
        {"a share that rounds to two tenths", {15, 85}, 100, text("Your A stays on the camera most: 2 of every 10 photos.")},
        // Below two tenths the sentence gives the ratio the lens's bar shows as a share.
        {"seven lenses of one photo each (14 %)", std::vector<std::int64_t>(7, 1), 7, text("Your A stays on the camera most: 1 of every 7 photos.")},
        {"exactly a tenth", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 10, text("Your A stays on the camera most: 1 of every 10 photos.")},
        {"1 of 30 (3 %)", std::vector<std::int64_t>(30, 1), 30, text("Your A stays on the camera most: 1 of every 30 photos.")},
        {"shot count is not consulted", {2}, 0, text("One lens for everything: your A.")},
        {"no lenses", {}, 5, std::nullopt},
        {"a ranking that counts nothing", {0, 0}, 3, std::nullopt},
    };
    for (const RankingCase& row : cases) {
        SCOPED_TRACE(row.name);
        PeriodStats stats;
        // Unlike the camera sentence, the lens sentence still appears when no shots were taken, as
        // the row with a total of 0 shows.
        stats.taken = row.taken;
        stats.lenses = ranking(row.counts);
        EXPECT_EQ(profile::lensInsight(stats), row.expected);
    }
}

TEST(Insights, FocalSentenceChangesAtEachBandEdge)
{
    const QString ultra = QStringLiteral("Ultra-wide: room for the whole scene, and then some.");
    const QString street = QStringLiteral("Around 28 mm: the classic street and travel view.");
    const QString reportage = QStringLiteral("Around 35 mm: close to how the eye sees, a reportage favourite.");
    const QString normal = QStringLiteral("Around 50 mm: the honest normal lens.");
    const QString portrait = QStringLiteral("Around 85 mm: the portrait sweet spot.");
    const QString tele = QStringLiteral("Telephoto: picking details out of the distance.");
    const QString longGlass = QStringLiteral("Long glass: wildlife and sport reach.");
    // The values sit on both sides of each edge, and the upper limit belongs to the lower band: 20
    // is still ultra-wide and 21 is not, 200 is still telephoto and 201 is long glass.
    const std::pair<std::int64_t, QString> cases[] = {
        {20, ultra}, {21, street}, {29, street}, {30, reportage}, {39, reportage}, {40, normal}, {59, normal},
        {60, portrait}, {105, portrait}, {106, tele}, {200, tele}, {201, longGlass}, {800, longGlass},
    };
    for (const auto& [focal, expected] : cases) {
        SCOPED_TRACE(focal);
        EXPECT_EQ(profile::focalInsight(focal), expected);
    }
    EXPECT_EQ(profile::focalInsight(std::nullopt), std::nullopt);
}

TEST(Insights, HabitsSentenceJoinsThePhrasesItHas)
{
    struct Case {
        const char* name;
        std::optional<double> aperture;
        std::optional<double> shutter;
        std::optional<std::int64_t> iso;
        std::optional<QString> expected;
    };
    // Missing values drop their phrase, and the rest are joined with commas and a final "and"; the
    // first letter is then a capital, whichever phrase comes first. The limits are inclusive at
    // both ends: f/2.8 is shallow and f/8 deep, 1/500 s is fast and 1/30 s slow, ISO 200 is low
    // and 1600 high, with 201 to 1599 moderate.
    const Case cases[] = {
        {"all three", 2.0, 1.0 / 125, 100, text("Shallow focus, everyday shutter speeds and low ISO in good light.")},
        {"two with a gap", 2.0, std::nullopt, 100, text("Shallow focus and low ISO in good light.")},
        {"one alone", std::nullopt, std::nullopt, 201, text("Moderate ISO.")},
        {"none", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"aperture 2.8 is shallow", 2.8, std::nullopt, std::nullopt, text("Shallow focus.")},
        {"aperture between", 4.0, std::nullopt, std::nullopt, text("Balanced depth of field.")},
        {"aperture 8 is deep", 8.0, std::nullopt, std::nullopt, text("Deep focus.")},
        {"exactly 1/500 s freezes", std::nullopt, 0.002, std::nullopt, text("A fast shutter that freezes the moment.")},
        {"exactly 1/30 s is slow", std::nullopt, 1.0 / 30, std::nullopt, text("Slow shutter speeds.")},
        {"ISO 200 is low", std::nullopt, std::nullopt, 200, text("Low ISO in good light.")},
        {"ISO 1599 is moderate", std::nullopt, std::nullopt, 1599, text("Moderate ISO.")},
        {"ISO 1600 is high", 11.0, 2.0, 1600, text("Deep focus, slow shutter speeds and high ISO when the light fades.")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        PeriodStats stats;
        stats.aperture = row.aperture;
        stats.shutter = row.shutter;
        stats.iso = row.iso;
        EXPECT_EQ(profile::habitsInsight(stats), row.expected);
    }
}

} // namespace
