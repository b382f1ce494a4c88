/*
 * Drives a canvas without a real display or real time, and supplies the photos the canvas tests
 * open. Time moves one refresh at a time, and after each step the render queue, the after-frame
 * workers and the main queue are run until they have nothing left, so a test sees a finished state
 * rather than a race. The clock is shared by all harnesses in the process, and the helpers below
 * report a failed set-up through the test framework instead of throwing.
 */
#include "CanvasHarness.h"

#include "canvas/AfterFrame.h"
#include "canvas/CanvasPreparation.h"
#include "canvas/HistogramWorker.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "support/DngWriter.h"

#include <gtest/gtest.h>

#include <cmath>

platform::ManualClock& canvasClock()
{
    static platform::ManualClock clock(5000.0);
    return clock;
}

CanvasHarness::CanvasHarness(double width, double height)
    : canvas(canvas::Canvas::make(60.0))
{
    // The size is in drawable pixels, at two per point. Settling afterwards finishes the passes
    // that the set-up starts, so they do not mix with those a test causes.
    canvas->attachView(true, 2.0);
    canvas->setDrawableSize(width, height, 2.0);
    settle();
}

CanvasHarness::~CanvasHarness()
{
    // Half a second of virtual time after deactivating lets work already queued run out while the
    // canvas is still held here.
    canvas->deactivate();
    advance(0.5);
    settle();
}

void CanvasHarness::settle()
{
    // The cast is unchecked: it relies on the canvas having been made with a serial queue, whose
    // `sync` returns once the jobs queued before it have run.
    auto& render = static_cast<platform::SerialQueue&>(*canvas->queue());
    canvas::AfterFrame& after = canvas->frames().afterFrame();
    // The after-frame work's own queues hand results back to the render queue.
    const auto renderAndAfter = [&] {
        // The first sync lets a running pass hand out its after-frame work, and the last one takes
        // in what the workers posted back.
        render.sync([] {});
        after.refinement()->worker()->sync([] {});
        after.preparation().workers()->sync([] {});
        after.histogram()->queue()->sync([] {});
        render.sync([] {});
    };
    // One empty drain is not enough, because a worker may post to the main queue just after it.
    // The loop returns early when two drains in a row find nothing with the queues run between
    // them, and otherwise stops after 100 rounds so that endless work cannot hang a test.
    for (int round = 0; round < 100; ++round) {
        renderAndAfter();
        if (platform::mainQueue().drain() == 0) {
            renderAndAfter();
            if (platform::mainQueue().drain() == 0)
                return;
        }
    }
}

void CanvasHarness::advance(double seconds)
{
    // Rounds up to whole refreshes: 0.01 s is 0.6 of one and takes one step. The small subtraction
    // stops a quotient such as 18.000000000000004, for 0.3 s, from becoming 19 steps.
    const int steps = static_cast<int>(std::ceil(seconds / kRefresh - 1e-9));
    for (int i = 0; i < steps; ++i) {
        canvasClock().advance(kRefresh);
        settle();
    }
}

core::Adjustments CanvasHarness::drag(int steps, const std::function<void(core::Adjustments&, int)>& move)
{
    core::Adjustments edit;
    for (int step = 1; step <= steps; ++step) {
        // The same edit is passed on from step to step, so changes add up unless `move` overwrites
        // them.
        move(edit, step);
        canvas->setAdjustments(edit);
        advance(kRefresh);
    }
    return edit;
}

QColor CanvasHarness::pixel(int x, int y) const
{
    const auto frame = canvas->presented()->latest();
    // With no frame presented the answer is an invalid colour, whose channels read as 0.
    if (!frame)
        return {};
    return frame->image.pixelColor(x, y);
}

std::uint64_t CanvasHarness::presentedSerial() const
{
    const auto frame = canvas->presented()->latest();
    return frame ? frame->serial : 0;
}

std::shared_ptr<int> loadFullResolutionOnRequest(CanvasHarness& harness)
{
    auto requests = std::make_shared<int>(0);
    // The callback is stored in the canvas, so a strong pointer here would make the canvas keep
    // itself alive.
    std::weak_ptr<canvas::Canvas> weak = harness.canvas;
    canvas::Canvas::Callbacks callbacks;
    callbacks.onNeedsFullResolution = [weak, requests](std::shared_ptr<pipeline::PhotoSession> asked) {
        ++*requests;
        const auto canvas = weak.lock();
        if (!canvas)
            return;
        auto full = asked->loadFull(canvas->inputsSnapshot().adjustments, [] { return false; });
        canvas->installFullResolution(std::move(full), asked);
    };
    harness.canvas->setCallbacks(callbacks);
    return requests;
}

core::Photo photoAt(const std::filesystem::path& file)
{
    auto photo = core::Photo::fromDirectoryEntry(file.filename(), std::filesystem::absolute(file).parent_path());
    EXPECT_TRUE(photo.has_value()) << file;
    // The expectation above records a failure without stopping, so an empty photo is returned
    // rather than reading a missing value.
    return photo.value_or(core::Photo{});
}

std::shared_ptr<pipeline::PhotoSession> openSession(const core::Photo& photo, double scale)
{
    auto opened = pipeline::PhotoSession::open(photo, core::Adjustments{}, false, {}, scale);
    // Two things can be absent, the result and the session pointer inside it. Either one fails the
    // test and gives the caller null.
    EXPECT_TRUE(opened.has_value() && *opened) << photo.url;
    return opened.has_value() ? *opened : nullptr;
}

core::Photo gradientDng(const std::filesystem::path& folder, const char* name)
{
    const auto file = folder / name;
    testing_support::DngSpec spec{.width = 600, .height = 400};
    // The first component rises from 0.1 to about 0.6 across the 600 columns and the third does
    // the same down the 400 rows, while the second stays at 0.2.
    spec.scene = [](int x, int y) { return testing_support::SceneColour{0.1 + x / 1200.0, 0.2, 0.1 + y / 800.0}; };
    EXPECT_TRUE(testing_support::writeBayerDng(file, spec));
    return core::Photo{.url = file, .name = name, .isRaw = true};
}

void writeFlatJpeg(const std::filesystem::path& file, QColor colour, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    // A failed assertion returns from this helper alone; the calling test carries on.
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "JPEG", 98));
}

bool notBlank(const QImage& image, int step)
{
    // Samples are compared with the top-left pixel, so a detail that falls between samples goes
    // unnoticed. `step` must be above 0 or the loops never end.
    const QColor first = image.pixelColor(0, 0);
    for (int y = 0; y < image.height(); y += step)
        for (int x = 0; x < image.width(); x += step)
            if (image.pixelColor(x, y) != first)
                return true;
    return false;
}

std::filesystem::path artifactsFolder()
{
    const std::filesystem::path folder = std::filesystem::path(VELLOMARINE_ARTIFACTS_DIR) / "canvas";
    std::filesystem::create_directories(folder);
    return folder;
}
