#include "CameraJpegScene.h"
#include "DetailScene.h"

#include "support/BlackBesideWhite.h"
#include "support/DngWriter.h"
#include "support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Beside a clipped light (a blown window's panes and mullions, bulbs, tinsel) no rendering, at
// full size or reduced to any size, puts a black pixel: every path that makes a picture smaller
// holds its outputs at the inputs they average, and the development keeps the dark side of the
// edge at its own level. On both real CRWs and on a generated window whose channels clip apart.

namespace {

namespace fs = std::filesystem;
using namespace export_tests;
using testing_support::blackBesideWhite;

/// A window from inside under tungsten light: daylight-blue panes blown two stops past white
/// (red clipping last), thin dark mullions and glazing bars between them, a wall in shadow
/// darker still (so the bars are not what the scene's black point makes black).
testing_support::SceneColour windowScene(int x, int y)
{
    constexpr int kPane = 37;
    const int px = x % kPane, py = y % kPane;
    const bool mullion = px < 3 || py < 2;
    const bool window = x >= 40 && x < 40 + 6 * kPane && y >= 30 && y < 30 + 4 * kPane;
    if (!window)
        return {0.006, 0.005, 0.004};
    if (mullion)
        return {0.03, 0.025, 0.02};
    return {1.6, 2.8, 4.0};
}

} // namespace

TEST(RawExportRims, NoBlackBesideClippedLightsAtAnySize)
{
    testing_support::TempFolder temp;
    testing_support::DngSpec spec;
    spec.width = 320;
    spec.height = 220;
    spec.illuminantKelvin = 3000;
    spec.channelSaturation = std::array<std::uint16_t, 3>{16000, 15200, 14500};
    spec.electronsAtWhite = 30000;
    spec.scene = &windowScene;
    ASSERT_TRUE(testing_support::writeBayerDng(temp / "window.dng", spec));

    struct File {
        fs::path path;
        std::string name;
    };
    const File files[] = {{temp / "window.dng", "generated window"},
                          {"../shared/testdata/raw/canon_eos_d30_crw_a.crw", "crw_a"},
                          {"../shared/testdata/raw/canon_eos_d30_crw_b.crw", "crw_b"}};
    for (const File& file : files) {
        // Full size, reductions of a full-size development and of the half-size one (below half
        // the long edge).
        const bool generated = file.name == "generated window";
        const std::vector<std::optional<int>> edges = generated
            ? std::vector<std::optional<int>>{std::nullopt, 150, 100}
            : std::vector<std::optional<int>>{std::nullopt, 2000, 1600, 1200, 912, 600};
        for (const std::optional<int> edge : edges) {
            const std::string size = edge ? std::to_string(*edge) : std::string("full");
            SCOPED_TRACE(file.name + " at " + size);
            const QImage image = exported(file.path, temp / (file.name + "-" + size + ".png"), edge);
            ASSERT_FALSE(image.isNull());
            const int black = blackBesideWhite(image);
            std::printf("[ measure  ] %s at %s: %d black pixels beside white\n", file.name.c_str(), size.c_str(), black);
            EXPECT_LE(black, 2);
        }
    }
}

// Dark specks beside bright detail (tinsel, engraved ridges) of a 1600 px export: no more than
// the full-size render brought to the same size by a plain Lanczos in linear light shows, with
// a fifth to spare where the reduction's own filter differs.
TEST(RawExportRims, ReducedExportsOfBothCrwsAddFewDarkSpecks)
{
    testing_support::TempFolder temp;
    for (const char* name : {"canon_eos_d30_crw_a", "canon_eos_d30_crw_b"}) {
        SCOPED_TRACE(name);
        const fs::path crw = fs::path("../shared/testdata/raw") / (std::string(name) + ".crw");
        const QImage reduced = exported(crw, temp / (std::string(name) + "-1600.png"), 1600);
        const QImage full = exported(crw, temp / (std::string(name) + "-full.png"), std::nullopt);
        ASSERT_FALSE(reduced.isNull());
        ASSERT_FALSE(full.isNull());
        const DarkSpecks ours = darkSpecksOf(reduced);
        const DarkSpecks plain = darkSpecksOf(plainResize(full, 1600));
        std::printf("[ measure  ] %s: dark specks %d (plain resize %d), black pixels %d (plain resize %d)\n", name,
                    ours.specks, plain.specks, ours.black, plain.black);
        EXPECT_LE(ours.specks, 1.2 * plain.specks + 5);
        EXPECT_LE(ours.black, plain.black + 5);
    }
}
