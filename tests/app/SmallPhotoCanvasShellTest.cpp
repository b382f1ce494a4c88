// A photo on the editor's canvas, however much it is enlarged, is drawn as an export writes it:
// flat up to its edges, never blended with the background beyond them. Tiny photos show the
// fault at once (a 1 × 1 photo enlarged by sampling between its pixel and transparency became a
// radial gradient), so the program opens tiny flat photos in the real window, at fit and at every
// zoom the zoom control steps through, and the presented frames are read pixel by pixel.
#include "ShellWindow.h"
#include "app/RootView.h"
#include "canvas/Canvas.h"
#include "canvas/CanvasView.h"
#include "controls/TouchButton.h"
#include "controls/WidgetHarness.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/ZoomControl.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using app_testing::ShellWindow;

// 8-bit steps a drawn pixel may differ by from the colour it stands for (rounding through the
// pipeline's linear light and back).
constexpr int kColourTolerance = 2;
// How far, summed over the channels, the drawn colour may lie from the file's.
constexpr int kFileColourTolerance = 24;

struct FlatPhoto {
    std::string name;
    int width;
    int height;
    QColor colour;
};

// The 1 × 1 and 64 × 48 photos of the report, and a wide one small enough to be enlarged at fit
// yet large enough for the zoom control to zoom in beyond fit (so its top and bottom edges stay
// in view at every zoom).
const std::vector<FlatPhoto>& flatPhotos()
{
    static const std::vector<FlatPhoto> photos = {
        {"dot.png", 1, 1, QColor(255, 0, 0)},
        {"flat.png", 64, 48, QColor(40, 120, 200)},
        {"wide.png", 400, 100, QColor(210, 170, 60)},
    };
    return photos;
}

std::vector<ShellWindow::MadePhoto> madePhotos()
{
    std::vector<ShellWindow::MadePhoto> made;
    for (const FlatPhoto& photo : flatPhotos()) {
        QImage image(photo.width, photo.height, QImage::Format_RGB32);
        image.fill(photo.colour);
        made.push_back({photo.name, image});
    }
    return made;
}

bool near(QColor seen, QColor wanted)
{
    return std::abs(seen.red() - wanted.red()) <= kColourTolerance
           && std::abs(seen.green() - wanted.green()) <= kColourTolerance
           && std::abs(seen.blue() - wanted.blue()) <= kColourTolerance;
}

std::string describe(QColor c)
{
    return "(" + std::to_string(c.red()) + ", " + std::to_string(c.green()) + ", " + std::to_string(c.blue()) + ")";
}

class SmallPhotoCanvas : public ::testing::Test {
protected:
    SmallPhotoCanvas() : s(madePhotos())
    {
        auto& store = s.shell().library();
        EXPECT_TRUE(testing_support::drainUntil(
            [&] { return store.visible().size() == flatPhotos().size() && !store.isLoading(); }));
    }

    void open(const std::string& name)
    {
        const std::vector<std::string> names = s.gridNames();
        const auto at = std::ranges::find(names, name);
        ASSERT_NE(at, names.end());
        s.openInEditor(static_cast<int>(at - names.begin()));
        ASSERT_TRUE(s.waitForEditorPhoto(time));
        settle();
    }

    canvas::CanvasView& view() { return s.root().editorScreen()->canvasView(); }
    const canvas::Canvas& canvas() { return view().canvas(); }

    /// A frame of the photo shown now, drawn from its session (not a stand-in, not a fade).
    bool showsThePhoto(const std::shared_ptr<const canvas::PresentedFrame>& frame)
    {
        return frame && frame->currentPhoto
               && frame->generation == canvas().inputsSnapshot().presentationGeneration;
    }

    /// Waits for the photo's own frames (its session, not a stand-in), lets transitions and zoom
    /// animations end (a second of refreshes), then waits for a frame of the photo begun after
    /// that: every motion of the canvas follows the clock, so that frame shows it at rest.
    void settle()
    {
        ASSERT_TRUE(testing_support::drainUntil([&] {
            time.advance(1.0 / 60);
            return showsThePhoto(canvas().presented()->latest());
        }));
        for (int i = 0; i < 60; ++i) {
            time.advance(1.0 / 60);
            platform::mainQueue().drain();
        }
        const double rest = time.now();
        // The view holds the canvas as its owner does; asking it for a frame changes nothing else.
        const_cast<canvas::Canvas&>(canvas()).requestFrame();
        ASSERT_TRUE(testing_support::drainUntil([&] {
            time.advance(1.0 / 60);
            // A cross-fade to a session that came meanwhile ends with the photo's own frame.
            const auto frame = canvas().presented()->latest();
            return showsThePhoto(frame) && frame->startedAt >= rest;
        }));
    }

