#pragma once

#include <filesystem>
#include <functional>

namespace testing_support {

/// What a call did to the FIFO at a path.
struct FifoUse {
    bool opened = false;  ///< it opened the FIFO (for reading) at least once, waiting or not
    bool blocked = false; ///< it was still waiting on the FIFO after a grace period of two seconds
};

/// Runs `action` and reports what it did to the FIFO at `fifo`. Should it wait on the FIFO (an
/// open waits for a writer), a watchdog opens the FIFO's writing end and closes it again, after the
/// grace period and then repeatedly, which ends the wait with an end of file: the test then fails
/// on the result instead of hanging. Exceptions from `action` pass through once the watchdog is gone.
///
/// When nothing or no FIFO is at `fifo`, only `blocked` is told; it then stays false.
FifoUse watchFifo(const std::filesystem::path& fifo, const std::function<void()>& action);

/// Makes a FIFO at `path`, and the folders on its way; fails the current test when that is not possible.
void makeFifo(const std::filesystem::path& path);

} // namespace testing_support
