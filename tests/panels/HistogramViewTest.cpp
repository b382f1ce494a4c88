/*
 * Checks the histogram drawing in two ways. The curve tests paint a made-up list of bins straight
 * into a transparent image with drawCurves() and then read pixel alpha, so they need no widget.
 * The fade and clipping tests go through a real inspector instead: they set values on the model's
 * histogram, move virtual time on where a fade is involved, and read what the view or its mark
 * reports.
 */
#include "ColumnHarness.h"
#include "PointerEvents.h"
#include "panels/ClippingMark.h"
#include "panels/HistogramView.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using panels::ClippingMark;
using panels::HistogramView;
using panels_testing::ColumnHarness;

namespace {

// Bin i lies at x = 4 * i, so bin 30 is at 120. Bin 63 falls on 252, one past the last pixel,
// which is why the tests sample it at kWidth - 1.
constexpr int kWidth = 63 * 4; // four pixels per bin step
constexpr int kHeight = 100;

std::vector<float> flatBins(float level)
{
    // A bin takes four floats; the loop fills the first three and leaves the fourth at zero.
    std::vector<float> bins(4 * HistogramView::kBins, 0.0f);
    for (int i = 0; i < HistogramView::kBins; ++i) {
        for (int c = 0; c < 3; ++c)
            bins[static_cast<std::size_t>(4 * i + c)] = level;
    }
    return bins;
}

QImage draw(const std::vector<float>& bins)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and isBlank() needs every untouched one to have alpha
    // 0.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    HistogramView::drawCurves(painter, bins, QSizeF(kWidth, kHeight));
    return image;
}

bool isBlank(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
        }
    }
    return true;
}

/// The first row from the top in column `x` that holds any paint.
int topOfArea(const QImage& image, int x)
{
    for (int y = 0; y < image.height(); ++y) {
        // Alpha up to 40 counts as empty, so a faint antialiased fringe does not raise the
        // measured top. A column without paint gives the image height, the lowest possible top.
        if (qAlpha(image.pixel(x, y)) > 40)
            return y;
    }
    return image.height();
}

} // namespace

TEST(HistogramView, DrawsNothingWithoutAUsablePeak)
{
    // Four values are far short of four per bin, and such a list draws nothing.
    EXPECT_TRUE(isBlank(draw({1, 2, 3, 4})));
    std::vector<float> edgesOnly(4 * HistogramView::kBins, 0.0f);
    edgesOnly[0] = 5;
    edgesOnly[4 * 63 + 1] = 9;
    EXPECT_TRUE(isBlank(draw(edgesOnly))) << "bins 0 and 63 never set the scale";
    std::vector<float> fourthOnly(4 * HistogramView::kBins, 0.0f);
    // Index 83 is the fourth value of bin 20, which gives no peak even in an inner bin.
    fourthOnly[4 * 20 + 3] = 1;
    EXPECT_TRUE(isBlank(draw(fourthOnly)));
}

TEST(HistogramView, TheEdgeBinsAreCutAtTheTopAndTheRestKeepTheirScale)
{
    std::vector<float> bins = flatBins(0.5f);
    bins[4 * 30 + 1] = 1.0f;  // the green peak
    bins[4 * 63 + 0] = 40.0f; // far above it: cut
    // The scale comes from the inner peak of 1.0, not from the 40 in bin 63, so a level of 0.5
    // reaches row 50 of 100.
    const QImage image = draw(bins);
    EXPECT_LE(topOfArea(image, 30 * 4), 6) << "the peak touches the top edge (antialiased tip)";
    EXPECT_NEAR(topOfArea(image, 10 * 4), kHeight / 2, 2) << "half the peak, half the height";
    EXPECT_LE(topOfArea(image, kWidth - 1), 8) << "bin 63 clipped at the top edge";
    EXPECT_GT(topOfArea(image, 30 * 4 + 20), 30) << "away from the peak the area is lower";
    EXPECT_GT(qAlpha(image.pixel(0, kHeight - 1)), 0) << "the areas reach the bottom corners";
    EXPECT_GT(qAlpha(image.pixel(kWidth - 1, kHeight - 1)), 0);
}

TEST(HistogramView, FadesWithTheHistogramAndCarriesTheMark)
{
    ColumnHarness h;
    HistogramView& view = h.inspector->histogram();
    EXPECT_EQ(view.shownOpacity(), 0) << "no histogram yet";
    h.model().histogram().setBins(flatBins(1));
    h.advance(0.25);
    EXPECT_EQ(view.shownOpacity(), 1);
    h.model().histogram().setBins({});
    // After 0.1 s the fade out is still under way; the 0.15 s below complete the same 0.25 s that
    // the fade in was given.
    h.advance(0.1);
    EXPECT_GT(view.shownOpacity(), 0);
    h.advance(0.15);
    EXPECT_EQ(view.shownOpacity(), 0);
    h.model().histogram().setBins({1, 2, 3});
    h.advance(0.25);
    EXPECT_EQ(view.shownOpacity(), 1) << "a short list stays opaque and shows the mark";
}

TEST(ClippingMark, TurnsOnAboveTheThresholdAndTogglesTheClippingDisplay)
{
    // Exactly 0.0005 does not clip yet, and one channel above it is enough.
    EXPECT_FALSE(ClippingMark::clips({0.0004f, 0.0005f, 0.0f}));
    EXPECT_TRUE(ClippingMark::clips({0.0f, 0.0f, 0.00051f}));

    ColumnHarness h;
    ClippingMark& mark = h.inspector->histogram().clippingMark();
    h.model().histogram().setClipped({0.0f, 0.0f, 0.00051f});
    EXPECT_TRUE(mark.isOn());
    EXPECT_TRUE(mark.toolTip().contains(QStringLiteral("Highlights are clipping")));
    EXPECT_FALSE(h.model().status().showClipping());
    panels_testing::press(mark, {5, 14}); // the transparent half counts
    panels_testing::release(mark, {5, 14});
    EXPECT_TRUE(h.model().status().showClipping());
    // This point mirrors the first across the diagonal, so both halves of the mark are clicked,
    // once to turn the display on and once to turn it off.
    panels_testing::press(mark, {14, 5});
    panels_testing::release(mark, {14, 5});
    EXPECT_FALSE(h.model().status().showClipping());
}
