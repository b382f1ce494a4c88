// Every capture field the program shows (the library's record behind the grid, filters, search,
// the shot line and the statistics; the information panel's texts) for every shared test photo,
// against what exiftool reads from the same file at test time.
#include "library/metadata/PhotoInfoReading.h"
#include "library/metadata/PhotoInfoText.h"
#include "library/metadata/PhotoMetaReader.h"

#include "support/LongExposureCrw.h"
#include "support/HangLimit.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <QDateTime>
#include <QProcess>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const QTimeZone kUtc = QTimeZone::utc();

/// exiftool's reading of `files`, keyed by path as given, printed as exiftool prints (no -n), or
/// nothing when exiftool cannot be run.
std::optional<std::map<std::string, nlohmann::json>> exiftoolRead(const std::vector<fs::path>& files)
{
    QStringList arguments{QStringLiteral("-json"), QStringLiteral("-q"), QStringLiteral("-Make"), QStringLiteral("-Model"),
                          QStringLiteral("-LensModel"), QStringLiteral("-LensType"), QStringLiteral("-LensID"),
                          QStringLiteral("-MinFocalLength"), QStringLiteral("-MaxFocalLength"), QStringLiteral("-XMP-aux:Lens"),
                          QStringLiteral("-FocalLength"),
                          QStringLiteral("-FocalLengthIn35mmFormat"), QStringLiteral("-ISO"), QStringLiteral("-FNumber"),
                          QStringLiteral("-ShutterSpeed"), QStringLiteral("-DateTimeOriginal"),
                          QStringLiteral("-OffsetTimeOriginal"), QStringLiteral("-EXIF:ModifyDate"),
                          QStringLiteral("-ImageSize"), QStringLiteral("-Orientation#")};
    for (const auto& file : files)
        arguments << QString::fromStdString(file.string());
    QProcess process;
    process.start(QStringLiteral("exiftool"), arguments);
    if (!process.waitForFinished(testing_support::kHangLimitMilliseconds) || process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    const auto parsed = nlohmann::json::parse(process.readAllStandardOutput().toStdString(), nullptr, false);
    if (!parsed.is_array())
        return std::nullopt;
    std::map<std::string, nlohmann::json> byFile;
    for (const auto& entry : parsed)
        byFile[entry.value("SourceFile", "")] = entry;
    return byFile;
}

std::optional<std::string> textOf(const nlohmann::json& entry, const char* key)
{
    if (!entry.contains(key))
        return std::nullopt;
    const auto& value = entry[key];
    return value.is_string() ? value.get<std::string>() : value.dump();
}

/// The leading number of a text such as "100.0 mm", "ƒ/11", "ISO 100", "1/203 s" or "5".
std::optional<double> numberIn(std::string text)
{
    for (const std::string prefix : {"\u0192/", "ISO "}) {
        if (text.starts_with(prefix))
            text = text.substr(prefix.size());
    }
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (used < text.size() && text[used] == '/') {
        const std::string rest = text.substr(used + 1);
        std::size_t denominatorUsed = 0;
        value /= std::stod(rest, &denominatorUsed);
    }
    return value;
}

/// Exposure times agree as they are written: 1/n below a quarter second, tenths above.
bool sameShutter(double ours, double theirs)
{
    if (ours < 0.25001 && theirs < 0.25001)
        return std::lround(1 / ours) == std::lround(1 / theirs);
    return std::abs(ours - theirs) < 0.051;
}

/// The lens exiftool names without guessing: the LensModel the camera wrote, else a lens type
/// that names one lens ("n/a", "Unknown …" and "… or Other Lens" name none) and that exiftool's
/// own check of the lens number against the focal range and aperture (its LensID) confirms.
std::optional<std::string> definiteLens(const nlohmann::json& entry)
{
    if (auto model = textOf(entry, "LensModel"))
        return model;
    const auto type = textOf(entry, "LensType");
    if (!type || *type == "n/a" || type->starts_with("Unknown") || type->find(" or ") != std::string::npos)
        return std::nullopt;
    if (textOf(entry, "LensID") != type)
        return std::nullopt;
    return type;
}

/// The focal range recorded beside a lens number that names no lens for certain, in millimetres.
std::optional<std::pair<double, double>> unnamedLensRange(const nlohmann::json& entry)
{
    const auto type = textOf(entry, "LensType");
    if (!type || *type == "n/a" || definiteLens(entry))
        return std::nullopt;
    const auto shortest = textOf(entry, "MinFocalLength");
    const auto longest = textOf(entry, "MaxFocalLength");
    if (!shortest || !longest)
        return std::nullopt;
    const auto a = numberIn(*shortest);
    const auto b = numberIn(*longest);
    return a && b ? std::optional(std::pair(*a, *b)) : std::nullopt;
}

/// Whether a lens text such as "16–35 mm" or "100 mm" gives that range, to a tenth.
bool showsRange(const std::string& text, const std::pair<double, double>& range)
{
    const auto dash = text.find("\u2013");
    const auto shortest = numberIn(text.substr(0, dash));
    const auto longest = dash == std::string::npos ? shortest : numberIn(text.substr(dash + std::string("\u2013").size()));
    return text.ends_with(" mm") && shortest && longest && std::abs(*shortest - range.first) < 0.051
        && std::abs(*longest - range.second) < 0.051;
}

/// The capture date exiftool reads, in seconds since 1970: DateTimeOriginal with its offset
/// (UTC without one, as the test reads ours in UTC), else the main image's DateTime.
std::optional<double> takenSeconds(const nlohmann::json& entry)
{
    auto text = textOf(entry, "DateTimeOriginal");
    std::optional<std::string> offset = textOf(entry, "OffsetTimeOriginal");
    if (!text) {
        text = textOf(entry, "ModifyDate");
        offset.reset();
    }
    if (!text)
        return std::nullopt;
    QDateTime moment = QDateTime::fromString(QString::fromStdString(text->substr(0, 19)), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!moment.isValid())
        return std::nullopt;
    moment.setTimeZone(kUtc);
    double seconds = double(moment.toSecsSinceEpoch());
    if (offset && offset->size() >= 6) {
        const double east = std::stoi(offset->substr(1, 2)) * 3600 + std::stoi(offset->substr(4, 2)) * 60;
        seconds -= (offset->front() == '-' ? -east : east);
    }
    return seconds;
}

std::string shown(const std::optional<double>& value)
{
    if (!value)
        return "—";
    std::ostringstream text;
    text << std::setprecision(12) << *value;
    return text.str();
}

std::string shown(const std::optional<std::string>& value) { return value ? *value : "—"; }
std::string shown(const std::optional<QString>& value) { return value ? value->toStdString() : "—"; }

/// One field of one photo: ours as the record holds it and as the panel writes it, and exiftool's.
struct Row {
    std::string field;
    std::string file;
    std::string record;
    std::string panel;
    std::string exiftool;
};

class CaptureAgainstExiftool : public ::testing::Test {
protected:
    void check(const std::string& field, const fs::path& file, std::optional<double> record, const std::optional<QString>& panel,
               const std::optional<std::string>& exiftool, const std::function<bool(double, double)>& same)
    {
        rows.push_back({field, file.filename().string(), shown(record), shown(panel), shown(exiftool)});
        SCOPED_TRACE(field + " of " + file.filename().string());
        std::optional<double> theirs;
        if (exiftool)
            theirs = numberIn(*exiftool);
        ASSERT_EQ(record.has_value(), theirs.has_value()) << "ours " << shown(record) << ", exiftool " << shown(exiftool);
        ASSERT_EQ(panel.has_value(), theirs.has_value()) << "panel " << shown(panel);
        if (!theirs)
            return;
        EXPECT_TRUE(same(*record, *theirs)) << "ours " << *record << ", exiftool " << *exiftool;
        const auto panelNumber = numberIn(panel->toStdString());
        ASSERT_TRUE(panelNumber) << panel->toStdString();
        EXPECT_TRUE(same(*panelNumber, *theirs)) << "panel " << panel->toStdString() << ", exiftool " << *exiftool;
    }

    void checkLens(const fs::path& file, const std::optional<std::string>& record, const std::optional<QString>& panel,
                   const nlohmann::json& exiftool)
    {
        rows.push_back({"lens", file.filename().string(), shown(record), shown(panel),
                        shown(textOf(exiftool, "LensModel")) + " / " + shown(textOf(exiftool, "LensType")) + " / ID "
                            + shown(textOf(exiftool, "LensID")) + " / XMP "
                            + shown(textOf(exiftool, "Lens"))});
        SCOPED_TRACE("lens of " + file.filename().string());
        const auto expected = definiteLens(exiftool);
        // A lens number that names no lens for certain shows the focal range recorded with it.
        if (const auto range = unnamedLensRange(exiftool)) {
            ASSERT_TRUE(record && panel) << "the recorded range, " << range->first << " to " << range->second << " mm";
            EXPECT_TRUE(showsRange(*record, *range)) << *record;
            EXPECT_EQ(panel->toStdString(), *record);
            return;
        }
        EXPECT_EQ(record, expected);
        // The panel alone also shows the lens text of the XMP "aux" schema.
        EXPECT_EQ(panel ? std::optional(panel->toStdString()) : std::nullopt,
                  expected ? expected : textOf(exiftool, "Lens"));
    }

    void TearDown() override
    {
        if (rows.empty())
            return;
        std::cout << "| field | file | ours (record) | ours (panel) | exiftool |\n|---|---|---|---|---|\n";
        for (const Row& row : rows)
            std::cout << "| " << row.field << " | " << row.file << " | " << row.record << " | " << row.panel << " | "
                      << row.exiftool << " |\n";
    }

    std::vector<Row> rows;
};

} // namespace

