/*
 * Checks the stored export settings and the values derived from them. Records pass through an
 * in-memory store: the load tests put raw JSON or bytes in and compare the result with changed
 * defaults, and the save tests go the other way. The remaining tests set fields directly,
 * bypassing the clamping done on load, to show that fractions, long edge and size hints cope with
 * values out of range by themselves.
 */
#include "export/ExportSettings.h"

#include "core/settings/SettingsStore.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using exporting::DateStampStyle;
using exporting::ExportFormat;
using exporting::ExportSettings;
using exporting::OutputSpace;
using nlohmann::json;

namespace {

// Without a record the key stays unset, which is a different case from a stored empty object.
std::shared_ptr<core::SettingsStore> storeWith(const std::optional<json>& record)
{
    auto store = core::SettingsStore::makeInMemory("export-test");
    if (record)
        store->setObject(exporting::kExportSettingsKey, *record);
    return store;
}

// Holds all eleven fields. Values differ from the defaults checked below, so a field that load or
// save skips shows up as a mismatch.
json fullRecord()
{
    return json{{"format", "tiff"},        {"quality", 70},        {"resize", true},
                {"border", true},          {"borderPercent", 5},   {"dateStamp", "monthDayYear"},
                {"longEdge", 2048},        {"includeMetadata", false}, {"destination", "/tmp/out"},
                {"colorSpace", "displayP3"}, {"replaceExisting", true}};
}

} // namespace

TEST(ExportSettings, DefaultsPutExportsInThePicturesFolder)
{
    const ExportSettings settings = ExportSettings::defaults();
    // The expected path uses the same Qt lookup, so the test does not depend on the user's name or
    // language.
    const std::string pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdString();
    EXPECT_EQ(settings.destination, pictures + "/Vellomarine Exports");
    EXPECT_EQ(settings.format, ExportFormat::jpeg);
    EXPECT_EQ(settings.quality, 85);
    EXPECT_EQ(settings.longEdge, 3000);
    EXPECT_TRUE(settings.includeMetadata);
    EXPECT_FALSE(settings.resize || settings.border || settings.replaceExisting);
    EXPECT_EQ(settings.dateStamp, DateStampStyle::none);
    EXPECT_EQ(settings.colorSpace, OutputSpace::sRGB);
}

