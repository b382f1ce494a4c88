// Compiled into every test program: after the last test, the background work of the dispatch
// layer ends before `main` returns, as it does in the program. A worker still decoding a photo
// a test left behind would otherwise run while static objects are destroyed.
#include "platform/BackgroundWork.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Far beyond the longest decode or render a test leaves behind, even under the sanitizers on a
// loaded machine: only work that waits for the blocked main thread comes near it.
constexpr std::chrono::milliseconds kBound{120'000};

class FinishBackgroundWork final : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (platform::finishBackgroundWork(kBound))
            return;
        std::fprintf(stderr, "background work still running %lld s after the last test\n",
                     static_cast<long long>(kBound.count() / 1000));
        std::fflush(nullptr);
        std::_Exit(1);
    }
};

[[maybe_unused]] const ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new FinishBackgroundWork);

} // namespace
