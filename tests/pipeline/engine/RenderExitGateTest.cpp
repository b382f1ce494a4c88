/*
 * Checks that closing the gate waits for renders holding a Pass and refuses later ones, first on a
 * local gate and then during a real process exit. In the second test a child process exits while a
 * detached thread is still rendering. That render waits for the shared gate to close and then
 * prints the line the parent looks for.
 */
#include "EngineTestSupport.h"

#include "pipeline/engine/detail/RenderExitGate.h"
#include "support/HoldsWithin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

namespace {

using pipeline::detail::RenderExitGate;

TEST(RenderExitGate, ClosingWaitsForThePassesOutAndThenRefusesNewOnes)
{
    RenderExitGate gate;
    std::optional<RenderExitGate::Pass> pass;
    pass.emplace(gate);
    EXPECT_FALSE(gate.close(0.0)) << "a render is still out";
    // The close that timed out still leaves its mark: new passes are refused even while the old
    // one is out.
    EXPECT_THROW(RenderExitGate::Pass refused(gate), pipeline::RenderTaskError);
    pass.reset();
    EXPECT_TRUE(gate.close(0.0));
    EXPECT_TRUE(gate.isClosed());
}

TEST(RenderExitGateDeathTest, ARenderRunningAtExitEndsBeforeTheThreadingLibraryGoes)
{
    // This style runs the test binary afresh for the child, which avoids forking a process that
    // already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::atomic<bool> started{false};
            static std::atomic<bool> reported{false};
            const pipeline::Image image = engine_test::imageOf(64, 64, engine_test::coordinatePixel);
            std::thread([image] {
                engine_test::testContext().render(image, {0, 0, 64, 64}, [](int, int, int, const pipeline::Rgba*) {
                    started = true;
                    // Holds the render until exit has begun closing the gate.
                    if (!testing_support::holdsWithin([] { return RenderExitGate::shared().isClosed(); }))
                        return; // no line: the test fails instead of hanging
                    // The consumer may be called for many runs, so the exchange lets just one of
                    // them print.
                    if (!reported.exchange(true))
                        std::fputs("the render saw the exit and ended\n", stderr);
                });
            }).detach();
            if (!testing_support::holdsWithin([] { return started.load(); }))
                std::exit(1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "the render saw the exit and ended");
}

} // namespace
