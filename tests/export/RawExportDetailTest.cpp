#include "CameraJpegScene.h"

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
    EXPECT_GE(kept, 0.95);
    EXPECT_LE(edge.overshoot, 0.08);
    const QImage crop = image.copy(QRect(coarse.topLeft(), QSize(80, 40)));
    EXPECT_TRUE(crop.scaled(crop.size() * 8, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(artifacts + "12px-x8.png"));
    const QImage edgeCrop = image.copy(QRect(edgeX - 20, edgeRow, 40, 30));
    EXPECT_TRUE(edgeCrop.scaled(edgeCrop.size() * 8, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(artifacts + "edge-x8.png"));
}

} // namespace
