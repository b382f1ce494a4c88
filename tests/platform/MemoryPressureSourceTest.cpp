#include "platform/MemoryPressure.h"
#include "platform/MemoryPressureWatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace platform;

TEST(ManualMemoryPressureSource, DeliversEveryLevelAfterStartAndNothingBefore)
{
    ManualMemoryPressureSource source;
    std::vector<MemoryPressureLevel> seen;
    source.deliver(MemoryPressureLevel::warning);

    source.start([&](MemoryPressureLevel level) { seen.push_back(level); });
    source.deliver(MemoryPressureLevel::warning);
    source.deliver(MemoryPressureLevel::warning);
    source.deliver(MemoryPressureLevel::normal);

    EXPECT_EQ(seen, (std::vector{MemoryPressureLevel::warning, MemoryPressureLevel::warning,
                                 MemoryPressureLevel::normal}));
}

// Whatever the machine's memory does, starting and dropping the kernel watcher must neither
// hang nor call the handler afterwards.
TEST(SystemMemoryPressureSource, StartsAndStopsCleanly)
{
    std::atomic<bool> destroyed{false};
    std::atomic<bool> calledAfterDestruction{false};
    {
        // The watcher itself: test programs stand in for a machine whose memory is never pressed.
        auto source = std::make_shared<MemoryPressureWatcher>();
        source->start([&](MemoryPressureLevel) { calledAfterDestruction = destroyed.load(); });
    }
    destroyed = true;
    EXPECT_FALSE(calledAfterDestruction.load());
}

TEST(PhysicalMemory, IsKnown)
{
    EXPECT_GT(physicalMemoryBytes(), 0u);
}