TEST_F(CaptureAgainstExiftool, EveryFieldShownOfEveryPhoto)
{
    testing_support::TempFolder temp;
    std::vector<fs::path> files = testing_support::sharedPhotos();
    // The camera's own record of a long exposure: a negative shutter code in the shot information.
    const fs::path longExposure = temp / "canon_eos_d30_5s.crw";
    ASSERT_TRUE(testing_support::writeCrwWithShutterCode(longExposure, testing_support::kFiveSecondsCode));
    files.push_back(longExposure);

    const auto read = exiftoolRead(files);
    if (!read)
        GTEST_SKIP() << "exiftool is not installed (Debian: libimage-exiftool-perl): capture data not compared";
    ASSERT_EQ(read->size(), files.size());

    const auto near = [](double tolerance) { return [tolerance](double a, double b) { return std::abs(a - b) < tolerance; }; };
    for (const fs::path& file : files) {
        const nlohmann::json& e = read->at(file.string());
        const auto photo = core::Photo::fromDirectoryEntry(file, file.parent_path());
        ASSERT_TRUE(photo) << file;
        const auto meta = library::readPhotoMeta(*photo, kUtc);
        ASSERT_TRUE(meta) << file;
        const library::PhotoInfo info = library::photoInfoFrom(*photo, library::readImageProperties(file), QLocale::c(), kUtc);

        const auto model = textOf(e, "Model");
        rows.push_back({"camera", file.filename().string(), shown(meta->camera), shown(info.camera), shown(model)});
        EXPECT_EQ(meta->camera.has_value(), model.has_value()) << file;
        if (model && meta->camera) {
            EXPECT_TRUE(meta->camera->ends_with(*model)) << *meta->camera << " is not camera " << *model;
            EXPECT_EQ(shown(info.camera), *meta->camera);
        }
        checkLens(file, meta->lens, info.lens, e);

        const auto wholeMatch = [](double a, double b) { return std::lround(a) == std::lround(b) && std::abs(a - b) < 0.5; };
        check("focal length", file, meta->focalLength, info.focal, textOf(e, "FocalLength"), near(0.051));
        check("35 mm equivalent", file, meta->focal35, info.focal35, textOf(e, "FocalLengthIn35mmFormat"), wholeMatch);
        check("ISO", file, meta->iso ? std::optional(double(*meta->iso)) : std::nullopt, info.iso, textOf(e, "ISO"), wholeMatch);
        // One decimal either way: 1.25 is 1.3 here and 1.2 in exiftool's rounding of halves.
        check("f-number", file, meta->aperture, info.aperture, textOf(e, "FNumber"), near(0.101));
        check("shutter", file, meta->shutter, info.shutter, textOf(e, "ShutterSpeed"), sameShutter);

        const auto taken = takenSeconds(e);
        rows.push_back({"taken (UTC s)", file.filename().string(),
                        shown(meta->taken ? std::optional(meta->taken->secondsSince1970) : std::nullopt), shown(info.taken),
                        shown(taken)});
        ASSERT_EQ(meta->taken.has_value(), taken.has_value()) << file;
        if (taken) {
            EXPECT_EQ(meta->taken->secondsSince1970, *taken) << file;
            EXPECT_EQ(info.taken, library::longDateTimeText(core::Date{*taken}, QLocale::c(), kUtc)) << file;
        }

        const auto size = textOf(e, "ImageSize");
        ASSERT_TRUE(size) << file;
        const auto cross = size->find('x');
        int width = std::stoi(size->substr(0, cross));
        int height = std::stoi(size->substr(cross + 1));
        if (e.value("Orientation", 1) >= 5)
            std::swap(width, height);
        const std::string ours = std::to_string(meta->width) + "x" + std::to_string(meta->height);
        rows.push_back({"dimensions", file.filename().string(), ours, shown(info.dimensions),
                        *size + " orientation " + std::to_string(e.value("Orientation", 1))});
        EXPECT_EQ(shown(info.dimensions), std::to_string(meta->width) + " \u00D7 " + std::to_string(meta->height)) << file;
        if (photo->isRaw) {
            // exiftool gives the size the camera's own development has; ours is the RAW
            // decoder's, which keeps a few more photosites at the edges.
            EXPECT_NEAR(meta->width, width, width / 50.0) << file;
            EXPECT_NEAR(meta->height, height, height / 50.0) << file;
        } else {
            EXPECT_EQ(meta->width, width) << file;
            EXPECT_EQ(meta->height, height) << file;
        }
    }
}
