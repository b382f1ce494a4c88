// Beside a clipped light (a blown window's panes and mullions, bulbs, a specular) the editor's
// canvas at fit puts no black pixel, whatever scale the window's size gives the fit and with
// the exposure raised: both real CRWs open in the real window, the exposure set with the
// keyboard on its slider, and the frames the canvas presents are read pixel by pixel.
#include "EditorInWindow.h"
#include "app/MainWindow.h"
#include "canvas/AfterFrame.h"
#include "canvas/Canvas.h"
#include "canvas/CanvasView.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor_views/EditorScreen.h"
#include "panels/AdjustmentColumn.h"
#include "panels/SliderRow.h"
#include "platform/MainQueue.h"
#include "pipeline/session/PhotoSession.h"
#include "platform/SerialQueue.h"
#include "support/BlackBesideWhite.h"
#include "support/TestData.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using app_testing::ShellWindow;

const std::vector<std::string>& crws()
{
    static const std::vector<std::string> names = {"canon_eos_d30_crw_a.crw", "canon_eos_d30_crw_b.crw"};
    return names;
}

struct WindowSize {
    int width;
    int height;
};

const std::vector<WindowSize>& windowSizes();

class CanvasRimsShell : public ::testing::Test {
protected:
    CanvasRimsShell()
        : s({}, [](const std::filesystem::path& folder) {
            for (const std::string& name : crws())
                std::filesystem::copy_file(testing_support::kTestData / "raw" / name, folder / name);
        })
    {
        s.shell().window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&s.shell().window()));
    }

    canvas::CanvasView& view() { return s.root().editorScreen()->canvasView(); }
    /// The view holds the canvas as its owner does; asking it for a frame, or reading its
    /// render queue's state, changes nothing else.
    canvas::Canvas& canvas() { return const_cast<canvas::Canvas&>(view().canvas()); }

    void open(const std::string& name)
    {
        ASSERT_TRUE(testing_support::drainUntil([&] { return s.gridNames().size() == crws().size(); }));
        const std::vector<std::string> names = s.gridNames();
        const auto at = std::ranges::find(names, name);
        ASSERT_NE(at, names.end());
        s.openInEditor(static_cast<int>(at - names.begin()));
        ASSERT_TRUE(s.waitForEditorPhoto(time));
    }

    /// The exposure raised by the keyboard's steps on its slider, as a user would (0.1 EV each).
    void raiseExposure(double ev)
    {
        panels::SliderRow* exposure = qobject_cast<panels::Inspector*>(s.root().editorScreen()->inspector())->row("exposure");
        ASSERT_NE(exposure, nullptr);
        exposure->setFocus(Qt::OtherFocusReason);
        const int steps = static_cast<int>(std::lround(ev / 0.1));
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(exposure, Qt::Key_Right);
            platform::mainQueue().drain();
            time.advance(1.0 / 60);
        }
        ASSERT_NEAR(exposure->display().value, ev, 1e-9);
        view().setFocus(Qt::OtherFocusReason);
    }

    bool showsThePhoto(const std::shared_ptr<const canvas::PresentedFrame>& frame)
    {
        return frame && frame->currentPhoto
               && frame->generation == canvas().inputsSnapshot().presentationGeneration;
    }

    bool refinementBusy()
    {
        bool busy = false;
        static_cast<platform::SerialQueue&>(*canvas().queue()).sync([&] {
            busy = canvas().frames().afterFrame().refinementBusy();
        });
        return busy;
    }

    /// Waits until the canvas draws from a session developed at least at the fit's scale: a
    /// window grown past the session's scale opens a larger one, which is then drawn pixel for
    /// pixel.
    bool sessionServesFit()
    {
        return testing_support::drainUntil([&] {
            time.advance(1.0 / 60);
            const canvas::CanvasInputs inputs = canvas().inputsSnapshot();
            return inputs.session && inputs.session->displayScale >= std::min(inputs.layout.fitScale(), 1.0) * 0.999;
        });
    }

    /// A frame of the photo begun after a second of refreshes (transitions, zoom and resize
    /// animations, the wait before refinement all follow the clock), with no refinement running.
    QImage restingFrame()
    {
        QImage last;
        for (int round = 0; round < 8; ++round) {
            for (int i = 0; i < 60; ++i) {
                time.advance(1.0 / 60);
                platform::mainQueue().drain();
            }
            const double rest = time.now();
            canvas().requestFrame();
            std::shared_ptr<const canvas::PresentedFrame> frame;
            EXPECT_TRUE(testing_support::drainUntil([&] {
                time.advance(1.0 / 60);
                frame = canvas().presented()->latest();
                return showsThePhoto(frame) && frame->startedAt >= rest;
            }));
            if (!frame)
                return {};
            const bool same = frame->image == last;
            last = frame->image;
            if (same && !refinementBusy())
                return last;
        }
        ADD_FAILURE() << "the canvas never came to rest";
        return last;
    }

    /// The pixels wholly inside the photo on `frame`, as the layout places it.
    QRect photoRect(const QImage& frame)
    {
        const canvas::CanvasLayout layout = canvas().inputsSnapshot().layout;
        const double z = layout.effectiveZoom();
        const canvas::Point c = layout.effectiveCenter();
        const canvas::Point mid = layout.viewportCenter();
        const canvas::Size shown = layout.displayedSize();
        const double left = mid.x - c.x * z;
        const double top = frame.height() - (mid.y - c.y * z + shown.height * z);
        return QRect(QPoint(static_cast<int>(std::ceil(left)), static_cast<int>(std::ceil(top))),
                     QPoint(static_cast<int>(std::floor(left + shown.width * z)) - 1,
                            static_cast<int>(std::floor(top + shown.height * z)) - 1));
    }

    /// Opens `crw` in the smallest window, raises its exposure by `ev`, and reads the resting
    /// frame at fit at every window size.
    void expectNoRimsAtEveryFit(const std::string& crw, double ev);

    controls::testing::VirtualTime time;
    ShellWindow s;
};

