#include "CameraJpegScene.h"
#include "RawColourFigures.h"

#include "support/TempFolder.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdio>

// Fine detail of a 24 MP frame exported at 1600 px (developed at half size, then resized):
// gratings finer than the output's pixels come out an even grey, not light and dark bands; a
// grating of about three output pixels keeps its contrast without a halo on edges (the edge's
// rise is shown, not bounded).
// The crops measured go to the build's artifacts folder.

namespace {

namespace fs = std::filesystem;
using namespace export_tests;

TEST(RawExportDetail, ReducedExportsShowNoBeatBandsAndKeepDetailWithoutHalos)
{
    testing_support::TempFolder temp;
    testing_support::DngSpec spec;
    spec.width = DetailScene::kWidth;
    spec.height = DetailScene::kHeight;
    spec.scene = &DetailScene::at;
    ASSERT_TRUE(testing_support::writeBayerDng(temp / "detail.dng", spec));
    const QImage image = exported(temp / "detail.dng", temp / "detail.png", 1600);
    ASSERT_EQ(image.width(), 1600);
    const double scale = 1600.0 / DetailScene::kWidth;
    QDir().mkpath(VELLOMARINE_ARTIFACTS_DIR);
    const QString artifacts = QStringLiteral(VELLOMARINE_ARTIFACTS_DIR "/reduced-detail-");

    for (int i = 0; i < 3; ++i) {
        const QRect area = inExport(DetailScene::fine(i), scale, 4);
        const double beat = beatOf(image, area);
        const int period = static_cast<int>(std::lround(DetailScene::kFinePeriods[static_cast<std::size_t>(i)]));
        std::printf("[ measure  ] %d px grating: means vary by %.1f %%\n", period, 100 * beat);
        EXPECT_LE(beat, 0.04) << period << " px grating";
        const QImage crop = image.copy(QRect(area.topLeft(), QSize(160, 60)));
        EXPECT_TRUE(crop.scaled(crop.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                        .save(artifacts + QString::number(period) + "px-x4.png"));
    }

    const QRect coarse = inExport(DetailScene::coarse(), scale, 4);
    const double kept = modulationOf(image, coarse) / fullSizeModulation(DetailScene::kCoarsePeriod);
    const int edgeRow = static_cast<int>(DetailScene::edge().top() * scale) + 8;
    const int edgeX = static_cast<int>(DetailScene::kEdgeX * scale);
    const EdgeProfile edge = edgeOf(image, QRect(edgeX - 30, edgeRow, 60, static_cast<int>(DetailScene::edge().height() * scale) - 16));
    std::printf("[ measure  ] 12 px grating keeps %.1f %% of its modulation; edge rise %.2f px, overshoot %.1f %%\n",
                100 * kept, edge.rise, 100 * edge.overshoot);
    // Its dark bars are held at their own level, no longer rung below it towards black (what
    // the half-size greens' negative taps and the reduction's lobes did): kept contrast, not ringing.
    EXPECT_GE(kept, 0.8);
    EXPECT_LE(edge.overshoot, 0.08);
    const QImage crop = image.copy(QRect(coarse.topLeft(), QSize(80, 40)));
    EXPECT_TRUE(crop.scaled(crop.size() * 8, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(artifacts + "12px-x8.png"));
    const QImage edgeCrop = image.copy(QRect(edgeX - 20, edgeRow, 40, 30));
    EXPECT_TRUE(edgeCrop.scaled(edgeCrop.size() * 8, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(artifacts + "edge-x8.png"));
}

} // namespace

namespace {

// A neutral chart turned 3° (half the frame of a 24 MP one, exported at half the long edge: the
// same half-size development and reduction a 1600 px export of the whole takes): the gratings
// finer than the output's pixels come out an even grey, not bands, and the 12-photosite one
// keeps its contrast.
TEST(RawExportDetail, ReducedExportsOfATiltedChartShowNoBandsAndKeepItsDetail)
{
    testing_support::TempFolder temp;
    const TiltedChart chart{3000, 2000};
    testing_support::DngSpec spec;
    spec.width = chart.width;
    spec.height = chart.height;
    spec.scene = [&chart](int x, int y) { return chart.at(x, y); };
    ASSERT_TRUE(testing_support::writeBayerDng(temp / "chart.dng", spec));
    const QImage image = exported(temp / "chart.dng", temp / "chart.png", 800);
    ASSERT_EQ(image.width(), 800);
    const double scale = 800.0 / chart.width;
    QDir().mkpath(VELLOMARINE_ARTIFACTS_DIR);
    const QString artifacts = QStringLiteral(VELLOMARINE_ARTIFACTS_DIR "/tilted-chart-");
    for (int i = 0; i < 2; ++i) {
        const QRect area = inExport(chart.fine(i), scale, 4);
        const double beat = beatOf2D(image, area);
        const int period = static_cast<int>(TiltedChart::kFinePeriods[static_cast<std::size_t>(i)]);
        std::printf("[ measure  ] %d px tilted grating: bands of %.1f %%\n", period, 100 * beat);
        EXPECT_LE(beat, 0.04) << period << " px grating";
        const QImage crop = image.copy(QRect(area.topLeft(), QSize(100, 60)));
        EXPECT_TRUE(crop.scaled(crop.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                        .save(artifacts + QString::number(period) + "px-x4.png"));
    }
    const QRect coarse = inExport(chart.coarse(), scale, 4);
    const double kept = modulationOf(image, coarse) / fullSizeModulation(TiltedChart::kCoarsePeriod);
    std::printf("[ measure  ] 12 px tilted grating keeps %.1f %% of its modulation\n", 100 * kept);
    EXPECT_GE(kept, 0.8); // its dark bars held at their own level, as above
}

// Beside bright thin detail (the engraved ridges and rim of a real camera's photo) a reduced
// export has no dark specks, nor black pixels, beyond those of its full-size render brought to
// the same size by a plain Lanczos in linear light.
TEST(RawExportDetail, ReducedExportsAddNoDarkSpecksBesideBrightDetail)
{
    testing_support::TempFolder temp;
    const QImage reduced = exported(RealCrw::kFile, temp / "reduced.png", 1600);
    const QImage full = exported(RealCrw::kFile, temp / "full.png", std::nullopt);
    ASSERT_EQ(std::max(reduced.width(), reduced.height()), 1600);
    ASSERT_FALSE(full.isNull());
    const DarkSpecks ours = darkSpecksOf(reduced);
    const DarkSpecks plain = darkSpecksOf(plainResize(full, 1600));
    std::printf("[ measure  ] dark specks %d (plain resize %d), black pixels %d (plain resize %d)\n", ours.specks,
                plain.specks, ours.black, plain.black);
    EXPECT_LE(ours.specks, plain.specks);
    EXPECT_LE(ours.black, plain.black);
}

} // namespace