TEST(ExportSettings, LoadAppliesDefaultsAndClamps)
{
    struct Case {
        const char* name;
        std::optional<json> stored;
        // Each case states only what differs from the defaults, so a side effect on another field
        // fails the comparison too.
        std::function<void(ExportSettings&)> expectedChange; // applied to the defaults
    };
    const auto defaults = [](ExportSettings&) {};
    // Bad input ends in one of three ways. Numbers out of range are clamped, except the border
    // percent, which load keeps as it is. Unknown or mistyped choices, nulls and an empty
    // destination fall back alone. A wrong type in a number, flag or destination discards the
    // whole record; the valid "png" beside it proves this, because the expected format is still
    // the default JPEG.
    const Case cases[] = {
        {"nothing stored", std::nullopt, defaults},
        {"not an object", json(42), defaults},
        {"empty object", json::object(), defaults},
        {"text that is not JSON", json("{not json"), defaults},
        {"quality 5 rises to 10", json{{"quality", 5}}, [](ExportSettings& s) { s.quality = 10; }},
        {"quality 250 falls to 100", json{{"quality", 250}}, [](ExportSettings& s) { s.quality = 100; }},
        {"quality 87.5 stays", json{{"quality", 87.5}}, [](ExportSettings& s) { s.quality = 87.5; }},
        {"long edge 100 rises to 256", json{{"longEdge", 100}}, [](ExportSettings& s) { s.longEdge = 256; }},
        {"long edge 50000 falls to 20000", json{{"longEdge", 50000}}, [](ExportSettings& s) { s.longEdge = 20000; }},
        {"whole long edge written as a float", json{{"longEdge", 2500.0}}, [](ExportSettings& s) { s.longEdge = 2500; }},
        {"border percent 50 is kept", json{{"borderPercent", 50}}, [](ExportSettings& s) { s.borderPercent = 50; }},
        {"nulls keep the defaults", json{{"quality", nullptr}, {"destination", nullptr}}, defaults},
        {"unknown format falls back alone", json{{"format", "webp"}, {"quality", 60}},
         [](ExportSettings& s) { s.quality = 60; }},
        {"mistyped choices fall back alone", json{{"dateStamp", 3}, {"colorSpace", true}, {"resize", true}},
         [](ExportSettings& s) { s.resize = true; }},
        {"quality as text discards the record", json{{"quality", "85"}, {"format", "png"}}, defaults},
        {"fractional long edge discards the record", json{{"longEdge", 3000.5}, {"format", "png"}}, defaults},
        {"number for a flag discards the record", json{{"resize", 1}, {"format", "png"}}, defaults},
        {"number for the destination discards the record", json{{"destination", 7}, {"format", "png"}}, defaults},
        // No folder is named by an empty path (an edited settings file): the default one is used.
        {"an empty destination falls back alone", json{{"destination", ""}, {"quality", 60}},
         [](ExportSettings& s) { s.quality = 60; }},
        {"every field read", fullRecord(), [](ExportSettings& s) {
             s.format = ExportFormat::tiff;
             s.quality = 70;
             s.resize = s.border = true;
             s.borderPercent = 5;
             s.dateStamp = DateStampStyle::monthDayYear;
             s.longEdge = 2048;
             s.includeMetadata = false;
             s.destination = "/tmp/out";
             s.colorSpace = OutputSpace::displayP3;
             s.replaceExisting = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportSettings expected = ExportSettings::defaults();
        c.expectedChange(expected);
        EXPECT_EQ(ExportSettings::load(*storeWith(c.stored)), expected);
    }
}

TEST(ExportSettings, ReadsARecordStoredAsJsonData)
{
    auto store = core::SettingsStore::makeInMemory("export-test");
    const std::string text = R"({"format":"heic","quality":90})";
    // The record is stored as raw bytes of JSON text here, not as an object, and load must accept
    // both forms.
    store->setData(exporting::kExportSettingsKey, std::vector<std::uint8_t>(text.begin(), text.end()));
    const ExportSettings loaded = ExportSettings::load(*store);
    EXPECT_EQ(loaded.format, ExportFormat::heic);
    EXPECT_EQ(loaded.quality, 90);

    // Bytes that do not parse must give the defaults, just like a missing record.
    const std::string garbage = "\x01\x02 not json";
    store->setData(exporting::kExportSettingsKey, std::vector<std::uint8_t>(garbage.begin(), garbage.end()));
    EXPECT_EQ(ExportSettings::load(*store), ExportSettings::defaults());
}

TEST(ExportSettings, SaveThenLoadGivesAnEqualValue)
{
    auto store = core::SettingsStore::makeInMemory("export-test");
    // The dereference relies on fromJson accepting the full record, which "every field read" also
    // covers.
    const ExportSettings saved = *ExportSettings::fromJson(fullRecord());
    ExportSettings::save(*store, saved);
    EXPECT_EQ(ExportSettings::load(*store), saved);

    const json stored = *store->object(exporting::kExportSettingsKey);
    // One key per field: a field added to the settings and saved changes this count, and
    // fullRecord needs it too.
    EXPECT_EQ(stored.size(), 11u);
    EXPECT_EQ(stored["format"], "tiff");
    EXPECT_EQ(stored["colorSpace"], "displayP3");
    // The long edge must be written as a whole number; a fractional one would make load discard
    // the entire record.
    EXPECT_TRUE(stored["longEdge"].is_number_integer());
}

TEST(ExportSettings, SaveKeepsThePreviousRecordWhenTheValueCannotBeEncoded)
{
    auto store = core::SettingsStore::makeInMemory("export-test");
    ExportSettings first = ExportSettings::defaults();
    first.quality = 60;
    ExportSettings::save(*store, first);
    ExportSettings broken = first;
    // JSON has no way to write NaN. The first save uses 60 rather than the default 85, so a lost
    // record, or one with a null quality, would load as 85 and fail the check.
    broken.quality = std::numeric_limits<double>::quiet_NaN();
    ExportSettings::save(*store, broken);
    EXPECT_EQ(ExportSettings::load(*store).quality, 60);
}

TEST(ExportSettings, DerivedValuesUseClampedFields)
{
    ExportSettings settings = ExportSettings::defaults();
    // With border and resize switched off, the stored percent and long edge have no effect.
    EXPECT_EQ(settings.borderFraction(), 0);
    EXPECT_EQ(settings.targetLongEdge(), std::nullopt);
    settings.border = true;
    // The percent is limited to between 1 and 20 when the fraction is computed: 50 gives 0.20 and
    // 0.2 gives 0.01. Infinity is not clamped to 20 but counts as no border.
    settings.borderPercent = 50;
    EXPECT_DOUBLE_EQ(settings.borderFraction(), 0.20);
    settings.borderPercent = 0.2;
    EXPECT_DOUBLE_EQ(settings.borderFraction(), 0.01);
    settings.borderPercent = std::numeric_limits<double>::infinity();
    EXPECT_EQ(settings.borderFraction(), 0);
    settings.resize = true;
    settings.longEdge = 40000;
    EXPECT_EQ(settings.targetLongEdge(), 20000);

    struct QualityCase {
        double quality;
        double fraction;
    };
    // Unlike load, which raises quality to at least 10, the fraction goes down to 0: -3 gives 0,
    // 250 gives 1.0, and NaN falls back to the default 0.85.
    for (const QualityCase c : {QualityCase{85, 0.85}, {-3, 0}, {0, 0}, {250, 1.0},
                                {std::numeric_limits<double>::quiet_NaN(), 0.85}}) {
        SCOPED_TRACE(c.quality);
        settings.quality = c.quality;
        EXPECT_DOUBLE_EQ(settings.qualityFraction(), c.fraction);
    }
}

TEST(ExportSettings, SizeHintsFollowFormatResizeAndBorder)
{
    struct Case {
        const char* name;
        std::function<void(ExportSettings&)> change;
        const char* hint;
    };
    // Hints are for a 24-megapixel photo. TIFF takes three channels of two bytes, so 24 × 6 gives
    // 144 MB. A long edge of 3000 means 3000 × 2000, or 6 megapixels: a quarter of the size, hence
    // 36 MB for TIFF and 1.5 instead of 5.9 MB for JPEG. Quality 120 is treated as 100.
    const Case cases[] = {
        {"JPEG at 85", [](ExportSettings&) {}, "About 5.9 MB per photo"},
        {"JPEG resized to 3000", [](ExportSettings& s) { s.resize = true; }, "About 1.5 MB per photo"},
        {"JPEG at quality 5", [](ExportSettings& s) { s.quality = 5; }, "About 0.4 MB per photo"},
        {"JPEG at quality 67.5", [](ExportSettings& s) { s.quality = 67.5; }, "About 3.6 MB per photo"},
        {"JPEG above 100", [](ExportSettings& s) { s.quality = 120; }, "About 11.0 MB per photo"},
        {"TIFF", [](ExportSettings& s) { s.format = ExportFormat::tiff; }, "16-bit, uncompressed: about 144 MB per photo"},
        {"TIFF resized to 3000", [](ExportSettings& s) { s.format = ExportFormat::tiff; s.resize = true; },
         "16-bit, uncompressed: about 36 MB per photo"},
        {"HEIC", [](ExportSettings& s) { s.format = ExportFormat::heic; }, "Usually smaller than JPEG at the same quality"},
        {"PNG", [](ExportSettings& s) { s.format = ExportFormat::png; }, "16-bit, lossless: large files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportSettings settings = ExportSettings::defaults();
        c.change(settings);
        EXPECT_EQ(settings.sizeHint(24).toStdString(), c.hint);
    }
}

TEST(ExportSettings, BorderRaisesTheEstimateOnlyWithoutResize)
{
    ExportSettings settings = ExportSettings::defaults();
    const double plain = settings.outputMegapixels(24);
    settings.border = true;
    settings.borderPercent = 5;
    // Without a resize the border is added outside the full-size picture, so the output has more
    // pixels.
    EXPECT_GT(settings.outputMegapixels(24), plain);

    settings.resize = true;
    const double framed = settings.outputMegapixels(24);
    // Long side with the border stays the long edge: 3000 × 2000·(1/1.1) + border on both sides.
    const double longSide = 3000 / 1.1;
    // The picture's long side shrinks to about 2727 to make room for 5 percent on each side. The
    // short side is 1818 plus 273 of border, about 2091, so the result is near 6.27 megapixels.
    const double expected = (longSide * 1.1) * (2 * longSide / 3 + 0.1 * longSide) / 1e6;
    EXPECT_NEAR(framed, expected, 1e-9);
}