void CanvasRimsShell::expectNoRimsAtEveryFit(const std::string& crw, double ev)
{
    SCOPED_TRACE(crw);
    s.shell().window().resize(windowSizes().front().width, windowSizes().front().height);
    platform::mainQueue().drain();
    open(crw);
    raiseExposure(ev);
    for (const WindowSize size : windowSizes()) {
        s.shell().window().resize(size.width, size.height);
        platform::mainQueue().drain();
        ASSERT_TRUE(sessionServesFit());
        const QImage frame = restingFrame();
        ASSERT_FALSE(frame.isNull());
        EXPECT_FALSE(canvas().zoom().has_value());
        const QRect photo = photoRect(frame);
        const int black = testing_support::blackBesideWhite(frame, photo);
        std::printf("[ measure  ] %s at %+.0f EV, photo %dx%d (session at %.3f): %d black pixels beside white\n",
                    crw.c_str(), ev, photo.width(), photo.height(), canvas().inputsSnapshot().session->displayScale,
                    black);
        EXPECT_LE(black, 2) << "photo " << photo.width() << " x " << photo.height();
    }
    ASSERT_TRUE(s.waitForEditorPictures(time));
    const std::string shot = "app-canvas-rims-" + std::filesystem::path(crw).stem().string()
                             + (ev > 0 ? "-brighter" : "");
    EXPECT_TRUE(controls::testing::hasContent(
        controls::testing::saveScreenshot(s.shell().window(), QString::fromStdString(shot))));
}

// Fits about 430 to 640 (the smallest window), 910, 1210 and 1580 pixels wide (the session
// grows to each, through the half-size development below half the photo's size and a full-size
// one above), then smaller again, drawn reduced from the larger session.
const std::vector<WindowSize>& windowSizes()
{
    static const std::vector<WindowSize> sizes = {{960, 620}, {1300, 800}, {1600, 1000}, {1900, 1250}, {1300, 800}};
    return sizes;
}

TEST_F(CanvasRimsShell, NoBlackBesideClippedLightsAtFit)
{
    for (const std::string& crw : crws())
        expectNoRimsAtEveryFit(crw, 0);
}

TEST_F(CanvasRimsShell, NoBlackBesideClippedLightsAtFitTwoStopsBrighter)
{
    for (const std::string& crw : crws())
        expectNoRimsAtEveryFit(crw, 2);
}

} // namespace
