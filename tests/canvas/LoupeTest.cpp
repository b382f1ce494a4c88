/*
 * Checks the loupe in two steps: how its 9 × 9 sample is cut out of a frame, and when the canvas
 * shows, moves and presses it. The canvas tests put a recording loupe into the view, send mouse
 * events and read back what was asked of it. View events count y downwards, while the loupe's
 * position and the sampled point count it upwards.
 */
#include "EditorCanvas.h"

#include "canvas/LoupeSample.h"
#include "canvas/LoupeDisplay.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

/// A 20 × 10 frame whose pixel (x, y) has red x and green y (top row first).
QImage numberedFrame()
{
    // The pixels are opaque and differ in colour, so alpha 0 in a sample can only mean that the
    // frame has no pixel there.
    QImage frame(20, 10, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixelColor(x, y, QColor(x, y, 200));
    return frame;
}

struct SampleCase {
    const char* name;
    canvas::Point pixel;  ///< drawable pixels, origin bottom-left
    canvas::Size drawable;
    QPoint framePixel;    ///< the frame pixel that lands in the middle
    int emptyColumns;     ///< transparent columns on the left
    int emptyRows;        ///< transparent rows at the bottom
};

TEST(LoupeSample, ThePointersPixelStaysInTheMiddleAndMissingRowsStayEmpty)
{
    // A y of 5.5 from the bottom of 10 rows is 4.5 from the top, so row 4. The corner pixel (0, 9)
    // has nothing to its left or below, which empties four columns and four rows. In the last case
    // (21, 11) halves to (10.5, 5.5), the first case again.
    const SampleCase cases[] = {
        {"inside", {10.5, 5.5}, {20, 10}, {10, 4}, 0, 0},
        {"bottom-left corner", {0.2, 0.2}, {20, 10}, {0, 9}, 4, 4},
        {"a drawable twice the frame", {21, 11}, {40, 20}, {10, 4}, 0, 0},
    };
    const QImage frame = numberedFrame();
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage sample = canvas::loupeSample(frame, c.pixel, c.drawable);
        ASSERT_EQ(sample.size(), QSize(9, 9));
        EXPECT_EQ(sample.pixelColor(4, 4), frame.pixelColor(c.framePixel));
        for (int x = 0; x < 9; ++x)
            for (int y = 0; y < 9; ++y) {
                // Sample rows count from the top, so four empty rows at the bottom are y = 5 to 8.
                const bool empty = x < c.emptyColumns || y >= 9 - c.emptyRows;
                EXPECT_EQ(sample.pixelColor(x, y).alpha() == 0, empty) << x << ", " << y;
            }
    }
    EXPECT_TRUE(canvas::loupeSample(QImage(), {1, 1}, {20, 10}).isNull());
    EXPECT_TRUE(canvas::loupeSample(frame, {1, 1}, {0, 10}).isNull());
}

void hover(EditorCanvas& h, QPointF at)
{
    QMouseEvent event(QEvent::MouseMove, at, h.view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Delivered before the call returns, so a test can check the loupe right after a hover.
    QApplication::sendEvent(h.view.get(), &event);
}

/// A loupe that records what the canvas asks of it.
class RecordingLoupe final : public canvas::LoupeDisplay {
public:
    void setSample(const QImage& image) override { sample = image; }
    void move(QPointF pointer) override { movedTo = pointer; }
    void setShown(bool isShown, bool animated) override
    {
        shown = isShown;
        lastAnimated = animated;
    }
    void press() override { ++presses; }
    QCursor eyedropperCursor() const override { return QCursor(Qt::PointingHandCursor); }

    QImage sample;
    std::optional<QPointF> movedTo;
    bool shown = false;
    bool lastAnimated = false;
    int presses = 0;
};

TEST(CanvasLoupe, FollowsThePointerOverThePhotoWhileTheEyedropperIsOn)
{
    EditorCanvas h(600, 300);
    auto* loupe = new RecordingLoupe;
    // The view becomes the loupe's parent and, as Qt parents do, deletes it; the test must not.
    h.view->setLoupe(loupe);
    EXPECT_EQ(loupe->parentWidget(), h.view.get());
    EXPECT_TRUE(loupe->testAttribute(Qt::WA_TransparentForMouseEvents));
    hover(h, {300, 150});
    EXPECT_FALSE(loupe->shown) << "closed while the eyedropper is off";

    h.model->status().setEyedropper(true);
    hover(h, {300, 100});
    EXPECT_TRUE(loupe->shown);
    EXPECT_TRUE(loupe->lastAnimated);
    EXPECT_EQ(loupe->sample.size(), QSize(9, 9));
    ASSERT_TRUE(loupe->movedTo);
    EXPECT_EQ(*loupe->movedTo, QPointF(300, 200)) << "the pointer in view points, y up";
    EXPECT_EQ(h.view->cursor().shape(), Qt::PointingHandCursor) << "the loupe's eyedropper cursor over the photo";

    hover(h, {4, 150}); // beside the photo
    EXPECT_FALSE(loupe->shown);
    EXPECT_EQ(h.view->cursor().shape(), Qt::ArrowCursor);

    hover(h, {300, 150});
    h.press({300, 150});
    h.release({300, 150});
    // Time passes before the zoom is checked, so a zoom that starts some time after the click
    // would be noticed.
    h.run(0.4);
    EXPECT_EQ(loupe->presses, 1) << "a click over the photo presses the loupe";
    EXPECT_FALSE(h.canvas->layout().zoom) << "the eyedropper takes the click";

    // Switched on again so that the second click meets an active eyedropper whatever the first one
    // left behind.
    h.model->status().setEyedropper(true);
    hover(h, {4, 150});
    h.press({4, 150});
    h.release({4, 150});
    EXPECT_EQ(loupe->presses, 1) << "a click beside the photo does not";

    h.model->status().setEyedropper(false);
    EXPECT_FALSE(loupe->shown);
}

TEST(CanvasLoupe, WithoutALoupeTheEyedropperKeepsTheCrosshair)
{
    EditorCanvas h(600, 300);
    h.model->status().setEyedropper(true);
    hover(h, {300, 150});
    EXPECT_EQ(h.view->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(h.view->loupe(), nullptr);
}

} // namespace
