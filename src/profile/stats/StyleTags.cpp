/*
 * Turns one period's shots and figures into short style badges. makeStyleTags passes a single
 * TagList through nine groups of rules; each compares shares, medians or counts with fixed
 * thresholds and appends a title, a reason and a strength. The list is then sorted by strength and
 * cut to its limit. Some rules read the shot records, some the ready-made PeriodStats and some
 * divide one by the other, so both must describe the same period.
 */
#include "profile/stats/StyleTags.h"

#include "core/CountPhrase.h"
#include "profile/stats/ProfileFormats.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace profile {

namespace {

/// Below this many shots a period says too little about a style.
constexpr std::size_t kMinimumShots = 10;
/// Each group that looks at one field needs this many values of it.
constexpr std::size_t kMinimumValues = 10;
// Applied after sorting, so the weakest badges are the ones dropped.
constexpr std::size_t kMostTags = 8;

/// `value` rounded to a whole count, with the noun that fits it: "1 photo", "12 photos".
QString counted(double value, QStringView one, QStringView many)
{
    // Halves round away from zero: 2.5 frames a day reads as 3.
    return core::countPhrase(std::llround(value), one, many);
}

template <typename Value, typename Predicate>
std::size_t countIf(const std::vector<Value>& values, Predicate predicate)
{
    return static_cast<std::size_t>(std::count_if(values.begin(), values.end(), predicate));
}

// `whole` must not be 0. The callers ensure it by checking their minimum number of values first.
double share(std::size_t part, std::size_t whole)
{
    return static_cast<double>(part) / static_cast<double>(whole);
}

// Gathers the badges of all groups; the order of the add() calls matters, because it settles ties
// in strength.
class TagList {
public:
    void add(const char* title, QString reason, double strength)
    {
        m_tags.push_back(StyleTag{QString::fromUtf8(title), std::move(reason), strength});
    }
    // Callable only on an rvalue, since it moves the badges out and leaves the list spent.
    std::vector<StyleTag> strongest() &&
    {
        // The sort has to be stable to keep rule order among equals: several rules share a fixed
        // strength such as 0.5.
        std::stable_sort(m_tags.begin(), m_tags.end(),
                         [](const StyleTag& a, const StyleTag& b) { return a.strength > b.strength; });
        // Without this check resize() would pad a shorter list with empty badges.
        if (m_tags.size() > kMostTags)
            m_tags.resize(kMostTags);
        return std::move(m_tags);
    }

private:
    std::vector<StyleTag> m_tags;
};

// The range bounds are in millimetres; the texts point to string literals, so nothing here owns
// memory.
struct FocalRange {
    const char* title;
    double low;
    double high;
    const char* phrase;
};
// Both ends belong to a range; the gaps between them (20 … 20.01) belong to none.
constexpr FocalRange kFocalRanges[] = {
    {"Ultra-wide explorer", 0, 20, "at 20 mm or wider"},
    {"Street & travel eye", 20.01, 35, "between 21 and 35 mm"},
    {"Natural-perspective purist", 35.01, 60, "between 36 and 60 mm"},
    {"Portrait-length framer", 60.01, 135, "between 61 and 135 mm"},
    {"Telephoto hunter", 135.01, 10000, "longer than 135 mm"},
};

// The shares are of the photos with a known focal length, not of all photos in the period.
void focalTags(const std::vector<double>& focals, TagList& tags)
{
    if (focals.size() < kMinimumValues)
        return;
    const auto within = [&](double low, double high) {
        // A NaN fails both comparisons, so it falls in no range but still counts in the divisor.
        return share(countIf(focals, [&](double v) { return low <= v && v <= high; }), focals.size());
    };
    for (const FocalRange& range : kFocalRanges) {
        const double s = within(range.low, range.high);
        // The ranges don't overlap, so at most two can reach 45%: 9 of 20 photos in one and 9 in
        // another give two badges.
        if (s >= 0.45)
            tags.add(range.title, percentText(s) + " of your photos " + range.phrase + ".", s);
    }
    // This span lies inside the telephoto range, so the same photos can earn both badges: 10 of 20
    // at 400 mm give each a strength of 0.5, with the telephoto one first.
    const double reach = within(300, 10000);
    if (reach >= 0.15)
        tags.add("Wildlife reach", percentText(reach) + " of your photos at 300 mm or longer.", reach);
}

bool isZoomName(const QString& lens)
{
    // A focal range such as "24-70" or "18 - 55"; ASCII digits, as lens names write them. A lens
    // the library knows only by its recorded range reads "16–35 mm", with an en dash.
    static const QRegularExpression range(QStringLiteral("\\d+(\\.\\d+)?\\s*[-\u2013]\\s*\\d+"));
    // The pattern may match anywhere in the name: "24-70mm f/2.8" is a zoom, "50mm f/1.8" is not.
    return range.match(lens).hasMatch();
}

// Photos without a lens name stay out of `n`, and with it out of every share below.
void lensTags(const std::vector<ShotRecord>& shots, const PeriodStats& stats, TagList& tags)
{
    const std::vector<QString> lenses = shotLenses(shots);
    const std::size_t n = lenses.size();
    if (n < kMinimumValues)
        return;
    const std::size_t zooms = countIf(lenses, isZoomName);
    // A name without a focal range counts as a prime. With 5 zooms among 20 names this is 0.75,
    // enough for the prime badge, while the zoom share stays at 0.25.
    const double primes = share(n - zooms, n);
    if (primes >= 0.6)
        tags.add("Prime lover", percentText(primes) + " of your photos with fixed-focal-length lenses.", primes);
    const double zoomShare = share(zooms, n);
    if (zoomShare >= 0.7)
        tags.add("Zoom wanderer", percentText(zoomShare) + " of your photos with zoom lenses.", zoomShare);
    if (!stats.lenses.empty()) {
        // Takes the first entry as the most used lens, so it relies on stats.lenses being ordered
        // by falling count.
        const PeriodStats::Count& top = stats.lenses.front();
        const double topShare = static_cast<double>(top.count) / static_cast<double>(n);
        // A single lens among few photos is no habit yet.
        if (topShare >= 0.85 && (stats.lenses.size() >= 2 || n >= 30))
            tags.add("One-lens wonder", percentText(topShare) + " of your photos with your " + top.name + ".", topShare);
    }
}

bool isPhoneName(const QString& camera)
{
    for (const char* brand : {"iphone", "pixel", "galaxy"}) {
        if (camera.contains(QLatin1String(brand), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void cameraTags(const std::vector<ShotRecord>& shots, const PeriodStats& stats, TagList& tags)
{
    const std::vector<QString> cameras = shotCameras(shots);
    const std::size_t n = cameras.size();
    if (n < kMinimumValues)
        return;
    const double phones = share(countIf(cameras, isPhoneName), n);
    // The upper limit keeps the badge from people who shoot mainly with a phone, for whom "too"
    // would be wrong.
    if (phones >= 0.1 && phones <= 0.6)
        tags.add("Phone in the pocket too", percentText(phones) + " of your photos from a phone, the rest from a camera.",
                 0.5);
    // Counts the cameras that took a tenth or more of the photos: with 50, 30, 15 and 5 of 100,
    // three do and the badge is given.
    const std::size_t regulars = countIf(stats.cameras, [&](const PeriodStats::Count& camera) {
        return static_cast<double>(camera.count) / static_cast<double>(n) >= 0.1;
    });
    if (regulars >= 3)
        tags.add("Multi-camera shooter",
                 counted(static_cast<double>(regulars), u"camera", u"cameras") + " each took at least 10% of your photos.",
                 0.5);
}

void apertureTags(const std::vector<ShotRecord>& shots, TagList& tags)
{
    std::vector<double> apertures = shotApertures(shots);
    if (apertures.size() < kMinimumValues)
        return;
    // A NaN has no place in an order; it counts toward the gate but not the median.
    std::erase_if(apertures, [](double v) { return std::isnan(v); });
    if (apertures.empty())
        return;
    std::sort(apertures.begin(), apertures.end());
    // The upper median for an even count: of 10 values it is the sixth smallest. It is never an
    // average, so the reason names an aperture that was really used.
    const double m = apertures[apertures.size() / 2];
    const QString f = compactNumber(m);
    // The limits are tried from widest to narrowest, so at most one badge results; a median
    // between 2.8 and 8 gives none.
    if (m <= 1.8)
        tags.add("Wide-open dreamer", "Usually at ƒ/" + f + " or wider: soft backgrounds, thin focus.", 0.9);
    else if (m <= 2.8)
        tags.add("Bokeh fan", "A typical aperture of ƒ/" + f + ": subjects lifted off soft backgrounds.", 0.75);
    else if (m >= 8)
        tags.add("Everything in focus", "A typical aperture of ƒ/" + f + ": sharp from front to back.", 0.75);
}

void shutterTags(const std::vector<ShotRecord>& shots, TagList& tags)
{
    const std::vector<double> times = shotShutters(shots);
    const std::size_t n = times.size();
    if (n < kMinimumValues)
        return;
    const double fast = share(countIf(times, [](double t) { return t <= 0.001; }), n);
    if (fast >= 0.4)
        tags.add("Motion freezer", percentText(fast) + " of your photos at 1/1000 s or faster.", fast);
    const std::size_t longOnes = countIf(times, [](double t) { return t >= 1; });
    // The bar is low because long exposures are rare: 1 in 20 photos is enough. The strength is
    // fixed, as such a small share would sort the badge near the end.
    if (share(longOnes, n) >= 0.05)
        tags.add("Long-exposure artist",
                 counted(static_cast<double>(longOnes), u"photo", u"photos") + " exposed for a second or longer.",
                 0.6);
}

void isoTags(const std::vector<ShotRecord>& shots, const PeriodStats& stats, TagList& tags)
{
    const std::vector<std::int64_t> isos = shotISOs(shots);
    const std::size_t n = isos.size();
    if (n < kMinimumValues)
        return;
    // The typical ISO comes from the period's figures, not from `isos`; without it only the share
    // rule below can apply.
    if (stats.iso) {
        const QString typical = QString::number(static_cast<long long>(*stats.iso));
        if (*stats.iso >= 1600)
            tags.add("Low-light hero", "A typical ISO of " + typical + ": you keep shooting when the light goes.", 0.8);
        if (*stats.iso <= 200)
            tags.add("Daylight shooter", "A typical ISO of " + typical + ": good light, clean files.", 0.6);
    }
    // Independent of the typical value: 2 of 20 photos at ISO 6400 earn this even when the typical
    // ISO is 200.
    const double high = share(countIf(isos, [](std::int64_t iso) { return iso >= 6400; }), n);
    if (high >= 0.1)
        tags.add("ISO-fearless", percentText(high) + " of your photos at ISO 6400 or higher.", high);
}

struct TimeRule {
    const char* title;
    bool weekdays; ///< counts `weekdays` entries, else `hours`
    // Positions in the chosen table, listed singly so that a span can wrap past midnight. Hour 12
    // stands for 12:00 up to 13:00, so {12, 13} ends at 14:00.
    std::vector<int> indices;
    double threshold;
    const char* phrase; ///< follows the percentage
};

void timeTags(std::size_t shotCount, const PeriodStats& stats, TagList& tags)
{
    static const TimeRule rules[] = {
        {"Early bird", false, {5, 6, 7, 8}, 0.3, " of your photos between 5:00 and 9:00, in the morning's soft light."},
        {"Lunch-break shooter", false, {12, 13}, 0.3, " of your photos between 12:00 and 14:00."},
        {"Golden-hour chaser", false, {17, 18, 19, 20}, 0.35,
         " of your photos between 17:00 and 21:00, when the light turns warm."},
        {"Night owl", false, {21, 22, 23, 0, 1, 2, 3, 4}, 0.25, " of your photos after 21:00 or before 5:00."},
        {"Weekend shooter", true, {0, 6}, 0.6, " of your photos on Saturdays and Sundays."},
    };
    for (const TimeRule& rule : rules) {
        std::int64_t counted = 0;
        for (int index : rule.indices)
            counted += rule.weekdays ? stats.weekdays[static_cast<std::size_t>(index)]
                                     : stats.hours[static_cast<std::size_t>(index)];
        // `shotCount` is not 0 here, because makeStyleTags returns early for small periods.
        const double s = static_cast<double>(counted) / static_cast<double>(shotCount);
        if (s >= rule.threshold)
            tags.add(rule.title, percentText(s) + rule.phrase, s);
    }
}

void rhythmTags(const std::vector<ShotRecord>& shots, const PeriodStats& stats, const StatsCalendar& calendar,
                TagList& tags)
{
    std::vector<double> taken;
    taken.reserve(shots.size());
    for (const ShotRecord& shot : shots)
        taken.push_back(shot.taken.secondsSince1970);
    // The shots come in no promised time order, and the gaps below make sense only between
    // neighbours in time.
    std::sort(taken.begin(), taken.end());

    if (taken.size() >= 20) {
        std::size_t bursts = 0;
        for (std::size_t i = 1; i < taken.size(); ++i) {
            // Frames with the same timestamp have a gap of 0 and count as well.
            if (taken[i] - taken[i - 1] <= 2)
                ++bursts;
        }
        // Divides by the gaps, not the frames: 20 frames have 19 gaps, so 6 close ones give about
        // 0.32 and pass.
        const double s = share(bursts, taken.size() - 1);
        if (s >= 0.3)
            tags.add("Burst shooter", percentText(s) + " of your frames came within two seconds of the one before.", s);
    }

    // Each shot is reduced to the start of its calendar day, and the set keeps each day once, so
    // its size is the number of days with photos.
    std::set<double> days;
    for (double seconds : taken)
        days.insert(calendar.startOf(StatsCalendar::Unit::day, core::Date{seconds}).secondsSince1970);
    if (days.size() >= 5) {
        // For example, 30 shots on 8 days give 3.75, which passes and reads as "About 4".
        const double perDay = static_cast<double>(shots.size()) / static_cast<double>(days.size());
        if (perDay <= 6)
            tags.add("Deliberate shooter",
                     "About " + counted(perDay, u"carefully chosen frame", u"carefully chosen frames")
                         + " per day out shooting.",
                     0.55);
    }

    if (stats.busiestDay && stats.busiestDay->count >= 200)
        tags.add("Big-day shooter",
                 counted(static_cast<double>(stats.busiestDay->count), u"photo", u"photos") + " in a single day.", 0.5);
}

void curationTags(std::size_t shotCount, const PeriodStats& stats, TagList& tags)
{
    const double s = static_cast<double>(shotCount);
    const double f = static_cast<double>(stats.favorites) / s;
    if (f >= 0.3)
        tags.add("Generous with hearts", "You've favourited " + percentText(f) + " of these photos.", f);
    // Rare hearts mean something only among many photos.
    if (f > 0 && f <= 0.05 && shotCount >= 100)
        tags.add("Tough curator", "Only " + percentText(f) + " of these photos made your favourites.", 0.5);
    // Nothing here limits the edits to the number of shots, so this can exceed 1: 30 edits for 20
    // photos give 1.5, and the strength is capped at 1.0.
    const double e = static_cast<double>(stats.edited) / s;
    if (e >= 0.5)
        tags.add("Thoughtful editor",
                 counted(static_cast<double>(stats.edited), u"edit", u"edits") + " for "
                     + counted(s, u"photo", u"photos") + " taken.",
                 std::min(e, 1.0));
    if (const auto r = stats.rawShare) {
        if (*r >= 0.9)
            tags.add("RAW purist", percentText(*r) + " of your photos are RAW files.", *r);
        // The strength is the share of the other files, so few RAW files rank high: a RAW share of
        // 0.05 gives 0.95.
        if (*r <= 0.1)
            tags.add("Straight-out-of-camera", percentText(1 - *r) + " of your photos are JPEG or HEIC.", 1 - *r);
    }
}

} // namespace

std::vector<StyleTag> makeStyleTags(const std::vector<ShotRecord>& shots, const std::vector<double>& focals,
                                    const PeriodStats& stats, const StatsCalendar& calendar)
{
    // This also protects the groups that divide by the number of shots.
    if (shots.size() < kMinimumShots)
        return {};
    TagList tags;
    // The order of these calls is the rule order that decides between equal strengths; moving one
    // can change which badges survive the cut.
    focalTags(focals, tags);
    lensTags(shots, stats, tags);
    cameraTags(shots, stats, tags);
    apertureTags(shots, tags);
    shutterTags(shots, tags);
    isoTags(shots, stats, tags);
    timeTags(shots.size(), stats, tags);
    rhythmTags(shots, stats, calendar, tags);
    curationTags(shots.size(), stats, tags);
    return std::move(tags).strongest();
}

} // namespace profile
