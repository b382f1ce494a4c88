/*
 * Reads and writes the export options as one JSON record and derives from them the figures an
 * export uses or shows. Loading runs from the stored bytes or value through JSON parsing to a
 * field-by-field read over the defaults, then a clamp of quality and long edge; a failure on the
 * way ends in the defaults. Saving clamps nothing, so the derived getters guard their own inputs
 * instead of relying on a loaded value. The size estimates build on each other: border fraction,
 * then output megapixels, then JPEG megabytes, then the hint text.
 */
#include "export/ExportSettings.h"

#include "core/JsonText.h"
#include "core/detail/Clamp.h"
#include "core/settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace exporting {

namespace {

using Json = nlohmann::json;

// A field other than the three choices: absent or null keeps the default, the right type is read,
// anything else fails the whole record.
struct FieldReader {
    // A reference, not a copy: the JSON record must outlive the reader.
    const Json& object;
    // Set by a bad field and not reset by later reads, so the caller can read every field first
    // and check once at the end.
    bool failed = false;

    // Folds absent and null into one null pointer, which the readers take as "leave the field
    // alone". The pointer refers into the record itself.
    const Json* present(const char* key)
    {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null())
            return nullptr;
        return &*it;
    }

    void readNumber(const char* key, double& field)
    {
        const Json* value = present(key);
        if (value == nullptr)
            return;
        const auto number = core::jsonNumber(*value);
        if (!number) {
            failed = true;
            return;
        }
        field = *number;
    }

    // Whole numbers only: 3000 and 3000.0 read, 3000.5 and out-of-range values fail.
    void readInteger(const char* key, int& field)
    {
        const Json* value = present(key);
        if (value == nullptr)
            return;
        const auto number = core::jsonNumber(*value);
        // The range is checked before the cast below, because converting a double outside the
        // range of int is undefined behaviour. A NaN fails too, as it compares unequal to itself.
        if (!number || std::trunc(*number) != *number || *number < std::numeric_limits<int>::min()
            || *number > std::numeric_limits<int>::max()) {
            failed = true;
            return;
        }
        field = static_cast<int>(*number);
    }

    void readBoolean(const char* key, bool& field)
    {
        const Json* value = present(key);
        if (value == nullptr)
            return;
        // No conversion from numbers: a stored 1 for a switch fails the record instead of reading
        // as true.
        if (!value->is_boolean()) {
            failed = true;
            return;
        }
        field = value->get<bool>();
    }

    void readString(const char* key, std::string& field)
    {
        const Json* value = present(key);
        if (value == nullptr)
            return;
        if (!value->is_string()) {
            failed = true;
            return;
        }
        field = value->get<std::string>();
    }
};

// A choice that is missing, mistyped or unknown falls back to its default on its own.
template <typename Choice, typename Parse>
Choice readChoice(const Json& object, const char* key, Choice fallback, Parse parse)
{
    // Does not touch the reader's failure flag, so a format stored as 7 gives JPEG while the rest
    // of the record is still used.
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return fallback;
    return parse(it->template get_ref<const std::string&>()).value_or(fallback);
}

// The record as JSON: structured settings are stored as an object; text or data holding JSON
// (an earlier way of storing it) is read too.
std::optional<Json> storedRecord(const core::SettingsStore& store)
{
    // Bytes take precedence: when they are present but do not parse, the result is nothing and the
    // value lookup below is not tried.
    if (const auto bytes = store.data(kExportSettingsKey)) {
        auto parsed = core::parseJsonText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        return parsed ? std::optional<Json>(std::move(*parsed)) : std::nullopt;
    }
    auto value = store.object(kExportSettingsKey);
    if (value && value->is_string()) {
        auto parsed = core::parseJsonText(value->get_ref<const std::string&>());
        return parsed ? std::optional<Json>(std::move(*parsed)) : std::nullopt;
    }
    return value;
}

