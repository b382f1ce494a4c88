#include "profile/stats/PeriodStats.h"

#include "profile/stats/StyleTags.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace profile {

namespace {

/// Text compared by Unicode scalar values: QString's own order compares UTF-16 units, which puts
/// characters beyond the basic plane before U+E000 … U+FFFF.
using ScalarText = QList<uint>;

/// Counts per key, in the map's own key order.
template <typename Key>
std::map<Key, std::int64_t> tally(const std::vector<Key>& values)
{
    std::map<Key, std::int64_t> counts;
    for (const Key& value : values)
        ++counts[value];
    return counts;
}

/// The most frequent key; the map's ascending order makes the first maximum the smallest.
template <typename Key>
std::optional<Key> mostFrequent(const std::map<Key, std::int64_t>& counts)
{
    std::optional<Key> best;
    std::int64_t bestCount = 0;
    for (const auto& [value, count] : counts) {
        if (count > bestCount) {
            best = value;
            bestCount = count;
        }
    }
    return best;
}

/// Whole millimetres, halves away from zero; nothing for a length no integer holds.
std::optional<std::int64_t> wholeMillimetres(double focal)
{
    const double rounded = std::round(focal);
    if (!(std::abs(rounded) < 9.2e18))
        return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

struct Window {
    std::int64_t taken = 0;
    std::int64_t edited = 0;
    std::int64_t exported = 0;
    std::int64_t exportSessions = 0;
};

/// The three input counts inside `interval` (everything when absent).
Window countWithin(const ProfileInput& input, const std::optional<DateInterval>& interval)
{
    Window window;
    for (const ShotRecord& shot : input.shots)
        window.taken += inStatsInterval(shot.taken, interval) ? 1 : 0;
    for (const core::Date& edit : input.edits)
        window.edited += inStatsInterval(edit, interval) ? 1 : 0;
    for (const ExportLogEntry& run : input.exports) {
        if (inStatsInterval(run.date, interval)) {
            // A hand-edited log could hold counts that overflow; the sum stops at the limit.
            if (__builtin_add_overflow(window.exported, run.photos, &window.exported))
                window.exported = run.photos < 0 ? std::numeric_limits<std::int64_t>::min()
                                                 : std::numeric_limits<std::int64_t>::max();
            ++window.exportSessions;
        }
    }
    return window;
}

} // namespace

std::vector<PeriodStats::Count> rankedCounts(const std::vector<QString>& names)
{
    // Exact texts first: a period repeats a handful of names thousands of times, and only the
    // distinct ones need normalising.
    struct Spelling {
        std::size_t firstSeen = 0;
        std::int64_t count = 0;
    };
    QHash<QString, Spelling> spellings;
    for (std::size_t index = 0; index < names.size(); ++index) {
        Spelling& spelling = spellings[names[index]];
        if (spelling.count++ == 0)
            spelling.firstSeen = index;
    }

    struct Entry {
        QString name; ///< the spelling met first
        std::size_t firstSeen = 0;
        ScalarText order;
        std::int64_t count = 0;
    };
    // Keyed by the normalised text, so canonically equivalent spellings are one name.
    std::map<QString, Entry> byName;
    for (auto spelling = spellings.cbegin(); spelling != spellings.cend(); ++spelling) {
        const QString normalised = spelling.key().normalized(QString::NormalizationForm_C);
        auto [entry, inserted] = byName.try_emplace(normalised);
        Entry& e = entry->second;
        if (inserted) {
            e.order = normalised.toUcs4();
            e.firstSeen = spelling->firstSeen;
            e.name = spelling.key();
        } else if (spelling->firstSeen < e.firstSeen) {
            e.firstSeen = spelling->firstSeen;
            e.name = spelling.key();
        }
        e.count += spelling->count;
    }
    std::vector<Entry> entries;
    entries.reserve(byName.size());
    for (auto& [key, entry] : byName)
        entries.push_back(std::move(entry));
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.count != b.count)
            return a.count > b.count;
        return a.order < b.order;
    });
    std::vector<PeriodStats::Count> ranked;
    ranked.reserve(entries.size());
    for (Entry& entry : entries)
        ranked.push_back({std::move(entry.name), entry.count});
    return ranked;
}

