#pragma once

#include "core/Date.h"
#include "core/Photo.h"
#include "library/PathKeys.h"
#include "library/metadata/MetadataCache.h"
#include "profile/ExportHistory.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace core {
class SettingsStore;
}
namespace library {
class LibraryStore;
}

namespace profile {

/// One dated photo as the statistics see it; texts and numbers exactly as its metadata has them.
struct ShotRecord {
    core::Date taken;
    std::optional<QString> camera;
    std::optional<QString> lens;
    /// Millimetres: the 35 mm equivalent where recorded, else the plain focal length.
    std::optional<double> focal;
    std::optional<std::int64_t> iso;
    std::optional<double> aperture; ///< f-number
    std::optional<double> shutter;  ///< seconds
    bool isRaw = false;
    bool favorite = false;
    friend bool operator==(const ShotRecord&, const ShotRecord&) = default;
};

/// The whole input of one statistics computation: a value copy, so the computation can run off
/// the main thread without touching the library.
struct ProfileInput {
    /// Photos with a capture date, in folder order, then each folder's photo order.
    std::vector<ShotRecord> shots;
    /// One date per edited photo, in no particular order.
    std::vector<core::Date> edits;
    /// The export log, oldest first.
    std::vector<ExportLogEntry> exports;
    std::int64_t libraryPhotos = 0; ///< photos in the folders, dated or not
    std::int64_t folders = 0;
    std::int64_t favorites = 0; ///< the whole favourites set, also photos outside the folders
};

/// Copies what the statistics need from the library and the export log. Main thread; reads only.
ProfileInput collectProfileSnapshot(const library::LibraryStore& library, const core::SettingsStore& settings);

/// The gathering itself, over the library's tables as the store publishes them; `exports` is
/// left empty. A folder without an entry in `photosByFolder` (not read yet, or unavailable)
/// holds no photos; a photo without a metadata record or a finite capture date counts in
/// `libraryPhotos` only.
ProfileInput gatherProfileInput(const std::vector<std::filesystem::path>& folders,
                                const library::PathMap<std::shared_ptr<const std::vector<core::Photo>>>& photosByFolder,
                                const library::MetaByPhoto& meta, const library::PathMap<core::Date>& editDates,
                                const library::PathSet& favorites);

/// The values present among `shots`, in record order, duplicates kept.
std::vector<QString> shotCameras(const std::vector<ShotRecord>& shots);
std::vector<QString> shotLenses(const std::vector<ShotRecord>& shots);
std::vector<double> shotFocals(const std::vector<ShotRecord>& shots);
std::vector<double> shotApertures(const std::vector<ShotRecord>& shots);
std::vector<double> shotShutters(const std::vector<ShotRecord>& shots);
std::vector<std::int64_t> shotISOs(const std::vector<ShotRecord>& shots);

} // namespace profile
