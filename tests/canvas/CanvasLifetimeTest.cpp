#include "CanvasHarness.h"
#include "support/HoldsWithin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

TEST(CanvasLifetime, ACanvasDroppedDuringAPassNeverEndsItsQueueFromTheQueuesOwnThread)
{
    auto canvas = canvas::Canvas::make(60.0);
    canvas->attachView(true, 1.0);
    canvas->setDrawableSize(200, 150, 1.0);
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    canvas->frames().runDuringNextPass([&entered, released] {
        entered.set_value();
        released.wait();
    });
    canvas->requestFrame();
    // A pass started by the set-up may still run and take the request as its re-run, which waits
    // for a display tick: virtual time moves until the probed pass has begun.
    std::future<void> began = entered.get_future();
    ASSERT_TRUE(testing_support::holdsWithin([&] {
        if (began.wait_for(std::chrono::milliseconds(5)) == std::future_status::ready)
            return true;
        canvasClock().advance(1.0 / 60.0);
        return false;
    })) << "the probed pass never began";

    // The pass holds the frame driver while the last owner lets the canvas go.
    std::thread releaser([&release] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        release.set_value();
    });
    canvas.reset();
    releaser.join();
}

} // namespace