    /// The presented frame shows `photo` where the layout puts it: every pixel wholly inside
    /// that rectangle is the photo's colour, every pixel wholly outside it (one pixel off) the
    /// canvas's background. A photo fading into the background fails the first.
    void expectFlatUpToItsEdges(const FlatPhoto& photo)
    {
        const auto frame = canvas().presented()->latest();
        ASSERT_TRUE(showsThePhoto(frame));
        const QImage& image = frame->image;
        const canvas::CanvasLayout layout = canvas().inputsSnapshot().layout;
        ASSERT_EQ(image.width(), std::lround(layout.drawable.width));
        ASSERT_EQ(image.height(), std::lround(layout.drawable.height));
        const double z = layout.effectiveZoom();
        const canvas::Point c = layout.effectiveCenter();
        const canvas::Point mid = layout.viewportCenter();
        const canvas::Size shown = layout.displayedSize();
        ASSERT_EQ(shown.width, photo.width);
        ASSERT_EQ(shown.height, photo.height);
        // In the frame's rows (top row first): the layout's y grows upwards.
        const double left = mid.x - c.x * z;
        const double right = left + shown.width * z;
        const double top = image.height() - (mid.y - c.y * z + shown.height * z);
        const double bottom = top + shown.height * z;
        ASSERT_GT(right - left, 40) << "the photo is drawn enlarged";

        // The canvas's background (the photo never reaches the frame's top corner, under the
        // header); the photo's colour as the pipeline draws it, which stays near the file's.
        const QColor background = image.pixelColor(0, 0);
        const QColor colour = image.pixelColor(static_cast<int>((left + right) / 2), static_cast<int>((top + bottom) / 2));
        EXPECT_TRUE(std::abs(colour.red() - photo.colour.red()) + std::abs(colour.green() - photo.colour.green())
                        + std::abs(colour.blue() - photo.colour.blue())
                    <= kFileColourTolerance)
            << describe(colour) << " for " << describe(photo.colour);
        int inside = 0, outside = 0, wrongInside = 0, wrongOutside = 0;
        std::string firstWrong;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool wholeInside = x >= left && x + 1 <= right && y >= top && y + 1 <= bottom;
                const bool wholeOutside = x + 1 < left - 1 || x > right + 1 || y + 1 < top - 1 || y > bottom + 1;
                if (!wholeInside && !wholeOutside)
                    continue;
                const QColor seen = image.pixelColor(x, y);
                const bool ok = wholeInside ? near(seen, colour) : near(seen, background);
                (wholeInside ? inside : outside) += 1;
                if (!ok) {
                    (wholeInside ? wrongInside : wrongOutside) += 1;
                    if (firstWrong.empty())
                        firstWrong = describe(seen) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                }
            }
        }
        EXPECT_GT(inside, 0);
        EXPECT_EQ(wrongInside, 0) << "of " << inside << " pixels inside the photo, not " << describe(colour)
                                  << "; first: " << firstWrong;
        EXPECT_EQ(wrongOutside, 0) << "of " << outside << " pixels beside the photo, not the background "
                                   << describe(background) << "; first: " << firstWrong;
    }

    controls::testing::VirtualTime time;
    ShellWindow s;
};

TEST_F(SmallPhotoCanvas, TinyPhotosAreFlatUpToTheirEdgesAtFit)
{
    for (const FlatPhoto& photo : flatPhotos()) {
        SCOPED_TRACE(photo.name);
        open(photo.name);
        EXPECT_FALSE(canvas().zoom().has_value()) << "at fit";
        expectFlatUpToItsEdges(photo);
    }
}

TEST_F(SmallPhotoCanvas, AnEnlargedPhotoStaysFlatAtEveryZoomStep)
{
    const FlatPhoto& photo = flatPhotos().back();
    open(photo.name);
    editor_views::ZoomControl& zoom = s.root().editorScreen()->zoomControl();
    controls::TouchButton& zoomIn = zoom.zoomInButton();
    int steps = 0;
    while (!canvas().zoom() || *canvas().zoom() < canvas::CanvasLayout::maxZoom - 1e-9) {
        ASSERT_LT(steps, 20) << "the zoom control reaches the largest zoom";
        QTest::mouseClick(&zoomIn, Qt::LeftButton);
        ++steps;
        settle();
        SCOPED_TRACE("zoom " + std::to_string(canvas().zoom().value_or(0)));
        expectFlatUpToItsEdges(photo);
    }
    EXPECT_GT(steps, 1);
}

} // namespace
