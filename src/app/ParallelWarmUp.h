#pragma once

#include <thread>

namespace app {

/// Sets the task scheduler up on a thread of its own. Its first use loads its allocator and an
/// OpenMP runtime and starts its workers: 10 to 20 ms that the render command otherwise spent
/// on its main thread just before the first parallel step (reading the photo). Started first,
/// it overlaps the application's set-up and the reading of the photo's header. Join the thread
/// before the process ends.
std::thread warmUpParallelWork();

} // namespace app
