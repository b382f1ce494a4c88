/*
 * Flattens the library's folders, photo metadata, edit dates and favourites into one ProfileInput
 * that the statistics can read without the library. The gathering step works on plain containers,
 * and the snapshot function feeds it from the live stores and then adds the export log. The small
 * extractors at the end pull a single field out of a list of shots for ranking, medians and
 * most-common values.
 */
#include "profile/stats/StatsInput.h"

#include "library/LibraryStore.h"

#include <cmath>

namespace profile {

namespace {

// An absent text stays absent instead of turning into an empty name, which rankedCounts would
// count like any other.
std::optional<QString> text(const std::optional<std::string>& utf8)
{
    if (!utf8)
        return std::nullopt;
    return QString::fromStdString(*utf8);
}

/// The present values of one field, in record order.
template <typename Value, typename Field>
std::vector<Value> present(const std::vector<ShotRecord>& shots, Field field)
{
    // Shots without the field are skipped, so the result can be shorter than the input and lists
    // of different fields do not line up by index.
    std::vector<Value> values;
    values.reserve(shots.size());
    for (const ShotRecord& shot : shots) {
        // The condition tests presence, not value: a stored 0 is kept.
        if (const auto& value = shot.*field)
            values.push_back(*value);
    }
    return values;
}

} // namespace

ProfileInput gatherProfileInput(const std::vector<std::filesystem::path>& folders,
                                const library::PathMap<std::shared_ptr<const std::vector<core::Photo>>>& photosByFolder,
                                const library::MetaByPhoto& meta, const library::PathMap<core::Date>& editDates,
                                const library::PathSet& favorites)
{
    ProfileInput input;
    for (const auto& folder : folders) {
        const auto photos = photosByFolder.find(folder);
        // Such a folder adds no photos but still counts in input.folders below.
        if (photos == photosByFolder.end())
            continue;
        for (const core::Photo& photo : *photos->second) {
            // Counted before the metadata check, so libraryPhotos includes photos that never
            // become a shot and can exceed shots.size().
            ++input.libraryPhotos;
            const auto record = meta.find(photo.url);
            // A capture date that is no number (a damaged record) could not be placed in any
            // period or ordered; it counts as missing.
            if (record == meta.end() || !record->second.taken || !std::isfinite(record->second.taken->secondsSince1970))
                continue;
            const core::PhotoMeta& m = record->second;
            // For the focal length, focal35 wins whenever it is present and focalLength is only
            // the fallback: 50 and 33 give 50. Designated initialisers must keep the order in
            // which ShotRecord declares its fields.
            input.shots.push_back(ShotRecord{
                .taken = *m.taken,
                .camera = text(m.camera),
                .lens = text(m.lens),
                .focal = m.focal35 ? m.focal35 : m.focalLength,
                .iso = m.iso,
                .aperture = m.aperture,
                .shutter = m.shutter,
                .isRaw = photo.isRaw,
                .favorite = favorites.contains(photo.url),
            });
        }
    }
    // The map holds one date per photo, so the size of edits is the number of edited photos, not
    // of single edits. The order is whatever the map yields; editStreaks sorts for itself.
    input.edits.reserve(editDates.size());
    for (const auto& [photo, date] : editDates)
        input.edits.push_back(date);
    input.folders = static_cast<std::int64_t>(folders.size());
    input.favorites = static_cast<std::int64_t>(favorites.size());
    return input;
}

ProfileInput collectProfileSnapshot(const library::LibraryStore& library, const core::SettingsStore& settings)
{
    // gatherProfileInput leaves exports unset, so the log has to be added afterwards.
    ProfileInput input = gatherProfileInput(library.folders(), library.photosByFolder(), library.meta(),
                                            library.editDates(), library.favorites());
    input.exports = readExportLog(settings);
    return input;
}

std::vector<QString> shotCameras(const std::vector<ShotRecord>& shots)
{
    return present<QString>(shots, &ShotRecord::camera);
}

std::vector<QString> shotLenses(const std::vector<ShotRecord>& shots)
{
    return present<QString>(shots, &ShotRecord::lens);
}

// Zero and negative lengths pass through here; PeriodStats::build erases them before filling the
// bands.
std::vector<double> shotFocals(const std::vector<ShotRecord>& shots)
{
    return present<double>(shots, &ShotRecord::focal);
}

std::vector<double> shotApertures(const std::vector<ShotRecord>& shots)
{
    return present<double>(shots, &ShotRecord::aperture);
}

std::vector<double> shotShutters(const std::vector<ShotRecord>& shots)
{
    return present<double>(shots, &ShotRecord::shutter);
}

std::vector<std::int64_t> shotISOs(const std::vector<ShotRecord>& shots)
{
    return present<std::int64_t>(shots, &ShotRecord::iso);
}

} // namespace profile