// Linear between the two neighbouring table points. Quality 80 lies halfway between 75 and 85,
// giving 4.4 + (5.9 - 4.4) * 0.5 = 5.15.
double interpolateJpegMegabytes(double quality)
{
    // Megabytes of a 24-megapixel JPEG at a few qualities, measured on typical photos.
    struct Point {
        double quality;
        double megabytes;
    };
    static constexpr std::array<Point, 6> kTable = {{{10, 0.4}, {60, 2.8}, {75, 4.4}, {85, 5.9}, {95, 6.9}, {100, 11.0}}};
    // Written as a negated comparison so that NaN, for which every ordering is false, also leaves
    // here and cannot reach the arithmetic below.
    if (!(quality <= 100))
        return kTable.back().megabytes; // above the table, or not a number
    std::size_t high = 1;
    // The bound stops `high` at the last entry, and starting at 1 keeps `high - 1` valid. The
    // points must stay in ascending order of quality.
    while (high + 1 < kTable.size() && quality > kTable[high].quality)
        ++high;
    const Point low = kTable[high - 1];
    const Point top = kTable[high];
    // Qualities below the first point are raised to it, so t is 0 and the result is 0.4 instead of
    // an extrapolation.
    const double t = (std::max(quality, low.quality) - low.quality) / (top.quality - low.quality);
    return low.megabytes + (top.megabytes - low.megabytes) * t;
}

} // namespace

std::string defaultExportDestination()
{
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::homePath();
    // Only builds the path; the folder is not created here.
    return (QDir(pictures).filePath(QStringLiteral("Vellomarine Exports"))).toStdString();
}

// A default-constructed value has an empty destination, since that path has to be asked from the
// system at run time; start from this function to get a usable one.
ExportSettings ExportSettings::defaults()
{
    ExportSettings settings;
    settings.destination = defaultExportDestination();
    return settings;
}

ExportSettings ExportSettings::load(const core::SettingsStore& store)
{
    const auto record = storedRecord(store);
    if (!record)
        return defaults();
    auto settings = fromJson(*record);
    if (!settings)
        return defaults();
    // The parsed values are still raw here: a stored long edge of 100 becomes 256.
    settings->longEdge = std::clamp(settings->longEdge, kMinLongEdge, kMaxLongEdge);
    settings->quality = core::detail::finiteClamped(settings->quality, kMinQuality, kMaxQuality, kDefaultQuality);
    return *settings;
}

void ExportSettings::save(core::SettingsStore& store, const ExportSettings& settings)
{
    // JSON cannot hold a number that is not finite; such a record is not stored (the previous one
    // stays), as an encoder failure would leave it.
    if (!std::isfinite(settings.quality) || !std::isfinite(settings.borderPercent))
        return;
    store.setObject(kExportSettingsKey, settings.toJson());
}

// The keys must match those in `fromJson`. A key renamed on one side only would read as absent and
// silently give the default.
nlohmann::json ExportSettings::toJson() const
{
    return Json{
        {"format", rawValue(format)},
        {"quality", quality},
        {"resize", resize},
        {"border", border},
        {"borderPercent", borderPercent},
        {"dateStamp", rawValue(dateStamp)},
        {"longEdge", longEdge},
        {"includeMetadata", includeMetadata},
        {"destination", destination},
        {"colorSpace", rawValue(colorSpace)},
        {"replaceExisting", replaceExisting},
    };
}

std::optional<ExportSettings> ExportSettings::fromJson(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    // Starting from the defaults is what lets an absent key keep its default, so records lacking
    // newer fields still load.
    ExportSettings settings = defaults();
    settings.format = readChoice(json, "format", ExportFormat::jpeg, exportFormatFromRaw);
    settings.dateStamp = readChoice(json, "dateStamp", DateStampStyle::none, dateStampStyleFromRaw);
    settings.colorSpace = readChoice(json, "colorSpace", OutputSpace::sRGB, pipeline::outputSpaceFromRawValue);

    FieldReader reader{json};
    reader.readNumber("quality", settings.quality);
    reader.readBoolean("resize", settings.resize);
    reader.readBoolean("border", settings.border);
    reader.readNumber("borderPercent", settings.borderPercent);
    reader.readInteger("longEdge", settings.longEdge);
    reader.readBoolean("includeMetadata", settings.includeMetadata);
    reader.readString("destination", settings.destination);
    reader.readBoolean("replaceExisting", settings.replaceExisting);
    // Fields read before the bad one are already set in `settings`, so the whole value is dropped
    // instead of returned half read.
    if (reader.failed)
        return std::nullopt;
    // An empty path names no folder (an edited settings file): it falls back alone.
    if (settings.destination.empty())
        settings.destination = defaultExportDestination();
    return settings;
}

