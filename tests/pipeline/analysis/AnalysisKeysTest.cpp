/*
 * Fixes the exact text of the keys under which analyses are cached: numbers, raw parameters and
 * the identity of a photo file. Equal input has to give equal text, while a changed parameter or
 * write time has to give another, or an outdated analysis would be found.
 */
#include "pipeline/analysis/AnalysisKeys.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>

namespace pipeline {
namespace {

TEST(AnalysisKeys, DoublesAreWrittenShortestWithAWholeNumberPoint)
{
    struct Case {
        double value;
        const char* text;
    };
    // Negative zero keeps its sign, so its text differs from that of 0. Of the small and large
    // values, 0.0001 and 2^54 are still written out, while 1e-5 and 2^55 take an exponent.
    for (const Case c : {Case{0, "0.0"}, {-0.0, "-0.0"}, {-25, "-25.0"}, {0.35, "0.35"}, {1234.5, "1234.5"},
                         {0.1 + 0.2, "0.30000000000000004"}, {0.0001, "0.0001"}, {1e-5, "1e-05"},
                         {2.5e-7, "2.5e-07"}, {-3e-300, "-3e-300"}, {std::ldexp(1.0, 54), "18014398509481984.0"},
                         {std::ldexp(1.0, 55), "3.602879701896397e+16"}, {1700000000.25, "1700000000.25"}}) {
        EXPECT_EQ(doubleText(c.value), c.text);
    }
}

TEST(AnalysisKeys, RawParamsTextNamesEveryFieldInOrder)
{
    core::RawParams params;
    params.exposure = 0.5;
    EXPECT_EQ(rawParamsText(params),
              "RawParams(contrast: 0.0, white: 0.0, black: 0.0, dehaze: 0.0, shadows: 0.0, highlights: 0.0, "
              "exposure: 0.5, temperature: 0.0, tint: 0.0, sharpness: 0.0)");
    params.dehaze = 30;
    EXPECT_EQ(canonicalAnalysisKey("id", true, params).substr(0, 40), "id|post|true|RawParams(contrast: 0.0, wh");
    EXPECT_NE(canonicalAnalysisKey("id", true, params).find("dehaze: 30.0"), std::string::npos);
}

TEST(AnalysisKeys, FileIdentityFollowsTheFilesSizeAndTime)
{
    testing_support::TempFolder folder;
    const auto file = folder / "photo.jpg";
    std::ofstream(file) << "12345";
    // Two hours back, so that the later touch changes the time even where the file system stores
    // it coarsely.
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
    const std::string before = fileIdentity(folder.path() / "." / "photo.jpg");
    EXPECT_TRUE(before.starts_with(file.string() + "|5|")) << before;
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now());
    EXPECT_NE(fileIdentity(file), before) << "touching the photo changes every key";
    // The size of -1 keeps a missing file apart from an empty one.
    EXPECT_EQ(fileIdentity(folder / "missing.jpg"), (folder / "missing.jpg").string() + "|-1|0.0");
}

} // namespace
} // namespace pipeline
