#pragma once

#include "export/DateStampStyle.h"
#include "export/ExportFormat.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace core {
class SettingsStore;
}

namespace exporting {

/// The settings key under which the last export's options are kept, as a JSON object.
inline constexpr std::string_view kExportSettingsKey = "exportSettings";

/// The options of one export: a plain value, compared field by field.
///
/// The export sheet loads it when it opens and saves it when the user starts an export; the run
/// gets its own copy. Loading never fails: a missing, damaged or mistyped record gives the
/// defaults (the three choice fields fall back one by one, any other bad field discards the whole
/// record), then the quality and the long edge are brought into their ranges. The stored border
/// percentage is kept as it is; every use goes through `borderFraction`.
///
/// Thread contract: a value; load and save touch the settings store, which any thread may use.
struct ExportSettings {
    static constexpr double kMinQuality = 10;
    static constexpr double kMaxQuality = 100;
    static constexpr double kDefaultQuality = 85;
    static constexpr int kMinLongEdge = 256;
    static constexpr int kMaxLongEdge = 20000;
    static constexpr double kMinBorderPercent = 1;
    static constexpr double kMaxBorderPercent = 20;

    ExportFormat format = ExportFormat::jpeg;
    double quality = kDefaultQuality; ///< lossy quality in percent
    bool resize = false;              ///< scale down (never up) to `longEdge`
    bool border = false;
    double borderPercent = 1; ///< of the longer side; used clamped to 1…20
    DateStampStyle dateStamp = DateStampStyle::none;
    int longEdge = 3000; ///< pixels, border included
    bool includeMetadata = true;
    std::string destination; ///< folder path
    OutputSpace colorSpace = OutputSpace::sRGB;
    bool replaceExisting = false;

    /// The defaults, with the destination "Vellomarine Exports" in the user's Pictures folder
    /// (in the home folder when the system names no Pictures folder).
    static ExportSettings defaults();
    /// The record stored in `store`, with defaults and clamps applied.
    static ExportSettings load(const core::SettingsStore& store);
    /// Stores `settings` in `store` under `kExportSettingsKey`.
    static void save(core::SettingsStore& store, const ExportSettings& settings);

    /// The stored form: one object with a key per field, the choices as their raw names.
    nlohmann::json toJson() const;
    /// Reads the stored form without clamping; nothing when a field other than the three choices
    /// has the wrong type.
    static std::optional<ExportSettings> fromJson(const nlohmann::json& json);

    /// The border width as a fraction of the longer side: 0 without a border.
    double borderFraction() const;
    /// The long edge to scale down to, clamped into its range, or nothing without a resize.
    std::optional<int> targetLongEdge() const;
    /// The quality the lossy encoders get, as a fraction 0…1.
    double qualityFraction() const;

    /// Megapixels written for a 3:2 photo of `megapixels`, after resize and border.
    double outputMegapixels(double megapixels) const;
    /// Rough size in megabytes of such a photo as JPEG at `quality`.
    double jpegMegabytes(double megapixels) const;
    /// The one-line hint under the format controls.
    QString sizeHint(double megapixels) const;

    friend bool operator==(const ExportSettings&, const ExportSettings&) = default;
};

/// "Vellomarine Exports" in the Pictures folder the system reports.
std::string defaultExportDestination();

} // namespace exporting
