/*
 * Renders the adjustment column in several states and checks that each screenshot has content,
 * without comparing pixels. State goes in through the harness's model, and the column is then
 * captured in light or dark.
 */
#include "ColumnHarness.h"
#include "panels/HistogramView.h"
#include "panels/Panel.h"


#include <gtest/gtest.h>

#include <cmath>

using panels_testing::ColumnHarness;

namespace {

/// A plausible histogram: a broad hump per channel, offset from one another.
std::vector<float> sampleBins()
{
    // Each bin takes four consecutive floats. The loop fills the first three and leaves the fourth
    // at zero.
    std::vector<float> bins(4 * panels::HistogramView::kBins);
    for (int i = 0; i < panels::HistogramView::kBins; ++i) {
        for (int c = 0; c < 3; ++c) {
            // The humps peak at bins 24, 32 and 40. At its peak a channel is exp(0) + 0.05 = 1.05,
            // and far from it the value falls towards 0.05, so no bin of a filled channel is
            // empty.
            const double centre = 24 + 8 * c;
            bins[static_cast<std::size_t>(4 * i + c)] =
                static_cast<float>(std::exp(-std::pow((i - centre) / 11.0, 2)) + 0.05);
        }
    }
    return bins;
}

} // namespace

TEST(InspectorScreen, AnEditedPhotoInLightAndDark)
{
    ColumnHarness h;
    h.model().status().setLoading(false);
    h.model().status().setAsShotKelvin(5200);
    core::Adjustments edit;
    edit.exposure = 0.65;
    edit.temperature = 18;
    edit.shadows = 40;
    edit.highlights = -55;
    edit.vibrance = 22;
    edit.vignette = -30;
    h.model().replaceAdjustments(edit);
    h.model().histogram().setBins(sampleBins());
    h.model().histogram().setClipped({0.001f, 0, 0});
    h.advance(1);
    for (const bool dark : {false, true}) {
        const QImage shot = h.screenshot(dark ? QStringLiteral("inspector-dark") : QStringLiteral("inspector-light"), dark);
        EXPECT_TRUE(controls::testing::hasContent(shot));
    }
}

TEST(InspectorScreen, UneditedWhileLoadingAndInMaskMode)
{
    ColumnHarness h; // loading, no histogram, no as-shot white balance yet
    EXPECT_TRUE(controls::testing::hasContent(h.screenshot(QStringLiteral("inspector-unedited"), false)));
    core::Adjustments edit;
    // One default mask is enough to give the masking state something to show.
    edit.masks = {core::LocalMask{}};
    h.model().replaceAdjustments(edit);
    h.model().status().setMasking(true);
    EXPECT_TRUE(controls::testing::hasContent(h.screenshot(QStringLiteral("inspector-masking"), true)));
}
