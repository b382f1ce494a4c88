// A lamp blown in a real photo at night, with the clip levels, noise and white balance of a real
// camera: the light's ring keeps the bulb's warmth, with no lavender rim where the channels clip
// one by one, and the blown core's outline as smooth as that of the same scene recorded without
// clipping. Crops of the light are saved for a person to look at.

#include "BlownLightScene.h"

#include "pipeline/raw/RawDecoder.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace raw_tests;

struct LightCase {
    const char* file;
    const char* shortName;
    BlownLight light;
};

TEST(BlownLight, RingAroundTheBlownCoreKeepsTheBulbsWarmth)
{
    const LightCase cases[] = {
        {"canon_eos_450d.jpg", "eos450d", {500, 130, 12}},
        {"google_pixel_gps.jpg", "pixel", {210, 160, 12}},
        {"sony_dsc_h9.jpg", "h9", {360, 300, 16}},
    };
    for (const LightCase& c : cases) {
        SCOPED_TRACE(c.shortName);
        const QImage photo = QImage(QStringLiteral("../shared/testdata/jpeg/") + c.file)
                                 .scaledToWidth(720, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(photo.isNull());
        testing_support::TempFolder folder;
        auto decoder = openGenerated(folder, blownLightSpec(photo.width() & ~1, photo.height() & ~1,
                                                            blownLightScene(photo, c.light)));
        ASSERT_TRUE(decoder);
        const auto ours = develop(*decoder);
        const LightRing ring = measureLightRing(*ours, c.light);
        // The same scene recorded 5 stops down, nothing clipping, with the same shot noise at
        // each scene level, and brought up again: what a perfect reconstruction would show, its
        // outline as ragged as the noise makes it.
        auto unclipped = blownLightSpec(photo.width() & ~1, photo.height() & ~1, blownLightScene(photo, c.light));
        unclipped.channelSaturation.reset();
        unclipped.readNoise.reset();
        unclipped.electronsAtWhite = *unclipped.electronsAtWhite * 32;
        unclipped.exposureScale = 1.0 / 32;
        auto truthDecoder = openGenerated(folder, unclipped, "unclipped.dng");
        ASSERT_TRUE(truthDecoder);
        truthDecoder->setExposure(5);
        const LightRing truth = measureLightRing(*develop(*truthDecoder), c.light);
        std::printf("[ measure  ] %s: %d near-white ring pixels, %.1f %% bluish; outline's largest step %.2f px "
                    "(unclipped %.2f px)\n",
                    c.shortName, ring.nearWhite, 100 * ring.bluishShare, ring.largestStep, truth.largestStep);
        EXPECT_GT(ring.nearWhite, 100);
        EXPECT_LE(ring.bluishShare, 0.03);
        // Rebuilt levels that change only every other photosite step the outline by a pixel or
        // two. A quarter of a pixel above the unclipped outline's own jitter moves no edge
        // pixel by half, so nothing shows at 100 %; it leaves room for the read noise the
        // clipped recording has and the unclipped one lacks.
        EXPECT_LE(ring.largestStep, truth.largestStep + 0.25);

        // 100 % and 4× crops of the light.
        const int size = static_cast<int>(2 * c.light.ringRadius());
        const int x0 = static_cast<int>(c.light.x) - size / 2, y0 = static_cast<int>(c.light.y) - size / 2;
        const QImage crop = imageOf(*ours, x0, y0, size, size);
        QDir().mkpath(VELLOMARINE_ARTIFACTS_DIR);
        const QString base = QStringLiteral(VELLOMARINE_ARTIFACTS_DIR "/blown-light-") + c.shortName;
        EXPECT_TRUE(crop.scaled(crop.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(base + "-x4.png"));
        EXPECT_TRUE(imageOf(*ours, x0 - size, y0 - size, 3 * size, 3 * size).save(base + ".png"));
    }
}

} // namespace
