#pragma once

#include <filesystem>
#include <functional>

namespace testing_support {

/// Runs `action`, which should leave the FIFO at `fifo` alone or at least never wait on it.
/// Should it block opening or reading the FIFO, a watchdog opens the FIFO's writing end and
/// closes it again (after a grace period of two seconds, then repeatedly), which ends the wait
/// with an end of file: the test then fails on the returned flag instead of hanging.
///
/// Returns whether the watchdog had to step in.
bool blockedOnFifo(const std::filesystem::path& fifo, const std::function<void()>& action);

/// Makes a FIFO at `path`; fails the current test when that is not possible.
void makeFifo(const std::filesystem::path& path);

} // namespace testing_support