double ExportSettings::borderFraction() const
{
    // The finite check has to come first: clamping a NaN returns NaN, which would spread into the
    // size estimates. With a border, 0.2 percent gives 0.01 and 50 gives 0.2.
    if (!border || !std::isfinite(borderPercent))
        return 0;
    return std::clamp(borderPercent, kMinBorderPercent, kMaxBorderPercent) / 100;
}

std::optional<int> ExportSettings::targetLongEdge() const
{
    if (!resize)
        return std::nullopt;
    return std::clamp(longEdge, kMinLongEdge, kMaxLongEdge);
}

// The lower limit of 10 percent is not applied here: 5 gives 0.05, and negative values give 0.
// Infinity counts as not finite and gives 0.85.
double ExportSettings::qualityFraction() const
{
    if (!std::isfinite(quality))
        return kDefaultQuality / 100;
    if (quality <= 0)
        return 0;
    return std::min(quality, kMaxQuality) / 100;
}

// For 24 megapixels the long side is sqrt(36,000,000) = 6000. Resized to 3000 with a 5 percent
// border, the picture itself gets 3000 / 1.1 = 2727 pixels, the two borders add 273, and the
// result is 3000 by 2091, about 6.3 megapixels.
double ExportSettings::outputMegapixels(double megapixels) const
{
    const double borderBoth = 2 * borderFraction();
    double longSide = std::sqrt(megapixels * 1'000'000 * 1.5); // a 3:2 frame
    if (resize) {
        // The long edge includes the border, and photos are only ever scaled down.
        const double target = std::clamp(longEdge, kMinLongEdge, kMaxLongEdge) / (borderBoth + 1);
        longSide = std::min(target, longSide);
    }
    const double shortSide = 2 * longSide / 3;
    // Both borders together, taken from the long side for both directions, so the frame is equally
    // wide all round.
    const double borderWidth = borderBoth * longSide;
    return (longSide + borderWidth) * (shortSide + borderWidth) / 1'000'000;
}

// The table holds sizes for 24 megapixels, hence the division. At quality 85 a photo written at 6
// megapixels gives 5.9 * 6 / 24, about 1.5 MB. Takes `quality` in percent, not the fraction.
double ExportSettings::jpegMegabytes(double megapixels) const
{
    return interpolateJpegMegabytes(quality) * outputMegapixels(megapixels) / 24;
}

QString ExportSettings::sizeHint(double megapixels) const
{
    switch (format) {
    case ExportFormat::jpeg:
        return QCoreApplication::translate("ExportSettings", "About %1 MB per photo")
            .arg(jpegMegabytes(megapixels), 0, 'f', 1);
    case ExportFormat::heic:
        return QCoreApplication::translate("ExportSettings", "Usually smaller than JPEG at the same quality");
    case ExportFormat::tiff:
        // Three channels of two bytes each, so 24 megapixels written give 144 MB.
        return QCoreApplication::translate("ExportSettings", "16-bit, uncompressed: about %1 MB per photo")
            .arg(outputMegapixels(megapixels) * 6, 0, 'f', 0); // 6 bytes per pixel
    case ExportFormat::png:
        return QCoreApplication::translate("ExportSettings", "16-bit, lossless: large files");
    }
    // Reached only by a value outside the four formats. The switch has no default case, which lets
    // compilers warn when a new format is not handled.
    return {};
}

} // namespace exporting
