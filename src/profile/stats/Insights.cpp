/*
 * Turns a period's figures into short English sentences about cameras, lenses, focal length and
 * exposure. The functions keep no state and do not call one another; each returns nothing when the
 * figures it needs are missing. The camera and lens sentences treat the first entry of a ranking
 * as the most used, so rankings have to arrive with the largest count first. Shares are told in
 * whole tenths, worked out by `tenthsOf`.
 */
#include "profile/stats/Insights.h"

#include "core/CountPhrase.h"

#include <QStringList>

#include <cmath>
#include <numeric>

namespace profile {
namespace {

using Ranking = std::vector<PeriodStats::Count>;

std::int64_t totalCount(const Ranking& ranking)
{
    return std::accumulate(ranking.begin(), ranking.end(), std::int64_t{0},
                           [](std::int64_t sum, const PeriodStats::Count& entry) { return sum + entry.count; });
}

/// The top entry's share of `total` in tenths, rounded half away from zero. Multiplying before
/// dividing keeps a half exact (45 of 100 is 4.5, never 4.4999…).
std::int64_t tenthsOf(std::int64_t count, std::int64_t total)
{
    // `total` must not be 0; both callers return before this when it is not positive. 2 of 3 gives
    // 6.67, so 7.
    return std::llround(double(count) * 10.0 / double(total));
}

QString number(std::int64_t value) { return QString::number(static_cast<long long>(value)); }

QString aperturePhrase(double aperture)
{
    // Both limits belong to the outer phrases: exactly 2.8 is shallow and exactly 8 is deep.
    if (aperture <= 2.8)
        return QStringLiteral("shallow focus");
    if (aperture >= 8)
        return QStringLiteral("deep focus");
    return QStringLiteral("balanced depth of field");
}

QString shutterPhrase(double seconds)
{
    // 0.002 s is 1/500 s. Smaller numbers are faster, so the fast phrase is the one at or below
    // its limit.
    if (seconds <= 0.002)
        return QStringLiteral("a fast shutter that freezes the moment");
    if (seconds >= 1.0 / 30.0)
        return QStringLiteral("slow shutter speeds");
    return QStringLiteral("everyday shutter speeds");
}

QString isoPhrase(std::int64_t iso)
{
    // 1600 and up is high, 201 to 1599 moderate, 200 and below low.
    if (iso >= 1600)
        return QStringLiteral("high ISO when the light fades");
    if (iso > 200)
        return QStringLiteral("moderate ISO");
    return QStringLiteral("low ISO in good light");
}

/// "a", "a and b", "a, b and c".
QString joinedAsList(const QStringList& phrases)
{
    if (phrases.size() == 1)
        return phrases.front();
    // Needs at least one phrase, as `back` has nothing to return from an empty list;
    // `habitsInsight` checks that first.
    return phrases.mid(0, phrases.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + phrases.back();
}

} // namespace

std::optional<QString> cameraInsight(const PeriodStats& stats)
{
    const Ranking& cameras = stats.cameras;
    if (cameras.empty() || stats.taken < 1)
        return std::nullopt;
    // A single camera is settled before any share is worked out. From here on there are at least
    // two entries, which the access to `cameras[1]` relies on.
    if (cameras.size() == 1)
        return QStringLiteral("Every photo from your ") + cameras[0].name + QStringLiteral(". Loyal.");

    const std::int64_t total = totalCount(cameras);
    if (total <= 0)
        return std::nullopt;
    const PeriodStats::Count& top = cameras[0];
    const PeriodStats::Count& second = cameras[1];
    // A gap of at most a tenth of the photos, compared in whole numbers so that exactly 0.1 counts.
    if ((top.count - second.count) * 10 <= total)
        return QStringLiteral("Your ") + top.name + QStringLiteral(" and ") + second.name +
               QStringLiteral(" share the work almost equally.");

    const std::int64_t tenths = tenthsOf(top.count, total);
    // 44 of 100 with a second camera at 30 rounds to 4 and only "leads, just"; 45 rounds to 5 and
    // is told as a number.
    if (tenths < 5)
        return QStringLiteral("Your ") + top.name + QStringLiteral(" leads, just.");
    return QStringLiteral("Your ") + top.name + QStringLiteral(" took ") + number(tenths) +
           QStringLiteral(" of every 10 photos.");
}

std::optional<QString> lensInsight(const PeriodStats& stats)
{
    const Ranking& lenses = stats.lenses;
    if (lenses.empty())
        return std::nullopt;
    if (lenses.size() == 1)
        return QStringLiteral("One lens for everything: your ") + lenses[0].name + QStringLiteral(".");

    const std::int64_t total = totalCount(lenses);
    if (total <= 0)
        return std::nullopt;
    const QString lead = QStringLiteral("Your ") + lenses[0].name + QStringLiteral(" stays on the camera most: ");
    const std::int64_t tenths = tenthsOf(lenses[0].count, total);
    // Rounding puts the limit at 15 %: 15 of 100 is 1.5 tenths, which becomes 2.
    if (tenths >= 2)
        return lead + number(tenths) + QStringLiteral(" of every 10 photos.");
    // Under 15 % "1 of every 10" would read beside the lens's own share of, say, 14 % or 3 %: the
    // sentence names the ratio that share is instead.
    const std::int64_t every = std::llround(double(total) / double(std::max<std::int64_t>(lenses[0].count, 1)));
    return lead + QStringLiteral("1 of every ") + core::countPhrase(every, u"photo", u"photos") + QLatin1Char('.');
}

std::optional<QString> focalInsight(std::optional<std::int64_t> favoriteFocal)
{
    if (!favoriteFocal)
        return std::nullopt;
    const std::int64_t f = *favoriteFocal;
    // The tests run upwards and each relies on the ones before it, so their order matters: 29
    // still counts as around 28 mm, while 30 falls to the next sentence.
    if (f < 21)
        return QStringLiteral("Ultra-wide: room for the whole scene, and then some.");
    if (f <= 29)
        return QStringLiteral("Around 28 mm: the classic street and travel view.");
    if (f <= 39)
        return QStringLiteral("Around 35 mm: close to how the eye sees, a reportage favourite.");
    if (f <= 59)
        return QStringLiteral("Around 50 mm: the honest normal lens.");
    if (f <= 105)
        return QStringLiteral("Around 85 mm: the portrait sweet spot.");
    if (f <= 200)
        return QStringLiteral("Telephoto: picking details out of the distance.");
    return QStringLiteral("Long glass: wildlife and sport reach.");
}

std::optional<QString> habitsInsight(const PeriodStats& stats)
{
    // Values that are missing are left out, so the sentence has one to three parts, in the order
    // aperture, shutter, ISO.
    QStringList phrases;
    if (stats.aperture)
        phrases << aperturePhrase(*stats.aperture);
    if (stats.shutter)
        phrases << shutterPhrase(*stats.shutter);
    if (stats.iso)
        phrases << isoPhrase(*stats.iso);
    if (phrases.isEmpty())
        return std::nullopt;

    QString sentence = joinedAsList(phrases);
    // The phrases start in lower case so that they can stand anywhere in the list; only the first
    // is raised here. Aperture 2 with ISO 100 gives "Shallow focus and low ISO in good light."
    sentence[0] = sentence[0].toUpper();
    return sentence + QLatin1Char('.');
}

} // namespace profile