std::optional<std::int64_t> mostCommonInt(const std::vector<std::int64_t>& values)
{
    return mostFrequent(tally(values));
}

std::optional<double> mostCommonDouble(const std::vector<double>& values)
{
    // A NaN equals nothing, itself included, so it is never the most common value; leaving it
    // out also keeps the ordered tally sound. 0 and -0 compare equal and count as one value.
    std::vector<double> comparable;
    comparable.reserve(values.size());
    for (double value : values) {
        if (!std::isnan(value))
            comparable.push_back(value);
    }
    return mostFrequent(tally(comparable));
}

std::optional<std::int64_t> medianInt(std::vector<std::int64_t> values)
{
    if (values.empty())
        return std::nullopt;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

PeriodStats PeriodStats::build(StatsPeriod period, const ProfileInput& input, core::Date now,
                               const StatsCalendar& calendar)
{
    const auto interval = statsInterval(period, now, calendar);
    std::vector<ShotRecord> shots;
    shots.reserve(interval ? 0 : input.shots.size());
    for (const ShotRecord& shot : input.shots) {
        if (inStatsInterval(shot.taken, interval))
            shots.push_back(shot);
    }

    PeriodStats stats;
    const Window window = countWithin(input, interval);
    stats.taken = window.taken;
    stats.edited = window.edited;
    stats.exported = window.exported;
    stats.exportSessions = window.exportSessions;
    stats.favorites = std::count_if(shots.begin(), shots.end(), [](const ShotRecord& shot) { return shot.favorite; });
    if (const auto before = previousStatsInterval(period, now, calendar)) {
        const Window previous = countWithin(input, before);
        stats.previous = Previous{previous.taken, previous.edited, previous.exported};
    }

    stats.cameras = rankedCounts(shotCameras(shots));
    stats.lenses = rankedCounts(shotLenses(shots));

    std::vector<double> focals = shotFocals(shots);
    std::erase_if(focals, [](double focal) { return !(focal > 0); });
    double lower = 0;
    for (const FocalBand& band : kFocalBands) {
        const auto inBand = std::count_if(focals.begin(), focals.end(),
                                          [&](double focal) { return lower < focal && focal <= band.upTo; });
        stats.focalBands.push_back({QString::fromUtf8(band.name), inBand});
        lower = band.upTo;
    }
    std::vector<std::int64_t> wholeFocals;
    wholeFocals.reserve(focals.size());
    for (double focal : focals) {
        if (const auto mm = wholeMillimetres(focal))
            wholeFocals.push_back(*mm);
    }
    stats.favoriteFocal = mostCommonInt(wholeFocals);

    std::vector<double> apertures = shotApertures(shots);
    for (double& aperture : apertures)
        aperture = std::round(aperture * 10) / 10; // 1.75 and 1.8 are one stop setting
    stats.aperture = mostCommonDouble(apertures);
    stats.shutter = mostCommonDouble(shotShutters(shots));
    stats.iso = medianInt(shotISOs(shots));

    std::map<core::Date, std::int64_t> perDay;
    std::int64_t raws = 0;
    for (const ShotRecord& shot : shots) {
        // A date beyond what the calendar can place (a corrupt capture time) has no hour.
        if (const int hour = calendar.hour(shot.taken); hour >= 0 && hour < 24)
            ++stats.hours[static_cast<std::size_t>(hour)];
        if (const int weekday = calendar.weekday(shot.taken); weekday >= 1 && weekday <= 7)
            ++stats.weekdays[static_cast<std::size_t>(weekday - 1)];
        ++perDay[calendar.startOf(StatsCalendar::Unit::day, shot.taken)];
        raws += shot.isRaw ? 1 : 0;
    }
    if (const auto day = mostFrequent(perDay); day && perDay[*day] >= 2)
        stats.busiestDay = BusiestDay{*day, perDay[*day]};
    if (stats.taken > 0)
        stats.rawShare = static_cast<double>(raws) / static_cast<double>(stats.taken);

    stats.style = makeStyleTags(shots, focals, stats, calendar);
    return stats;
}

} // namespace profile
